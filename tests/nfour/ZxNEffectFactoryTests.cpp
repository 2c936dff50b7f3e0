// The n/FOUR catalogue on a virtual pedal: what each model and firmware reads, the modules the pedal holds and
// the update lists, the properties record, and installing and removing modules through the catalogue's jobs.

#include "NFourPedalFixture.h"
#include "tests/support/JobStopWatch.h"

#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNModuleInstaller.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/model/KivGroupInfo.h"

#include <functional>
#include <iostream>
#include <map>

using dori::KivEffectInfo;
using dori::VirtualZxNContent;
using dori::ZxNEffectFactory;

namespace
{
juce::StringArray namesOf (const dori::Vector<std::shared_ptr<KivEffectInfo>>& effects)
{
    juce::StringArray names;

    for (const auto& e : effects)
        names.add (e->getFileName());

    return names;
}

/** Remembers how a memory job ended and on which thread it was told. */
struct MemoryHandler : public dori::KivDevice::IDeviceMemoryHandler
{
    void memoryOperationFinished (bool wasCancelled, const juce::Result& finished) override
    {
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        cancelled = wasCancelled;
        result = finished;
        ++calls;
    }

    int calls = 0;
    bool cancelled = true;
    bool onMessageThread = false;
    juce::Result result{ juce::Result::fail ("not told") };
};
} // namespace

//==============================================================================
TEST (NFourCatalogueReading, ChoosesTheVersionMaskAndGenerationByModelAndFirmware)
{
    const struct
    {
        int subType;
        const char* firmware;
        int mask;
        int highest;
        bool oneUnitWide;
    } cases[] = {
        { 0, "1.00", 0xF, 0x2, false },
        { 0, "2.00", 0xF, 0x2, false },
        { 0, "3.00", 0xF, 0x3, false },
        { 2, "1.10", 0xF00, 0x100, false },
        { 2, "2.00", 0xF00, 0x200, false },
        { 3, "1.10", 0xF0, 0x10, false },
        { 3, "2.20", 0xF0, 0x20, false },
        { 4, "1.00", 0xF000, 0x1000, false },
        { 4, "2.10", 0xF000, 0x2000, false },
        { 12, "2.00", 0xF0000, 0x10000, true },
        { 13, "1.00", 0xF00000, 0x100000, true },
        { 14, "1.10", 0xF000000, 0x1000000, true },
        { 15, "2.00", (int)0xF0000000u, 0x10000000, true },
        { 1, "2.00", 0, 0, false },
        { 7, "1.00", 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto reading = ZxNEffectFactory::getReading (c.subType, c.firmware);
        EXPECT_EQ (reading.versionMask, c.mask) << c.subType << " " << c.firmware;
        EXPECT_EQ (reading.highestVersion, c.highest) << c.subType << " " << c.firmware;
        EXPECT_EQ (reading.oneUnitWide, c.oneUnitWide) << c.subType;
    }
}

TEST (NFourCatalogueReading, ShowsTheDspShareWithTwoDecimalsAndTheModelsInDigitOrder)
{
    const std::pair<double, const char*> shares[] = {
        { 30.125 * 100.0 / 250.0, "12.05%" },
        { 12.5, "12.50%" },
        { 12.049, "12.05%" },
        { 0.0, "0.00%" },
        { 24.0, "24.00%" },
    };

    for (const auto& [share, text] : shares)
        EXPECT_EQ (ZxNEffectFactory::makeDspText (share), text) << share;

    EXPECT_EQ (ZxNEffectFactory::getAvailability (0x00110112),
               juce::StringArray ({ "V5i", "V3Az", "V3e", "Z1u", "R1Uv" }));
    EXPECT_EQ (ZxNEffectFactory::getAvailability ((int)0x11111112u),
               juce::StringArray ({ "V5i", "V3Az", "V3e", "V3i", "Z1u", "R1Uv", "V1a", "R1Ov" }));
    EXPECT_TRUE (ZxNEffectFactory::getAvailability (0).isEmpty());
}

//==============================================================================
class NFourCatalogue : public test::NFourPedal
{
protected:
    std::shared_ptr<ZxNEffectFactory> catalogueOf (const char* model, const char* firmware)
    {
        openAndReadInfo (model, firmware);

        if (device == nullptr)
            return nullptr;

        device->refreshMemoryUsage();
        return std::dynamic_pointer_cast<ZxNEffectFactory> (device->getEffectFactory());
    }

    std::shared_ptr<KivEffectInfo> byFile (ZxNEffectFactory& factory, const juce::String& fileName)
    {
        juce::Array<int> ids;
        factory.getVisibleEffectIds (ids);

        for (auto id : ids)
            if (factory.getEffectInfo (id)->getFileName() == fileName)
                return factory.getEffectInfo (id);

        return nullptr;
    }
};

TEST_F (NFourCatalogue, OffersWhatThePedalLacksAsNewAndWhatItHoldsOlderAsUpdated)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto leftOut = VirtualZxNContent::getLeftOutModule (pedal->getConfig());

    EXPECT_EQ (namesOf (factory->getNewEffects()), juce::StringArray (leftOut));
    EXPECT_EQ (namesOf (factory->getUpdatedEffects()), juce::StringArray ("AUTOWAH.VD2"));
    EXPECT_TRUE (factory->hasEffectUpdates());

    // Loaded as the pedal's list says: installed modules, never the left-out or the removed one; built-in always.
    for (const auto& module : VirtualZxNContent::getModuleFiles (pedal->getConfig()))
    {
        const auto& effect = factory->getEffectInfo (module.effectId);
        ASSERT_NE (effect, nullptr) << module.name;
        EXPECT_EQ (effect->isLoaded(), module.installed) << module.name;
    }

    EXPECT_FALSE (byFile (*factory, leftOut)->isLoaded());
    EXPECT_TRUE (factory->getEffectInfo (0x1e000010)->isLoaded());
    EXPECT_TRUE (factory->getEffectInfo (0)->isLoaded());

    // Reading the list again lists nothing twice.
    ASSERT_TRUE (factory->refreshEffectLists().wasOk());
    EXPECT_EQ (factory->getNewEffects().size(), 1u);
    EXPECT_EQ (factory->getUpdatedEffects().size(), 1u);
}

