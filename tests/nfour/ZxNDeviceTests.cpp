#include "common/app/AppBase.h"
#include "editor/app/KivMain.h"
#include "editor/device_popups/ZxNTunerPopup.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNPatchMover.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/nfour/NFourCatalogueFixture.h"
#include "tests/nfour/ZxNDeviceFixture.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/TimingTry.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace test
{
namespace
{

struct ClockRestorer
{
    ~ClockRestorer() { dori::KivClock::setSource ({}); }
};

/** The patch with another patch volume, as the device's own patch code writes it. */
juce::MemoryBlock withVolume (dori::ZxNDevice& device, const juce::MemoryBlock& patch, int volume)
{
    auto parsed = std::make_shared<dori::ZxNPatchData> (&device);
    parsed->setRawData (std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (patch.getData()),
                                                                  (int)patch.getSize()));
    dori::KivEffectInfoSet set;
    int position = 0;
    parsed->getEffects (set, position);
    set.volume = volume;
    parsed->setEffects (set, position, false);
    return blockOf (parsed->getRawData().get());
}

TEST_F (ZxNDeviceOpened, OpeningReadsEveryCellInTheOpenSequenceAndEachParsesToThePedalsOwnBytes)
{
    const struct
    {
        const char* model;
        const char* firmware;
        int cells;
        const char* lastLabel;
    } cases[] = { { "V3i", "2.20", 150, "150" }, { "V5i", "3.00", 200, "200" }, { "Z1u", "2.00", 60, "202" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        openFully (c.model, c.firmware);
        EXPECT_EQ (device->getCellCount(), c.cells);

        // The hold switches the editor mode off, and on again while no cell is current; the cells are read
        // with the editor held, and then its memory, still held; once the device is current the first cell is
        // selected.
        EXPECT_EQ (pedal->getReceivedMessages().front().getRawData()[1], 0x7E) << "the identity request first";
        juce::StringArray expected{ "50", "64 0A", "51", "52", "50", "64 0A", "55", "48", "44", "60 11", "60 05" };

        // The catalogue, made for the first cell, reads the pedal's effect list: its search, then the read
        // (search, open, a chunk of at most 512 bytes at a time with its status, close).
        expected.addArray ({ "60 25", "60 05", "60 27", "60 25", "60 05", "60 27", "60 20", "60 05" });

        for (int chunk = 0; chunk < (8502 + 511) / 512; ++chunk)
            expected.addArray ({ "60 22", "60 05", "60 05" });

        expected.add ("60 21");

        for (int cell = 0; cell < c.cells; ++cell)
            expected.add ("46");

        expected.addArray ({ "60 29", "60 05", "53", "B0 20", "C0" });
        EXPECT_EQ (heads().joinIntoString (","), expected.joinIntoString (","));

        for (int cell = 0; cell < c.cells; ++cell)
        {
            ASSERT_TRUE (device->isCellReadable (cell)) << cell;
            const auto& raw = device->getCellRawData (cell);
            ASSERT_EQ (juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()), pedal->getCellPatch (cell));
        }

        EXPECT_EQ (device->getCellNumberText (c.cells - 1), c.lastLabel);
        EXPECT_EQ (device->getCurrentCell(), 0);

        device->closeDevice();
        test::pumpMessages (20);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }
}

TEST_F (ZxNDeviceOpened, EditsReachThePedalAsOneEditBufferLoadAfterTheLastAndStoringWritesTheCell)
{
    openFully ("V3i", "2.20");
    pedal->clearLog();

    dori::KivEffectInfoSet set;
    int position = 0;
    juce::uint32 lastEdit = 0;

    for (int volume : { 90, 80, 70 })
    {
        {
            const juce::ScopedLock sl (device->getLock());
            device->getCellEffects (0, set, &position);
            set.volume = volume;
            device->setCellEffects (0, set, position);
            set.clear();
        }

        device->sendPatchData (false, nullptr);
        lastEdit = dori::KivClock::getMillisecondCounter();
        test::pumpMessages (50);
    }

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return heads().contains ("28"); }, 3000));
    const auto loaded = dori::KivClock::getMillisecondCounter();
    test::pumpMessages (300);

    EXPECT_EQ (heads().joinIntoString (","), "28");
    EXPECT_GE (loaded - lastEdit, (juce::uint32)dori::ZxNDevice::editDamperMs - 10);
    EXPECT_EQ (pedal->getEditBuffer(), juce::MemoryBlock (device->getCellRawData (0)->getRawDataPointer(),
                                                          (size_t)device->getCellRawData (0)->size()));

    device->storeCurrentCell (true);
    ASSERT_TRUE (device->readCellPatchData (0).wasOk());
    EXPECT_EQ (pedal->getCellPatch (0), pedal->getEditBuffer());
    EXPECT_FALSE (device->isModified());
}

TEST_F (ZxNDeviceOpened, AFailedStoreIsShownAndThePatchStaysModified)
{
    openFully ("V3i", "2.20");
    pedal->setAcknowledgementFault (0x45, 3);
    device->storeCurrentCell (true);
    EXPECT_TRUE (device->isModified());
}

