#include "editor/devices/KivHrdwDeviceManager.h"

namespace dori
{

KivHrdwDeviceManager::KivHrdwDeviceManager() = default;

KivHrdwDeviceManager::~KivHrdwDeviceManager() = default;

void KivHrdwDeviceManager::startScanning()
{
    KivDeviceManager::startScanning();
}

} // namespace dori
