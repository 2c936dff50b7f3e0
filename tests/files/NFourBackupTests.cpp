#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "tests/files/RestoreAccount.h"
#include "tests/nfour/NFourPedalFixture.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessagePump.h"
#include "tests/support/NFourFarewell.h"

#include <gtest/gtest.h>

#include <iostream>

namespace test
{
namespace
{

/** Makes an opened device current, as the program's manager does. */
class BackupManager : public NFourTestManager
{
public:
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result& result) override
    {
        results.push_back (result);
    }

    std::vector<juce::Result> results;
};

class NFourBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<BackupManager>();

        dori::KivRestoreBackupThread::setMessageSeam (
            [this] (bool isError, const juce::String& text)
            {
                restoreMessages.add ((isError ? "error: " : "") + text);
                openAtMessage.add (device != nullptr && device->isDeviceOpen());
            });
        dori::KivFileManager::setMessageSeam ([this] (bool isError, const juce::String& text)
                                              { fileMessages.add ((isError ? "error: " : "") + text); });
        dori::KivFileManager::setQuestionSeam ([] (const juce::String&) { return 1; });
    }

    void TearDown() override
    {
        dori::KivRestoreBackupThread::setMessageSeam ({});
        dori::KivFileManager::setMessageSeam ({});
        dori::KivFileManager::setQuestionSeam ({});
        dori::KivFileManager::setChooserSeam ({});
        backupFile.deleteFile();

        if (device != nullptr)
            device->closeDevice();

        test::pumpMessages (50);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }

    std::shared_ptr<dori::ZxNDevice> openFully (dori::VirtualZxNPedal& pedal)
    {
        const auto index = layer->getInputNames().indexOf (pedal.getPortName());
        auto made = std::dynamic_pointer_cast<dori::ZxNDevice> (
            dori::ZxNModelFactory::createDevice (manager.get(), pedal.getConfig().subType, "Vora V3i"));
        manager->results.clear();

        const auto opened = made->openDevice (index, index, false);
        EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();

        if (! test::pumpMessagesUntil ([this] { return ! manager->results.empty(); }, 60000))
            return nullptr;

        EXPECT_TRUE (manager->results.front().wasOk()) << manager->results.front().getErrorMessage();
        manager->makeCurrent (made);
        made->handleDeviceDataLoaded();
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
        return made;
    }

    /** A backup of the first pedal made by the program's own command, then the second pedal opened with the
        program's copies of its cells: every one of them differs from the backup's.
    */
    void backUpFirstAndOpenSecond()
    {
        sourcePedal = layer->addZxNPedal ("V3i", "2.20");
        targetPedal = layer->addZxNPedal ("V3i", "2.20");
        ASSERT_NE (sourcePedal, nullptr);
        ASSERT_NE (targetPedal, nullptr);
        const auto& config = sourcePedal->getConfig();

        for (int cell = 0; cell < config.cellCount; ++cell)
            ASSERT_TRUE (targetPedal->setCellPatch (
                cell, dori::VirtualZxNContent::makePatch (config, (cell + 7) % config.cellCount)));

        device = openFully (*sourcePedal);
        ASSERT_NE (device, nullptr);
        backupFile =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile ("nfour backup", "." + device->getFileManager()->getBackupFileExtension());
        dori::KivFileManager::setChooserSeam ([this] (const dori::KivFileManager::ChooserRequest&)
                                              { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
        device->getFileManager()->createDeviceBackup();
        ASSERT_EQ (fileMessages.size(), 1) << fileMessages.joinIntoString ("\n");
        ASSERT_FALSE (fileMessages[0].startsWith ("error")) << fileMessages[0];
        ASSERT_TRUE (backupFile.existsAsFile());

        manager->makeCurrent (nullptr);
        device->closeDevice();
        device.reset();
        fileMessages.clear();

        device = openFully (*targetPedal);
        ASSERT_NE (device, nullptr);
        ASSERT_TRUE (targetPedal->waitUntilIdle (2000));

        for (int cell = 0; cell < config.cellCount; ++cell)
        {
            backedUp.push_back (sourcePedal->getCellPatch (cell));
            secondBefore.push_back (targetPedal->getCellPatch (cell));
            ASSERT_NE (backedUp.back(), secondBefore.back()) << "cell " << cell;
        }
    }

    void startRestore()
    {
        device->getFileManager()->restoreDeviceBackup (new juce::Component(),
                                                       cmn::FileURL (backupFile.getFullPathName()));
        EXPECT_TRUE (fileMessages.isEmpty()) << fileMessages.joinIntoString ("\n");
    }

    juce::MemoryBlock programsCopy (int cell) const
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& raw = device->getCellRawData (cell);
        return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
    }

    /** How many cells of the second pedal hold their backed-up patch. */
    int cellsRestored() const
    {
        int restored = 0;

        for (size_t cell = 0; cell < backedUp.size(); ++cell)
            restored += targetPedal->getCellPatch ((int)cell) == backedUp[cell] ? 1 : 0;

        return restored;
    }

    /** Once the restore has ended, the pedal is on the program's current cell and plays that cell as it holds
        it, not the last record it was sent.
    */
    void expectPedalOnTheProgramsCell() const
    {
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 200);
        ASSERT_TRUE (targetPedal->waitUntilIdle (2000));
        EXPECT_EQ (targetPedal->getCurrentCell(), device->getCurrentCell());
        EXPECT_EQ (targetPedal->getEditBuffer(), targetPedal->getCellPatch (targetPedal->getCurrentCell()));
    }

    /** Which patch of the cell the bytes are: the backup's, the one it held before, or neither. */
    juce::String whose (int cell, const juce::MemoryBlock& patch) const
    {
        return patch == backedUp[(size_t)cell] ? "backup's" : patch == secondBefore[(size_t)cell] ? "former" : "other";
    }

    /** The cells before the first not restored hold the backup's patches, the others are as they were on the
        pedal; and the program shows what the pedal holds.
    */
    void expectCellsFromOnAsTheyWere (int firstNotRestored) const
    {
        for (int cell = 0; cell < (int)backedUp.size(); ++cell)
        {
            const auto onPedal = whose (cell, targetPedal->getCellPatch (cell));
            EXPECT_EQ (onPedal, cell < firstNotRestored ? "backup's" : "former") << "pedal cell " << cell;
            EXPECT_EQ (whose (cell, programsCopy (cell)), onPedal) << "program's cell " << cell;
        }
    }

    /** A V3i of a few cells on ports of its own, opened as the program opens a pedal, in place of the pedal before;
        and a backup for it made here: record k holds the starting patch of the cell after k, so that every record
        differs from the patch of its cell.
    */
    dori::KivRestoreBackupThread::PresetList openSmallPedal (int cells)
    {
        if (device != nullptr)
        {
            manager->makeCurrent (nullptr);
            device->closeDevice();
            device.reset();
        }

        // What the pedal before still had posted reaches no device of this one.
        test::pumpMessages (100);
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));

        auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
        config.cellCount = cells;
        targetPedal = layer->addZxNPedal (config);
        device = openFully (*targetPedal);
        dori::KivRestoreBackupThread::PresetList records;
        backedUp.clear();
        secondBefore.clear();

        if (device == nullptr || ! targetPedal->waitUntilIdle (2000))
        {
            ADD_FAILURE() << "the small pedal did not open";
            return records;
        }

        // Each record is the next cell's patch as the program read it, description and all, as a backup holds it.
        for (int cell = 0; cell < cells; ++cell)
        {
            const auto from = (cell + 1) % cells;
            auto record = std::make_shared<dori::KivPresetInfo>();
            record->readFromDevice (device.get(), from);
            record->setIndex (cell);
            records.push_back (record);

            backedUp.push_back (targetPedal->getCellPatch (from));
            secondBefore.push_back (targetPedal->getCellPatch (cell));
            EXPECT_NE (backedUp.back(), secondBefore.back()) << "cell " << cell;
        }

        return records;
    }

    void startRestore (const dori::KivRestoreBackupThread::PresetList& records)
    {
        auto* thread = new dori::KivRestoreBackupThread (
            device.get(), records, cmn::FileURL (juce::String ("/tmp/small backup.V3i_Backup")), restoreContext);
        thread->launch();
    }

    /** Presses the cancel button of the restore's progress window, as the guitarist would; false when none shows. */
    static bool cancelRestore()
    {
        bool cancelled = false;

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName().startsWith ("Restoring "))
                    for (auto* child : window->getChildren())
                        if (auto* button = dynamic_cast<juce::TextButton*> (child))
                        {
                            button->triggerClick();
                            cancelled = true;
                        }

        return cancelled;
    }

    /** Holds the account a restore of the small pedal ended with against the pedal's own memory, cell by cell, and the
        program's copy of each cell, while the device is open, against it too.
    */
    void expectAccountTrueOfThePedal (const juce::String& text, int cellCount, bool pedalAnswers)
    {
        using Claim = RestoreAccount::Claim;
        const RestoreAccount account (text, cellCount, cellCount,
                                      [this] (int cell) { return device->getCellNumberText (cell); });
        EXPECT_TRUE (account.getContradictions().isEmpty())
            << account.getContradictions().joinIntoString ("\n") << "\nin: " << text;

        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto held = whose (cell, targetPedal->getCellPatch (cell));
            const auto claim = account.of (cell);
            const auto told = claim == Claim::shown    ? true
                              : claim == Claim::either ? held != "other"
                              : claim == Claim::record ? held == "backup's"
                                                       : claim == Claim::former && held == "former";

            EXPECT_TRUE (told) << "the pedal's cell " << cell << " holds the " << held << " patch; the account says "
                               << RestoreAccount::nameOf (claim) << ": " << text;

            // While the pedal answers, the program's copy is what it holds; otherwise a cell in doubt may show its
            // record, never a patch the pedal does not hold.
            if (device->isDeviceOpen())
            {
                const auto shown = whose (cell, programsCopy (cell));
                EXPECT_TRUE (shown == held || (! pedalAnswers && claim == Claim::either && shown == "backup's"))
                    << "the program's copy of cell " << cell << " is the " << shown << " patch, the pedal holds the "
                    << held;
            }
        }
    }

    dori::VirtualMidiPortLayer* layer = nullptr;
    dori::VirtualZxNPedal* sourcePedal = nullptr;
    dori::VirtualZxNPedal* targetPedal = nullptr;
    std::vector<juce::MemoryBlock> backedUp, secondBefore;
    std::shared_ptr<BackupManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    juce::StringArray restoreMessages, fileMessages;
    juce::Array<bool> openAtMessage; ///< whether the device was still open when each restore message came
    std::unique_ptr<juce::Component> restoreContext;
    juce::File backupFile;
};

