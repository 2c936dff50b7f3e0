/*
 * Supplies the 1on base with this model's id, compatible codes and built-in patch descriptions.
 */
#include "editor/devices/classic/DoriV1idIV.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

DoriV1idIV::DoriV1idIV (KivDeviceManager* manager, const juce::String& name)
    : Base1onDevice (manager, sysExId, name)
{
}

DoriV1idIV::~DoriV1idIV() = default;

juce::String DoriV1idIV::getModelCode() const
{
    return KivModelDescriptor::v1idIV.modelCode;
}

juce::StringArray DoriV1idIV::getCompatibleModelCodes() const
{
    // DoriZ1ed and DoriZ1Are list the same four codes in other orders, so a change to this group
    // has to be made in all three classes.
    return { KivModelDescriptor::v1idIV.modelCode, KivModelDescriptor::d1AduZ.modelCode,
             KivModelDescriptor::z1ed.modelCode, KivModelDescriptor::z1Are.modelCode };
}

void DoriV1idIV::initDescManager (std::shared_ptr<KivDescManager>& store)
{
    if (store != nullptr)
        store->addKnownDescriptions (cmn::BinResManager::getString (descriptionsResource));
}

} // namespace dori
