// Installing and removing effect modules on the virtual n/FOUR pedal: what the pedal holds afterwards (its files,
// its effect list, its memory), the memory rule at its edge, and batches that end early.

#include "NFourPedalFixture.h"

#include "common/app/BinResManager.h"
#include "editor/devices/nfour/ZxNModuleInstaller.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNMessage.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"

#include <atomic>
#include <map>
#include <thread>

using dori::KivEffectInfo;
using dori::VirtualZxNContent;
using dori::VirtualZxNPedal;
using dori::ZxNModuleInstaller;
using dori::ZxNVdl;

namespace
{
juce::MemoryBlock shippedModule (const juce::String& fileName)
{
    std::unique_ptr<juce::ZipFile> archive (cmn::BinResManager::getZipFile (52));
    juce::MemoryBlock bytes;

    if (archive == nullptr)
        return bytes;

    std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (archive->getIndexOfFileName (fileName)));

    if (stream != nullptr)
        stream->readIntoMemoryBlock (bytes);

    return bytes;
}

struct ListEntry
{
    bool listed = false;
    bool installed = false;
    juce::String version;
};

ListEntry entryOf (const juce::MemoryBlock& listFile, int id)
{
    ZxNVdl::Categories categories;
    ZxNVdl::parse (listFile.getData(), listFile.getSize(), categories);
    ZxNVdl list (nullptr);
    list.setCategories (categories);

    ListEntry entry;
    int rank = 0;
    entry.listed = list.findEffect (id, entry.installed, entry.version, rank);
    return entry;
}
} // namespace

/** A V3i on firmware 2.20 with the catalogue its firmware runs, each module loaded as the pedal's list says, the
    list read from the pedal and the memory figures read.
*/
class ModuleInstaller : public test::NFourPedal
{
protected:
    void start (const std::function<void (VirtualZxNPedal::Config&)>& configure = {})
    {
        openAndReadInfo ("V3i", "2.20", configure);
        ASSERT_NE (device, nullptr);

        ASSERT_TRUE (
            dori::KivGroupInfo::readCatalogue (cmn::BinResManager::getString (53), 0xF000, 0x2000, groups).wasOk());
        list = std::make_shared<ZxNVdl> (device.get());
        ASSERT_TRUE (list->readFromDevice().wasOk());

        for (const auto& group : groups)
            for (const auto& effect : group->effects.effects)
            {
                bool installed = false;
                juce::String version;
                int rank = 0;
                effect->setLoaded (effect->getFileName().isEmpty() ||
                                   (list->findEffect (effect->getId(), installed, version, rank) && installed));
                byFile[effect->getFileName()] = effect;
            }

        refreshMemory();
    }

    void refreshMemory()
    {
        device->refreshMemoryUsage();
        ASSERT_EQ (device->getFreeMemory(), pedal->getAvailableMemory());
    }

    /** Takes memory on the pedal with a file of its own until exactly this much is free. */
    void leaveFree (juce::uint32 bytes)
    {
        pedal->removeFile ("FILLER.BIN");
        const auto available = pedal->getAvailableMemory();
        ASSERT_GE (available, bytes);
        pedal->setFile ("FILLER.BIN", juce::MemoryBlock ((size_t)(available - bytes), true));
        refreshMemory();
        ASSERT_EQ (device->getFreeMemory(), bytes);
    }

    /** Takes a module off the pedal as an earlier removal would have: file gone, list entry not installed. */
    void takeOff (const std::shared_ptr<KivEffectInfo>& effect)
    {
        auto changed = list->clone();
        ASSERT_TRUE (changed->updateEffect (effect, ZxNVdl::remove));
        ASSERT_TRUE (changed->writeToDevice (true).wasOk());
        list = changed;
        pedal->removeFile (effect->getFileName());
        effect->setLoaded (false);
        refreshMemory();
    }

    /** What the catalogue would do with an outcome: the new list, the loaded flags. */
    void takeOver (const ZxNModuleInstaller::Outcome& outcome)
    {
        if (outcome.newList != nullptr)
            list = outcome.newList;

        for (const auto& e : outcome.nowLoaded)
            e->setLoaded (true);

        for (const auto& e : outcome.nowUnloaded)
            e->setLoaded (false);
    }

    juce::MemoryBlock pedalList() const { return pedal->getFile (dori::kVdlFileName); }

    std::shared_ptr<KivEffectInfo> module (const juce::String& fileName) const
    {
        const auto found = byFile.find (fileName);
        return found != byFile.end() ? found->second : nullptr;
    }

    dori::Vector<std::shared_ptr<dori::KivGroupInfo>> groups;
    std::map<juce::String, std::shared_ptr<KivEffectInfo>> byFile;
    std::shared_ptr<ZxNVdl> list;
};