TEST_F (NFourCatalogue, ReadsOnlyTheEffectsItsModelAndFirmwareRun)
{
    const auto v3e = catalogueOf ("V3e", "1.10");
    ASSERT_NE (v3e, nullptr);

    juce::Array<int> ids;
    v3e->getVisibleEffectIds (ids);
    ASSERT_FALSE (ids.isEmpty());

    for (auto id : ids)
    {
        const auto digit = (v3e->getEffectInfo (id)->getVersion() >> 8) & 0xF;
        EXPECT_EQ (digit, 1) << juce::String::toHexString (id);
    }

    EXPECT_EQ (v3e->getEffectInfo (0x1f000030), nullptr); // LP-MN2 is no V3e effect
    close();

    // A FOUR pedal draws two-unit effects one unit wide; every effect has its own picture.
    const auto z1u = catalogueOf ("Z1u", "1.00");
    ASSERT_NE (z1u, nullptr);
    const auto& looper = z1u->getEffectInfo (0x1f000030);
    ASSERT_NE (looper, nullptr);
    EXPECT_EQ (looper->getName(), "LP-MN2");
    EXPECT_EQ (looper->getSlots(), 2);
    EXPECT_EQ (looper->getSlotsInChain(), 1);

    ids.clear();
    z1u->getVisibleEffectIds (ids);

    for (auto id : ids)
        EXPECT_FALSE (z1u->getEffectImage (id).isNull()) << juce::String::toHexString (id);

    EXPECT_TRUE (z1u->isEffectInstallable (0x01000010));

    for (int builtIn : { 0, 0x1e000010, 0x1f000010, 0x1f000020, 0x1f000030, 0x1f000040 })
    {
        EXPECT_FALSE (z1u->isEffectInstallable (builtIn));
        EXPECT_FALSE (z1u->installEffect (builtIn, nullptr));
        EXPECT_FALSE (device->installEffect (builtIn, nullptr));
    }
}

