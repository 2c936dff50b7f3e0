/*
 * Supplies the Z1u's traits and model code; the base's starting sub-type, 12, is already this
 * model's own, so nothing replaces it.
 */
#include "editor/devices/nfour_models/DoriZ1u.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriZ1u::DoriZ1u (KivDeviceManager* manager, const juce::String& name)
    : DoriFourBase (manager, name)
{
    setModelTraits ({ 9, { "vptc", "vz1u", "vr1uv" }, "1.00" });
}

DoriZ1u::~DoriZ1u() = default;

juce::String DoriZ1u::getModelCode() const
{
    return KivModelDescriptor::z1u.modelCode;
}

} // namespace dori