//==============================================================================
TEST_F (ModuleInstaller, InstallingLeavesTheModuleFileItsListedEntryTheEffectLoadedAndAMemoryNotice)
{
    start();
    const auto leftOut = module (VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);
    ASSERT_FALSE (leftOut->isLoaded());
    ASSERT_FALSE (entryOf (pedalList(), leftOut->getId()).listed);

    pedal->setStrictMemoryHold (true);
    const auto before = pedal->getAvailableMemory();
    const auto notices = manager->memoryNotices;

    const auto outcome = ZxNModuleInstaller::install (*device, *list, leftOut);
    ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
    takeOver (outcome);

    const auto shipped = shippedModule (leftOut->getFileName());
    EXPECT_EQ (pedal->getFile (leftOut->getFileName()), shipped);

    const auto entry = entryOf (pedalList(), leftOut->getId());
    EXPECT_TRUE (entry.installed);
    EXPECT_EQ (entry.version, leftOut->getFileVersion());
    EXPECT_TRUE (leftOut->isLoaded());
    EXPECT_EQ (outcome.newList->getInstalledCount(), list->getInstalledCount());

    EXPECT_EQ (pedal->getAvailableMemory(), before - (juce::uint32)shipped.getSize());
    EXPECT_EQ (device->getFreeMemory(), pedal->getAvailableMemory());
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return manager->memoryNotices > notices; }, 5000));

    // Every write lay inside one memory hold, released at the end; the editor hold and busy state are over.
    EXPECT_TRUE (pedal->getMemoryHoldViolations().isEmpty()) << pedal->getMemoryHoldViolations().joinIntoString ("\n");
    EXPECT_FALSE (pedal->isMemoryHeld());
    EXPECT_EQ (pedal->getMemoryHoldRequests(), pedal->getMemoryReleaseRequests());
    EXPECT_FALSE (device->isBusy());

    // Installed now, so a second install is refused without a word to the pedal.
    pedal->clearLog();
    EXPECT_EQ (ZxNModuleInstaller::install (*device, *list, leftOut).result.getErrorMessage(),
               "The effect " + leftOut->getName() + " already installed");
    EXPECT_TRUE (requestHeads().isEmpty());
}

TEST_F (ModuleInstaller, RefusesAModuleThatWouldNotLeaveItsSizeAndTheListsFree)
{
    // 20000 bytes free: 11498 + 8502 is not below them, 11497 + 8502 is.
    start();
    const auto tooBig = module ("SMALLAMP.VD2");
    const auto fits = module ("VELVETCB.VD2");
    ASSERT_NE (tooBig, nullptr);
    ASSERT_NE (fits, nullptr);
    ASSERT_EQ (shippedModule ("SMALLAMP.VD2").getSize(), 11498u);
    ASSERT_EQ (shippedModule ("VELVETCB.VD2").getSize(), 11497u);
    takeOff (tooBig);
    takeOff (fits);
    leaveFree (20000);
    const auto listBefore = pedalList();

    pedal->clearLog();
    const auto refused = ZxNModuleInstaller::install (*device, *list, tooBig);
    EXPECT_EQ (refused.result.getErrorMessage(),
               "There is not enough device memory available to load the '" + tooBig->getName() +
                   "' effect. Require: 20000, available: 20000. You can uninstall not used effects: "
                   "Effect->Properties->Uninstall.");
    EXPECT_EQ (refused.newList, nullptr);
    EXPECT_TRUE (refused.nowLoaded.empty());
    EXPECT_FALSE (pedal->hasFile ("SMALLAMP.VD2"));
    EXPECT_EQ (pedalList(), listBefore);
    EXPECT_FALSE (requestHeads().contains ("60 23"));

    const auto accepted = ZxNModuleInstaller::install (*device, *list, fits);
    ASSERT_TRUE (accepted.result.wasOk()) << accepted.result.getErrorMessage();
    EXPECT_TRUE (pedal->hasFile ("VELVETCB.VD2"));
    EXPECT_TRUE (entryOf (pedalList(), fits->getId()).installed);
    EXPECT_EQ (pedal->getAvailableMemory(), 20000u - 11497u);
}

TEST_F (ModuleInstaller, RemovingClearsTheInstalledByteDeletesTheFileAndGivesTheMemoryBack)
{
    start();
    const auto hall = module ("HALL.VD2");
    ASSERT_NE (hall, nullptr);
    ASSERT_TRUE (hall->isLoaded());
    const auto size = pedal->getFile ("HALL.VD2").getSize();
    const auto before = pedal->getAvailableMemory();
    const auto listBefore = pedalList();
    const auto notices = manager->memoryNotices;

    const auto outcome = ZxNModuleInstaller::uninstall (*device, *list, hall);
    ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
    takeOver (outcome);

    EXPECT_FALSE (pedal->hasFile ("HALL.VD2"));
    EXPECT_EQ (pedal->getAvailableMemory(), before + (juce::uint32)size);
    EXPECT_FALSE (hall->isLoaded());
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return manager->memoryNotices > notices; }, 5000));

    // The list keeps the record; only its installed byte changed.
    const auto entry = entryOf (pedalList(), hall->getId());
    EXPECT_TRUE (entry.listed);
    EXPECT_FALSE (entry.installed);
    int changedBytes = 0;

    for (size_t i = 0; i < listBefore.getSize(); ++i)
        changedBytes += listBefore[i] != pedalList()[i] ? 1 : 0;

    EXPECT_EQ (changedBytes, 1);

    EXPECT_EQ (ZxNModuleInstaller::uninstall (*device, *list, hall).result.getErrorMessage(),
               "The effect Hall is not installed");
}