TEST_F (NFourCatalogue, DescribesAnEffectInItsProperties)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto chorus = byFile (*factory, "CHORUS.VD2");
    ASSERT_NE (chorus, nullptr);

    const auto properties = factory->createEffectProperties (chorus);
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (properties->effectId, chorus->getId());
    EXPECT_EQ (properties->name, "Chorus");
    EXPECT_EQ (properties->category, "Modulation");
    EXPECT_EQ (properties->dspText, "12.05%");
    EXPECT_EQ (properties->version, "1.40");
    EXPECT_EQ (properties->installed, "Yes");
    EXPECT_EQ (properties->compatibleModels,
               juce::StringArray ({ "V5i", "V3Az", "V3e", "V3i", "Z1u", "R1Uv", "V1a", "R1Ov" }));
    EXPECT_EQ (properties->favorite, "no");
    EXPECT_EQ (factory->createEffectProperties (nullptr), nullptr);

    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    EXPECT_EQ (factory->createEffectProperties (leftOut)->installed, "No");
}

TEST_F (NFourCatalogue, InstallsAndRemovesAModuleThroughItsJobAndTellsTheHandlerOnTheMessageThread)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);
    const auto notices = manager->memoryNotices;

    MemoryHandler installed;
    ASSERT_TRUE (device->installEffect (leftOut->getId(), &installed));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return installed.calls > 0; }, 20000));

    EXPECT_TRUE (installed.result.wasOk()) << installed.result.getErrorMessage();
    EXPECT_FALSE (installed.cancelled);
    EXPECT_TRUE (installed.onMessageThread);
    EXPECT_TRUE (leftOut->isLoaded());
    EXPECT_TRUE (pedal->hasFile (leftOut->getFileName()));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return manager->memoryNotices > notices; }, 5000));

    // Installed, it is offered no more; the catalogue's list is the pedal's.
    EXPECT_TRUE (factory->getNewEffects().empty());
    bool isInstalled = false;
    juce::String version;
    int rank = 0;
    ASSERT_TRUE (factory->getEffectList()->findEffect (leftOut->getId(), isInstalled, version, rank));
    EXPECT_TRUE (isInstalled);

    MemoryHandler removed;
    ASSERT_TRUE (device->uninstallEffect (leftOut->getId(), &removed));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return removed.calls > 0; }, 20000));
    EXPECT_TRUE (removed.result.wasOk()) << removed.result.getErrorMessage();
    EXPECT_FALSE (leftOut->isLoaded());
    EXPECT_FALSE (pedal->hasFile (leftOut->getFileName()));

    // A refusal reaches the handler with its text.
    MemoryHandler refused;
    ASSERT_TRUE (device->uninstallEffect (leftOut->getId(), &refused));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return refused.calls > 0; }, 20000));
    EXPECT_EQ (refused.result.getErrorMessage(), "The effect " + leftOut->getName() + " is not installed");
}

