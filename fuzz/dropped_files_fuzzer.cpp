// Files dropped onto the patch list, as another program could hand them over: arbitrary contents under arbitrary
// names (no dot, a dot before a slash, long or odd names) written into a scratch folder, then put through the
// drop check (isPresetFile) and the import into a cell; and arbitrary patch names through the temporary file's
// naming and the temporary export itself.
//
// The device is an R1ad without a pedal: it reads its own single-patch files, its containers and the D1Uva's
// files (converted), and what an import sends waits in its send queue, which each run empties. That is the path
// a drop takes up to the pedal's port, without a virtual pedal's round trips per input.
//
// What must hold, else the run aborts:
// - an import tells its listeners only of a file that the drop check accepts;
// - no import changes a stored cell (it goes to the edit buffer only), and what it sends is a whole patch of the
//   model;
// - the temporary file lies directly inside the user's private patch folder, and every name gives one.

#include "editor/devices/classic/DoriR1ad.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"

#include "fuzz/FuzzedText.h"

#include "fuzz/QuietFileManager.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

/** An R1ad without a pedal: firmware "1.30", every cell the catalogue's empty patch, cell 0 current. */
class UnconnectedR1ad : public dori::DoriR1ad
{
public:
    UnconnectedR1ad()
        : DoriR1ad (nullptr, "Drop R1ad")
    {
        firmwareVersion = "1.30";
        auto factory = getEffectFactory();

        for (int cell = 0; cell < getCellCount(); ++cell)
            setCellRawData (cell, factory->createDefaultPatch (getDeviceId()));

        currentCell = 0;
    }

    /** An import sends the file's patch to the pedal's edit buffer: it must be a whole patch of this model. */
    void sendPatchData (bool immediate, std::shared_ptr<dori::KivRawPresetData> data) override
    {
        if (data == nullptr || (int)data->size() != getPatchMessageLength())
            std::fprintf (stderr, "dropped_files_fuzzer: sent a patch of %d bytes, not %d\n",
                          data == nullptr ? -1 : (int)data->size(), getPatchMessageLength()),
                std::abort();

        ++patchesSent;
        DoriR1ad::sendPatchData (immediate, std::move (data));
    }

    int patchesSent = 0;

    /** What an import queued would go to a pedal; there is none, and the queue must not grow over a run. */
    void dropQueue()
    {
        const juce::ScopedLock sl (getLock());
        sendQueue.clear();
    }
};

struct ImportCounter : public dori::KivFileManager::Listener
{
    void patchImported() override { ++count; }
    int count = 0;
};

const juce::String runFolderPrefix ("corvane-drop-fuzz-");

UnconnectedR1ad* device = nullptr;
ImportCounter* counter = nullptr;
juce::File scratch;
juce::File temporaryFolder;
juce::File patchFolder;

void fail (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "dropped_files_fuzzer: %s: %s\n", what, detail.toRawUTF8());
    std::abort();
}

/** The extensions that lead the reader to each of its forms, or none, or an odd one. */
juce::String suffixFor (int choice)
{
    switch (choice)
    {
        case 0:
            return "." + device->getModelCode();
        case 1:
            return "." + device->getFileManager()->getBackupFileExtension();
        case 2:
            return ".D1Uva";
        case 3:
            return ".";
        case 4:
            return ". R1ad ";
        default:
            return {};
    }
}

juce::MemoryBlock storedCells()
{
    juce::MemoryOutputStream out;
    const juce::ScopedLock sl (device->getLock());

    for (int cell = 0; cell < device->getCellCount(); ++cell)
        if (const auto& raw = device->getCellRawData (cell))
            out.write (raw->getRawDataPointer(), (size_t)raw->size());

    return out.getMemoryBlock();
}

