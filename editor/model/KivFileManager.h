#pragma once

#include "common/base/FileURL.h"
#include "editor/model/KivPatchFileReader.h"
#include "editor/model/Vector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
class Version;
}

namespace dori
{

class KivDevice;
class KivPresetInfo;

/** Writes and reads every patch file and backup file of one device, and runs the user's file commands
    (export, import, backup, restore) on it.

    Two file forms exist: the patch container (the writing device's type as 4 little-endian bytes, then a
    ZIP archive with one entry holding a "Patches" document) and, for a family that names a patch code, the
    bare bytes of one patch. Every file is written through cmn::SafeFileWriter, so a failed write never
    costs the user the file that was there before.

    The choosers, the overwrite question and the message boxes go through seams that tests can answer;
    without them the real dialogs of the framework and the application run.
*/
class KivFileManager
{
public:
    using PresetList = Vector<std::shared_ptr<KivPresetInfo>>;

    /** Told after a patch was written into a cell by an import. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void patchImported() = 0;
    };

    /** What a file command would ask the chooser for. */
    struct ChooserRequest
    {
        bool open = true;
        bool backup = false;
        juce::File startLocation;
        juce::String patterns;
    };

    /** Answers a chooser in place of the dialog: the locations the "user" picked (none: cancelled). */
    using ChooserSeam = std::function<juce::Array<juce::URL> (const ChooserRequest&)>;

    /** Answers the overwrite question in place of the message box: 1 confirms, 0 declines. */
    using QuestionSeam = std::function<int (const juce::String& question)>;

    /** Sees every message a command shows (error or not) in place of the message box. */
    using MessageSeam = std::function<void (bool isError, const juce::String& text)>;

    /** Starts the restore worker in place of the real one; gets the records already checked. */
    using RestoreSeam = std::function<void (KivFileManager&, const PresetList&, const cmn::FileURL&)>;

    static void setChooserSeam (ChooserSeam seam);
    static void setQuestionSeam (QuestionSeam seam);
    static void setMessageSeam (MessageSeam seam);
    static void setRestoreSeam (RestoreSeam seam);

    static const juce::String defaultBackupNameTemplate;
    static const juce::String backupNameTemplateKey;

    explicit KivFileManager (KivDevice* device);
    virtual ~KivFileManager();

    //==============================================================================
    // The two file forms

    /** Writes a container, or the family's own single-patch file when the extension is its patch code. */
    juce::Result writePresetsToFile (const cmn::FileURL& location, const PresetList& patches);

    /** Appends the records the location holds; records appended before a failure stay in the list. */
    juce::Result readPresetsFromFile (const cmn::FileURL& location, PresetList& patches, bool allowConversion);

    /** Reads a container or a native file: the file name decides which, and the messages name it. */
    juce::Result readPresetsFromStream (juce::InputStream* stream, PresetList& patches, bool allowConversion,
                                        const juce::String& fileName);

    /** Reads the "patch" children of a "Patches" element through the effect factory's check. */
    juce::Result readPresetsFromXml (const juce::XmlElement& root, PresetList& patches, bool allowConversion);

    /** True when the path names an existing file that reads without failure (conversion allowed). */
    bool isPresetFile (const juce::String& path);

    /** The container's bytes for these records: device type, then the archive. */
    juce::MemoryBlock createContainer (const PresetList& patches) const;

    /** Appends one "patch" element per record to the root, in list order, after what it holds already;
        empty entries are skipped.
    */
    static void addPatchElements (juce::XmlElement& root, const PresetList& patches);

    /** The version as one number: major x 100 + minor x 10 + build, where a build of two digits counts in
        tens (2.5.12 gives 251).
    */
    static int makeVersionNumber (const cmn::Version& version);

    //==============================================================================
    // Names

    /** Every ".", "/", "\", ":", "%", "&", "*" and "?" replaced by "-". */
    static juce::String makeLegalFileName (const juce::String& name);

    /** The name of a patch's file as it is dragged out or shared: the framework's legal file name of the trimmed
        name, "." and the model code, cut to what a file name can hold. A name that would be dots only (the
        folder itself or its parent) gets a "-" in front. Every patch name gives one.
    */
    static juce::String makeTemporaryPatchFileName (const juce::String& patchName, const juce::String& modelCode);

    /** The user's private folder for patch files handed to other programs (cmn::PrivateFolder); an empty File
        when there is none to be had.
    */
    static juce::File getTemporaryPatchFolder();

    /** Where a patch of this name goes: its temporary file name directly inside the temporary patch folder; an
        empty File only when there is no such folder.
    */
    static juce::File makeTemporaryPatchFile (const juce::String& patchName, const juce::String& modelCode);

    /** The file of that name directly in the folder; none for no folder. */
    static juce::File makePatchFileIn (const juce::File& folder, const juce::String& patchName,
                                       const juce::String& modelCode);

    /** The largest patch or backup file read: no backup of any model comes near it. */
    static constexpr juce::int64 maxFileBytes = KivPatchFileReader::maxFileBytes;

    /** The model code followed by "_Backup". */
    juce::String getBackupFileExtension() const;

    /** The template with "%dev" replaced by the device name and its time codes expanded, made legal. */
    juce::String makeBackupFileName (const juce::String& nameTemplate,
                                     juce::Time time = juce::Time::getCurrentTime()) const;

    /** The name the backup chooser proposes: the setting's template (or its default), ".", the extension. */
    juce::String makeProposedBackupFileName (juce::Time time = juce::Time::getCurrentTime()) const;