TEST_F (NFourBackup, ABackupOfAV3iRestoresIntoAnotherV3iWhoseOwnMemoryThenEqualsItByteForByte)
{
    ASSERT_NO_FATAL_FAILURE (backUpFirstAndOpenSecond());
    startRestore();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 180000));
    EXPECT_EQ (restoreMessages, juce::StringArray ("The backup \"" + backupFile.getFileNameWithoutExtension() +
                                                   "\" is successfully restored."));

    // The pedal's own memory, which is what the user keeps, and the pedal is where the program is.
    expectCellsFromOnAsTheyWere ((int)backedUp.size());
    expectPedalOnTheProgramsCell();
}

TEST_F (NFourBackup, ACellThePedalRefusesEndsTheRestoreThereWithAnErrorNamingItAndTheProgramShowsWhatThePedalHolds)
{
    ASSERT_NO_FATAL_FAILURE (backUpFirstAndOpenSecond());

    // The third cell's store fails with a flash error.
    targetPedal->setAcknowledgementFault (0x45, 3, 1, 2);
    startRestore();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 180000));
    test::pumpMessages (100);

    ASSERT_EQ (restoreMessages.size(), 1) << restoreMessages.joinIntoString ("\n");
    EXPECT_TRUE (restoreMessages[0].startsWith ("error: ")) << restoreMessages[0];
    EXPECT_TRUE (restoreMessages[0].contains ("cell " + device->getCellNumberText (2))) << restoreMessages[0];
    EXPECT_TRUE (restoreMessages[0].contains ("2 of 150 cells were written")) << restoreMessages[0];
    expectCellsFromOnAsTheyWere (2);
    EXPECT_FALSE (device->isRestoring());
    expectPedalOnTheProgramsCell();
}

