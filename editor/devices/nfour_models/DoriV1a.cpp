/*
 * Supplies the V1a's traits and model code; the base constructor has already set the sub-type, to
 * 12 and not to 14.
 */
#include "editor/devices/nfour_models/DoriV1a.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV1a::DoriV1a (KivDeviceManager* manager, const juce::String& name)
    : DoriFourBase (manager, name)
{
    setModelTraits ({ 9, { "vptc", "vv1a", "vr1ov" }, "1.00" });
}

DoriV1a::~DoriV1a() = default;

juce::String DoriV1a::getModelCode() const
{
    return KivModelDescriptor::v1a.modelCode;
}

} // namespace dori