TEST_F (ZxNDeviceOpened, AStoreWhoseAnswerIsLostAsksThePedalAndTellsOnlyWhatItsMemoryIsKnownToHold)
{
    dori::KivMain::getInstance();

    enum class Fault
    {
        answerLost,      // stored, and the pedal goes on answering
        unpluggedBefore, // the cable pulled as the store arrives: not stored
        unpluggedAfter   // stored, then the cable pulled before the answer leaves
    };

    const struct
    {
        const char* name;
        Fault fault;
        bool stored;  // the pedal's memory holds the edit
        bool listens; // the program can ask the pedal afterwards
    } cases[] = { { "the answer lost", Fault::answerLost, true, true },
                  { "unplugged as the store arrives", Fault::unpluggedBefore, false, false },
                  { "unplugged once it stored", Fault::unpluggedAfter, true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        openFully ("V3i", "2.20");
        device->setReplyWait (400);
        const auto cell = device->getCurrentCell();
        ASSERT_GE (cell, 0);
        const auto before = pedal->getCellPatch (cell);

        editVolumeOf (cell);
        const auto edit = blockOf (device->getCellRawData (cell).get());
        ASSERT_NE (edit, before);
        device->setModified (false);

        if (c.fault == Fault::answerLost)
            pedal->loseAcknowledgements (0x45, 1);
        else if (c.fault == Fault::unpluggedBefore)
            pedal->setSilentFrom (0x45, 0);
        else
            pedal->setUnpluggedAfter (0x45, 0);

        const auto taken = device->storeCurrentCell (true);
        test::pumpMessagesUntil ([] { return findAlert ("Error") != nullptr; }, 1000);
        auto* alert = findAlert ("Error");
        const auto said = alert != nullptr ? messageOf (alert) : juce::String();

        EXPECT_EQ (pedal->getCellPatch (cell), c.stored ? edit : before);

        // Saved only when the pedal's memory is known to hold it; otherwise it stays modified, and the guitarist is
        // told neither that it was stored nor that it was not.
        EXPECT_EQ (taken, c.listens);
        EXPECT_EQ (device->isModified(), ! c.listens);

        if (c.listens)
        {
            EXPECT_EQ (alert, nullptr) << said;
            EXPECT_TRUE (device->isDeviceOpen());
            EXPECT_FALSE (device->hasGoneSilent());
            test::pumpMessages (200);
            EXPECT_EQ (manager->connectionLostCalls, 0);
        }
        else
        {
            EXPECT_TRUE (said.contains ("not known")) << said;
            EXPECT_FALSE (said.contains ("Unable to store")) << said;

            // Silent when asked as well: the pedal is lost, and the manager hears it.
            EXPECT_TRUE (test::pumpMessagesUntil ([this] { return manager->connectionLostCalls > 0; }, 3000));
        }

        if (alert != nullptr)
            alert->exitModalState (0);

        test::pumpMessagesUntil ([] { return findAlert ("Error") == nullptr; }, 2000);
        closeAsTheProgramDoes (device, manager, 20);
    }
}

TEST_F (ZxNDeviceOpened, ADeviceOpenedOnThePortOfALostOneTakesNoAnswerOwedToThatOneForItsOwn)
{
    // A slow pedal: an exchange gives up on the patch of cell 7, the device counts the pedal as lost and the manager
    // closes it; a new device opens on the same port at once, as the port scan does, while that patch is still owed.
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("Z1u"), "2.00");
    ASSERT_NO_FATAL_FAILURE (attachAndOpenAsTheProgramDoes (config, "Vora Z1u", pedal, manager, device));
    manager->closesLostDevice = true;
    pedal->clearLog();
    pedal->setReplyLatency (300);
    device->setReplyWait (50);
    EXPECT_TRUE (device->readCellPatchData (7).failed());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! device->isDeviceOpen(); }, 5000));

    const auto isIdentityRequest = [] (const juce::MidiMessage& m)
    { return m.getRawDataSize() == 6 && m.getRawData()[1] == 0x7E && m.getRawData()[4] == 0x01; };

    // The pedal answers in order: once the new device's identity request is in, what comes after it may be answered
    // at once, and the reading of the new device's cells takes no longer than that of a pedal at its usual pace.
    std::thread pace (
        [&]
        {
            const auto until = juce::Time::getMillisecondCounter() + 5000;

            while (juce::Time::getMillisecondCounter() < until)
            {
                const auto received = pedal->getReceivedMessages();

                if (std::any_of (received.begin(), received.end(), isIdentityRequest))
                    break;

                juce::Thread::sleep (1);
            }

            pedal->setReplyLatency (0);
        });

    std::shared_ptr<OpeningManager> newManager;
    std::shared_ptr<dori::ZxNDevice> replugged;
    openAsTheProgramDoes (config, "Vora Z1u", *pedal, newManager, replugged);
    pace.join();
    ASSERT_NE (replugged, nullptr);

    // The patch owed to the old device left after the new device asked for the pedal's identity: the new device met it.
    double asked = -1.0, owedLeft = -1.0;

    for (const auto& entry : pedal->getLog())
    {
        if (asked < 0.0 && entry.direction == dori::VirtualZxNPedal::Direction::received &&
            isIdentityRequest (entry.message))
            asked = entry.realTime;
        else if (owedLeft < 0.0 && entry.direction == dori::VirtualZxNPedal::Direction::sent &&
                 replugged->isPatchDataReply (entry.message))
            owedLeft = entry.realTime;
    }

    ASSERT_GE (asked, 0.0);
    EXPECT_GT (owedLeft, asked);

    // The new device's copy of every cell is the pedal's own, and the pedal is in the editor mode it asked for.
    EXPECT_TRUE (pedal->isEditorMode());
    ASSERT_EQ (replugged->getCellCount(), 60);

    for (int cell = 0; cell < replugged->getCellCount(); ++cell)
    {
        const juce::ScopedLock sl (replugged->getLock());
        EXPECT_EQ (blockOf (replugged->getCellRawData (cell).get()), pedal->getCellPatch (cell)) << "cell " << cell;
    }

    replugged->closeDevice();
    test::pumpMessages (20);
    replugged.reset();
    newManager.reset();
}