TEST_F (ModuleInstaller, ARemovalWhoseFileStaysOnThePedalReportsTheFailure)
{
    start();

    // The pedal fails the search for the file, or the deletion itself, with a disk access error.
    const std::pair<const char*, int> cases[] = { { "HALL.VD2", 0x25 }, { "ROOM.VD2", 0x24 } };

    for (const auto& [fileName, subCommand] : cases)
    {
        SCOPED_TRACE (fileName);
        const auto effect = module (fileName);
        ASSERT_NE (effect, nullptr);
        ASSERT_TRUE (effect->isLoaded());
        const auto file = pedal->getFile (fileName);
        ASSERT_FALSE (file.isEmpty());

        pedal->setFileFault (subCommand, fileName, -3);
        const auto outcome = ZxNModuleInstaller::uninstall (*device, *list, effect);

        EXPECT_EQ (outcome.result.getErrorMessage(), juce::String ("Device File System: Disk: access error"));
        EXPECT_EQ (pedal->getFile (fileName), file);

        // The list was written before: the pedal no longer uses the module, and the catalogue must follow it.
        EXPECT_FALSE (entryOf (pedalList(), effect->getId()).installed);
        ASSERT_NE (outcome.newList, nullptr);
        EXPECT_EQ (outcome.nowUnloaded.size(), 1u);
        takeOver (outcome);
    }
}

TEST_F (ModuleInstaller, RefusesWhatItCannotDoWithoutChangingThePedal)
{
    start();
    const auto leftOut = module (VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    const auto listBefore = pedalList();
    const auto filesBefore = pedal->getFileNames();

    // A module the program does not carry.
    dori::KivGroupInfo filter (2, "Filter");
    auto unknown = std::make_shared<KivEffectInfo> (&filter);
    unknown->setId (0x020000F0);
    unknown->setName ("Nowhere");
    unknown->setFileName ("NOWHERE.VD2");
    unknown->setLoaded (false);
    EXPECT_EQ (ZxNModuleInstaller::install (*device, *list, unknown).result.getErrorMessage(),
               "Unable to find the effect file: NOWHERE.VD2");

    // A list without the module's category.
    ZxNVdl::Categories none;
    ZxNVdl empty (device.get());
    empty.setCategories (none);
    EXPECT_EQ (ZxNModuleInstaller::install (*device, empty, leftOut).result.getErrorMessage(), "Invalid VDL file");

    EXPECT_EQ (pedalList(), listBefore);
    EXPECT_EQ (pedal->getFileNames(), filesBefore);
    EXPECT_FALSE (leftOut->isLoaded());
}

TEST_F (ModuleInstaller, AListThatCannotBeWrittenLeavesTheFormerListAndNoUnlistedModule)
{
    start();
    const auto leftOut = module (VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    const auto listBefore = pedalList();
    const auto available = pedal->getAvailableMemory();

    pedal->setWriteFault (dori::kVdlFileName, -3);
    const auto outcome = ZxNModuleInstaller::install (*device, *list, leftOut);

    EXPECT_EQ (outcome.result.getErrorMessage(), "Device File System: Disk: access error");
    EXPECT_EQ (outcome.newList, nullptr);
    EXPECT_TRUE (outcome.nowLoaded.empty());
    EXPECT_EQ (pedalList(), listBefore);
    EXPECT_FALSE (pedal->hasFile (leftOut->getFileName()));
    EXPECT_EQ (pedal->getAvailableMemory(), available);
}

/** Where the pedal's list file holds the first record that begins with these three bytes, in records; -1 when none
    does.
*/
int firstRecordMarked (const juce::MemoryBlock& listFile, const char* mark)
{
    for (int i = 0; (size_t)(i + 1) * 26 <= listFile.getSize(); ++i)
        if (memcmp (static_cast<const char*> (listFile.getData()) + i * 26, mark, 3) == 0)
            return i;

    return -1;
}

/** The list file with one record put in before record index; the fill at the end is one record shorter. */
juce::MemoryBlock withRecordBefore (const juce::MemoryBlock& listFile, int index, const juce::MemoryBlock& record)
{
    const auto* bytes = static_cast<const char*> (listFile.getData());
    juce::MemoryBlock result (bytes, (size_t)index * 26);
    result.append (record.getData(), record.getSize());
    result.append (bytes + index * 26, listFile.getSize() - (size_t)index * 26 - record.getSize());
    return result;
}

TEST_F (ModuleInstaller, ARecordTheReaderDoesNotKnowAndEveryCategoryAroundItOutliveAnInstallAndARemoval)
{
    start();
    const auto own = pedalList();
    const auto firstEnd = firstRecordMarked (own, "<<<");
    ASSERT_GT (firstEnd, 1);

    // A record of a kind the program does not know, right after the first category: all the others follow it.
    juce::MemoryBlock unknown (26, false);
    memset (unknown.getData(), 0x5A, 26);
    memcpy (unknown.getData(), "#?#", 3);
    const auto withUnknown = withRecordBefore (own, firstEnd + 1, unknown);
    pedal->setFile (dori::kVdlFileName, withUnknown);
    ASSERT_TRUE (list->readFromDevice().wasOk());

    // Taken off: an installed module of the first category. Only its installed byte changes on the pedal.
    const auto* firstEntryName = static_cast<const char*> (own.getData()) + 26;
    const auto firstEntry = juce::String::fromUTF8 (firstEntryName, (int)strnlen (firstEntryName, 13));
    const auto removed = module (firstEntry);
    ASSERT_NE (removed, nullptr) << firstEntry;
    ASSERT_TRUE (removed->isLoaded());

    const auto removal = ZxNModuleInstaller::uninstall (*device, *list, removed);
    ASSERT_TRUE (removal.result.wasOk()) << removal.result.getErrorMessage();
    takeOver (removal);

    auto expected = withUnknown;
    static_cast<juce::uint8*> (expected.getData())[26 + 18] = 0;
    EXPECT_EQ (pedalList(), expected);

    // Put on: the module the pedal does not list. Its record is the only one added; all else is as it was.
    const auto leftOut = module (VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);
    const auto installation = ZxNModuleInstaller::install (*device, *list, leftOut);
    ASSERT_TRUE (installation.result.wasOk()) << installation.result.getErrorMessage();

    const auto after = pedalList();
    ASSERT_EQ (after.getSize(), expected.getSize());
    int added = -1;

    for (int i = 0; (size_t)(i + 1) * 26 <= after.getSize() && added < 0; ++i)
        if (memcmp (static_cast<const char*> (after.getData()) + i * 26,
                    static_cast<const char*> (expected.getData()) + i * 26, 26) != 0)
            added = i;

    ASSERT_GE (added, 0);
    EXPECT_TRUE (entryOf (after, leftOut->getId()).installed);
    const juce::MemoryBlock addedRecord (static_cast<const char*> (after.getData()) + added * 26, 26);
    EXPECT_EQ (after, withRecordBefore (expected, added, addedRecord));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (addedRecord.getData()) + 19),
               (juce::uint32)leftOut->getId());
}