// The pedal loads the third record into its edit memory, and its answer is lost: the restore stops there, and the
// pedal, which still listens, must not stay on a cell of its own with that record in its edit memory, where its store
// button would save it.
TEST_F (NFourBackup, ARestoreWhoseLoadLostItsAnswerLeavesThePedalOnTheProgramsCellWithThatCellsOwnPatch)
{
    const auto records = openSmallPedal (4);
    ASSERT_EQ ((int)records.size(), 4);
    device->setReplyWait (300);
    targetPedal->loseAcknowledgements (0x28, 1, 2);
    startRestore (records);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 30000));
    ASSERT_TRUE (targetPedal->waitUntilIdle (2000));

    ASSERT_EQ (restoreMessages.size(), 1) << restoreMessages.joinIntoString ("\n");
    EXPECT_TRUE (restoreMessages[0].startsWith ("error: ")) << restoreMessages[0];
    EXPECT_EQ (whose (2, targetPedal->getCellPatch (2)), "former");
    expectPedalOnTheProgramsCell();
}

// The guitarist picks a row and restores at once. The pedal echoes the selection, and the message thread, busy, takes
// the echo only once the restore has loaded a record into the pedal's edit memory (1 to 3 ms after it, or as the first
// record's store is on its way): each record still goes into its own cell, and the pedal ends on the program's cell.
TEST_F (NFourBackup, AnEchoOfASelectionTakenOnlyOnceTheRestoreRunsTurnsNoRecordAside)
{
    for (const int heldAfterLoadMs : { 1, 3, 40 })
    {
        SCOPED_TRACE ("the echo taken " + std::to_string (heldAfterLoadMs) + " ms after the first record's load");
        restoreMessages.clear();
        const auto records = openSmallPedal (4);
        ASSERT_EQ ((int)records.size(), 4);
        targetPedal->setReplyLatency (30);
        device->selectCell (2, false);

        // The echo has left the pedal and been posted to the message thread, which is not let take it yet.
        const auto sent = [this] (int command, bool received)
        {
            for (const auto& m : received ? targetPedal->getReceivedMessages() : targetPedal->getSentMessages())
                if (m.getRawDataSize() >= 2 &&
                    (m.getRawData()[0] == 0xF0 ? m.getRawDataSize() > 5 && m.getRawData()[4] == command
                                               : m.getRawData()[0] == command))
                    return true;

            return false;
        };

        for (int waited = 0; waited < 3000 && ! sent (0xC0, false); ++waited)
            juce::Thread::sleep (1);

        ASSERT_TRUE (sent (0xC0, false)) << "the pedal did not echo the selection";
        juce::Thread::sleep (20);
        startRestore (records);

        for (int waited = 0; waited < 5000 && ! sent (0x28, true); ++waited)
            juce::Thread::sleep (1);

        ASSERT_TRUE (sent (0x28, true)) << "the restore loaded no record";
        juce::Thread::sleep (heldAfterLoadMs);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 60000));
        ASSERT_TRUE (targetPedal->waitUntilIdle (2000));

        EXPECT_EQ (restoreMessages.joinIntoString ("\n"), "The backup \"small backup\" is successfully restored.");

        for (int cell = 0; cell < 4; ++cell)
        {
            EXPECT_EQ (whose (cell, targetPedal->getCellPatch (cell)), "backup's") << "the pedal's cell " << cell;
            EXPECT_EQ (whose (cell, programsCopy (cell)), "backup's") << "the program's copy of cell " << cell;
        }

        expectPedalOnTheProgramsCell();
    }
}

