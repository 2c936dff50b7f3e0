#include "editor/model/KivFileManager.h"

#include "common/app/AppBase.h"
#include "common/app/Version.h"
#include "common/base/PrivateFolder.h"
#include "common/base/SafeFileWriter.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivPatchFileReader.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"

#include <optional>

namespace dori
{

namespace
{
KivFileManager::ChooserSeam chooserSeam;
KivFileManager::QuestionSeam questionSeam;
KivFileManager::MessageSeam messageSeam;
KivFileManager::RestoreSeam restoreSeam;

juce::Result failWithName (const char* text, const juce::String& name)
{
    return juce::Result::fail (juce::String (text) + " \"" + name + "\"");
}

/** The location as the write message names it: a local file's path, or a remote address with its parameters. */
juce::String describeLocation (const cmn::FileURL& location)
{
    return location.isLocalFile() ? location.getLocalFile().getFullPathName() : location.toString (true);
}

cmn::FileURL toFileURL (const juce::URL& url)
{
    return url.isLocalFile() ? cmn::FileURL (url.getLocalFile().getFullPathName()) : cmn::FileURL (url.toString (true));
}

/** The text after the last dot of the name, when that dot comes after the last path separator. */
juce::String extensionOf (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    return dot > fileName.lastIndexOfChar ('/') ? fileName.substring (dot + 1).trim() : juce::String();
}

cmn::AppBase* getApp()
{
    return cmn::AppBase::getInstanceWithoutCreating();
}

/** The cell of the first record without a whole patch (a missing record: its place in the list), if any. */
std::optional<int> findCellWithoutWholePatch (const KivDevice& device, const KivFileManager::PresetList& patches)
{
    for (size_t i = 0; i < patches.size(); ++i)
        if (patches[i] == nullptr || ! patches[i]->holdsWholePatch (device))
            return patches[i] != nullptr ? patches[i]->getIndex() : (int)i;

    return std::nullopt;
}

/** A backup says it holds every patch of the pedal: a cell without a whole patch of the model (one whose
    reading went wrong) must not pass for one, nor make the whole file refused when it is restored.
*/
juce::Result checkBackupRecords (KivDevice& device, const KivFileManager::PresetList& patches)
{
    if (const auto cell = findCellWithoutWholePatch (device, patches))
        return juce::Result::fail ("No backup was written: the patch of cell " +
                                   device.getCellNumberText (*cell).quoted() +
                                   " was not read correctly from the pedal. Connect the pedal again to read it anew.");

    return juce::Result::ok();
}

/** What a command says of a device closed under it (a closing empties the program's copies of its cells). */
juce::Result closedUnder (const KivDevice& device, const juce::String& before, const juce::String& after)
{
    return juce::Result::fail (before + "the connection to \"" + device.getDeviceName() + "\" was closed" + after);
}

juce::Result backupClosed (const KivDevice& device)
{
    return closedUnder (
        device, "No backup was written: ",
        ", and the program no longer holds its patches. Connect the pedal again and make the backup anew.");
}

/** Said after a file was refused: what lies at the location is what the user had there before. */
juce::Result keptEarlierFile (const juce::Result& refusal, const cmn::FileURL& location)
{
    if (! location.isLocalFile() || ! location.getLocalFile().existsAsFile())
        return refusal;

    return juce::Result::fail (refusal.getErrorMessage() + " The file \"" + location.getFileName() +
                               "\" is unchanged.");
}
} // namespace

const juce::String KivFileManager::defaultBackupNameTemplate{ "'%dev' %d-%b-%Y %I-%M %p" };
const juce::String KivFileManager::backupNameTemplateKey{ "backup.name.template" };

void KivFileManager::setChooserSeam (ChooserSeam seam)
{
    chooserSeam = std::move (seam);
}

void KivFileManager::setQuestionSeam (QuestionSeam seam)
{
    questionSeam = std::move (seam);
}

void KivFileManager::setMessageSeam (MessageSeam seam)
{
    messageSeam = std::move (seam);
}

void KivFileManager::setRestoreSeam (RestoreSeam seam)
{
    restoreSeam = std::move (seam);
}

//==============================================================================
KivFileManager::KivFileManager (KivDevice* owner)
    : device (owner)
{
}

KivFileManager::~KivFileManager()
{
    fileChooser.reset();
    restoreContext.reset();
    masterReference.clear();
}

//==============================================================================
void KivFileManager::addPatchElements (juce::XmlElement& root, const PresetList& patches)
{
    for (const auto& patch : patches)
        if (patch != nullptr)
            patch->writeToXml (*root.createNewChildElement ("patch"));
}

int KivFileManager::makeVersionNumber (const cmn::Version& programVersion)
{
    const auto build =
        programVersion.build >= 10 && programVersion.build <= 99 ? programVersion.build / 10 : programVersion.build;
    return programVersion.major * 100 + programVersion.minor * 10 + build;
}

juce::MemoryBlock KivFileManager::createContainer (const PresetList& patches) const
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("ver", version);
    addPatchElements (root, patches);