TEST_F (ModuleInstaller, AListWhoseStructureCannotBeFollowedRefusesEveryChangeAndStaysOnThePedalAsItWas)
{
    start();
    const auto own = pedalList();
    const auto firstEnd = firstRecordMarked (own, "<<<");
    ASSERT_GT (firstEnd, 1);

    // The first category's end record gone: the next category would start inside it.
    juce::MemoryBlock startInside (own.getData(), (size_t)firstEnd * 26);
    startInside.append (static_cast<const char*> (own.getData()) + (firstEnd + 1) * 26,
                        own.getSize() - (size_t)(firstEnd + 1) * 26);
    startInside.setSize (own.getSize(), true);

    // Everything after the first category's second entry gone.
    juce::MemoryBlock endMissing (own.getData(), 3 * 26);
    endMissing.setSize (own.getSize(), true);

    const auto leftOut = module (VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    const auto hall = module ("HALL.VD2");
    ASSERT_NE (leftOut, nullptr);
    ASSERT_NE (hall, nullptr);
    ASSERT_TRUE (hall->isLoaded());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "a category start inside a category", startInside },
        { "a category whose end is missing", endMissing },
    };

    for (const auto& [what, broken] : cases)
    {
        pedal->setFile (dori::kVdlFileName, broken);
        const auto filesBefore = pedal->getFileNames();
        EXPECT_EQ (list->readFromDevice().getErrorMessage(), "Unable to parse VDL") << what;

        pedal->clearLog();
        dori::Vector<std::shared_ptr<KivEffectInfo>> batch{ leftOut };
        const ZxNModuleInstaller::Outcome refusals[] = {
            ZxNModuleInstaller::install (*device, *list, leftOut),
            ZxNModuleInstaller::uninstall (*device, *list, hall),
            ZxNModuleInstaller::installBatch (*device, *list, batch, {}, {}),
        };

        for (const auto& refused : refusals)
        {
            EXPECT_EQ (refused.result.getErrorMessage(), "Unable to parse VDL") << what;
            EXPECT_EQ (refused.newList, nullptr) << what;
            EXPECT_TRUE (refused.nowLoaded.empty() && refused.nowUnloaded.empty()) << what;
        }

        EXPECT_EQ (pedalList(), broken) << what;
        EXPECT_EQ (pedal->getFileNames(), filesBefore) << what;
        EXPECT_TRUE (requestHeads().isEmpty()) << what << ": " << requestHeads().joinIntoString (", ");
    }
}

//==============================================================================
class ModuleBatch : public ModuleInstaller
{
protected:
    /** Three modules off the pedal, their sizes, and exactly enough memory for the first two one at a time but
        not for both together.
    */
    void prepare()
    {
        start();

        for (const char* name : { "ROOM.VD2", "PLATE.VD2" })
        {
            auto effect = module (name);
            ASSERT_NE (effect, nullptr) << name;
            takeOff (effect);
            batch.push_back (effect);
        }

        batch.push_back (module (VirtualZxNContent::getLeftOutModule (pedal->getConfig())));
        ASSERT_NE (batch.back(), nullptr);

        for (const auto& effect : batch)
            sizes.push_back ((juce::uint32)shippedModule (effect->getFileName()).getSize());

        leaveFree (sizes[0] + sizes[1] + 8502);
        listBefore = pedalList();
    }

    dori::Vector<std::shared_ptr<KivEffectInfo>> batch;
    std::vector<juce::uint32> sizes;
    juce::MemoryBlock listBefore;
};