TEST_F (ZxNDeviceOpened, AHoldWhoseReleaseAStoppedWaitGaveUpOnIsReleasedWhileTheDeviceStaysOpen)
{
    // A job holds the pedal; the guitarist stops it while the pedal answers 400 ms late, and the pedal has spoken again
    // by the time the job lets go: the release goes, and the wait that first brings the pedal back in step gives up
    // on the stop. The release is owed; once the pedal speaks, the keepalive's tick sends it, the device still open.
    openFully ("V3i", "2.20");
    test::pumpMessages (300);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    class StoppedJob : public juce::Thread
    {
    public:
        StoppedJob (dori::ZxNDevice& d, dori::VirtualZxNPedal& p)
            : juce::Thread ("Stopped job")
            , device (d)
            , pedal (p)
        {
        }

        ~StoppedJob() override { stopThread (5000); }

        void run() override
        {
            const auto job = device.holdJob();
            device.holdEditorMode (true, false);
            heldOnThePedal = pedal.isHoldMode();

            pedal.setReplyLatency (400);
            signalThreadShouldExit();

            // Given up on the stop before the answer comes; it comes while the job goes on.
            const juce::uint8 patchInfo[] = { 0xF0, 0x52, 0x00, 0x6E, 0x48, 0xF7 };
            juce::MidiMessage reply;
            gaveUp =
                device.sendAndWaitResponse (juce::MidiMessage (patchInfo, (int)sizeof (patchInfo)), reply).failed();
            juce::Thread::sleep (400);

            device.holdEditorMode (false, false);
        }

        dori::ZxNDevice& device;
        dori::VirtualZxNPedal& pedal;
        std::atomic<bool> heldOnThePedal{ false }, gaveUp{ false };
    };

    StoppedJob job (*device, *pedal);
    job.startThread();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! job.isThreadRunning(); }, 10000));
    ASSERT_TRUE (job.heldOnThePedal);
    ASSERT_TRUE (job.gaveUp);

    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! pedal->isHoldMode(); }, 3000))
        << "open, the pedal is still under the editor hold";
    EXPECT_EQ (device->getEditorModeHoldCount(), 0);
    EXPECT_TRUE (device->isDeviceOpen());

    // The next job takes the hold afresh and lets go of it.
    pedal->setReplyLatency (0);
    ASSERT_TRUE (pedal->waitUntilIdle (3000));
    test::pumpMessages (300);
    pedal->clearLog();
    device->holdEditorMode (true, false);
    EXPECT_TRUE (pedal->isHoldMode());
    device->holdEditorMode (false, false);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_FALSE (pedal->isHoldMode());
    EXPECT_EQ (device->getEditorModeHoldCount(), 0);
}

TEST_F (ZxNDeviceOpened, ThreeQuickSelectionsSendTheFirstAtOnceAndTheLastAfterTheDamper)
{
    openFully ("V3i", "2.20");
    test::pumpMessages (500);
    pedal->clearLog();

    // Measured from before the selections: the damper starts with them, and on a slow machine the three calls
    // themselves take part of its time.
    const auto firstAsked = juce::Time::getMillisecondCounterHiRes();
    device->selectCell (5, false);
    device->selectCell (6, false);
    device->selectCell (7, false);

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getCurrentCell() == 7; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - firstAsked, dori::ZxNDevice::selectionDamperMs - 10);

    juce::StringArray programs;

    for (auto& m : pedal->getReceivedMessages())
        if (m.isProgramChange())
            programs.add (juce::String (m.getProgramChangeNumber()));

    // Cells 5 and 7 of three to a bank: bank 1 index 2, bank 2 index 1; 6 never.
    EXPECT_EQ (programs, juce::StringArray ({ "2", "1" }));

    // The pedal's echo of the last one is the program's new cell: the program is where the pedal is.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 7; }, 3000))
        << "the program stayed on cell " << device->getCurrentCell();
}

// The framework's timer thread takes the time since it last looked off every timer, one started since then too; it
// looks late when it has posted a timer's call that a busy message thread has not taken yet.
TEST_F (ZxNDeviceOpened, ASelectionDampedWhileTheMessageThreadWasBusyStillWaitsTheWholeDamper)
{
    openFully ("V3i", "2.20");
    test::pumpMessages (500);
    pedal->clearLog();

    struct Ticking : public juce::Timer
    {
        void timerCallback() override {}
    } ticking;

    ticking.startTimer (1);
    test::pumpMessages (20);

    // Busy, with the ticking timer's call posted and not taken.
    juce::Thread::sleep (250);

    const auto firstAsked = juce::Time::getMillisecondCounterHiRes();
    device->selectCell (5, false);
    device->selectCell (7, false);

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getCurrentCell() == 7; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - firstAsked, dori::ZxNDevice::selectionDamperMs - 10);
    ticking.stopTimer();
}

TEST_F (ZxNDeviceOpened, ClosingSelectsAndRemembersARealCellAndTheDescriptionsFileHoldsEveryCell)
{
    dori::KivMain::getInstance();
    auto* settings = dori::KivMain::getInstance()->getSettings();
    ASSERT_NE (settings, nullptr);
    settings->removeValue ("vv3i");

    openFully ("V3i", "2.20");
    pedal->sendFootswitchSelection (120);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 120; }, 3000));
    pedal->clearLog();

    const auto descriptions = device->getDescManager()->getDescriptionsFile();
    device->closeDevice();

    // The cell goes to the pedal once more on the way out, in its own MIDI bank (the second), and is remembered for
    // the next run.
    EXPECT_EQ (heads().joinIntoString (","), "B0 00,B0 20,C0,51");
    EXPECT_EQ (pedal->getCurrentCell(), 120);
    EXPECT_EQ (settings->getIntValue ("vv3i", -1), 120);

    // The descriptions are written when the device goes; the test's manager holds it as the current device.
    device.reset();
    manager.reset();
    auto xml = juce::parseXML (descriptions);
    ASSERT_NE (xml, nullptr) << descriptions.getFullPathName();
    EXPECT_EQ (xml->getNumChildElements(), 150);
    EXPECT_EQ (
        xml->getChildElement (0)->getStringAttribute ("name", xml->getChildElement (0)->getAllSubText()).isNotEmpty() ||
            xml->toString().contains ("Virtual pedal, cell 1"),
        true);

    dori::KivMain::deleteInstance();
}