    // The default format is the whole document: declaration, 60-column wrapping, CR LF line ends.
    const auto text = root.toString();

    auto entryData = std::make_unique<juce::MemoryOutputStream>();
    entryData->write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    entryData->writeByte (0);

    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (entryData->getMemoryBlock(), true), compressionLevel, entryName,
                      juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    // A device closed as lost has forgotten its identity; the records a job took while it was open still carry it.
    auto type = device != nullptr ? device->getDeviceType() : 0;

    if (type == 0 && ! patches.empty() && patches.front() != nullptr)
        type = patches.front()->getDeviceId();

    out.writeInt (type);
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

juce::Result KivFileManager::writePresetsToFile (const cmn::FileURL& location, const PresetList& patches)
{
    const auto busy = device != nullptr ? device->holdBusyState() : std::shared_ptr<void>();
    const auto writeFailure = failWithName ("Unable to write the file:", describeLocation (location));

    juce::MemoryBlock bytes;
    const auto familyCode = device != nullptr ? device->getPatchFamilyCode() : juce::String();

    if (familyCode.isNotEmpty() && location.getFileExtension().equalsIgnoreCase ("." + familyCode))
    {
        // The family's own file is the bare bytes of one patch: without them there is nothing to write, and
        // an empty file would only fail later, when the user needs it.
        if (patches.empty() || patches.front() == nullptr || patches.front()->getRawData() == nullptr ||
            patches.front()->getRawData()->isEmpty())
            return writeFailure;

        const auto& raw = *patches.front()->getRawData();
        bytes.append (raw.getRawDataPointer(), (size_t)raw.size());
    }
    else
    {
        bytes = createContainer (patches);
    }

    // A local file is replaced only once the new one is complete on disk; the old file stays otherwise.
    if (location.isLocalFile())
    {
        // The safe writer also refuses a file that came out shorter than written (a full disk, a size limit).
        const auto result = cmn::SafeFileWriter::write (location.getLocalFile(), bytes);

        return result.wasOk() ? result : writeFailure;
    }

    std::unique_ptr<juce::OutputStream> stream;
    const auto opened = location.createOutputStream (stream);

    if (opened.failed())
        return opened;

    if (stream == nullptr || ! stream->write (bytes.getData(), bytes.getSize()))
        return writeFailure;

    stream->flush();
    stream.reset();
    return juce::Result::ok();
}

juce::Result KivFileManager::readPresetsFromFile (const cmn::FileURL& location, PresetList& patches,
                                                  bool allowConversion)
{
    const auto busy = device != nullptr ? device->holdBusyState() : std::shared_ptr<void>();

    std::unique_ptr<juce::InputStream> stream;
    const auto opened = location.createInputStream (stream);

    if (opened.failed())
        return opened;

    return readPresetsFromStream (stream.get(), patches, allowConversion, location.getFullPathName());
}

juce::Result KivFileManager::readPresetsFromStream (juce::InputStream* stream, PresetList& patches,
                                                    bool allowConversion, const juce::String& fileName)
{
    const auto readFailure = failWithName ("Unable to read the file:", fileName);
    const auto formatFailure = failWithName ("Invalid patch file format:", fileName);

    if (stream == nullptr || device == nullptr)
        return readFailure;

    const auto extension = extensionOf (fileName);
    const auto familyCode = device->getPatchFamilyCode();

    if (familyCode.isNotEmpty() && extension.equalsIgnoreCase (familyCode))
    {
        juce::MemoryBlock data;

        if (! KivPatchFileReader::readWithinLimit (*stream, data))
            return formatFailure;

        if (data.isEmpty())
            return readFailure;

        auto factory = device->getEffectFactory();
        auto record = factory != nullptr ? factory->createPresetFromNativeData (data) : nullptr;

        if (record == nullptr)
            return formatFailure;

        const auto checked = factory->validatePatch (record, allowConversion);

        if (checked.failed())
            return checked;

        patches.push_back (record);
        return juce::Result::ok();
    }

    if (extension.isNotEmpty())
    {
        bool known = extension.equalsIgnoreCase (getBackupFileExtension());

        for (const auto& code : device->getCompatibleModelCodes())
            known = known || extension.equalsIgnoreCase (code);

        if (! known)
            return failWithName ("Unsupported file format:", fileName);
    }

    std::unique_ptr<juce::XmlElement> root;

    switch (KivPatchFileReader::readContainer (*stream, entryName, rootTag, root))
    {
        case KivPatchFileReader::Outcome::nothing:
            return readFailure;
        case KivPatchFileReader::Outcome::notOurFile:
            return formatFailure;
        case KivPatchFileReader::Outcome::read:
            break;
    }

    root->getIntAttribute ("ver");
    return readPresetsFromXml (*root, patches, allowConversion);
}

juce::Result KivFileManager::readPresetsFromXml (const juce::XmlElement& root, PresetList& patches,
                                                 bool allowConversion)
{
    if (device == nullptr)
        return juce::Result::fail ("The patch data is corrupt.");

    // Records reach the caller's list only when every one of them was read: a file that fails half-way
    // leaves nothing behind.
    auto factory = device->getEffectFactory();
    PresetList read;

    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("patch"))
            continue;

