/*
 * Sets up a V3i with its own sub-type, traits and model code.
 */
#include "editor/devices/nfour_models/DoriV3i.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV3i::DoriV3i (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)identitySubType;
    // The same starting layout as the V3e and V3Az: 150 cells, three to a bank, seven units.
    setInitialLayout (150, 3, 7);
    setModelTraits ({ 8, { "vptc", "vv3i" }, "2.00" });
}

DoriV3i::~DoriV3i() = default;

juce::String DoriV3i::getModelCode() const
{
    return KivModelDescriptor::v3i.modelCode;
}

} // namespace dori