TEST_F (NFourCatalogue, AHandlerThatGoesWhileItsJobRunsIsNotToldAndTheJobStillEnds)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);

    // A panel that asked for the install may be closed before the job ends. Another handler then takes its
    // place in memory, as the next object made there would: a job still holding the first one's address would
    // tell the wrong object (or a freed one).
    struct Tripwire : public MemoryHandler
    {
    };

    alignas (Tripwire) unsigned char storage[sizeof (Tripwire)];
    auto* gone = new (storage) MemoryHandler();
    ASSERT_TRUE (device->installEffect (leftOut->getId(), gone));
    gone->~MemoryHandler();
    auto* successor = new (storage) Tripwire();

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return leftOut->isLoaded(); }, 20000)) << "the job never ended";
    EXPECT_TRUE (pedal->hasFile (leftOut->getFileName()));

    MemoryHandler next;
    ASSERT_TRUE (device->uninstallEffect (leftOut->getId(), &next));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return next.calls > 0; }, 20000));

    EXPECT_EQ (successor->calls, 0);
    EXPECT_TRUE (next.result.wasOk()) << next.result.getErrorMessage();
    successor->~Tripwire();
}

TEST_F (NFourCatalogue, TheUpdateBatchInstallsEveryOfferAndEmptiesTheUpdateLists)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);

    auto offers = factory->getNewEffects();
    offers.insert (offers.end(), factory->getUpdatedEffects().begin(), factory->getUpdatedEffects().end());
    ASSERT_EQ (offers.size(), 2u);

    factory->loadEffectsToDeviceMemory (offers, nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! factory->hasEffectUpdates(); }, 20000));

    for (const auto& effect : offers)
    {
        EXPECT_TRUE (effect->isLoaded()) << effect->getName();
        EXPECT_FALSE (effect->isSelectedForUpdate()) << effect->getName();

        bool isInstalled = false;
        juce::String version;
        int rank = 0;
        dori::ZxNVdl onPedal (device.get());
        ASSERT_TRUE (onPedal.readFromDevice().wasOk());
        ASSERT_TRUE (onPedal.findEffect (effect->getId(), isInstalled, version, rank));
        EXPECT_TRUE (isInstalled);
        EXPECT_EQ (version, effect->getFileVersion());
    }

    // Reading the pedal again offers nothing.
    ASSERT_TRUE (factory->refreshEffectLists().wasOk());
    EXPECT_FALSE (factory->hasEffectUpdates());
}

/** Whether a job on the pedal's memory still shows its progress window. */
bool memoryJobShown()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (window->getName() == "Update effects" || window->getName().startsWith ("Loading the ") ||
                window->getName().startsWith ("Unloading the "))
                return true;

    return false;
}

TEST_F (NFourCatalogue, AJobOnThePedalsMemoryWhoseDeviceIsClosedAndLetGoUnderItEndsOnADeviceStillThere)
{
    // The update batch, which deletes itself, and a single install, which the catalogue owns: each is still writing
    // when the port scan closes the device and nobody but the job holds it, nor its catalogue, any more.
    for (const bool batch : { true, false })
    {
        SCOPED_TRACE (batch ? "batch" : "single");

        {
            const auto catalogue = catalogueOf ("V3i", "2.20");
            ASSERT_NE (catalogue, nullptr);
            const auto effect = byFile (*catalogue, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
            ASSERT_NE (effect, nullptr);
            pedal->setReplyLatency (20);

            if (batch)
                catalogue->loadEffectsToDeviceMemory ({ effect }, nullptr);
            else
                ASSERT_TRUE (device->installEffect (effect->getId(), nullptr));
        }

        test::pumpMessages (200);
        ASSERT_TRUE (memoryJobShown());
        manager->closeDevice();
        device.reset();

        EXPECT_TRUE (test::pumpMessagesUntil ([] { return ! memoryJobShown(); }, 20000)) << "the job never ended";
        close();
    }
}

TEST_F (NFourCatalogue, APedalListItCannotFollowIsNeverWrittenOverByAnInstallOrARemoval)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);

    // The pedal's list cut after its first category's start and two entries: the category has no end. Taken
    // off is the first of them, which a reading of what is left would still find.
    const auto own = pedal->getFile (dori::kVdlFileName);
    juce::MemoryBlock cut (own.getData(), 3 * dori::ZxNVdl::recordSize);
    cut.setSize (own.getSize(), true);
    const auto* firstName = static_cast<const char*> (own.getData()) + dori::ZxNVdl::recordSize;
    const auto first = byFile (*factory, juce::String::fromUTF8 (firstName, (int)strnlen (firstName, 13)));
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (first->isLoaded());
    pedal->setFile (dori::kVdlFileName, cut);
    const auto files = pedal->getFileNames();

    EXPECT_EQ (factory->refreshEffectLists().getErrorMessage(), "Unable to parse VDL");
    EXPECT_EQ (factory->installEffectModule (leftOut).getErrorMessage(), "Unable to parse VDL");
    EXPECT_EQ (factory->uninstallEffectModule (first).getErrorMessage(), "Unable to parse VDL");

    EXPECT_EQ (pedal->getFile (dori::kVdlFileName), cut);
    EXPECT_EQ (pedal->getFileNames(), files);
    EXPECT_FALSE (leftOut->isLoaded());
    EXPECT_TRUE (first->isLoaded());
}