        auto record = std::make_shared<KivPresetInfo>();
        const auto parsed = record->readFromXml (*child);

        if (parsed.failed())
            return parsed;

        if (factory != nullptr)
        {
            const auto checked = factory->validatePatch (record, allowConversion);

            if (checked.failed())
                return checked;
        }

        read.push_back (record);
    }

    patches.insert (patches.end(), read.begin(), read.end());
    return juce::Result::ok();
}

bool KivFileManager::isPresetFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

    PresetList patches;
    return readPresetsFromFile (cmn::FileURL (path), patches, true).wasOk();
}

//==============================================================================
juce::String KivFileManager::makeLegalFileName (const juce::String& name)
{
    return name.replaceCharacters ("./\\:%&*?", "--------");
}

namespace
{

/** The text cut by whole characters to at most this many bytes of UTF-8. */
juce::String fitInBytes (juce::String text, int maxBytes)
{
    while (text.getNumBytesAsUTF8() > (size_t)juce::jmax (0, maxBytes))
        text = text.dropLastCharacters (1);

    return text;
}

} // namespace

juce::String KivFileManager::makeTemporaryPatchFileName (const juce::String& patchName, const juce::String& modelCode)
{
    // A file name holds 255 bytes, and the framework's limit of 128 characters may be four times that in wide
    // ones. The safe writer's temporary file beside it takes a few more ("_temp" and eight hex digits).
    const int maxBytes = 255 - 16;
    const auto code = fitInBytes (juce::File::createLegalFileName (modelCode), 64);
    const auto name =
        fitInBytes (juce::File::createLegalFileName (patchName.trim()), maxBytes - 1 - (int)code.getNumBytesAsUTF8());
    const auto fileName = name + "." + code;

    // "." and ".." would be the folder itself or its parent.
    return fileName.containsOnly (".") ? "-" + fileName : fileName;
}