TEST_F (ZxNDeviceOpened, ClosingADeviceWithoutACurrentCellWritesNothingBack)
{
    openFully ("V3i", "2.20");
    device->setCurrentCell (-1);
    pedal->clearLog();
    device->closeDevice();
    EXPECT_EQ (heads().joinIntoString (","), "51");
}

TEST_F (ZxNDeviceOpened, AFootswitchInTheSecondMidiBankSelectsThatBanksCell)
{
    openFully ("V5i", "3.00");
    pedal->sendFootswitchSelection (150);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() != 0; }, 3000));
    EXPECT_EQ (device->getCurrentCell(), 150);
}

TEST_F (ZxNDeviceOpened, AfterFootSwitchesAcrossMidiBanksTheProgramsSelectionsLandWhereItAsked)
{
    openFully ("V3i", "2.20");

    // The pedal reads a program change in the MIDI bank it was last sent, and tells back only bank and program;
    // its foot switch tells its MIDI bank, but leaves the one it was sent. Each selection must still bring the
    // pedal and the program to the cell asked for, not to its twin in the other hundred.
    const struct
    {
        int footswitch;
        int selected;
    } cases[] = { { 149, 3 }, { 120, 110 }, { 5, 130 }, { 140, 7 }, { 2, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.footswitch) + " then " + juce::String (c.selected));
        ASSERT_TRUE (pedal->sendFootswitchSelection (c.footswitch));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == c.footswitch; }, 3000));
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 50);

        device->selectCell (c.selected, false);
        test::pumpMessagesUntil (
            [&] { return pedal->getCurrentCell() == c.selected && device->getCurrentCell() == c.selected; }, 3000);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (50);
        EXPECT_EQ (pedal->getCurrentCell(), c.selected);
        EXPECT_EQ (device->getCurrentCell(), c.selected);
    }
}

TEST_F (ZxNDeviceOpened, AnEditStillInTheDamperWhenACellIsSelectedNeverLandsInTheCellSelected)
{
    openFully ("V3i", "2.20");

    for (const bool onThePedal : { true, false })
    {
        SCOPED_TRACE (onThePedal ? "a foot switch" : "the program's selection");
        const auto edited = device->getCurrentCell();
        const auto target = edited + 4;
        pedal->clearLog();

        editVolumeOf (edited);

        device->sendPatchData (false, nullptr);

        if (onThePedal)
            pedal->sendFootswitchSelection (target);
        else
            device->selectCell (target, false);

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == target; }, 3000));
        test::pumpMessages (dori::ZxNDevice::editDamperMs + 150);

        // The pedal plays the cell it went to; the edit of the cell it left is the program's to settle.
        EXPECT_FALSE (heads().contains ("28"));
        EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellPatch (target));
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs);
    }
}

TEST_F (ZxNDeviceOpened, AnEditDueWhileAJobWaitsForThePedalDoesNotHoldTheWindowBehindTheJobsExchange)
{
    measureUpToThreeTimes (
        [&] (TimingTry& timing)
        {
            ASSERT_NO_FATAL_FAILURE (openFully ("V3i", "2.20"));
            device->setReplyWait (1500);

            // A job's store on a worker waits for an answer the pedal never gives, as a move's would.
            const auto patch = device->getCellRawData (3);
            ASSERT_NE (patch, nullptr);
            pedal->loseAcknowledgements (0x45);
            std::atomic<bool> done{ false };
            std::thread job (
                [&]
                {
                    const auto hold = device->holdJob();
                    device->writeCellPatchData (3, *patch);
                    done = true;
                });

            const auto stored = [this]
            {
                for (const auto& m : pedal->getReceivedMessages())
                    if (m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[4] == 0x45)
                        return true;

                return false;
            };

            EXPECT_TRUE (test::pumpMessagesUntil (stored, 3000));
            MessageThreadHoldMeter meter;
            test::pumpMessages (50);
            meter.reset();

            // An edit the guitarist made comes due in the edit damper meanwhile.
            editVolumeOf (device->getCurrentCell());
            device->sendPatchData (false, nullptr);
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return done.load(); }, 5000));
            job.join();
            test::pumpMessages (dori::ZxNDevice::editDamperMs + 100);

            timing.measured ("the message thread waited for the job's exchange", meter.getLongestHoldMs(), 100.0);
            closeAsTheProgramDoes (device, manager, 20);
        });
}

TEST_F (ZxNDeviceOpened, AnEditLoadCrossingAFootSwitchOnTheWireLeavesTheCellItWentToAsStored)
{
    openFully ("V3i", "2.20");

    // The foot switch leaves the pedal before the edit reaches it: the edited patch lands in the edit memory of the
    // cell switched to. The program may already have read the pedal's report of the switch when the edit leaves
    // (not yet acted on: that waits for the message thread), or may read it only later.
    const struct
    {
        const char* what;
        int reportReadMs;
    } cases[] = { { "the edit sent as the pedal reports", 0 }, { "the report read before the edit leaves", 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int target = -1;
        bool crossed = false;

        // The pedal's log tells whether the crossing came: the edit's load reached it, after the switch it made at
        // once. On a loaded machine the program may have taken the report before the load left, and sent none: the
        // case is tried again from the cell the pedal went to.
        for (int attempt = 0; attempt < 3 && ! crossed; ++attempt)
        {
            const auto edited = device->getCurrentCell();
            target = edited + 2;
            editVolumeOf (edited);
            const auto load = loadOf (edited);

            pedal->sendFootswitchSelection (target);
            juce::Thread::sleep (c.reportReadMs);
            device->sendPatchData (true, nullptr);
            ASSERT_TRUE (pedal->waitUntilIdle (2000));

            for (const auto& message : pedal->getReceivedMessages())
                crossed = crossed || wireBytes (message) == load;

            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == target; }, 3000));
            test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 300);
            ASSERT_TRUE (pedal->waitUntilIdle (2000));
            test::pumpMessages (100);
        }

        ASSERT_TRUE (crossed) << "the crossing this test is about";

        // The pedal plays what it keeps in that cell, and the program's copy of it is that patch, not the edit.
        EXPECT_EQ (pedal->getCurrentCell(), target);
        EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellPatch (target));
        const auto& copy = device->getCellRawData (target);
        EXPECT_EQ (juce::MemoryBlock (copy->getRawDataPointer(), (size_t)copy->size()), pedal->getCellPatch (target));
    }
}

