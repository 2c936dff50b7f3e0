/*
 * Sets up a ZxNDevice with its own sub type, an initial layout of 200 cells in banks of 4, and
 * KivModelDescriptor::v3Az's model code.
 */
#include "editor/devices/nfour/DoriV3Az.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV3Az::DoriV3Az (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)identitySubType;
    setInitialLayout (200, 4, 9);
}

DoriV3Az::~DoriV3Az() = default;

juce::String DoriV3Az::getModelCode() const
{
    return KivModelDescriptor::v3Az.modelCode;
}

} // namespace dori
