/*
 * Binds the shared base to this pedal's id and model code, and names that code as the sole
 * compatible one.
 */
#include "editor/devices/classic/DoriDu50v.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriDu50v::DoriDu50v (KivDeviceManager* manager, const juce::String& name)
    : BaseZoDevice (manager, sysExId, name)
{
}

DoriDu50v::~DoriDu50v() = default;

juce::String DoriDu50v::getModelCode() const
{
    return KivModelDescriptor::du50v.modelCode;
}

juce::StringArray DoriDu50v::getCompatibleModelCodes() const
{
    return { getModelCode() };
}

} // namespace dori
