/*
 * Extends ZxNDevice's construction by setting deviceSubType to constructedSubType once the
 * ZxNDevice constructor has run.
 */
#include "editor/devices/nfour/DoriFourBase.h"

namespace dori
{

DoriFourBase::DoriFourBase (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)constructedSubType;
}

DoriFourBase::~DoriFourBase() = default;

} // namespace dori