juce::File KivFileManager::getTemporaryPatchFolder()
{
    // Not the shared temporary folder: there another user could take the name first, or read the file.
    return cmn::PrivateFolder::forUser ("corvane-vora-patches");
}

juce::File KivFileManager::makeTemporaryPatchFile (const juce::String& patchName, const juce::String& modelCode)
{
    return makePatchFileIn (getTemporaryPatchFolder(), patchName, modelCode);
}

juce::File KivFileManager::makePatchFileIn (const juce::File& folder, const juce::String& patchName,
                                            const juce::String& modelCode)
{
    if (folder == juce::File())
        return {};

    // Not getChildFile: it takes a name that begins with "~" for a path from a home folder. The name holds no
    // separator and is neither "." nor "..", so the file lies directly in the folder.
    return juce::File (folder.getFullPathName() + "/" + makeTemporaryPatchFileName (patchName, modelCode));
}

juce::String KivFileManager::getBackupFileExtension() const
{
    return (device != nullptr ? device->getModelCode() : juce::String()) + "_Backup";
}

juce::String KivFileManager::makeBackupFileName (const juce::String& nameTemplate, juce::Time time) const
{
    const auto deviceName = device != nullptr ? device->getDeviceName() : juce::String();
    const auto named = nameTemplate.replace ("%dev", deviceName);
    return makeLegalFileName (named.isEmpty() ? named : time.formatted (named));
}

juce::String KivFileManager::makeProposedBackupFileName (juce::Time time) const
{
    auto nameTemplate = defaultBackupNameTemplate;

    if (auto* app = getApp())
        if (auto* settings = app->getSettings())
            if (settings->containsKey (backupNameTemplateKey))
                nameTemplate = settings->getValue (backupNameTemplateKey);

    return makeBackupFileName (nameTemplate, time) + "." + getBackupFileExtension();
}

juce::String KivFileManager::getChooserPatterns (bool open, bool backup) const
{
    juce::StringArray codes;

    if (backup)
        codes.add (getBackupFileExtension());
    else if (device != nullptr && open)
    {
        codes.addArray (device->getCompatibleModelCodes());
        codes.add (device->getModelCode());
    }
    else if (device != nullptr)
    {
        codes.add (device->getModelCode());
        codes.add (device->getPatchFamilyCode());
    }

    juce::String patterns;

    for (const auto& code : codes)
        if (code.isNotEmpty())
            patterns << "*." << code << ";";

    return patterns;
}

cmn::FileURL KivFileManager::withOwnExtension (const cmn::FileURL& chosen, bool backup) const
{
    if (chosen.isEmpty() || device == nullptr)
        return chosen;

    const auto extension = chosen.getFileExtension().fromFirstOccurrenceOf (".", false, false);
    juce::StringArray listed;

    if (backup)
    {
        listed.add (getBackupFileExtension());
    }
    else
    {
        listed.addArray (device->getCompatibleModelCodes());
        listed.add (device->getModelCode());
        listed.add (device->getPatchFamilyCode());
    }

    for (const auto& code : listed)
        if (code.isNotEmpty() && extension.equalsIgnoreCase (code))
            return chosen;

    const auto own = backup ? getBackupFileExtension() : device->getModelCode();

    if (own.isEmpty() || own == "_Backup")
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + "." + own);
}

