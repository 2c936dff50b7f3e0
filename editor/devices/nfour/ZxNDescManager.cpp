/*
 * Takes cell descriptions from the owning device: an update passes the device's text to the base
 * manager, while a lookup asks the device directly.
 */
#include "editor/devices/nfour/ZxNDescManager.h"

#include "editor/document/KivDevice.h"

namespace dori
{

ZxNDescManager::ZxNDescManager (KivDevice* pedal)
    : KivDescManager (pedal)
    , owner (pedal)
{
    stopTimer();
}

ZxNDescManager::~ZxNDescManager() = default;

void ZxNDescManager::updateCellDescription (int cell)
{
    KivDescManager::setDescription (cell, owner->getCellDescription (cell));
}

juce::String ZxNDescManager::getDescription (int cell)
{
    return owner->getCellDescription (cell);
}

} // namespace dori
