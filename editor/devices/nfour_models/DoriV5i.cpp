/*
 * Sets up a V5i with its own sub-type, traits and model code.
 */
#include "editor/devices/nfour_models/DoriV5i.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV5i::DoriV5i (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)identitySubType;
    // 200 cells at four to a bank make 50 banks, as many as the three-to-a-bank models have.
    setInitialLayout (200, 4, 9);
    setModelTraits ({ 11, { "vptc", "vv5i", "vv3az", "vv3e" }, "3.00" });
}

DoriV5i::~DoriV5i() = default;

juce::String DoriV5i::getModelCode() const
{
    return KivModelDescriptor::v5i.modelCode;
}

} // namespace dori