TEST_F (NFourBackup, ARestoreIntoAPedalThatDoesNotAnswerGivesUpWithinTheSilenceBoundAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE (backUpFirstAndOpenSecond());

    // Unplugged as the restore begins; the exchanges wait as long as the program's own do.
    targetPedal->setSilent (true);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    startRestore();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 15000))
        << "the restore still runs after 15 s";
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT (took, dori::ZxNDevice::replyWaitMs + 2500.0);
    ASSERT_EQ (restoreMessages.size(), 1) << restoreMessages.joinIntoString ("\n");
    EXPECT_TRUE (restoreMessages[0].startsWith ("error: ")) << restoreMessages[0];
    EXPECT_TRUE (restoreMessages[0].contains ("does not answer")) << restoreMessages[0];
    targetPedal->setSilent (false);
    expectCellsFromOnAsTheyWere (0);
}

TEST_F (NFourBackup, TheCountOfCellsWrittenThatARestoreEndsWithIsTheCountThePedalTook)
{
    ASSERT_NO_FATAL_FAILURE (backUpFirstAndOpenSecond());

    // The third cell's store is refused; the user cancels once the pedal has been sent a few more.
    targetPedal->setReplyLatency (20);
    targetPedal->setAcknowledgementFault (0x45, 3, 1, 2);
    startRestore();

    const auto storesSent = [this]
    {
        int stores = 0;

        for (const auto& m : targetPedal->getReceivedMessages())
            stores += m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[4] == 0x45 ? 1 : 0;

        return stores;
    };

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! restoreMessages.isEmpty() || storesSent() >= 5; }, 60000));

    if (restoreMessages.isEmpty())
        cancelRestore();

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 60000));
    targetPedal->waitUntilIdle (2000);

    const auto text = restoreMessages.joinIntoString ("\n");
    const auto told = text.fromFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf (" of ", false, false);
    ASSERT_TRUE (text.contains (" cells were written") || text.contains (" cell was written")) << text;
    EXPECT_EQ (told.getIntValue(), cellsRestored()) << text;
    EXPECT_TRUE (told.containsOnly ("0123456789")) << text;
}