TEST_F (ModuleBatch, AFullPedalOnTheSecondModuleEndsTheBatchWithTheFirstInstalledAndListed)
{
    prepare();
    juce::StringArray statuses;

    const auto outcome = ZxNModuleInstaller::installBatch (
        *device, *list, batch, [] { return false; }, [&] (double, const juce::String& text) { statuses.add (text); });
    takeOver (outcome);

    // Each module alone would fit the memory from before the batch; the second does not fit what the first left.
    EXPECT_EQ (outcome.result.getErrorMessage(),
               "Not enough memory available to load the " + batch[1]->getName() + " effect");
    juce::StringArray expected;
    expected.add ("Update : '" + batch[0]->getName() + "' ...");
    expected.add ("Update : '" + batch[1]->getName() + "' ...");
    expected.add ("Commit changes...");
    EXPECT_EQ (statuses, expected);

    EXPECT_EQ (pedal->getFile (batch[0]->getFileName()), shippedModule (batch[0]->getFileName()));
    EXPECT_TRUE (entryOf (pedalList(), batch[0]->getId()).installed);
    EXPECT_TRUE (batch[0]->isLoaded());

    for (size_t i : { 1u, 2u })
    {
        EXPECT_FALSE (pedal->hasFile (batch[i]->getFileName())) << i;
        EXPECT_EQ (entryOf (pedalList(), batch[i]->getId()).installed, false) << i;
        EXPECT_EQ (entryOf (pedalList(), batch[i]->getId()).listed, entryOf (listBefore, batch[i]->getId()).listed);
        EXPECT_FALSE (batch[i]->isLoaded()) << i;
    }

    ASSERT_EQ (outcome.nowLoaded.size(), 1u);
    EXPECT_EQ (outcome.nowLoaded[0], batch[0]);
    EXPECT_FALSE (pedal->isMemoryHeld());
}

TEST_F (ModuleBatch, AStoppedBatchListsAndMarksOnlyTheModulesItWrote)
{
    prepare();
    leaveFree (sizes[0] + sizes[1] + sizes[2] + 3 * 8502);
    // Asked between two chunks too: the stop comes once the first module is whole on the pedal.
    const auto firstWritten = [&] { return pedal->getFile (batch[0]->getFileName()).getSize() == sizes[0]; };

    const auto outcome = ZxNModuleInstaller::installBatch (*device, *list, batch, firstWritten, {});
    takeOver (outcome);

    EXPECT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
    EXPECT_TRUE (pedal->hasFile (batch[0]->getFileName()));
    EXPECT_TRUE (entryOf (pedalList(), batch[0]->getId()).installed);
    EXPECT_TRUE (batch[0]->isLoaded());

    for (size_t i : { 1u, 2u })
    {
        EXPECT_FALSE (pedal->hasFile (batch[i]->getFileName())) << i;
        EXPECT_FALSE (entryOf (pedalList(), batch[i]->getId()).installed) << i;
        EXPECT_FALSE (batch[i]->isLoaded()) << i;
    }
}

TEST_F (ModuleBatch, AModuleThatCannotBeWrittenEndsTheBatchWithTheFileSystemsText)
{
    prepare();
    leaveFree (sizes[0] + sizes[1] + sizes[2] + 3 * 8502);
    pedal->setWriteFault (batch[1]->getFileName(), -3);

    const auto outcome = ZxNModuleInstaller::installBatch (*device, *list, batch, {}, {});
    takeOver (outcome);

    EXPECT_EQ (outcome.result.getErrorMessage(), "Device File System: Disk: access error");
    EXPECT_TRUE (pedal->hasFile (batch[0]->getFileName()));
    EXPECT_TRUE (entryOf (pedalList(), batch[0]->getId()).installed);
    EXPECT_FALSE (pedal->hasFile (batch[1]->getFileName()));
    EXPECT_FALSE (pedal->hasFile (batch[2]->getFileName()));
    EXPECT_FALSE (entryOf (pedalList(), batch[2]->getId()).installed);
    EXPECT_TRUE (batch[0]->isLoaded());
    EXPECT_FALSE (batch[1]->isLoaded());
    EXPECT_FALSE (batch[2]->isLoaded());
}

TEST_F (ModuleBatch, AWholeBatchIsWrittenInOneMemoryHoldWithOneListWrite)
{
    prepare();
    leaveFree (sizes[0] + sizes[1] + sizes[2] + 3 * 8502);
    pedal->setStrictMemoryHold (true);
    pedal->clearLog();

    const auto outcome = ZxNModuleInstaller::installBatch (*device, *list, batch, {}, {});
    takeOver (outcome);

    ASSERT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();

    for (const auto& effect : batch)
    {
        EXPECT_EQ (pedal->getFile (effect->getFileName()), shippedModule (effect->getFileName()));
        EXPECT_TRUE (entryOf (pedalList(), effect->getId()).installed);
        EXPECT_TRUE (effect->isLoaded());
    }

    EXPECT_EQ (pedal->getMemoryHoldRequests(), 1);
    EXPECT_EQ (pedal->getMemoryReleaseRequests(), 1);
    EXPECT_TRUE (pedal->getMemoryHoldViolations().isEmpty());

    // Four files opened for writing: three modules and the list.
    int opened = 0;

    for (const auto& head : requestHeads())
        opened += head == "60 20" ? 1 : 0;

    EXPECT_EQ (opened, 4);
}