//==============================================================================
void KivFileManager::showError (const juce::Result& result)
{
    if (result.wasOk())
        return;

    if (messageSeam)
        messageSeam (true, result.getErrorMessage());
    else if (auto* app = getApp())
        app->showErrorMessage (result);
}

void KivFileManager::showInfo (const juce::String& text)
{
    if (messageSeam)
        messageSeam (false, text);
    else if (auto* app = getApp())
        app->showMessage (text);
}

void KivFileManager::addRecent (const juce::String& listKey, const cmn::FileURL& location)
{
    if (auto* app = getApp())
        app->addRecentFile (listKey, location);
}

juce::String KivFileManager::currentCellName()
{
    const juce::ScopedLock sl (device->getLock());
    return device->getCellName (device->getCurrentCell()).trim();
}

void KivFileManager::browseForLocations (bool open, bool backup, const juce::String& fileName,
                                         LocationsCallback callback)
{
    ChooserRequest request;
    request.open = open;
    request.backup = backup;
    request.patterns = getChooserPatterns (open, backup);

    const auto proposed = juce::File::createLegalFileName (fileName).trim();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto* app = getApp();
    const auto folder = app != nullptr ? app->getRecentDirectory (backup ? "backup" : "preset", documents) : documents;
    request.startLocation = proposed.isEmpty() ? folder : folder.getChildFile (proposed);

    if (chooserSeam)
    {
        callback (chooserSeam (request));
        return;
    }

    fileChooser = std::make_unique<juce::FileChooser> (open ? "Open file" : "Save file", request.startLocation,
                                                       request.patterns, true, false, nullptr);

    const auto flags = open ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                            : juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launchAsync (flags,
                              [callback] (const juce::FileChooser& chooser) { callback (chooser.getURLResults()); });
}

void KivFileManager::browseForFile (bool open, bool backup, const juce::String& fileName,
                                    std::function<void (const juce::FileChooser&)> callback)
{
    browseForLocations (open, backup, fileName,
                        [this, callback] (const juce::Array<juce::URL>&)
                        {
                            if (callback != nullptr && fileChooser != nullptr)
                                callback (*fileChooser);
                        });
}

//==============================================================================
void KivFileManager::createDeviceBackup()
{
    createDeviceBackupWithGrantedPermissions();
}

void KivFileManager::createDeviceBackupWithGrantedPermissions()
{
    if (! device->isDeviceOpen())
    {
        showError (backupClosed (*device));
        return;
    }

    juce::WeakReference<KivFileManager> self (this);

    browseForLocations (false, true, makeProposedBackupFileName(),
                        [self] (const juce::Array<juce::URL>& urls)
                        {
                            if (self == nullptr)
                                return;

                            // The chooser is still on the stack that called us: let it go later.
                            juce::MessageManager::callAsync (
                                [self]
                                {
                                    if (self != nullptr)
                                        self->fileChooser.reset();
                                });

                            if (urls.isEmpty())
                                return;

                            const auto chosen = toFileURL (urls.getReference (0));
                            const auto location = self->withOwnExtension (chosen, true);

                            self->askBeforeReplacing (chosen, location,
                                                      [self, location]
                                                      {
                                                          if (self != nullptr)
                                                              self->writeDeviceBackup (location);
                                                      });
                        });
}

void KivFileManager::writeDeviceBackup (const cmn::FileURL& location)
{
    PresetList patches;
    bool open = false;

    {
        // The pedal may have gone while the chooser or the question was open. A closing shuts the ports before it
        // empties the copies, both under this lock: copies taken while the ports are open are the pedal's patches.
        const juce::ScopedLock sl (device->getLock());
        open = device->isDeviceOpen();

        for (int cell = 0; open && cell < device->getCellCount(); ++cell)
        {
            auto record = std::make_shared<KivPresetInfo>();
            record->readFromDevice (device, cell);
            patches.push_back (record);
        }
    }

    const auto complete = open ? checkBackupRecords (*device, patches) : backupClosed (*device);

    if (complete.failed())
    {
        showError (keptEarlierFile (complete, location));
        return;
    }

    const auto result = writePresetsToFile (location, patches);

    if (result.failed())
    {
        showError (result);
        return;
    }

    if (KivMain::getInstanceWithoutCreating() != nullptr)
        if (auto* adapter = KivMain::getAppAdapter())
            adapter->setHaveAnyBackup (true);

    addRecent ("backup", location);

    // Through the program's own save, which writes with the safe writer.
    if (auto* app = getApp())
        app->saveSettings();

    showInfo (juce::String ("The backup \"_FILE_NAME_\" is complete.")
                  .replace ("_FILE_NAME_", location.getFileNameWithoutExtension()));
}

