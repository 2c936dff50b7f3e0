/*
 * Sets up a V3Az with its own sub-type, starting layout and traits.
 */
#include "editor/devices/nfour_models/DoriV3Az.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV3Az::DoriV3Az (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    // Assigned in the body because an inherited member cannot stand in this constructor's
    // initialiser list.
    deviceSubType = (juce::uint8)identitySubType;
    setInitialLayout (150, 3, 7);
    setModelTraits ({ 10, { "vptc", "vv5i", "vv3az", "vv3e" }, "2.00" });
}

DoriV3Az::~DoriV3Az() = default;

juce::String DoriV3Az::getModelCode() const
{
    return KivModelDescriptor::v3Az.modelCode;
}

} // namespace dori
