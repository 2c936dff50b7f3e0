/*
 * Holds the started flag and listener list that concrete managers build on; scanning here searches
 * for nothing, and refreshing the list returns false.
 */
#include "editor/devices/KivDeviceManager.h"

namespace dori
{

KivDeviceManager::KivDeviceManager() = default;

KivDeviceManager::~KivDeviceManager() = default;

void KivDeviceManager::startScanning()
{
    started = true;
}

bool KivDeviceManager::refreshDeviceList()
{
    return false;
}

void KivDeviceManager::addListener (Listener* listener)
{
    listeners.add (listener);
}

void KivDeviceManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

} // namespace dori