void KivFileManager::exportCurrentPatchToFile()
{
    exportCurrentPatchToFileWithGrantedPermissions();
}

void KivFileManager::exportCurrentPatchToFileWithGrantedPermissions()
{
    juce::WeakReference<KivFileManager> self (this);

    browseForLocations (false, false, currentCellName(),
                        [self] (const juce::Array<juce::URL>& urls)
                        {
                            if (self == nullptr || urls.isEmpty())
                                return;

                            const auto chosen = toFileURL (urls.getReference (0));

                            self->askBeforeReplacing (chosen, self->withOwnExtension (chosen, false),
                                                      [self, chosen]
                                                      {
                                                          if (self != nullptr)
                                                              self->exportCurrentPatch (chosen, false);
                                                      });
                        });
}

void KivFileManager::askBeforeReplacing (const cmn::FileURL& chosen, const cmn::FileURL& location,
                                         std::function<void()> write)
{
    // The chooser asked about the name as typed, so a name that kept its extension was asked about already. Only
    // a local file is looked for: a remote one would keep the message thread on the network.
    if (location == chosen || ! location.isLocalFile() || ! location.getLocalFile().exists())
    {
        write();
        return;
    }

    // The chooser's own words, so that the question reads the same whichever of the two asks it.
    const auto question = "There's already a file called: " + location.getLocalFile().getFullPathName() +
                          "\n\nAre you sure you want to overwrite it?";

    if (questionSeam)
    {
        if (questionSeam (question) == 1)
            write();

        return;
    }

    auto* callback = juce::ModalCallbackFunction::create (
        [write] (int result)
        {
            if (result == 1)
                write();
        });

    if (auto* app = getApp())
        app->showAskUser (question, callback, "Overwrite");
    else
        delete callback;
}

bool KivFileManager::exportCurrentPatch (const cmn::FileURL& chosen, bool temporary)
{
    if (chosen.isEmpty() || device == nullptr)
        return false;

    const auto location = withOwnExtension (chosen, false);

    auto record = std::make_shared<KivPresetInfo>();

    {
        const juce::ScopedLock sl (device->getLock());
        record->readFromDevice (device, device->getCurrentCell());
    }

    // A device closed while a dialog was open has emptied its copies, and a cell whose reading went wrong has none: the
    // file would hold no patch, over the user's earlier one, or go out by a drag or a share, whose callers say so.
    if (! record->holdsWholePatch (*device))
    {
        if (! temporary)
            showError (keptEarlierFile (
                device->isDeviceOpen()
                    ? juce::Result::fail ("The patch was not exported: the program holds no whole patch "
                                          "of the current cell. Connect the pedal again to read it anew.")
                    : closedUnder (*device, "The patch was not exported: ",
                                   ", and the program no longer holds its patch. Connect the pedal "
                                   "again and export it anew."),
                location));

        return false;
    }

    const auto result = writePresetsToFile (location, { record });

    if (result.failed())
    {
        showError (result);
        return false;
    }

    if (! temporary)
        addRecent ("preset", location);

    return true;
}