TEST_F (ZxNDeviceOpened, MovingCellTenWhileTwelveIsCurrentRotatesTheThreeCellsOnThePedal)
{
    openFully ("V3i", "2.20");
    pedal->sendFootswitchSelection (12);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 12; }, 3000));

    const auto ten = pedal->getCellPatch (10), eleven = pedal->getCellPatch (11), twelve = pedal->getCellPatch (12);
    device->insertCellToCurrentCellPos (10);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 10; }, 10000));
    pedal->waitUntilIdle (2000);

    EXPECT_EQ (pedal->getCellPatch (10), twelve);
    EXPECT_EQ (pedal->getCellPatch (11), ten);
    EXPECT_EQ (pedal->getCellPatch (12), eleven);
    EXPECT_EQ (device->getCellName (10), "Cell 013");
}

TEST_F (ZxNDeviceOpened, AMoveWhoseDeviceIsClosedAtAnyPointEndsWithinItsWaitsAndSendsNothingAfterTheClose)
{
    // The move's worker goes on after the close: its exchanges, its account and its completion meet a device whose
    // ports and cells are gone. Under the sanitizers, nothing of it may touch what the close freed.
    dori::ZxNPatchMover::setMessageSeam ([] (const juce::String&) {});

    const auto moving = []
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName() == "Moving patch...")
                    return true;

        return false;
    };

    // The move sends some twenty messages; the device is closed after each of them in turn.
    for (int point = 0; point < 20; ++point)
    {
        SCOPED_TRACE ("closed after message " + juce::String (point));
        ASSERT_NO_FATAL_FAILURE (openFully ("Z1u", "1.00"));
        device->setReplyWait (300);
        pedal->sendFootswitchSelection (12);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 12; }, 3000));
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();

        // Eight cells move one place on, each a store and its answer.
        device->insertCellToCurrentCellPos (4);
        test::pumpMessagesUntil ([&] { return pedal->getNumReceived() >= point || ! moving(); }, 10000);
        manager->closeDevice();
        const auto receivedAtClose = pedal->getNumReceived();

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! moving(); }, 20000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        // The close's own releases, reselection and editor mode off may go once the move has let go of the exchange;
        // nothing of the move itself goes after the close.
        const auto received = pedal->getReceivedMessages();

        for (auto i = (size_t)receivedAtClose; i < received.size(); ++i)
        {
            const auto* d = received[i].getRawData();
            const bool closes =
                (d[0] & 0xF0) == 0xB0 || (d[0] & 0xF0) == 0xC0 ||
                (d[0] == 0xF0 && received[i].getRawDataSize() == 6 && (d[4] == 0x57 || d[4] == 0x53 || d[4] == 0x51));
            EXPECT_TRUE (closes) << "the pedal was sent something of the move after the close: "
                                 << received[i].getDescription();
        }

        test::pumpMessages (20);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }

    dori::ZxNPatchMover::setMessageSeam ({});
}

TEST_F (ZxNDeviceOpened, ADeviceClosedUnderAJobJustAfterOneLostAnswerLetsThePedalThatStillListensGoOfItsHolds)
{
    // The job's write is taken but its answer lost: the pedal looks silent until the job asks again, and the port
    // scan closes the device just then. The pedal still listens and must not stay held by a program that let go.
    openFully ("V3i", "2.20");
    device->setReplyWait (300);
    device->setKeepaliveSilence (200);

    {
        const auto job = device->holdJob();
        const dori::KivDevice::ScopedEditorMode hold (device.get());
        const dori::KivDevice::ScopedMemoryLock memory (device.get());
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        ASSERT_TRUE (pedal->isHoldMode());
        ASSERT_TRUE (pedal->isMemoryHeld());

        const auto patch = device->getCellRawData (3);
        ASSERT_NE (patch, nullptr);
        pedal->loseAcknowledgements (0x45);
        EXPECT_TRUE (device->writeCellPatchData (3, *patch).failed());
        ASSERT_TRUE (device->hasGoneSilent());

        manager->closeDevice();
    }

    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_FALSE (pedal->isHoldMode());
    EXPECT_FALSE (pedal->isMemoryHeld());
}

TEST_F (ZxNDeviceOpened, AFarewellOwedWhileAnExchangeHoldsItsLockForSecondsStillLetsThePedalGo)
{
    // A worker inside a bracket of exchanges (a step of the file system) is kept from running, as on a busy machine,
    // for longer than the close tries to pay its farewell from the message thread. The pedal still listens: it must
    // not be left in the editor mode by a program that let go of it.
    openFully ("V3i", "2.20");
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    ASSERT_TRUE (pedal->isEditorMode());

    std::atomic<bool> holding{ false }, release{ false };
    std::thread worker (
        [this, &holding, &release]
        {
            const juce::ScopedLock bracket (device->getExchangeLock());
            holding = true;

            while (! release.load())
                juce::Thread::sleep (5);

            // Its next exchange, on a device closed meanwhile, which sends nothing.
            juce::MidiMessage reply;
            device->sendAndWaitResponse (dori::ZxNMessage::makeRequest (
                                             { dori::ZxNMessage::systemCommand, dori::ZxNMessage::systemStateRequest }),
                                         reply, 100);
        });

    while (! holding.load())
        juce::Thread::sleep (1);

    device->closeDevice();
    pumpMessages (3000);
    release = true;
    worker.join();

    pumpMessages (100);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_FALSE (pedal->isEditorMode()) << "the pedal was left in its editor mode";
}

