/*
 * Identifies the pedal by its model codes and loads its embedded patch descriptions into the store
 * it is handed.
 */
#include "editor/devices/classic/DoriD1AduZ.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

DoriD1AduZ::DoriD1AduZ (KivDeviceManager* manager, const juce::String& name)
    : Base1onDevice (manager, sysExId, name)
{
}

DoriD1AduZ::~DoriD1AduZ() = default;

juce::String DoriD1AduZ::getModelCode() const
{
    return KivModelDescriptor::d1AduZ.modelCode;
}

juce::StringArray DoriD1AduZ::getCompatibleModelCodes() const
{
    // The pedal's own code comes first, followed by those of the three models it also accepts.
    return { KivModelDescriptor::d1AduZ.modelCode, KivModelDescriptor::v1idIV.modelCode,
             KivModelDescriptor::z1ed.modelCode, KivModelDescriptor::z1Are.modelCode };
}

void DoriD1AduZ::initDescManager (std::shared_ptr<KivDescManager>& store)
{
    // Without a store the call does nothing, and the resource is not read.
    if (store != nullptr)
        store->addKnownDescriptions (cmn::BinResManager::getString (descriptionsResource));
}

} // namespace dori
