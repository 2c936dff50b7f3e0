/*
 * Adds the R1Ov's traits and model code to the FOUR base; the constructor leaves the sub-type at
 * the base's 12, not 15.
 */
#include "editor/devices/nfour_models/DoriR1Ov.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriR1Ov::DoriR1Ov (KivDeviceManager* manager, const juce::String& name)
    : DoriFourBase (manager, name)
{
    setModelTraits ({ 9, { "vptc", "vr1ov", "vv1a" }, "1.00" });
}

DoriR1Ov::~DoriR1Ov() = default;

juce::String DoriR1Ov::getModelCode() const
{
    return KivModelDescriptor::r1Ov.modelCode;
}

} // namespace dori