//==============================================================================
// A pedal of four cells cut at each of the restore's stores in turn, in each way a write can fail, with a manager that
// closes a device reporting a lost connection as the program's manager does; a store whose answer is lost while the
// pedal goes on answering, with the guitarist cancelling while the restore waits for it or not; the answer to each
// load into the edit memory lost in turn; and the device closed under the running restore by the manager or a scan.
// The account comes before the device is closed as lost, and it is true of the pedal's own memory; the program's copy
// claims no patch the pedal may not hold, and shows what it holds while it answers. A pedal that still listens is,
// once the restore has settled, under none of its holds, and none after the device is closed.
TEST_F (NFourBackup, WhereverThePedalIsCutTheAccountIsTrueOfItsOwnMemoryAndComesBeforeTheDeviceIsClosed)
{
    enum class Fault
    {
        refused,
        takenThenUnplugged,
        unpluggedBefore,
        answerLost,
        loadAnswerLost,
        none
    };

    enum class Close
    {
        never,
        onceUnplugged, // as the port scan or the manager would once the cable is out
        onceTaken      // while the pedal still answers, as a scan finding another pedal beside it would
    };

    struct Case
    {
        Fault fault;
        int store;
        Close close;
        bool cancel = false; ///< the guitarist presses cancel once the store is on its way
    };

    constexpr int cellCount = 4;
    constexpr int storeCommand = 0x45;
    constexpr int loadCommand = 0x28;
    std::vector<Case> cases;

    for (int store = 0; store < cellCount; ++store)
        for (auto fault : { Fault::refused, Fault::takenThenUnplugged, Fault::unpluggedBefore })
            cases.push_back ({ fault, store, Close::never });

    cases.push_back ({ Fault::answerLost, 2, Close::never });
    cases.push_back ({ Fault::answerLost, 1, Close::never, true });

    for (int store = 0; store < cellCount; ++store)
        cases.push_back ({ Fault::loadAnswerLost, store, Close::never });
    cases.push_back ({ Fault::takenThenUnplugged, 1, Close::onceUnplugged });
    cases.push_back ({ Fault::unpluggedBefore, 3, Close::onceUnplugged });
    cases.push_back ({ Fault::none, 1, Close::onceTaken });

    for (const auto& c : cases)
    {
        static const char* const faultNames[] = { "refused",     "taken, then unplugged", "unplugged before",
                                                  "answer lost", "load's answer lost",    "none" };
        static const char* const closeNames[] = { "", ", closed once unplugged", ", closed once taken" };
        SCOPED_TRACE (juce::String (faultNames[(int)c.fault]) + " at store " + juce::String (c.store) +
                      closeNames[(int)c.close] + (c.cancel ? ", cancelled" : ""));

        const auto records = openSmallPedal (cellCount);
        ASSERT_EQ ((int)records.size(), cellCount);
        manager->closesLostDevice = true;
        manager->connectionLostCalls = 0;
        device->setReplyWait (300);

        switch (c.fault)
        {
            case Fault::refused:
                targetPedal->setAcknowledgementFault (storeCommand, 3, 1, c.store);
                break;
            case Fault::takenThenUnplugged:
                targetPedal->setUnpluggedAfter (storeCommand, c.store);
                break;
            case Fault::unpluggedBefore:
                targetPedal->setSilentFrom (storeCommand, c.store);
                break;
            case Fault::answerLost:
                targetPedal->loseAcknowledgements (storeCommand, 1, c.store);
                break;
            case Fault::loadAnswerLost:
                targetPedal->loseAcknowledgements (loadCommand, 1, c.store);
                break;
            case Fault::none:
                // Slow enough that the device is closed while the restore still has cells to write.
                targetPedal->setReplyLatency (30);
                break;
        }

        restoreMessages.clear();
        openAtMessage.clear();
        startRestore (records);
        bool cancelled = false;

        const auto storesReceived = [this]
        {
            int stores = 0;

            for (const auto& m : targetPedal->getReceivedMessages())
                stores += m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[4] == storeCommand;

            return stores;
        };

        const auto ended = test::pumpMessagesUntil (
            [&]
            {
                if (c.cancel && ! cancelled && storesReceived() > c.store)
                    cancelled = cancelRestore();

                const auto cut = c.close == Close::onceUnplugged
                                     ? ! targetPedal->getPorts()->isConnected()
                                     : c.close == Close::onceTaken &&
                                           targetPedal->getCellPatch (c.store) == backedUp[(size_t)c.store];

                if (cut && device->isDeviceOpen())
                    manager->closeDevice();

                return ! restoreMessages.isEmpty();
            },
            30000);

        ASSERT_TRUE (ended) << "the restore did not end";
        const auto pedalAnswers = targetPedal->getPorts()->isConnected();

        if (pedalAnswers)
        {
            EXPECT_TRUE (targetPedal->waitUntilIdle (2000));
        }

        test::pumpMessages (200);

        ASSERT_EQ (restoreMessages.size(), 1) << restoreMessages.joinIntoString ("\n");
        const auto text = restoreMessages[0];
        // Where the test closes the device, the restore may have ended first: whichever came first, the account is
        // true of the pedal.
        if (c.close == Close::never)
        {
            EXPECT_TRUE (text.startsWith ("error: ")) << text;
            EXPECT_TRUE (openAtMessage[0]) << "the device was closed before the restore's account came ("
                                           << manager->connectionLostCalls << " lost connections reported): " << text;
        }

        expectAccountTrueOfThePedal (text, cellCount, pedalAnswers);
        EXPECT_FALSE (device->isRestoring());

        // Every hold the restore took is let go of while the pedal still listens, whatever answer was lost; and the
        // close lets go of any it may still be under.
        if (pedalAnswers)
        {
            const auto held = [this] { return targetPedal->isMemoryHeld() || targetPedal->isHoldMode(); };

            if (device->isDeviceOpen())
            {
                test::pumpMessagesUntil ([&] { return ! held(); }, 3000);
                ASSERT_TRUE (targetPedal->waitUntilIdle (2000));
                EXPECT_FALSE (targetPedal->isMemoryHeld()) << "open, the pedal is still under the memory hold";
                EXPECT_FALSE (targetPedal->isHoldMode()) << "open, the pedal is still under the editor hold";
            }

            manager->closeDevice();
            test::pumpMessages (100);
            ASSERT_TRUE (targetPedal->waitUntilIdle (2000));
            EXPECT_FALSE (targetPedal->isMemoryHeld()) << "closed, the pedal is still under the memory hold";
            EXPECT_FALSE (targetPedal->isHoldMode()) << "closed, the pedal is still under the editor hold";
        }
    }
}

