/*
 * Ties the ZivuvOzoru base to device id 0x5F, for which DoriPatchFieldTables has a separate
 * layout, and lists only its own model code as compatible.
 */
#include "editor/devices/classic/DoriRa60z.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriRa60z::DoriRa60z (KivDeviceManager* manager, const juce::String& name)
    : BaseZoDevice (manager, sysExId, name)
{
}

DoriRa60z::~DoriRa60z() = default;

juce::String DoriRa60z::getModelCode() const
{
    return KivModelDescriptor::ra60z.modelCode;
}

juce::StringArray DoriRa60z::getCompatibleModelCodes() const
{
    return { getModelCode() };
}

} // namespace dori
