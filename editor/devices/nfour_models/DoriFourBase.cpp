/*
 * Gives the FOUR pedals their shared starting sub-type and builds their cell labels.
 */
#include "editor/devices/nfour_models/DoriFourBase.h"

namespace dori
{

DoriFourBase::DoriFourBase (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)constructedSubType;
}

DoriFourBase::~DoriFourBase() = default;

juce::String DoriFourBase::getCellNumberText (int cell) const
{
    // At least 1, so a bank size of 0 cannot divide by zero. With three to a bank, cell 4 reads
    // "21".
    const auto perBank = juce::jmax (1, getCellsPerBank());
    return juce::String (cell / perBank + 1) + juce::String (cell % perBank);
}

} // namespace dori
