/*
 * Ties the ZivuvOzoru base to device id 0x61, which shares its patch layout with 0x58, yet lists
 * only its own model code as compatible.
 */
#include "editor/devices/classic/DoriRu70roz.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriRu70roz::DoriRu70roz (KivDeviceManager* manager, const juce::String& name)
    : BaseZoDevice (manager, sysExId, name)
{
}

DoriRu70roz::~DoriRu70roz() = default;

juce::String DoriRu70roz::getModelCode() const
{
    return KivModelDescriptor::ru70roz.modelCode;
}

juce::StringArray DoriRu70roz::getCompatibleModelCodes() const
{
    return { getModelCode() };
}

} // namespace dori