TEST_F (ModuleBatch, AnInstallARemovalOrABatchWhoseFileListThePedalDoesNotKeepEndsWithAnErrorThatSaysSo)
{
    prepare();
    leaveFree (sizes[0] + sizes[1] + sizes[2] + 3 * 8502);
    const auto hall = module ("HALL.VD2");
    ASSERT_NE (hall, nullptr);
    ASSERT_TRUE (hall->isLoaded());

    struct Road
    {
        const char* name;
        std::function<ZxNModuleInstaller::Outcome()> run;
    };

    const Road roads[] = {
        { "install", [&] { return ZxNModuleInstaller::install (*device, *list, batch[0]); } },
        { "removal", [&] { return ZxNModuleInstaller::uninstall (*device, *list, hall); } },
        { "batch",
          [&] {
              return ZxNModuleInstaller::installBatch (*device, *list, { batch[1], batch[2] }, {}, {});
          } },
    };

    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        const auto flushes = pedal->getFlushCount();

        // Both flushes of the change (the list's own and the closing one) are refused: the pedal keeps its former
        // file list.
        pedal->setFileSystemFault (0x09, -3, 2);
        const auto outcome = road.run();
        takeOver (outcome);
        ASSERT_EQ (pedal->getFlushCount(), flushes);

        EXPECT_TRUE (outcome.result.failed());
        EXPECT_TRUE (outcome.result.getErrorMessage().contains ("did not keep its file list"))
            << outcome.result.getErrorMessage();
        EXPECT_TRUE (outcome.result.getErrorMessage().contains ("Disk: access error"))
            << outcome.result.getErrorMessage();

        // The files were written: the program's list names what the pedal's list file holds now.
        ASSERT_NE (outcome.newList, nullptr);
    }

    EXPECT_TRUE (entryOf (pedalList(), batch[0]->getId()).installed);
    EXPECT_TRUE (batch[0]->isLoaded());
    EXPECT_FALSE (entryOf (pedalList(), hall->getId()).installed);
    EXPECT_FALSE (hall->isLoaded());
    EXPECT_FALSE (pedal->isMemoryHeld());
}

//==============================================================================
// Each road of the installer cut at its writes in turn, with a manager that closes a device whose connection is lost:
// the pedal refuses the request, does it and is unplugged before its answer leaves, is unplugged as it arrives, or
// does it and loses only its answer. Once settled, the program's list is the pedal's list file, or is said not to be
// known; an effect the program counts as loaded has its whole module on the pedal; and the message is true. A pedal
// that still listens keeps no half-written module, and is under none of the job's holds, nor after the close.

namespace
{
enum class Road
{
    install,
    update,
    uninstall
};

enum class FileCut
{
    refused,
    takenThenUnplugged,
    unpluggedBefore,
    answerLost
};

/** One file-system request of a road: its sub-command and the file it is about ("module", "second module", "list",
    nothing for a flush), the first such request or the last.
*/
struct CutPoint
{
    int sub;
    const char* file;
    bool last = false;
};

struct InstallerCutRow
{
    const char* name;
    Road road;
    CutPoint point;
    FileCut cut;
    bool closedUnderIt = false; ///< the manager closes the device under the running job once the pedal is unplugged
};

void PrintTo (const InstallerCutRow& row, std::ostream* out)
{
    *out << row.name;
}

/** A file-system request the program sent: its place among all of them (60 05 fetches included) and among those of
    its sub-command, and the file it names or writes.
*/
struct FileRequest
{
    int sub = 0;
    int index = 0;
    int ofSub = 0;
    juce::String file;
};

std::vector<FileRequest> fileRequestsIn (const std::vector<juce::MidiMessage>& received)
{
    std::vector<FileRequest> requests;
    std::map<int, int> perSub;
    juce::String writing;
    int index = 0;

    for (const auto& message : received)
    {
        const auto* d = message.getRawData();

        if (message.getRawDataSize() < 7 || d[0] != 0xF0 || d[1] != 0x52 || d[4] != 0x60)
            continue;

        FileRequest request;
        request.sub = d[5];
        request.index = index++;

        if (request.sub == 0x20)
            writing = request.file = dori::VirtualZxNMessage::nameFromField (d + 16);
        else if (request.sub == 0x24)
            request.file = dori::VirtualZxNMessage::nameFromField (d + 6);
        else if (request.sub == 0x25)
            request.file = dori::VirtualZxNMessage::nameFromField (d + 8);
        else if (request.sub == 0x23 || request.sub == 0x21)
            request.file = writing;

        // The fetch of a reply's status is no request of a sub-command of its own.
        if (request.sub != 0x05)
            request.ofSub = perSub[request.sub]++;

        requests.push_back (request);
    }

    return requests;
}
} // namespace