TEST_F (ZxNDeviceOpened, ASilentPedalGetsOneIdentityRequestThenCountsAsLost)
{
    openFully ("V3i", "2.20");
    test::pumpMessages (300);
    pedal->setSilent (true);
    pedal->clearLog();

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->connectionLostCalls > 0; }, 5000));
    int probes = 0;

    for (auto& m : pedal->getReceivedMessages())
        probes += m.getRawData()[0] == 0xF0 && m.getRawData()[1] == 0x7E ? 1 : 0;

    // One probe, or more when an exchange kept the device busy meanwhile (a busy spell restarts the watch);
    // nothing else is sent.
    EXPECT_GE (probes, 1);
    EXPECT_EQ (heads().joinIntoString (","), "");
    EXPECT_TRUE (device->isConnectionLost());
}

/** Ticks the keepalive of an identified device on the stand-in clock, every interval plus the lateness the
    function gives the tick, until the pedal counts as lost; the time of that tick after the start, or 0 when it
    is still there after 20 s.
*/
juce::uint32 keepaliveTicksUntilLost (dori::ZxNDevice& device, std::atomic<juce::uint32>& now,
                                      const std::function<juce::uint32 (int)>& latenessOfTick)
{
    const auto start = now.load();
    juce::uint32 offset = 0;

    for (int tick = 1; offset < 20000; ++tick)
    {
        offset += (juce::uint32)dori::ZxNDevice::familyTimerInterval + latenessOfTick (tick);
        now = start + offset;
        device.timerCallback();

        if (device.isConnectionLost())
            return offset;
    }

    return 0;
}

TEST_F (NFourPedal, ASilentPedalIsLostInAboutASecondThoughEveryFourthKeepaliveTickIsLate)
{
    struct Case
    {
        const char* name;
        juce::uint32 lateness; ///< of every fourth tick
    };

    // Half a second of silence brings the identity request, half a second more unanswered the loss. A late tick
    // means the program stood still for that long: it excuses those milliseconds, not the silence before them,
    // or a busy machine whose ticks keep coming late would never notice an unplugged pedal.
    for (const auto c : { Case{ "ticks on time", 0 }, Case{ "every fourth tick 30 ms late", 30 } })
    {
        SCOPED_TRACE (c.name);
        std::atomic<juce::uint32> now{ 1000000 };
        const ClockRestorer restorer;
        dori::KivClock::setSource ([&] { return now.load(); });

        open();
        device->stopDeviceTimer();

        // The pedal's last word comes at the start of the stand-in clock.
        ASSERT_TRUE (device->requestVdlInfo().wasOk());
        pedal->setSilent (true);

        const auto lostAt =
            keepaliveTicksUntilLost (*device, now, [&] (int tick) { return tick % 4 == 0 ? c.lateness : 0u; });

        EXPECT_GE (lostAt, 1000u);
        EXPECT_LE (lostAt, 1500u);

        close();
    }
}

TEST_F (ZxNDeviceOpened, TheTunerPopupShowsSwitchesThePedalAndCannotReopenWithinHalfASecond)
{
    openFully ("V3i", "2.20");
    ASSERT_TRUE (device->hasTuner());

    device->toggleTuner (nullptr);
    auto* popup = device->getPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getKind(), dori::ZxNPopup::Kind::tuner);
    EXPECT_TRUE (device->isTunerOn());

    // The switch goes from the settings' own thread: the window does not wait on the pedal for it.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pedal->isTunerOn(); }, 3000));

    // The pedal's reports reach the popup. The pedal streams its own pair every 100 ms while its tuner is on,
    // so on a slow machine one of its pairs can land between ours and the check: ours is sent until it shows.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            auto* tuner = dynamic_cast<dori::ZxNTunerPopup*> (device->getPopup());

            if (tuner != nullptr && tuner->getNoteIndex() == 3 && tuner->getDeviation() == 15)
                return true;

            pedal->sendMessage (juce::MidiMessage::controllerEvent (1, 98, 3));
            pedal->sendMessage (juce::MidiMessage::controllerEvent (1, 99, 20));
            return false;
        },
        5000));

    device->toggleTuner (nullptr);
    EXPECT_FALSE (device->isTunerOn());
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! pedal->isTunerOn(); }, 3000));
    test::pumpMessages (100);
    EXPECT_EQ (device->getPopup(), nullptr);

    // Asked again at once: nothing. After the guard: it opens.
    device->toggleTuner (nullptr);
    EXPECT_EQ (device->getPopup(), nullptr);
    test::pumpMessages (dori::ZxNDevice::tunerReopenGuardMs + 100);
    device->toggleTuner (nullptr);
    EXPECT_NE (device->getPopup(), nullptr);
    device->toggleTuner (nullptr);
    test::pumpMessages (100);
}