// A store waits for the pedal's answer as long as the program waits for any (five seconds); the progress window gives
// a cancelled restore half a second before it ends its thread by force, its locks held.
TEST_F (NFourBackup, ACancelWhileAStoreWaitsForAnUnpluggedPedalEndsTheRestoreWithinTheWindowAndTellsWhatStands)
{
    measureUpToThreeTimes (
        [&] (TimingTry& timing)
        {
            const auto records = openSmallPedal (4);
            ASSERT_EQ ((int)records.size(), 4);
            restoreMessages.clear();
            targetPedal->setUnpluggedAfter (0x45, 1);
            startRestore (records);
            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! targetPedal->getPorts()->isConnected(); }, 20000));
            test::pumpMessages (100);
            ASSERT_TRUE (restoreMessages.isEmpty()) << restoreMessages.joinIntoString ("\n");

            const auto clicked = juce::Time::getMillisecondCounterHiRes();
            ASSERT_TRUE (cancelRestore());
            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 10000));
            timing.measured ("the restore took to end once cancelled (the store's wait waited out would be more)",
                             juce::Time::getMillisecondCounterHiRes() - clicked, (double)dori::ZxNDevice::replyWaitMs);

            // The second cell took its record before the cable was pulled: the account may not say it keeps its patch.
            ASSERT_EQ (restoreMessages.size(), 1);
            const RestoreAccount account (restoreMessages[0], 4, 4,
                                          [this] (int cell) { return device->getCellNumberText (cell); });
            EXPECT_TRUE (account.getContradictions().isEmpty()) << account.getContradictions().joinIntoString ("\n");
            EXPECT_EQ (whose (1, targetPedal->getCellPatch (1)), "backup's");
            EXPECT_EQ (account.of (0), RestoreAccount::Claim::record) << restoreMessages[0];
            EXPECT_EQ (account.of (1), RestoreAccount::Claim::either) << restoreMessages[0];

            for (const int cell : { 2, 3 })
            {
                EXPECT_EQ (account.of (cell), RestoreAccount::Claim::former) << restoreMessages[0];
                EXPECT_EQ (whose (cell, targetPedal->getCellPatch (cell)), "former");
            }
        });
}