class ModuleInstallerCut
    : public ModuleInstaller
    , public ::testing::WithParamInterface<InstallerCutRow>
{
protected:
    std::vector<std::shared_ptr<KivEffectInfo>> effectsOf (Road road) const
    {
        const auto leftOut = module (VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
        const auto hall = module ("HALL.VD2");

        switch (road)
        {
            case Road::install:
                return { leftOut };
            case Road::update:
                return { hall, leftOut };
            case Road::uninstall:
                return { hall };
        }

        return {};
    }

    ZxNModuleInstaller::Outcome run (Road road, const std::vector<std::shared_ptr<KivEffectInfo>>& effects)
    {
        switch (road)
        {
            case Road::install:
                return ZxNModuleInstaller::install (*device, *list, effects[0]);
            case Road::uninstall:
                return ZxNModuleInstaller::uninstall (*device, *list, effects[0]);
            case Road::update:
                return ZxNModuleInstaller::installBatch (*device, *list, { effects.begin(), effects.end() }, {}, {});
        }

        return {};
    }

    /** The road's file-system requests on a pedal that takes everything, once for every row of the road. */
    std::vector<FileRequest> requestsOf (Road road)
    {
        static std::map<Road, std::vector<FileRequest>> known;

        if (known.count (road) == 0)
        {
            start();
            pedal->clearLog();
            const auto outcome = run (road, effectsOf (road));
            EXPECT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
            pedal->waitUntilIdle (2000);
            known[road] = fileRequestsIn (pedal->getReceivedMessages());
            close();
        }

        return known[road];
    }

    void arm (const InstallerCutRow& row, const std::vector<FileRequest>& requests,
              const std::vector<std::shared_ptr<KivEffectInfo>>& effects)
    {
        juce::String file;

        if (juce::String (row.point.file) == "list")
            file = dori::kVdlFileName;
        else if (juce::String (row.point.file) == "module")
            file = effects[0]->getFileName();
        else if (juce::String (row.point.file) == "second module")
            file = effects[1]->getFileName();

        const FileRequest* found = nullptr;

        for (const auto& request : requests)
            if (request.sub == row.point.sub && (file.isEmpty() || request.file == file) &&
                (found == nullptr || row.point.last))
                found = &request;

        ASSERT_NE (found, nullptr) << "the road sends no such request";

        switch (row.cut)
        {
            case FileCut::refused:
                pedal->setFileSystemFault (found->sub, -3, 1, found->ofSub);
                break;
            case FileCut::takenThenUnplugged:
                pedal->setUnpluggedAfter (0x60, found->index);
                break;
            case FileCut::unpluggedBefore:
                pedal->setSilentFrom (0x60, found->index);
                break;
            case FileCut::answerLost:
                pedal->loseAcknowledgements (0x60, 1, found->index);
                break;
        }
    }
};

TEST_P (ModuleInstallerCut, TheProgramsListIsThePedalsOrSaidUnknownALoadedEffectIsWholeOnThePedalAndTheMessageIsTrue)
{
    const auto& row = GetParam();
    const auto requests = requestsOf (row.road);
    start();
    manager->closesLostDevice = true;
    device->setReplyWait (300);
    device->setKeepaliveSilence (200);

    const auto effects = effectsOf (row.road);
    std::map<juce::String, juce::MemoryBlock> filesBefore;

    for (const auto& effect : effects)
        filesBefore[effect->getFileName()] = pedal->getFile (effect->getFileName());

    ASSERT_NO_FATAL_FAILURE (arm (row, requests, effects));

    // On a worker, as the program runs it behind a progress window; the message thread may close the device.
    ZxNModuleInstaller::Outcome outcome;
    std::atomic<bool> done{ false };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::thread job (
        [&]
        {
            outcome = run (row.road, effects);
            done = true;
        });

    const auto settled = test::pumpMessagesUntil (
        [&]
        {
            if (row.closedUnderIt && device->isDeviceOpen() && ! pedal->getPorts()->isConnected())
                manager->closeDevice();

            return done.load();
        },
        20000);

    job.join();
    ASSERT_TRUE (settled);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0);
    test::pumpMessages (50);
    takeOver (outcome);

    const auto message = outcome.result.getErrorMessage();
    SCOPED_TRACE ("message: " + message);
    const bool unknown = list->checkWritable().failed();

    // What the user reads of the list: the program's is the pedal's, or the message says it is not known.
    EXPECT_EQ (message.contains ("not known"), unknown);

    if (! unknown)
    {
        juce::MemoryBlock programs;
        list->serialize (programs);
        EXPECT_TRUE (pedal->hasFile (dori::kVdlFileName)) << "the pedal has no effect list; the program has one";
        EXPECT_TRUE (pedalList() == programs)
            << "the program's effect list is not the pedal's (" << pedalList().getSize() << " bytes on the pedal, "
            << list->getInstalledCount() << " modules installed in the program's)";
    }

    for (const auto& effect : effects)
    {
        const auto name = effect->getFileName();
        bool installed = false;
        juce::String version;
        int rank = 0;
        const bool listed = list->findEffect (effect->getId(), installed, version, rank) && installed;

        // The program offers an effect only where the pedal lists it and holds its whole module. It may offer less
        // than the pedal lists: an update cut after it removed the older module leaves the list naming it.
        if (effect->isLoaded())
        {
            const auto file = pedal->getFile (name);
            EXPECT_TRUE (file == shippedModule (name) || (! file.isEmpty() && file == filesBefore[name]))
                << name << " counts as loaded, but its module is not whole on the pedal";
            EXPECT_TRUE (unknown || listed) << name << " counts as loaded, but the pedal's list does not name it";
        }
    }

    if (outcome.result.wasOk())
    {
        for (const auto& effect : effects)
            EXPECT_EQ (effect->isLoaded(), row.road != Road::uninstall) << effect->getFileName();
    }

    // Only a pedal that refused to keep its file list is said not to have kept it.
    if (message.contains ("did not keep its file list"))
    {
        EXPECT_TRUE (row.cut == FileCut::refused && row.point.sub == 0x09);
    }

    if (pedal->getPorts()->isConnected())
    {
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        // A module file whose write did not end is closed and deleted by a pedal that still listens.
        for (const auto& effect : effects)
        {
            const auto file = pedal->getFile (effect->getFileName());
            EXPECT_TRUE (file.isEmpty() || file == shippedModule (effect->getFileName()) ||
                         file == filesBefore[effect->getFileName()])
                << effect->getFileName() << " is on the pedal half written (" << file.getSize() << " bytes)";
        }

        // A pedal still plugged in is let go of its holds, and the close lets go of any it may still be under.
        if (device->isDeviceOpen())
        {
            EXPECT_FALSE (pedal->isMemoryHeld()) << "open, the pedal is still under the memory hold";
            EXPECT_FALSE (pedal->isHoldMode()) << "open, the pedal is still under the editor hold";
        }

        manager->closeDevice();
        test::pumpMessages (100);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        EXPECT_FALSE (pedal->isMemoryHeld()) << "closed, the pedal is still under the memory hold";
        EXPECT_FALSE (pedal->isHoldMode()) << "closed, the pedal is still under the editor hold";
    }
}

