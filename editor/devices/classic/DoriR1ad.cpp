/*
 * Supplies the 1on base with this model's id, its codes and its built-in patch descriptions, which
 * are loaded from a resource on request.
 */
#include "editor/devices/classic/DoriR1ad.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/model/KivDescManager.h"

namespace dori
{

DoriR1ad::DoriR1ad (KivDeviceManager* manager, const juce::String& name)
    : Base1onDevice (manager, sysExId, name)
{
}

DoriR1ad::~DoriR1ad() = default;

juce::String DoriR1ad::getModelCode() const
{
    return KivModelDescriptor::r1ad.modelCode;
}

juce::StringArray DoriR1ad::getCompatibleModelCodes() const
{
    return { KivModelDescriptor::r1ad.modelCode, KivModelDescriptor::d1Uva.modelCode };
}

void DoriR1ad::initDescManager (std::shared_ptr<KivDescManager>& store)
{
    // A null store is skipped before the resource is fetched, so the call then has no effect.
    if (store != nullptr)
        store->addKnownDescriptions (cmn::BinResManager::getString (descriptionsResource));
}

} // namespace dori