TEST_F (NFourCatalogue, APedalListWhoseLatestReadFailedIsNeverWrittenOverUntilAReadSucceeds)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);

    // Another program removed the list's first module after the catalogue read the list: the pedal's list
    // now has its installed flag cleared, and the catalogue's copy still names it installed.
    const auto own = pedal->getFile (dori::kVdlFileName);
    const auto* firstName = static_cast<const char*> (own.getData()) + dori::ZxNVdl::recordSize;
    const auto first = byFile (*factory, juce::String::fromUTF8 (firstName, (int)strnlen (firstName, 13)));
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (first->isLoaded());
    auto changed = own;
    changed[dori::ZxNVdl::recordSize + 18] = 0;
    ASSERT_NE (changed, own);

    const std::pair<std::function<void()>, const char*> faults[] = {
        { [this] { pedal->setFileFault (0x25, dori::kVdlFileName, -3); }, "Unable to locate VDL" },
        { [this] { pedal->setFileFault (0x20, dori::kVdlFileName, -3); }, "Unable to read VDL" },
        { [this] { pedal->corruptNextChunkCrcs (1); }, "Unable to read VDL" },
    };

    for (const auto& [fault, text] : faults)
    {
        pedal->setFile (dori::kVdlFileName, changed);
        const auto files = pedal->getFileNames();
        fault();

        EXPECT_EQ (factory->refreshEffectLists().getErrorMessage(), juce::String (text));
        EXPECT_EQ (factory->installEffectModule (leftOut).getErrorMessage(), juce::String (text));
        EXPECT_EQ (factory->uninstallEffectModule (first).getErrorMessage(), juce::String (text));

        EXPECT_EQ (pedal->getFile (dori::kVdlFileName), changed) << text;
        EXPECT_EQ (pedal->getFileNames(), files) << text;
    }

    // Read again whole, the list is written again, from what the pedal holds now.
    ASSERT_TRUE (factory->refreshEffectLists().wasOk());
    EXPECT_FALSE (first->isLoaded());
    ASSERT_TRUE (factory->installEffectModule (leftOut).wasOk());

    dori::ZxNVdl onPedal (device.get());
    ASSERT_TRUE (onPedal.readFromDevice().wasOk());
    bool installed = true;
    juce::String version;
    int rank = 0;
    ASSERT_TRUE (onPedal.findEffect (first->getId(), installed, version, rank));
    EXPECT_FALSE (installed);
    ASSERT_TRUE (onPedal.findEffect (leftOut->getId(), installed, version, rank));
    EXPECT_TRUE (installed);
}