namespace
{
// The points of each road: the search for a module file before its removal, its opening, in it, at its close, at the
// list's removal before its writing, in the list, at its close, at the flush.
constexpr CutPoint moduleFind{ 0x25, "module" }, moduleOpen{ 0x20, "module" }, moduleWrite{ 0x23, "module" },
    moduleClose{ 0x21, "module" }, secondModuleWrite{ 0x23, "second module" }, moduleDelete{ 0x24, "module" },
    listDelete{ 0x24, "list" }, listWrite{ 0x23, "list" }, listClose{ 0x21, "list" }, firstFlush{ 0x09, "" },
    lastFlush{ 0x09, "", true };

std::vector<InstallerCutRow> installerCutRows()
{
    struct Points
    {
        const char* road;
        Road value;
        std::vector<std::pair<const char*, CutPoint>> points;
    };

    const Points roads[] = {
        { "Install",
          Road::install,
          { { "ModuleWrite", moduleWrite },
            { "ModuleClose", moduleClose },
            { "ListDelete", listDelete },
            { "ListWrite", listWrite },
            { "ListClose", listClose },
            { "Flush", lastFlush } } },
        { "Update",
          Road::update,
          { { "OlderModuleDelete", moduleDelete },
            { "ModuleWrite", moduleWrite },
            { "SecondModuleWrite", secondModuleWrite },
            { "ListDelete", listDelete },
            { "ListClose", listClose },
            { "Flush", lastFlush } } },
        { "Uninstall",
          Road::uninstall,
          { { "ListDelete", listDelete },
            { "ListWrite", listWrite },
            { "ListClose", listClose },
            { "ListFlush", firstFlush },
            { "ModuleDelete", moduleDelete },
            { "Flush", lastFlush } } },
    };

    const std::pair<const char*, FileCut> cuts[] = { { "Refused", FileCut::refused },
                                                     { "TakenThenUnplugged", FileCut::takenThenUnplugged },
                                                     { "UnpluggedBefore", FileCut::unpluggedBefore },
                                                     { "AnswerLost", FileCut::answerLost } };

    // The names live as long as the rows: gtest keeps the parameters for the whole run.
    static std::vector<std::string> names;
    names.reserve (200);
    std::vector<InstallerCutRow> rows;

    const auto add = [&] (std::string name, Road road, CutPoint point, FileCut cut, bool closed)
    {
        names.push_back (std::move (name));
        rows.push_back ({ names.back().c_str(), road, point, cut, closed });
    };

    for (const auto& road : roads)
        for (const auto& [pointName, point] : road.points)
            for (const auto& [cutName, cut] : cuts)
                add (std::string (road.road) + pointName + cutName, road.value, point, cut, false);

    // One answer lost at each request before the module's own data: its search and its opening.
    for (const auto& road : roads)
        for (const auto& [pointName, point] : { std::pair<const char*, CutPoint> ("ModuleFind", moduleFind),
                                                std::pair<const char*, CutPoint> ("ModuleOpen", moduleOpen) })
            if (road.value != Road::uninstall || point.sub == moduleFind.sub)
                add (std::string (road.road) + pointName + "AnswerLost", road.value, point, FileCut::answerLost, false);

    add ("InstallListClosedUnderItOnceUnplugged", Road::install, listWrite, FileCut::unpluggedBefore, true);
    add ("UpdateSecondModuleClosedUnderItOnceUnplugged", Road::update, secondModuleWrite, FileCut::takenThenUnplugged,
         true);
    return rows;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (EachWrite, ModuleInstallerCut, ::testing::ValuesIn (installerCutRows()),
                          [] (const auto& param) { return std::string (param.param.name); });