juce::File KivFileManager::exportCurrentPatchToTempFile()
{
    if (device == nullptr)
        return {};

    const auto file = makeTemporaryPatchFile (currentCellName(), device->getModelCode());

    if (file == juce::File())
        return {};

    if (file.existsAsFile())
        file.deleteFile();

    return exportCurrentPatch (cmn::FileURL (file.getFullPathName()), true) ? file : juce::File();
}

juce::File KivFileManager::keepPatchInFile (const KivPresetInfo& record)
{
    const auto& bytes = record.getRawData();

    if (device == nullptr || bytes == nullptr || bytes->isEmpty())
        return {};

    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (! folder.createDirectory().wasOk())
        return {};

    auto file = makePatchFileIn (folder, record.getName(), device->getModelCode());

    if (file.exists())
        file = file.getNonexistentSibling (true);

    return writePresetsToFile (cmn::FileURL (file.getFullPathName()), { std::make_shared<KivPresetInfo> (record) })
                   .wasOk()
               ? file
               : juce::File();
}

juce::String KivFileManager::keepPatchInFileText (const KivPresetInfo& record)
{
    const auto file = keepPatchInFile (record);
    const auto cell = record.getIndex();
    const auto number = device != nullptr ? device->getCellNumberText (cell) : juce::String (cell);

    if (file == juce::File())
        return "The patch of cell " + number + " could not be written to a file.";

    return "A copy of the patch of cell " + number + " is in the file \"" + file.getFullPathName() + "\".";
}

void KivFileManager::importCurrentPatchFromFile (std::function<void (const cmn::FileURL&)> into)
{
    importCurrentPatchFromFileWithGrantedPermissions (std::move (into));
}

void KivFileManager::importCurrentPatchFromFileWithGrantedPermissions (std::function<void (const cmn::FileURL&)> into)
{
    juce::WeakReference<KivFileManager> self (this);

    browseForLocations (true, false, {},
                        [self, into] (const juce::Array<juce::URL>& urls)
                        {
                            if (self == nullptr || urls.isEmpty())
                                return;

                            const auto location = toFileURL (urls.getReference (0));
                            self->addRecent ("preset", location);

                            if (into)
                                into (location);
                            else
                                self->importPatchToCell (location, -1);
                        });
}

void KivFileManager::importPatchToCell (const cmn::FileURL& location, int cell)
{
    if (device == nullptr)
        return;

    PresetList patches;
    const auto result = readPresetsFromFile (location, patches, true);

    if (result.failed())
    {
        showError (result);
        return;
    }

    if (patches.empty() || patches.front() == nullptr)
        return;

    const auto record = patches.front();
    const juce::ScopedLock sl (device->getLock());
    const auto target = cell < 0 ? device->getCurrentCell() : cell;

    if ((unsigned int)target >= (unsigned int)device->getCellCount() && ! device->isExtraCell (target))
        return;

    // A pedal that saves every write into the cell it is on gets it only in the cell it has said it is on: a write
    // sent after a selection not yet answered would land in the cell left (the caller waits for the pedal's report).
    if (target != device->getCurrentCell() && device->keepsEveryPatchWrite())
        return;

    addRecent ("preset", location);

    if (target != device->getCurrentCell())
        device->selectCell (target, true);

    device->setCellDescription (target, record->getDescription());

    // Only the edit buffer gets the patch: the user applies or reverts it in the editor. The model holds it before
    // the send, which not every family does by itself: a pedal that saves every write kept the imported patch while
    // the program's copy of the cell went on holding the one it replaced, and a later write of that copy put the
    // replaced patch back over the imported one.
    const auto& raw = record->getRawData();
    auto bytes = raw != nullptr ? KivRawPresetData::clone (*raw) : std::make_shared<KivRawPresetData>();

    if (! bytes->isEmpty())
        device->setCellRawData (target, bytes);

    device->sendPatchData (false, bytes);

    listeners.call ([] (Listener& l) { l.patchImported(); });
}

