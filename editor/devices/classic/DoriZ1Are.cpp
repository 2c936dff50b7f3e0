/*
 * Supplies the 1on base with this model's id, compatible codes and built-in patch descriptions.
 */
#include "editor/devices/classic/DoriZ1Are.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

DoriZ1Are::DoriZ1Are (KivDeviceManager* manager, const juce::String& name)
    : Base1onDevice (manager, sysExId, name)
{
}

DoriZ1Are::~DoriZ1Are() = default;

juce::String DoriZ1Are::getModelCode() const
{
    return KivModelDescriptor::z1Are.modelCode;
}

juce::StringArray DoriZ1Are::getCompatibleModelCodes() const
{
    // The model's own code is part of the list, here in last place, so a caller need not test for
    // an identical model separately.
    return { KivModelDescriptor::z1ed.modelCode, KivModelDescriptor::v1idIV.modelCode,
             KivModelDescriptor::d1AduZ.modelCode, KivModelDescriptor::z1Are.modelCode };
}

void DoriZ1Are::initDescManager (std::shared_ptr<KivDescManager>& store)
{
    if (store != nullptr)
        store->addKnownDescriptions (cmn::BinResManager::getString (descriptionsResource));
}

} // namespace dori
