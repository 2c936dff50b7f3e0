/*
 * Adds a model code to what DoriFourBase sets up: construction passes straight through, and the
 * code comes from KivModelDescriptor::v1a.
 */
#include "editor/devices/nfour/DoriV1a.h"

#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

DoriV1a::DoriV1a (KivDeviceManager* manager, const juce::String& name)
    : DoriFourBase (manager, name)
{
}

DoriV1a::~DoriV1a() = default;

juce::String DoriV1a::getModelCode() const
{
    return KivModelDescriptor::v1a.modelCode;
}

} // namespace dori
