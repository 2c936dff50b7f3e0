#include "editor/model/ZxNDescManager.h"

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
    KivDescManager::setDescription (cell, getDescription (cell));
}

juce::String ZxNDescManager::getDescription (int cell)
{
    // Shown, so trimmed here; the patch keeps the white space its blob ends the text with.
    return owner->getCellDescription (cell).trimEnd();
}

} // namespace dori
