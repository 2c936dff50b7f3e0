/*
 * Identifies the bass pedal by its model codes and loads its embedded patch descriptions into the
 * store it is handed.
 */
#include "editor/devices/classic/DoriD1Uva.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

DoriD1Uva::DoriD1Uva (KivDeviceManager* manager, const juce::String& name)
    : Base1onDevice (manager, sysExId, name)
{
}

DoriD1Uva::~DoriD1Uva() = default;

juce::String DoriD1Uva::getModelCode() const
{
    return KivModelDescriptor::d1Uva.modelCode;
}

juce::StringArray DoriD1Uva::getCompatibleModelCodes() const
{
    // Its own code comes second, so the first entry must not be taken for this model.
    return { KivModelDescriptor::r1ad.modelCode, KivModelDescriptor::d1Uva.modelCode };
}

void DoriD1Uva::initDescManager (std::shared_ptr<KivDescManager>& store)
{
    if (store != nullptr)
        store->addKnownDescriptions (cmn::BinResManager::getString (descriptionsResource));
}

} // namespace dori
