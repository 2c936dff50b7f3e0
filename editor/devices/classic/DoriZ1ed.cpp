/*
 * Supplies the 1on base with this model's id, compatible codes and built-in patch descriptions.
 */
#include "editor/devices/classic/DoriZ1ed.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

DoriZ1ed::DoriZ1ed (KivDeviceManager* manager, const juce::String& name)
    : Base1onDevice (manager, sysExId, name)
{
}

DoriZ1ed::~DoriZ1ed() = default;

juce::String DoriZ1ed::getModelCode() const
{
    return KivModelDescriptor::z1ed.modelCode;
}

juce::StringArray DoriZ1ed::getCompatibleModelCodes() const
{
    return { KivModelDescriptor::z1Are.modelCode, KivModelDescriptor::v1idIV.modelCode,
             KivModelDescriptor::d1AduZ.modelCode, KivModelDescriptor::z1ed.modelCode };
}

void DoriZ1ed::initDescManager (std::shared_ptr<KivDescManager>& store)
{
    // The store is only added to, never replaced, although it arrives as a reference to the shared
    // pointer; a null one stays null.
    if (store != nullptr)
        store->addKnownDescriptions (cmn::BinResManager::getString (descriptionsResource));
}

} // namespace dori