    /** The chooser patterns: "*.code;" for each code of the chooser's kind. */
    juce::String getChooserPatterns (bool open, bool backup) const;

    /** The location a save of this kind writes: the chosen one when its name already ends in an extension the
        import of that kind lists (in any case, as its chooser matches them), else the chosen name followed by
        "." and the backup extension or the model code. A name with other dots in it gets the extension too.
    */
    cmn::FileURL withOwnExtension (const cmn::FileURL& chosen, bool backup) const;

    //==============================================================================
    // File commands

    void createDeviceBackup();
    void createDeviceBackupWithGrantedPermissions();
    void exportCurrentPatchToFile();
    void exportCurrentPatchToFileWithGrantedPermissions();
    /** Asks for a patch file and imports it into the current cell, or hands the chosen file to `into` when one is
        given (the editor sends it to the row the user picked, which the pedal may not have reported yet).
    */
    void importCurrentPatchFromFile (std::function<void (const cmn::FileURL&)> into = {});
    void importCurrentPatchFromFileWithGrantedPermissions (std::function<void (const cmn::FileURL&)> into = {});

    /** The manager owns the context component from here until the restore ends or is given up. */
    void restoreDeviceBackup (juce::Component* context, cmn::FileURL location);
    void restoreDeviceBackupWithGrantedPermissions (juce::Component* context, cmn::FileURL location);

    /** Asks the overwrite question; a confirmation goes on with restoreBackupFromFile. */
    void restoreDeviceBackup (cmn::FileURL location);

    /** Reads and checks a backup, then starts the restore worker. */
    void restoreBackupFromFile (const cmn::FileURL& location);

    /** Writes the current cell's patch; a location whose name has no extension the import reads gets "." and the
        model code (withOwnExtension). True when the file was written.
    */
    bool exportCurrentPatch (const cmn::FileURL& location, bool temporary);

    /** Writes the current cell's patch to the temporary folder under its name, and returns the file; an empty
        file when it could not be written, so that nothing left there by someone else is offered instead.
    */
    juce::File exportCurrentPatchToTempFile();

    /** Writes a patch that a job took off the pedal into a patch file of its own in the user's documents folder,
        named after the patch and beside any file of that name, never over it: the one copy of a patch that no cell of
        the pedal holds any more outlives the program. It is written from the job's own record of it
        (KivPresetInfo::readFromDevice while the pedal was open): a device closed as lost meanwhile has emptied its
        copies of the cells. A record without bytes is written nowhere. Returns the file, or none. Any thread.
    */
    juce::File keepPatchInFile (const KivPresetInfo& record);

    /** keepPatchInFile, said as a line of the account of a job that stopped: it names the record's cell. Any thread. */
    juce::String keepPatchInFileText (const KivPresetInfo& record);

    /** Sends the first patch of a file to the edit buffer of a cell (-1: the current one); nothing is stored. A pedal
        that saves every write into the cell it is on takes it only into the current cell: another cell gets nothing.
    */
    void importPatchToCell (const cmn::FileURL& location, int cell);

    /** Shows a chooser (or asks the seam), then calls the callback with the chooser. */
    void browseForFile (bool open, bool backup, const juce::String& fileName,
                        std::function<void (const juce::FileChooser&)> callback);

    //==============================================================================
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    KivDevice* getDevice() const { return device; }

    /** Set on the context component as the restore's worker is started with it. A context let go without it was
        given up before anything reached the pedal: declined at the question, no file chosen, a backup refused.
    */
    static constexpr const char* restoreStartedProperty = "restoreStarted";

    /** The restore worker's slot: the component is deleted when the worker ends. */
    std::unique_ptr<juce::Component>& getRestoreContextSlot() { return restoreContext; }
    juce::Component* getRestoreContext() const { return restoreContext.get(); }
    void deleteRestoreContext() { restoreContext.reset(); }

    /** Closes the question box; deletes itself after the answer. */
    class AskUserModalCallback : public juce::ModalComponentManager::Callback
    {
    public:
        AskUserModalCallback (KivFileManager* manager, const cmn::FileURL& location);
        void modalStateFinished (int result) override;

    private:
        juce::WeakReference<KivFileManager> manager;
        cmn::FileURL location;
    };

private:
    using LocationsCallback = std::function<void (const juce::Array<juce::URL>&)>;

    void browseForLocations (bool open, bool backup, const juce::String& fileName, LocationsCallback callback);

    /** Runs the write at once unless the location is a name the save completed (withOwnExtension) and a local
        file is there under it: then the chooser's overwrite question comes first, and only a confirmation writes.
    */
    void askBeforeReplacing (const cmn::FileURL& chosen, const cmn::FileURL& location, std::function<void()> write);

    /** Reads every cell and writes them to the location, then says that the backup is complete. */
    void writeDeviceBackup (const cmn::FileURL& location);

    void showError (const juce::Result& result);
    void showInfo (const juce::String& text);
    void addRecent (const juce::String& listKey, const cmn::FileURL& location);
    void startRestore (const PresetList& patches, const cmn::FileURL& location);
    juce::String currentCellName();

    KivDevice* device;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::String rootTag{ "Patches" };
    juce::String entryName{ "Corvane.data" };
    int version = 1;
    int compressionLevel = 4;
    std::unique_ptr<juce::Component> restoreContext;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivFileManager)
    JUCE_DECLARE_NON_COPYABLE (KivFileManager)
};

} // namespace dori