TEST_F (ZxNDeviceOpened, ACellThatDoesNotParseKeepsItsBytesAndRefusesEdits)
{
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
    auto broken = dori::VirtualZxNContent::makePatch (config, 4);
    static_cast<juce::uint8*> (broken.getData())[12] = 0x7F; // an impossible unit count

    openFully ("V3i", "2.20");
    ASSERT_TRUE (pedal->setCellPatch (4, broken));
    ASSERT_TRUE (device->readCellPatchData (4).wasOk());

    EXPECT_FALSE (device->isCellReadable (4));
    const auto& raw = device->getCellRawData (4);
    EXPECT_EQ (juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()), broken);

    juce::StringArray warnings;
    dori::ZxNPatchData::setWarningSink ([&] (const juce::String& text) { warnings.add (text); });
    dori::KivEffectInfoSet set;
    set.volume = 50;
    EXPECT_FALSE (device->setCellEffects (4, set, 0));
    device->setCellName (4, "Renamed");
    dori::ZxNPatchData::setWarningSink ({});

    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].startsWith ("The patch in cell 005 could not be read (Invalid patch data"));
    EXPECT_EQ (juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()), broken);
    EXPECT_EQ (pedal->getCellPatch (4), broken);
}

TEST_F (ZxNDeviceOpened, SwappingWritesBothCellsOnThePedalAndAFailedWriteLeavesTheProgramAsThePedalIs)
{
    openFully ("V3i", "2.20");
    pedal->sendFootswitchSelection (12);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 12; }, 3000));
    test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);

    const auto twelve = pedal->getCellPatch (12), twenty = pedal->getCellPatch (20);
    device->swapPatches (20);
    pedal->waitUntilIdle (2000);
    EXPECT_EQ (pedal->getCellPatch (12), twenty);
    EXPECT_EQ (pedal->getCellPatch (20), twelve);
    EXPECT_EQ (device->getCellName (12), "Cell 021");
    EXPECT_EQ (device->getCellName (20), "Cell 013");

    // The first write is refused: nothing changes on the pedal, and the program shows what the pedal holds.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 20; }, 3000));
    pedal->setAcknowledgementFault (0x45, 3, 1);
    const auto five = pedal->getCellPatch (5);
    device->swapPatches (5);
    pedal->waitUntilIdle (2000);

    for (const int cell : { 5, 20 })
    {
        const auto& raw = device->getCellRawData (cell);
        EXPECT_EQ (juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()), pedal->getCellPatch (cell))
            << "cell " << cell;
    }

    EXPECT_EQ (pedal->getCellPatch (5), five);
    EXPECT_EQ (pedal->getCellPatch (20), twelve);
}

TEST_F (ZxNDeviceOpened, ACellSelectedOnThePedalBringsThePatchThePedalHoldsThere)
{
    openFully ("V3i", "2.20");

    // Cell 9 changed on the pedal behind the program's back: selecting it there brings its patch.
    const auto changed = withVolume (*device, pedal->getCellPatch (9), 40);
    ASSERT_TRUE (pedal->setCellPatch (9, changed));
    pedal->sendFootswitchSelection (9);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 9; }, 5000));

    const auto programsCopy = [this]
    {
        const juce::ScopedLock sl (device->getLock());
        return blockOf (device->getCellRawData (9).get());
    };

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return programsCopy() == changed; }, 5000));
    EXPECT_EQ (pedal->getCellPatch (9), changed);
}

TEST_F (ZxNDeviceOpened, ACurrentPatchReplyAskedForBeforeASelectionOrAnEditIsNotTakenForTheCurrentCell)
{
    struct Case
    {
        const char* name;
        bool edit;      ///< the program loads an edit of cell 0 into the edit memory; else the pedal selects cell 6
        int storedCell; ///< the cell then current, which the program stores
    };

    for (const auto c : { Case{ "a cell selected on the pedal", false, 6 }, Case{ "an edit loaded", true, 0 } })
    {
        SCOPED_TRACE (c.name);
        openFully ("V3i", "2.20");
        ASSERT_EQ (device->getCurrentCell(), 0);

        // Cell 0 holds another volume than the rest, and is in the pedal's edit memory, as the program knows.
        ASSERT_TRUE (pedal->setCellPatch (0, withVolume (*device, pedal->getCellPatch (0), 40)));
        pedal->sendFootswitchSelection (0);
        ASSERT_TRUE (device->readCellPatchData (0).wasOk());
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (100);

        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < device->getCellCount(); ++cell)
            before.push_back (pedal->getCellPatch (cell));

        // The current patch is asked for while cell 0 is current, and the pedal is slow to answer. A value sent
        // without waiting comes behind the request: once the pedal has it, it has taken cell 0's patch for its
        // answer.
        pedal->setReplyLatency (300);
        device->requestCurrentPatchData (true);
        ASSERT_TRUE (device->setParameter (0x0A, 0, 97, false).wasOk());
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return pedal->getTempo() == 97; }, 5000));

        const auto answered = [this]
        {
            int reports = 0;

            for (auto& m : pedal->getSentMessages())
                reports += m.getRawDataSize() > 6 && m.getRawData()[4] == 0x64 && m.getRawData()[5] == 0x12 ? 1 : 0;

            return reports;
        };

        const auto reportsBefore = answered();

        if (c.edit)
        {
            {
                const juce::ScopedLock sl (device->getLock());
                dori::KivEffectInfoSet set;
                int position = 0;
                device->getCellEffects (0, set, &position);
                set.volume = 41;
                ASSERT_TRUE (device->setCellEffects (0, set, position));
            }

            // The load waits for the pedal's acknowledgement, which comes after the slow answer.
            device->sendPatchData (true, nullptr);
        }
        else
        {
            // Later answers are slower still, so that the one asked for cell 6 comes well after the stale one.
            pedal->setReplyLatency (2000);
            pedal->sendFootswitchSelection (6);
            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 6; }, 5000));
        }

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return answered() > reportsBefore; }, 5000));
        test::pumpMessages (100);
        ASSERT_EQ (device->getCurrentCell(), c.storedCell);
        device->storeCurrentCell (true);

        pedal->setReplyLatency (0);
        ASSERT_TRUE (pedal->waitUntilIdle (5000));
        test::pumpMessages (100);

        // The pedal's memory: only the edit was stored, and every other cell is as it was.
        for (int cell = 0; cell < device->getCellCount(); ++cell)
        {
            if (c.edit && cell == c.storedCell)
            {
                EXPECT_EQ (pedal->getCellPatch (cell), pedal->getEditBuffer()) << "cell " << cell;
                EXPECT_NE (pedal->getCellPatch (cell), before[(size_t)cell]) << "cell " << cell;
            }
            else
            {
                EXPECT_EQ (pedal->getCellPatch (cell), before[(size_t)cell]) << "cell " << cell;
            }

            const juce::ScopedLock sl (device->getLock());
            EXPECT_EQ (blockOf (device->getCellRawData (cell).get()), pedal->getCellPatch (cell)) << "cell " << cell;
        }

        device->closeDevice();
        test::pumpMessages (20);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }
}