void dropFile (FuzzedDataProvider& input)
{
    auto& files = *device->getFileManager();
    // One statement each: the order in which the bytes are taken is the seeds' layout.
    const auto stem = fuzz::textOf (input.ConsumeRandomLengthString (300));
    const auto name = stem + suffixFor (input.ConsumeIntegralInRange (0, 6));
    const int cellChoice = input.ConsumeIntegralInRange (0, 4);
    const int cells = device->getCellCount();
    const int cell = cellChoice == 0   ? -1
                     : cellChoice == 1 ? 0
                     : cellChoice == 2 ? cells - 1
                     : cellChoice == 3 ? cells
                                       : 1000;
    const auto contents = input.ConsumeRemainingBytes<uint8_t>();

    // The name may hold slashes: the file goes into folders made for it, but never outside the scratch folder. A
    // name the framework takes for an absolute one ("/...", "~...") or with a "." or ".." step is not used (the
    // framework's own child test recurses without end on some of those).
    const auto steps = juce::StringArray::fromTokens (name, "/", {});

    if (juce::File::isAbsolutePath (name) || steps.contains (".") || steps.contains (".."))
        return;

    const auto file = scratch.getChildFile (name);

    if (! file.getFullPathName().startsWith (scratch.getFullPathName() + "/") ||
        ! file.getParentDirectory().createDirectory().wasOk())
        return;

    // Written in place: the framework's replacing write goes through a temporary file beside the target, and
    // stops at an assertion when that one cannot be made (a name near the length limit, a folder of that name).
    {
        juce::FileOutputStream out (file);

        // An empty file stays one: the stream takes no write of nothing from a null pointer.
        if (out.failedToOpen() || ! out.setPosition (0) || out.truncate().failed() ||
            (! contents.empty() && ! out.write (contents.data(), contents.size())))
            return;
    }

    const auto path = file.getFullPathName();
    const auto accepted = files.isPresetFile (path);
    const auto before = storedCells();
    const auto importsBefore = counter->count;

    files.importPatchToCell (cmn::FileURL (path), cell);
    device->dropQueue();

    if (counter->count != importsBefore && ! accepted)
        fail ("imported a file the drop check refuses", path);

    if (storedCells() != before)
        fail ("an import changed a stored cell", path);
}

void nameTemporaryFile (FuzzedDataProvider& input)
{
    const auto patchName = fuzz::textOf (input.ConsumeRandomLengthString (400));
    const bool realCode = input.ConsumeBool();
    const auto modelCode = realCode ? juce::String (input.PickValueInArray ({ "R1ad", "D1Uva", "V5i", "V3i", "NFour" }))
                                    : fuzz::textOf (input.ConsumeRandomLengthString (40));

    const auto file = dori::KivFileManager::makeTemporaryPatchFile (patchName, modelCode);

    if (file != juce::File() && file.getParentDirectory() != patchFolder)
        fail ("the temporary file left the private patch folder", file.getFullPathName());

    if (file == juce::File())
        fail (realCode ? "no temporary file for a real model code" : "no temporary file", patchName);

    // The export itself, under the name the pedal would keep (the name field's rules cut it to ten characters).
    if (input.ConsumeBool())
    {
        device->setCellName (device->getCurrentCell(), patchName);
        const auto written = device->getFileManager()->exportCurrentPatchToTempFile();

        if (written != juce::File())
        {
            if (written.getParentDirectory() != patchFolder)
                fail ("the export left the private patch folder", written.getFullPathName());

            written.deleteFile();
        }
    }
}

/** Removes the folders of earlier runs that ended without their exit handler: libFuzzer ends a run that found a
    crash with abort(). Only this user's folders named after a process that is gone are taken, so that runs side
    by side (-jobs, -fork) keep theirs.
*/
void removeFoldersOfEndedRuns (const juce::File& parent)
{
    for (const auto& folder : parent.findChildFiles (juce::File::findDirectories, false, runFolderPrefix + "*"))
    {
        const auto pid = folder.getFileName().fromFirstOccurrenceOf (runFolderPrefix, false, false);

        if (pid.isEmpty() || ! pid.containsOnly ("0123456789") || pid.length() > 9)
            continue;

        struct stat info;

        if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) ||
            info.st_uid != getuid())
            continue;

        const auto id = (pid_t)pid.getIntValue();

        if (id == getpid() || kill (id, 0) == 0 || errno != ESRCH)
            continue;

        folder.deleteRecursively();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The device's description store starts a timer, which needs the message manager.
    juce::MessageManager::getInstance();
    dori::KivWiring::install();

    fuzz::keepFileManagerQuiet();

    device = new UnconnectedR1ad();
    counter = new ImportCounter();
    device->getFileManager()->addListener (counter);

    // A temporary folder of the run's own: the export deletes an older file of its name first, and must not
    // meet anyone else's there.
    const auto sharedTemporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    removeFoldersOfEndedRuns (sharedTemporary);
    const auto ownTemporary = sharedTemporary.getChildFile (runFolderPrefix + juce::String (getpid()));
    ownTemporary.createDirectory();
    setenv ("TMPDIR", ownTemporary.getFullPathName().toRawUTF8(), 1);
    // The private patch folder then lies in it too, not in the user's runtime folder.
    unsetenv ("XDG_RUNTIME_DIR");
    static const auto folderToRemove = ownTemporary;
    std::atexit ([] { folderToRemove.deleteRecursively(); });

    temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    patchFolder = dori::KivFileManager::getTemporaryPatchFolder();
    scratch = temporaryFolder.getChildFile ("dropped");
    scratch.createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);

    if (input.ConsumeBool())
        nameTemporaryFile (input);
    else
        dropFile (input);

    // Nothing of one input is left for the next.
    scratch.deleteRecursively();
    scratch.createDirectory();
    return 0;
}