// The message thread takes the device lock to show the cells; a restore's load or store may wait for an unplugged pedal
// as long as the program waits for any answer.
TEST_F (NFourBackup, WhileARestoreWaitsForAnUnpluggedPedalTheMessageThreadStillTakesTheDeviceLock)
{
    for (const int command : { 0x28, 0x45 })
    {
        SCOPED_TRACE ("unplugged as the second " + juce::String::toHexString (command) + " arrives");
        measureUpToThreeTimes (
            [&] (TimingTry& timing)
            {
                const auto records = openSmallPedal (4);
                ASSERT_EQ ((int)records.size(), 4);
                device->setReplyWait (2000);
                targetPedal->setSilentFrom (command, 1);
                restoreMessages.clear();
                startRestore (records);
                ASSERT_TRUE (
                    test::pumpMessagesUntil ([this] { return ! targetPedal->getPorts()->isConnected(); }, 20000));
                juce::Thread::sleep (50);

                const auto asked = juce::Time::getMillisecondCounterHiRes();

                {
                    const juce::ScopedLock sl (device->getLock());
                }

                timing.measured ("the message thread waited for the device lock",
                                 juce::Time::getMillisecondCounterHiRes() - asked, 1000.0);
                EXPECT_TRUE (restoreMessages.isEmpty()) << "the restore ended before the lock was asked for";
                ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! restoreMessages.isEmpty(); }, 20000));
            });
    }
}

