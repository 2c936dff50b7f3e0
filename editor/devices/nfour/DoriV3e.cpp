/*
 * Sets up a ZxNDevice with its own sub type, 200 initial cells in banks of 4, and
 * KivModelDescriptor::v3e's model code.
 */
#include "editor/devices/nfour/DoriV3e.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV3e::DoriV3e (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)identitySubType;
    setInitialLayout (200, 4, 9);
}

DoriV3e::~DoriV3e() = default;

juce::String DoriV3e::getModelCode() const
{
    return KivModelDescriptor::v3e.modelCode;
}

} // namespace dori
