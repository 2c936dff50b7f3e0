#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
class FileURL;
}

namespace juce
{
class Component;
}

namespace dori
{

class KivDescManager;
class KivDevice;
class KivEffectFactory;
class KivFileManager;

/** What a pedal document needs of the model library, which sits above it: its description store, the
    set-up of its catalogue, its file manager and that manager's backup and restore.

    The model works on the document, so the document may not include the model; it reaches these parts
    through the one implementation the model installs (KivModelParts::install, in the program's one
    installation call). Asking before that throws, naming this seam.
*/
class KivDocumentParts
{
public:
    virtual ~KivDocumentParts() = default;

    /** A new description store for the device, not loaded yet. */
    virtual std::shared_ptr<KivDescManager> createDescManager (KivDevice& device) = 0;

    /** Loads the store from its file; false when the file could not be read. */
    virtual bool loadDescriptions (KivDescManager& store) = 0;

    virtual juce::String getDescription (KivDescManager& store, int cell) = 0;
    virtual void setDescription (KivDescManager& store, int cell, const juce::String& text) = 0;

    /** Readies a catalogue the device has just made: initialised, its usage ranks loaded. */
    virtual void prepareEffectFactory (KivEffectFactory& factory) = 0;

    /** A new file manager for the device's patch and backup files. */
    virtual std::shared_ptr<KivFileManager> createFileManager (KivDevice& device) = 0;

    /** The file manager's backup command: asks where, then writes every cell. */
    virtual void createDeviceBackup (KivFileManager& files) = 0;

    /** The file manager's restore of the backup at the location; the manager owns the context component
        from here until the restore ends or is given up.
    */
    virtual void restoreDeviceBackup (KivFileManager& files, juce::Component* context,
                                      const cmn::FileURL& location) = 0;

    static void install (std::shared_ptr<KivDocumentParts> parts);

    /** The installed parts; throws std::logic_error when none were installed. */
    static std::shared_ptr<KivDocumentParts> get();
};

} // namespace dori
