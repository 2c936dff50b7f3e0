/*
 * Forwards the calls a pedal document makes through the KivDocumentParts interface to the
 * description store, effect factory or file manager passed in. The class keeps no state of its
 * own, so the one instance that install registers can serve every device.
 */
#include "editor/model/KivModelParts.h"

#include "editor/model/KivDescManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"

namespace dori
{

std::shared_ptr<KivDescManager> KivModelParts::createDescManager (KivDevice& device)
{
    return std::make_shared<KivDescManager> (&device);
}

bool KivModelParts::loadDescriptions (KivDescManager& store)
{
    return store.loadDescriptions();
}

juce::String KivModelParts::getDescription (KivDescManager& store, int cell)
{
    return store.getDescription (cell);
}

void KivModelParts::setDescription (KivDescManager& store, int cell, const juce::String& text)
{
    store.setDescription (cell, text);
}

// The order is fixed here: ranks are loaded into a factory that initialize has already run on.
void KivModelParts::prepareEffectFactory (KivEffectFactory& factory)
{
    factory.initialize();
    factory.loadRanks();
}

std::shared_ptr<KivFileManager> KivModelParts::createFileManager (KivDevice& device)
{
    return std::make_shared<KivFileManager> (&device);
}

void KivModelParts::createDeviceBackup (KivFileManager& files)
{
    files.createDeviceBackup();
}

// Selects the overload with a context, which takes ownership of the component; the caller must not
// delete it afterwards.
void KivModelParts::restoreDeviceBackup (KivFileManager& files, juce::Component* context, const cmn::FileURL& location)
{
    files.restoreDeviceBackup (context, location);
}

void KivModelParts::install()
{
    KivDocumentParts::install (std::make_shared<KivModelParts>());
}

} // namespace dori