TEST_F (NFourCatalogue, WritesItsModulesAsAnEffectListWithTheirRanksAndLoadedFlagsAsLongAsThePedalsList)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);
    leftOut->setRank (7);

    // The pedal's list one record and a bit longer than the usual file: the catalogue's list is as long.
    auto longer = pedal->getFile (dori::kVdlFileName);
    longer.setSize (longer.getSize() + 40, true);
    pedal->setFile (dori::kVdlFileName, longer);
    ASSERT_TRUE (factory->refreshEffectLists().wasOk());

    juce::MemoryBlock written;
    ASSERT_TRUE (factory->serializeCatalogueVdl (written).wasOk());
    EXPECT_EQ (written.getSize(), longer.getSize());

    dori::ZxNVdl::Categories categories;
    ASSERT_TRUE (dori::ZxNVdl::parse (written.getData(), written.getSize(), categories).wasOk());

    // One category per catalogue group below the rhythm group, in catalogue order.
    std::vector<int> expectedIds, ids;
    juce::Array<int> groupIds;
    factory->getGroupIds (groupIds);

    if (factory->getGroup (0) != nullptr)
        expectedIds.push_back (0);

    for (auto id : groupIds)
        if (id < ZxNEffectFactory::rhythmGroupId)
            expectedIds.push_back (id);

    for (const auto& category : categories)
        ids.push_back (category->id);

    EXPECT_EQ (ids, expectedIds);

    dori::ZxNVdl list (nullptr);
    list.setCategories (categories);
    juce::Array<int> effectIds;
    factory->getVisibleEffectIds (effectIds);
    int listed = 0;

    for (auto id : effectIds)
    {
        const auto& effect = factory->getEffectInfo (id);
        bool installed = false;
        juce::String version;
        int rank = -1;
        const auto found = list.findEffect (id, installed, version, rank);

        if (effect->getGroup()->id >= ZxNEffectFactory::rhythmGroupId)
        {
            EXPECT_FALSE (found) << effect->getName();
            continue;
        }

        ASSERT_TRUE (found) << effect->getName();
        EXPECT_EQ (installed, effect->isLoaded()) << effect->getName();
        EXPECT_EQ (version, effect->getFileVersion()) << effect->getName();
        EXPECT_EQ (rank, effect->getRank()) << effect->getName();
        ++listed;
    }

    EXPECT_GT (listed, 10);

    // The rank itself, not a flag; the module left out of the pedal is listed as not installed.
    bool installed = true;
    juce::String version;
    int rank = 0;
    ASSERT_TRUE (list.findEffect (leftOut->getId(), installed, version, rank));
    EXPECT_EQ (rank, 7);
    EXPECT_FALSE (installed);
}

TEST_F (NFourCatalogue, KnowsWhichEffectsHaveAModuleFileAndReadsOneById)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto module = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (module, nullptr);
    const auto other = byFile (*factory, "AUTOWAH.VD2");
    ASSERT_NE (other, nullptr);

    // The module as the archive holds it, found by its own name.
    juce::MemoryBlock shipped;
    juce::String shippedName;
    ASSERT_TRUE (dori::ZxNModuleInstaller::readEffectModuleFile (*module, shipped, shippedName).wasOk());
    ASSERT_FALSE (shipped.isEmpty());

    EXPECT_TRUE (factory->hasModuleFile (module->getId()));
    juce::MemoryBlock data;
    juce::String fileName;
    ASSERT_TRUE (factory->readEffectModuleFileById (module->getId(), data, fileName).wasOk());
    EXPECT_EQ (data, shipped);
    EXPECT_EQ (fileName, module->getFileName());

    // Letter case does not count in the archive's names; a name the archive lacks is no module.
    other->setFileName (module->getFileName().toLowerCase());
    EXPECT_TRUE (factory->hasModuleFile (other->getId()));
    ASSERT_TRUE (factory->readEffectModuleFileById (other->getId(), data, fileName).wasOk());
    EXPECT_EQ (data, shipped);

    other->setFileName ("NOSUCH.VD2");
    EXPECT_FALSE (factory->hasModuleFile (other->getId()));
    EXPECT_EQ (factory->readEffectModuleFileById (other->getId(), data, fileName).getErrorMessage(),
               "Unable to find the effect file: NOSUCH.VD2");

    // Built in: no module at all.
    EXPECT_FALSE (factory->hasModuleFile (ZxNEffectFactory::rhythmId));
    EXPECT_FALSE (factory->hasModuleFile (0));

    // An id the catalogue lacks: nothing, and the id named in lower-case hexadecimal.
    for (const auto& [id, text] : { std::pair<int, const char*> (0x7F0000AB, "Unknown effect id: 7f0000ab"),
                                    std::pair<int, const char*> ((int)0xDEAD0010u, "Unknown effect id: dead0010") })
    {
        EXPECT_FALSE (factory->hasModuleFile (id)) << text;
        data = shipped;
        fileName = "left over";
        EXPECT_EQ (factory->readEffectModuleFileById (id, data, fileName).getErrorMessage(), juce::String (text));
        EXPECT_TRUE (data.isEmpty()) << text;
        EXPECT_TRUE (fileName.isEmpty()) << text;
    }
}