// The restore of an n/FOUR pedal asked to stop by a quit, by the port scan's close of its device and by its cancel
// button while it waits on a pedal that fell silent, answers late or was unplugged, at each of its first waits: the
// message thread is never held, no thread is killed, and its account is true of the pedal's own memory. A pedal that
// still listens is under no hold once the restore has settled, nor after the close, and a close is followed by
// nothing but its farewell. The exchanges wait a short time for an answer here, as the real five seconds would only
// make the rows longer.
TEST_F (NFourBackup, ARestoreAskedToStopAtAnyOfItsWaitsNeverHoldsTheWindowAndItsAccountIsTrue)
{
    const auto rows = everyStopRow ({ 0, 3, 6, 10 }, { JobStop::quit, JobStop::close, JobStop::cancel });
    constexpr int cellCount = 4;
    JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("a " + describe (row.turn) + " pedal from message " + std::to_string (row.atMessage) +
                      ", stopped by a " + describe (row.stop));
        measureUpToThreeTimes (
            [&] (TimingTry& timing)
            {
                const auto records = openSmallPedal (cellCount);
                ASSERT_EQ ((int)records.size(), cellCount);
                device->setReplyWait (600);
                restoreMessages.clear();
                openAtMessage.clear();

                JobStopWatch watch;
                turnPedalAtMessage (*targetPedal, row.turn, row.atMessage, 400);
                startRestore (records);
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return targetPedal->hasTurned(); }, 10000))
                    << "the restore ended before its message " << row.atMessage;

                test::pumpMessages (100);
                int receivedAtTheClose = -1;
                const auto ended = watch.stopAndWait (
                    row.stop, "Restoring ",
                    [&]
                    {
                        receivedAtTheClose = targetPedal->getNumReceived();
                        manager->closeDevice();
                    },
                    [this]
                    { return ! restoreMessages.isEmpty() && JobStopWatch::findWindow ("Restoring ") == nullptr; });

                watch.finish (tally, timing);
                ASSERT_TRUE (ended) << "the restore ends";

                const auto pedalAnswers = targetPedal->getPorts()->isConnected() && row.turn != PedalTurn::silent;

                if (pedalAnswers)
                {
                    EXPECT_TRUE (targetPedal->waitUntilIdle (3000));
                }

                test::pumpMessages (200);
                ASSERT_EQ (restoreMessages.size(), 1) << restoreMessages.joinIntoString ("\n");
                expectAccountTrueOfThePedal (restoreMessages[0], cellCount, pedalAnswers);
                EXPECT_FALSE (device->isRestoring());

                const auto held = [this] { return targetPedal->isMemoryHeld() || targetPedal->isHoldMode(); };

                if (pedalAnswers && device->isDeviceOpen())
                {
                    test::pumpMessagesUntil ([&] { return ! held(); }, 3000);
                    ASSERT_TRUE (targetPedal->waitUntilIdle (2000));
                    EXPECT_FALSE (targetPedal->isMemoryHeld()) << "open, the pedal is still under the memory hold";
                    EXPECT_FALSE (targetPedal->isHoldMode()) << "open, the pedal is still under the editor hold";
                }

                // A pedal that fell silent still acts on what it receives: the close lets go of its holds all the same.
                if (targetPedal->getPorts()->isConnected())
                {
                    if (row.stop != JobStop::close)
                    {
                        receivedAtTheClose = targetPedal->getNumReceived();
                        manager->closeDevice();
                    }

                    test::pumpMessages (300);
                    ASSERT_TRUE (targetPedal->waitUntilIdle (3000));
                    EXPECT_FALSE (targetPedal->isMemoryHeld()) << "closed, the pedal is still under the memory hold";
                    EXPECT_FALSE (targetPedal->isHoldMode()) << "closed, the pedal is still under the editor hold";
                    const auto others =
                        sentAfterTheCloseBesidesTheFarewell (targetPedal->getReceivedMessages(), receivedAtTheClose);
                    EXPECT_TRUE (others.empty()) << "sent after the close:\n" << describeMessages (others);
                }
            });
    }

    std::cout << tally.text() << "\n";
}

} // namespace
} // namespace test
