/*
 * Sets up a V3e, which holds its own sub-type from construction, unlike the FOUR models.
 */
#include "editor/devices/nfour_models/DoriV3e.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV3e::DoriV3e (KivDeviceManager* manager, const juce::String& name)
    : ZxNDevice (manager, name)
{
    deviceSubType = (juce::uint8)identitySubType;
    // 150 cells at three to a bank make 50 banks.
    setInitialLayout (150, 3, 7);
    setModelTraits ({ 9, { "vptc", "vv5i", "vv3az", "vv3e" }, "2.00" });
}

DoriV3e::~DoriV3e() = default;

juce::String DoriV3e::getModelCode() const
{
    return KivModelDescriptor::v3e.modelCode;
}

} // namespace dori
