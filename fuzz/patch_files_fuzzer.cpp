// Feeds arbitrary bytes to the readers of patch and backup files: the container reader (as a backup
// and as a single-patch file), the restore check that follows a successful read, and the record's own
// XML reader. Run with CORVANE_FUZZ_WRITE_SEEDS=<folder> to write the seed corpus instead: files the
// file manager itself writes for an R1ad, plus a truncated one and a bare "Patches" document.

#include "common/base/BoundedXml.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"
#include "fuzz/QuietFileManager.h"
#include "fuzz/UnconnectedR1ad.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{

using PresetList = dori::KivFileManager::PresetList;

using fuzz::UnconnectedR1ad;

UnconnectedR1ad* device = nullptr;
juce::File restoreFile;

/** Every cell gets the catalogue's empty patch under a name of its own, and a record is made of each. */
PresetList makeRecordsOfAllCells (UnconnectedR1ad& r1ad)
{
    PresetList list;
    auto factory = r1ad.getEffectFactory();

    for (int cell = 0; cell < r1ad.getCellCount(); ++cell)
    {
        auto bytes = factory != nullptr ? factory->createDefaultPatch (r1ad.getDeviceId()) : nullptr;
        auto record = std::make_shared<dori::KivPresetInfo>();
        record->assign (&r1ad, cell, "Cell " + juce::String (cell), "Seed " + juce::String (cell), bytes);
        list.push_back (record);
    }

    return list;
}

int writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto& files = *device->getFileManager();
    const auto all = makeRecordsOfAllCells (*device);
    const auto backup = folder.getChildFile ("backup." + files.getBackupFileExtension());
    const auto single = folder.getChildFile ("single." + device->getModelCode());

    PresetList firstOnly{ all.front() };
    PresetList firstThree (all.begin(), all.begin() + (std::ptrdiff_t)juce::jmin<size_t> (3, all.size()));

    for (const auto& [file, list] : { std::pair (backup, all), std::pair (single, firstOnly),
                                      std::pair (folder.getChildFile ("three.R1ad"), firstThree) })
    {
        const auto result = files.writePresetsToFile (cmn::FileURL (file.getFullPathName()), list);

        if (result.failed())
        {
            std::fprintf (stderr, "%s\n", result.getErrorMessage().toRawUTF8());
            return 1;
        }
    }

    juce::MemoryBlock bytes;
    backup.loadFileAsData (bytes);
    bytes.setSize (bytes.getSize() / 2);
    folder.getChildFile ("truncated." + files.getBackupFileExtension())
        .replaceWithData (bytes.getData(), bytes.getSize());

    juce::XmlElement root ("Patches");
    root.setAttribute ("ver", 1);

    for (const auto& record : firstThree)
        record->writeToXml (*root.createNewChildElement ("patch"));

    folder.getChildFile ("patches.xml").replaceWithText (root.toString());
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dori::KivWiring::install();

    fuzz::keepFileManagerQuiet();
    // The restore worker stays out of the run as well.
    dori::KivFileManager::setRestoreSeam ([] (dori::KivFileManager&, const PresetList&, const cmn::FileURL&) {});

    device = new UnconnectedR1ad ("Fuzz R1ad");
    device->getEffectFactory();
    restoreFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("corvane-fuzz-" + juce::String (getpid()) + ".R1ad_Backup");

    if (const auto* seeds = std::getenv ("CORVANE_FUZZ_WRITE_SEEDS"))
        std::exit (writeSeeds (juce::File (juce::String (seeds))));

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& files = *device->getFileManager();
    const auto backupName = "fuzz." + files.getBackupFileExtension();

    // The container reader, once as a backup and once as a single-patch file that may be converted.
    PresetList fromBackup;
    juce::MemoryInputStream asBackup (data, size, false);
    const auto readBackup = files.readPresetsFromStream (&asBackup, fromBackup, false, backupName);

    PresetList fromSingle;
    juce::MemoryInputStream asSingle (data, size, false);
    files.readPresetsFromStream (&asSingle, fromSingle, true, "fuzz." + device->getModelCode());

    // A file that reads goes on to the restore's count and order checks, through a real file that goes again
    // at once: a run leaves nothing behind in the temporary folder.
    if (readBackup.wasOk() && restoreFile.replaceWithData (data, size))
    {
        files.restoreBackupFromFile (cmn::FileURL (restoreFile.getFullPathName()));
        restoreFile.deleteFile();
    }

    // The same bytes as a document: the "Patches" reader, and each element as one record.
    // The framework's strings trust their UTF-8, as the container reader makes sure of before it parses.
    const auto* text = reinterpret_cast<const char*> (data);

    if (! juce::CharPointer_UTF8::isValidString (text, (int)size))
        return 0;

    // The framework's parser never returns from a processing instruction followed by text inside an
    // element; the container reader refuses such documents, so they are skipped here too.
    const auto document = juce::String::fromUTF8 (text, (int)size).trimStart();
    const auto declarationEnd = document.startsWith ("<?") ? document.indexOf ("?>") : 0;

    if (declarationEnd < 0 || document.indexOf (declarationEnd, "<?") >= 0)
        return 0;

    // Through the program's own bounded reader, as the container reader reads its document: a document nested or
    // counted beyond it is refused there, so that a crash of the framework's reader on one would not be the program's.
    auto bounded = juce::Result::ok();

    if (const auto root = cmn::BoundedXml::parse (document, cmn::BoundedXml::defaultLimits(), bounded))
    {
        PresetList fromXml;
        files.readPresetsFromXml (*root, fromXml, true);

        dori::KivPresetInfo record;
        record.readFromXml (*root);

        for (auto* child : root->getChildIterator())
            record.readFromXml (*child);
    }

    return 0;
}