//==============================================================================
void KivFileManager::restoreDeviceBackup (juce::Component* context, cmn::FileURL location)
{
    restoreDeviceBackupWithGrantedPermissions (context, std::move (location));
}

void KivFileManager::restoreDeviceBackupWithGrantedPermissions (juce::Component* context, cmn::FileURL location)
{
    if (restoreContext.get() != context)
        restoreContext.reset (context);

    if (! location.isEmpty() && location.canRead())
    {
        restoreDeviceBackup (location);
        return;
    }

    juce::WeakReference<KivFileManager> self (this);

    browseForLocations (true, true, {},
                        [self] (const juce::Array<juce::URL>& urls)
                        {
                            if (self == nullptr)
                                return;

                            if (urls.isEmpty())
                                self->restoreContext.reset();
                            else
                                self->restoreDeviceBackup (toFileURL (urls.getReference (0)));
                        });
}

void KivFileManager::restoreDeviceBackup (cmn::FileURL location)
{
    const auto question =
        juce::String ("All existing \"_DEVICE_\" presets will be overwritten. Do you want to continue?")
            .replace ("_DEVICE_", device != nullptr ? device->getDeviceName() : juce::String());

    auto* callback = new AskUserModalCallback (this, location);

    if (questionSeam)
    {
        const std::unique_ptr<AskUserModalCallback> owned (callback);
        owned->modalStateFinished (questionSeam (question));
        return;
    }

    if (auto* app = getApp())
        app->showAskUser (question, callback, "Ok");
    else
        delete callback;
}

KivFileManager::AskUserModalCallback::AskUserModalCallback (KivFileManager* owner, const cmn::FileURL& backup)
    : manager (owner)
    , location (backup)
{
}

void KivFileManager::AskUserModalCallback::modalStateFinished (int result)
{
    if (manager == nullptr)
        return;

    if (result == 1)
        manager->restoreBackupFromFile (location);
    else if (result == 0)
        manager->restoreContext.reset();
}

void KivFileManager::restoreBackupFromFile (const cmn::FileURL& location)
{
    addRecent ("backup", location);

    // Closed while the chooser or the question was open, the device has forgotten which model it is: the catalogue's
    // check would call every record another model's.
    if (! device->isDeviceOpen())
    {
        restoreContext.reset();
        showError (
            closedUnder (*device, "Nothing was restored: ", ". Connect the pedal again and restore the backup anew."));
        return;
    }

    PresetList patches;
    const auto result = readPresetsFromFile (location, patches, false);

    if (result.failed())
    {
        restoreContext.reset();
        showError (result);
        return;
    }

    juce::String problem;

    if ((int)patches.size() != device->getCellCount())
    {
        problem = "wrong number of patches";
    }
    else
    {
        for (size_t i = 0; i < patches.size(); ++i)
            if (patches[i] == nullptr || patches[i]->getIndex() != (int)i)
                problem = "wrong order of patches";
    }

    // The n/FOUR catalogue takes a record without bytes: the restore would store the program's copy of that cell in
    // its place, not the backup's, and call the backup restored.
    if (problem.isEmpty())
        if (const auto cell = findCellWithoutWholePatch (*device, patches))
            problem = "the record of cell " + device->getCellNumberText (*cell).quoted() + " holds no whole patch";

    if (problem.isNotEmpty())
    {
        restoreContext.reset();
        showError (juce::Result::fail ("Invalid backup file: " + problem));
        return;
    }

    startRestore (patches, location);
}

void KivFileManager::startRestore (const PresetList& patches, const cmn::FileURL& location)
{
    if (restoreContext != nullptr)
        restoreContext->getProperties().set (restoreStartedProperty, true);

    if (restoreSeam)
    {
        restoreSeam (*this, patches, location);
        return;
    }

    // The worker deletes itself once its completion has run; it deletes the context component then.
    auto* worker = new KivRestoreBackupThread (device, patches, location, restoreContext);
    worker->launch();
}

} // namespace dori