TEST_F (ZxNDeviceOpened, ValuesTurnedOnThePedalReachTheCurrentPatch)
{
    openFully ("V3i", "2.20");

    // The fourth character of the current patch's name, then the tempo (which is no change of the patch).
    const auto cell = device->getCurrentCell();
    ASSERT_GE (cell, 0);
    auto expected = device->getCellName (cell);
    expected = expected.substring (0, 3) + "A" + expected.substring (4);

    pedal->sendParameterReport (0x09, 3, 0x41);
    test::pumpMessagesUntil ([&] { return device->getCellName (cell) == expected; }, 2000);
    EXPECT_EQ (device->getCellName (cell), expected);

    pedal->sendParameterReport (0x0A, 2, 97);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getTempo() == 97; }, 2000));
    EXPECT_EQ (device->getCellName (cell), expected);
}

// The pedal keeps its name in a field of spaces: a character turned in past the name's end stands after spaces, and a
// byte that makes no UTF-8 is read as a patch's name read from the pedal reads it.
TEST_F (ZxNDeviceOpened, ANameCharacterTurnedOnThePedalStandsWhereThePedalsFieldHoldsIt)
{
    openFully ("V3i", "2.20");
    const auto cell = device->getCurrentCell();
    ASSERT_GE (cell, 0);

    struct Row
    {
        const char* name;
        int position;
        int value;
        juce::String expected;
    };

    const Row rows[] = {
        { "Abc", 5, 'X', "Abc  X" },
        { "Abcdef", 2, 0xE9, juce::String ("Ab") + juce::String::charToString ((juce::juce_wchar)0xE9) + "def" },
        { "Abcdef", 0, 'Z', "Zbcdef" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.expected);
        device->setCellName (cell, row.name);
        ASSERT_EQ (device->getCellName (cell), juce::String (row.name));

        pedal->sendParameterReport (0x09, row.position, row.value);
        test::pumpMessagesUntil ([&] { return device->getCellName (cell) != juce::String (row.name); }, 2000);

        const auto name = device->getCellName (cell);
        EXPECT_EQ (name, row.expected);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int)name.getNumBytesAsUTF8()));
    }
}

TEST_F (ZxNDeviceOpened, ARhythmOnOffReportRightAfterARhythmValueIsNotActedOnButOneAloneOpensTheRhythm)
{
    openFully ("V3i", "2.20");
    const auto cell = device->getCurrentCell();

    // The current patch gets the Rhythm effect first in its chain (unit 0 on the wire).
    {
        const juce::ScopedLock sl (device->getLock());
        dori::KivEffectInfoSet set;
        set.volume = 100;
        const auto& rhythm = device->getEffectFactory()->getEffectInfo (dori::ZxNPatchData::rhythmId);
        ASSERT_NE (rhythm, nullptr);
        set.effects.push_back (rhythm->clone());
        ASSERT_TRUE (device->setCellEffects (cell, set, 0));
    }

    pedal->sendParameterReport (0, 2, 5);
    pedal->sendParameterReport (0, 0, 1);
    test::pumpMessages (300);
    EXPECT_FALSE (device->isRhythmOn());
    EXPECT_EQ (device->getPopup(), nullptr);

    pedal->sendParameterReport (0, 0, 1);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->isRhythmOn(); }, 2000));
    ASSERT_NE (device->getPopup(), nullptr);
    EXPECT_EQ (device->getPopup()->getKind(), dori::ZxNPopup::Kind::rhythm);

    // The pedal switches it off again: the popup closes without sending anything back.
    pedal->clearLog();
    pedal->sendParameterReport (0, 0, 0);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! device->isRhythmOn(); }, 2000));
    test::pumpMessages (100);
    EXPECT_EQ (device->getPopup(), nullptr);
    EXPECT_EQ (heads().joinIntoString (","), "");
}

TEST_F (ZxNDeviceOpened, APatchWhoseDescriptionEndsInWhiteSpaceGoesBackToThePedalAsItCame)
{
    openFully ("V5i", "3.00");
    const auto cell = device->getCurrentCell();
    ASSERT_GE (cell, 0);

    const auto blob = NFourCatalogue::withDescription (pedal->getCellPatch (cell), "line one\nline two\n");
    ASSERT_TRUE (pedal->setCellPatch (cell, blob));
    ASSERT_TRUE (device->readCellPatchData (cell).wasOk());

    // Its description set again as read, as an undone edit or a paste does, and the patch stored: the pedal's
    // cell is as it was. Only where it is shown is the description trimmed.
    device->setCellDescription (cell, device->getCellDescription (cell));
    device->storeCurrentCell (true);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCellPatch (cell), blob);
    EXPECT_EQ (device->getDescManager()->getDescription (cell), "line one\nline two");
}

} // namespace
} // namespace test
