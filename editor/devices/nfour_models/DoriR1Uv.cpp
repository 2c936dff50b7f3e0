/*
 * Supplies the R1Uv's traits and model code; the sub-type stays at the 12 set by DoriFourBase,
 * though this model's own is 13.
 */
#include "editor/devices/nfour_models/DoriR1Uv.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriR1Uv::DoriR1Uv (KivDeviceManager* manager, const juce::String& name)
    : DoriFourBase (manager, name)
{
    setModelTraits ({ 9, { "vptc", "vr1uv", "vz1u" }, "1.00" });
}

DoriR1Uv::~DoriR1Uv() = default;

juce::String DoriR1Uv::getModelCode() const
{
    return KivModelDescriptor::r1Uv.modelCode;
}

} // namespace dori
