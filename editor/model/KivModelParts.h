#pragma once

#include "editor/document/KivDocumentParts.h"

namespace dori
{

/** The model's side of a pedal document: makes and works its description store, catalogue and file
    manager for KivDevice, which sits below the model.
*/
class KivModelParts : public KivDocumentParts
{
public:
    std::shared_ptr<KivDescManager> createDescManager (KivDevice& device) override;
    bool loadDescriptions (KivDescManager& store) override;
    juce::String getDescription (KivDescManager& store, int cell) override;
    void setDescription (KivDescManager& store, int cell, const juce::String& text) override;
    void prepareEffectFactory (KivEffectFactory& factory) override;
    std::shared_ptr<KivFileManager> createFileManager (KivDevice& device) override;
    void createDeviceBackup (KivFileManager& files) override;
    void restoreDeviceBackup (KivFileManager& files, juce::Component* context, const cmn::FileURL& location) override;

    /** Installs these parts for every document; part of the program's one installation call. */
    static void install();
};

} // namespace dori