TEST_F (NFourCatalogue, RefreshesTheDevicesMemoryFiguresFromThePedalAndTellsTheManager)
{
    const auto factory = catalogueOf ("V3i", "2.20");
    ASSERT_NE (factory, nullptr);
    const auto before = device->getFreeMemory();
    ASSERT_EQ (before, pedal->getAvailableMemory());
    const auto noticesBefore = manager->memoryNotices;

    // A file the pedal gained behind the program's back: the figures change only when asked for again.
    pedal->setFile ("MORE.BIN", juce::MemoryBlock (5000, true));
    EXPECT_EQ (device->getFreeMemory(), before);

    factory->refreshMemoryUsage();
    EXPECT_EQ (device->getFreeMemory(), before - 5000);
    EXPECT_EQ (device->getFreeMemory(), pedal->getAvailableMemory());
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return manager->memoryNotices > noticesBefore; }, 5000));
}

namespace
{
/** The catalogue's jobs on the pedal's memory, as the interface starts them. */
enum class MemoryJob
{
    install,
    removal,
    update
};

std::string describe (MemoryJob job)
{
    return job == MemoryJob::install ? "install" : job == MemoryJob::removal ? "removal" : "update";
}
} // namespace

// Each job on the pedal's memory asked to stop by a quit, and by the port scan's close of its device, while it waits on
// a pedal that fell silent or answers late, at its first waits and in its module's data: the job ends within a second
// and a half of the stop on its own (a late answer already on its way takes most of a second), the message thread is
// not held, no thread is killed, and once the pedal listens again it is under no hold and keeps no module half
// written. Their windows have no cancel button. The exchanges wait the real
// five seconds for an answer: a job that does not look whether it was asked to stop waits them out, one after another.
TEST_F (NFourCatalogue, AMemoryJobAskedToStopAtAnyOfItsWaitsEndsWithinASecondAndAHalfAndLeavesNoHoldNorHalfAModule)
{
    using test::JobStop;
    using test::JobStopWatch;
    using test::PedalTurn;

    struct Row
    {
        MemoryJob job;
        PedalTurn turn;
        int atMessage; // the pedal turns once it has received this many messages of the job
        JobStop stop;
    };

    std::vector<Row> rows;

    for (auto job : { MemoryJob::install, MemoryJob::removal, MemoryJob::update })
        for (auto turn : { PedalTurn::silent, PedalTurn::slow })
            // A removal sends fewer messages than a module's data takes.
            for (int at : { 0, job == MemoryJob::removal ? 1 : 3, job == MemoryJob::removal ? 2 : 12 })
                for (auto stop : { JobStop::quit, JobStop::close })
                    rows.push_back ({ job, turn, at, stop });

    JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("the " + describe (row.job) + " on a " + test::describe (row.turn) + " pedal from message " +
                      std::to_string (row.atMessage) + ", stopped by a " + test::describe (row.stop));

        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                {
                    const auto factory = catalogueOf ("V3i", "2.20");
                    ASSERT_NE (factory, nullptr);
                    const auto leftOut = byFile (*factory, VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
                    const auto hall = byFile (*factory, "HALL.VD2");
                    ASSERT_NE (leftOut, nullptr);
                    ASSERT_NE (hall, nullptr);
                    ASSERT_TRUE (hall->isLoaded());

                    // Each module file as it was, and whole as the catalogue ships it.
                    std::map<juce::String, std::pair<juce::MemoryBlock, juce::MemoryBlock>> filesBefore;

                    for (const auto& effect : { leftOut, hall })
                    {
                        juce::MemoryBlock shipped;
                        juce::String name;
                        ASSERT_TRUE (dori::ZxNModuleInstaller::readEffectModuleFile (*effect, shipped, name).wasOk());
                        filesBefore[name] = { pedal->getFile (name), shipped };
                    }

                    // Answers paced from the start, so that the job is still at the row's message when the pedal turns:
                    // a slow pedal is slow throughout, one that falls silent answers a little late until then.
                    pedal->setReplyLatency (row.turn == PedalTurn::slow ? 400 : 100);
                    test::turnPedalAtMessage (*pedal, row.turn, row.atMessage, 400);
                    JobStopWatch watch;
                    MemoryHandler told;
                    juce::String title;

                    if (row.job == MemoryJob::install)
                    {
                        ASSERT_TRUE (device->installEffect (leftOut->getId(), &told));
                        title = "Loading the ";
                    }
                    else if (row.job == MemoryJob::removal)
                    {
                        ASSERT_TRUE (device->uninstallEffect (hall->getId(), &told));
                        title = "Unloading the ";
                    }
                    else
                    {
                        auto offers = factory->getNewEffects();
                        offers.insert (offers.end(), factory->getUpdatedEffects().begin(),
                                       factory->getUpdatedEffects().end());
                        ASSERT_FALSE (offers.empty());
                        factory->loadEffectsToDeviceMemory (offers, nullptr);
                        title = "Update effects";
                    }

                    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->hasTurned(); }, 10000))
                        << "the job ended before its message " << row.atMessage << ": "
                        << told.result.getErrorMessage();

                    test::pumpMessages (100);
                    ASSERT_NE (JobStopWatch::findWindow (title), nullptr)
                        << "the job ended before it was asked to stop: " << told.result.getErrorMessage();
                    const auto ended = watch.stopAndWait (
                        row.stop, title, [this] { manager->closeDevice(); },
                        [&] { return JobStopWatch::findWindow (title) == nullptr; });

                    watch.finish (tally, timing);
                    timing.measured ("the job took to end once asked to stop", watch.getStopTime(), 1500);
                    ASSERT_TRUE (ended) << "the job ends";

                    // The pedal listens again; a device still open lets go of what it may still owe it as it closes.
                    pedal->setSilent (false);
                    pedal->setReplyLatency (0);
                    test::pumpMessages (1200);
                    manager->closeDevice();
                    test::pumpMessages (200);
                    ASSERT_TRUE (pedal->waitUntilIdle (3000));

                    EXPECT_FALSE (pedal->isMemoryHeld()) << "the pedal is still under the memory hold";
                    EXPECT_FALSE (pedal->isHoldMode()) << "the pedal is still under the editor hold";

                    // A device closed under the job sends the pedal nothing but the releases of its holds: a module cut
                    // off by the close stays, as it does on a pedal lost.
                    for (const auto& [name, known] : filesBefore)
                    {
                        if (row.stop == JobStop::close)
                            break;

                        const auto file = pedal->getFile (name);
                        EXPECT_TRUE (file.isEmpty() || file == known.first || file == known.second)
                            << name << " is on the pedal half written (" << file.getSize() << " bytes)";
                    }
                }

                close();
            });
    }

    std::cout << tally.text() << "\n";
}
