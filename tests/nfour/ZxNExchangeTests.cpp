// The family's exchange and command set, against the virtual n/FOUR pedal: what goes out, what the pedal
// then holds, and how the device takes the pedal's faults.

#include "NFourPedalFixture.h"

#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TimingTry.h"

#include <atomic>
#include <thread>

using dori::VirtualZxNPedal;
using dori::ZxNDevice;
using dori::ZxNUtils;
using test::NFourPedal;
using test::toHex;

namespace
{
juce::MidiMessage request (std::initializer_list<int> bytes)
{
    juce::MemoryBlock message;

    for (auto b : { 0xF0, 0x52, 0x00, 0x6E })
    {
        const auto byte = (juce::uint8)b;
        message.append (&byte, 1);
    }

    for (auto b : bytes)
    {
        const auto byte = (juce::uint8)b;
        message.append (&byte, 1);
    }

    const juce::uint8 end = 0xF7;
    message.append (&end, 1);
    return juce::MidiMessage (message.getData(), (int)message.getSize());
}

juce::MemoryBlock blockOfCell (ZxNDevice& device, int cell)
{
    const juce::ScopedLock sl (device.getLock());
    return test::blockOf (device.getCellRawData (cell).get());
}

dori::KivRawPresetData rawOf (const juce::MemoryBlock& block)
{
    return dori::KivRawPresetData (static_cast<const juce::uint8*> (block.getData()), (int)block.getSize());
}
} // namespace

//==============================================================================
TEST_F (NFourPedal, ReadsThePedalsLayoutFromItsInformationRepliesInOrder)
{
    struct Case
    {
        const char* model;
        int cells, perBank, perMidiBank, units;
    };

    const Case cases[] = { { "V5i", 200, 4, 100, 9 }, { "V3i", 150, 3, 100, 7 }, { "Z1u", 60, 3, 100, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        open (c.model, juce::String (c.model) == "V5i" ? "3.00" : "2.00",
              [] (VirtualZxNPedal::Config& config) { config.patchSize = 740; });

        ASSERT_TRUE (device->readDeviceInfo().wasOk());
        EXPECT_EQ (requestHeads(), juce::StringArray ({ "55", "48", "44", "60 11", "60 05" }));

        EXPECT_EQ (device->getCellCount(), c.cells);
        EXPECT_EQ (device->getCellsPerBank(), c.perBank);
        EXPECT_EQ (device->getCellsPerMidiBank(), c.perMidiBank);
        EXPECT_EQ (device->getMaxEffects(), c.units);
        EXPECT_EQ (device->getPatchDataSize(), 740);

        const auto info = device->getPedalInfo();
        EXPECT_EQ (info.patchInfoMask, pedal->getConfig().modelMask);
        EXPECT_EQ (info.vdlBlock.getSize(), 64u);
        EXPECT_EQ (juce::String (static_cast<const char*> (info.vdlBlock.getData()), 18), "Vora virtual pedal");
        close();
    }
}

TEST_F (NFourPedal, AsksForAShortInformationReplyOnceMoreAndNoMore)
{
    open();

    struct Step
    {
        juce::Result (ZxNDevice::*call)();
        const char* head;
        const char* failure;
    };

    const Step steps[] = {
        { &ZxNDevice::requestVdlInfo, "55", "Unexpected response for VDL Info request" },
        { &ZxNDevice::requestPatchInfo, "48", "Unexpected response for Patch Info request" },
        { &ZxNDevice::requestAdvPatchInfo, "44", "Unexpected response for AdvPatch Info request" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.head);

        pedal->clearLog();
        pedal->setShortInfoReplies (1);
        EXPECT_TRUE (((*device).*step.call)().wasOk());
        EXPECT_EQ (requestHeads(), juce::StringArray ({ step.head, step.head }));

        pedal->clearLog();
        pedal->setShortInfoReplies (2);
        EXPECT_EQ (((*device).*step.call)().getErrorMessage(), step.failure);
        EXPECT_EQ (requestHeads(), juce::StringArray ({ step.head, step.head }));
    }

    EXPECT_FALSE (device->isConnectionLost());
}

//==============================================================================
TEST_F (NFourPedal, SelectsACellWithBankSelectOnlyWhenItsMidiBankChanges)
{
    openAndReadInfo ("V5i", "3.00");
    ASSERT_EQ (device->getCellsPerBank(), 4);
    ASSERT_EQ (device->getCellsPerMidiBank(), 100);

    EXPECT_EQ (device->midiBankOfCell (123), 1);
    EXPECT_EQ (device->bankOfCell (123), 5);
    EXPECT_EQ (device->indexOfCell (123), 3);
    EXPECT_EQ (device->cellFromAddress (1, 5, 3), 123);

    device->setCurrentCell (10);
    device->sendCellProgramChange (123);
    EXPECT_EQ (received(), juce::StringArray ({ "B0 00 01", "B0 20 05", "C0 03" }));
    EXPECT_EQ (pedal->getCurrentCell(), 123);
    EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellPatch (123));

    pedal->clearLog();
    device->setCurrentCell (101);
    device->sendCellProgramChange (123);
    EXPECT_EQ (received(), juce::StringArray ({ "B0 20 05", "C0 03" }));

    // The pedal tells the selection back with its bank and program.
    const auto sent = pedal->getSentMessages();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (toHex (sent[0]), "B0 20 05");
    EXPECT_EQ (toHex (sent[1]), "C0 03");

    // Re-selecting at closing always names the MIDI bank 0.
    pedal->clearLog();
    EXPECT_TRUE (device->reselectCell (7).wasOk());
    EXPECT_EQ (received(), juce::StringArray ({ "B0 00 00", "B0 20 01", "C0 03" }));
    EXPECT_EQ (device->reselectCell (200).getErrorMessage(), "invalid cell");
}

TEST_F (NFourPedal, TakesAPedalThatCountsNoBanksAsOneBank)
{
    open ("V3i", "2.20");
    pedal->setReportedBankSizes (0, 0);
    ASSERT_TRUE (device->readDeviceInfo().wasOk());
    ASSERT_EQ (device->getCellsPerBank(), 0);
    ASSERT_EQ (device->getCellsPerMidiBank(), 0);

    EXPECT_EQ (device->midiBankOfCell (77), 0);
    EXPECT_EQ (device->bankOfCell (77), 0);
    EXPECT_EQ (device->indexOfCell (77), 77);
    EXPECT_EQ (device->cellFromAddress (0, 0, 77), 77);

    // The catalogue a cell is read with reads the pedal's effect list when it is made; made before, it is not
    // part of the read.
    device->getEffectFactory();
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();
    ASSERT_TRUE (device->readCellPatchData (77).wasOk());
    EXPECT_EQ (received(), juce::StringArray ({ "F0 52 00 6E 46 00 00 00 00 4D 00 F7" }));
    EXPECT_EQ (blockOfCell (*device, 77), pedal->getCellPatch (77));

    pedal->clearLog();
    device->sendCellProgramChange (77);
    EXPECT_EQ (received(), juce::StringArray ({ "B0 00 00", "B0 20 00", "C0 4D" }));

    // A program number of more than 7 bits would select another cell: nothing goes out.
    pedal->clearLog();
    device->sendCellProgramChange (140);
    EXPECT_TRUE (received().isEmpty());
}

//==============================================================================
TEST_F (NFourPedal, CountsMemoryHoldsAndRenewsTheHoldOnTheWayDown)
{
    open();

    device->lockDeviceMemory (false);
    device->lockDeviceMemory (false);
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "56" }));
    EXPECT_TRUE (pedal->isMemoryHeld());

    pedal->clearLog();
    device->lockDeviceMemory (true);
    device->lockDeviceMemory (true);
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "56", "57" }));
    EXPECT_FALSE (pedal->isMemoryHeld());
    EXPECT_EQ (device->getMemoryHoldCount(), 0);

    // A release too many releases again and leaves the count at 0.
    pedal->clearLog();
    device->lockDeviceMemory (true);
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "57" }));
    EXPECT_EQ (device->getMemoryHoldCount(), 0);

    {
        const dori::KivDevice::ScopedMemoryLock hold (device.get());
        EXPECT_TRUE (pedal->isMemoryHeld());
    }

    EXPECT_FALSE (pedal->isMemoryHeld());
}

TEST_F (NFourPedal, SwitchesEditorModeAndHoldAndReadsTheTempoWithTheEditorMode)
{
    open ("V3i", "2.20", [] (VirtualZxNPedal::Config& config) { config.tempo = 97; });

    ASSERT_TRUE (device->switchEditorModeAndWait (true).wasOk());
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "50", "64 0A" }));
    EXPECT_TRUE (pedal->isEditorMode());
    EXPECT_EQ (device->getTempo(), 97);

    // Already on: nothing goes out.
    pedal->clearLog();
    ASSERT_TRUE (device->switchEditorModeAndWait (true).wasOk());
    EXPECT_TRUE (received().isEmpty());

    // The hold takes the editor mode off first; without a current cell it is switched on again.
    pedal->clearLog();
    device->holdEditorMode (true, false);
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "51", "52", "50", "64 0A" }));
    EXPECT_TRUE (pedal->isHoldMode());
    EXPECT_TRUE (device->isHoldMode());

    pedal->clearLog();
    device->holdEditorMode (false, false);
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "53" }));
    EXPECT_FALSE (pedal->isHoldMode());

    // An editor mode the pedal refuses stays as it was.
    pedal->clearLog();
    pedal->setAcknowledgementFault (0x51, 5);
    EXPECT_EQ (device->switchEditorModeAndWait (false).getErrorMessage(), "Device response error: Timeout");
    EXPECT_TRUE (device->isPcMode());
    EXPECT_TRUE (pedal->isEditorMode());
}

TEST_F (NFourPedal, SetsTempoAndParametersAndTheirEchoComesBack)
{
    open();
    ASSERT_TRUE (device->switchEditorModeAndWait (true).wasOk());
    pedal->clearLog();

    ASSERT_TRUE (device->setTempo (200).wasOk());
    EXPECT_EQ (received(), juce::StringArray ({ "F0 52 00 6E 64 03 00 0A 02 48 01 00 00 00 F7" }));
    EXPECT_EQ (pedal->getTempo(), 200);
    EXPECT_EQ (device->getTempo(), 200);

    pedal->clearLog();
    ASSERT_TRUE (device->setTempo (200).wasOk());
    EXPECT_TRUE (received().isEmpty());

    pedal->clearLog();
    ASSERT_TRUE (device->setParameter (3, 1, 300, true).wasOk());
    EXPECT_EQ (received(), juce::StringArray ({ "F0 52 00 6E 64 03 00 03 03 2C 02 00 00 00 F7" }));
    EXPECT_EQ (pedal->getParameterValue (3, 3), 300);

    // Without waiting the value goes out all the same; the echo that follows is nobody's reply.
    ASSERT_TRUE (device->setParameter (4, 0, 1, false).wasOk());
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getParameterValue (4, 2), 1);
}

//==============================================================================
TEST_F (NFourPedal, ReadsWritesAndLoadsCellsAsThePedalHoldsThem)
{
    openAndReadInfo();
    device->getEffectFactory();
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    ASSERT_TRUE (device->readCellPatchData (5).wasOk());
    EXPECT_EQ (received(), juce::StringArray ({ "F0 52 00 6E 46 00 00 01 00 02 00 F7" }));
    EXPECT_EQ (blockOfCell (*device, 5), pedal->getCellPatch (5));
    EXPECT_EQ (blockOfCell (*device, 5).getSize(), 736u);

    // Cell 5's patch stored into cell 120 (MIDI bank 1, bank 6, index 2).
    pedal->clearLog();
    ASSERT_TRUE (device->writeCellPatchData (120, rawOf (pedal->getCellPatch (5))).wasOk());
    EXPECT_TRUE (received()[0].startsWith ("F0 52 00 6E 45 01 00 06 00 02 00 60 05 "));
    EXPECT_EQ (pedal->getCellPatch (120), pedal->getCellPatch (5));

    ASSERT_TRUE (device->loadPatchToDeviceMemory (5).wasOk());
    EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellPatch (5));

    // Nothing out of range, nothing empty.
    EXPECT_EQ (device->readCellPatchData (150).getErrorMessage(), "Cell index out of range: 150");
    EXPECT_EQ (device->writeCellPatchData (-1, rawOf (pedal->getCellPatch (5))).getErrorMessage(),
               "Cell index out of range: -1");
    EXPECT_EQ (device->writeCellPatchData (3, {}).getErrorMessage(), "Unable to write Patch Data");
    EXPECT_EQ (device->loadPatchToDeviceMemory (6).getErrorMessage(),
               "Unable to load a Patch Data to the device memory");
    EXPECT_EQ (device->loadPatchToDeviceMemory (150).getErrorMessage(), "Invalid cell index");
    EXPECT_FALSE (device->isConnectionLost());
}

TEST_F (NFourPedal, LoadsAGivenPatchIntoTheEditMemoryAndNoCell)
{
    openAndReadInfo();
    const auto cell7 = pedal->getCellPatch (7);
    const auto cell8 = pedal->getCellPatch (8);
    ASSERT_NE (cell7, cell8);

    ASSERT_TRUE (device->loadPatchDataToDeviceMemory (rawOf (cell7)).wasOk());
    EXPECT_EQ (requestHeads(), juce::StringArray ({ "28" }));
    EXPECT_EQ (pedal->getEditBuffer(), cell7);
    EXPECT_EQ (pedal->getCellPatch (7), cell7);
    EXPECT_EQ (pedal->getCellPatch (8), cell8);

    // An empty patch is not sent; a patch the pedal refuses leaves its edit memory as it was.
    pedal->clearLog();
    EXPECT_EQ (device->loadPatchDataToDeviceMemory ({}).getErrorMessage(),
               "Unable to load a Patch Data to device memory");
    EXPECT_TRUE (received().isEmpty());

    pedal->setAcknowledgementFault (0x28, 8);
    EXPECT_EQ (device->loadPatchDataToDeviceMemory (rawOf (cell8)).getErrorMessage(),
               "Unable to load a Patch Data to device memory");
    EXPECT_EQ (pedal->getEditBuffer(), cell7);
    EXPECT_FALSE (device->isConnectionLost());
}

TEST_F (NFourPedal, AnExchangeWaitsAsLongAsItsCallerSays)
{
    open();
    device->setReplyWait (100);
    pedal->setReplyLatency (400);

    // The caller's wait, not the device's, decides: 2 s is enough for a reply 400 ms late.
    juce::MidiMessage reply;
    ASSERT_TRUE (device->sendAndWaitResponse (request ({ 0x55 }), reply, 2000).wasOk());
    EXPECT_TRUE (device->isReplyTo (reply, 0x54));
    EXPECT_FALSE (device->isConnectionLost());

    // 200 ms is not, and the pedal then counts as lost as after any time-out.
    EXPECT_EQ (device->sendAndWaitResponse (request ({ 0x55 }), reply, 200).getErrorMessage(),
               "Device response timeout");
    EXPECT_TRUE (device->isConnectionLost());
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
}

/** Waits for one reply on a thread of its own, as a job's worker does, which the test asks to stop. */
class WaitingWorker : public juce::Thread
{
public:
    WaitingWorker (ZxNDevice& d, juce::MidiMessage r)
        : juce::Thread ("Waiting worker")
        , device (d)
        , request (std::move (r))
    {
    }

    ~WaitingWorker() override { stopThread (5000); }

    void run() override
    {
        juce::MidiMessage reply;
        result = device.sendAndWaitResponse (request, reply);
        done = true;
    }

    /** Starts it, asks it to stop once its request has gone out, and waits for its end. */
    juce::Result stoppedWhileWaiting (VirtualZxNPedal& pedal)
    {
        const auto sentBefore = pedal.getReceivedMessages().size();
        startThread();

        for (int i = 0; i < 2000 && pedal.getReceivedMessages().size() == sentBefore; ++i)
            juce::Thread::sleep (1);

        signalThreadShouldExit();

        for (int i = 0; i < 5000 && ! done; ++i)
            juce::Thread::sleep (1);

        return result;
    }

private:
    ZxNDevice& device;
    const juce::MidiMessage request;
    std::atomic<bool> done{ false };
    juce::Result result = juce::Result::ok();
};

TEST_F (NFourPedal, AWaitItsThreadWasAskedToStopCountsThePedalLostOnlyUntilItSpeaksAgain)
{
    test::measureUpToThreeTimes (
        [this] (test::TimingTry& timing)
        {
            close();
            open();
            device->setReplyWait (2000);
            pedal->setReplyLatency (700);

            // A job's wait stopped by the guitarist while the pedal answers late: given up, not lost to its silence.
            WaitingWorker worker (*device, request ({ 0x55 }));
            const auto result = worker.stoppedWhileWaiting (*pedal);

            if (result.wasOk())
            {
                timing.timedOut ("the stopped wait's give-up before an answer 700 ms late",
                                 dori::ZxNExchange::stopGraceMs);
                return;
            }

            EXPECT_EQ (result.getErrorMessage(), "Device response timeout");
            EXPECT_TRUE (device->isConnectionLost());
            EXPECT_FALSE (device->isLostToSilence());
            EXPECT_EQ (device->getStoppedGiveUps(), 1);

            // Its late answer sets the mark back; nobody was told of a loss.
            EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! device->isConnectionLost(); }, 3000))
                << "the pedal answered late and still counts as lost";
            EXPECT_EQ (manager->connectionLostCalls, 0);

            // A pedal that listens has its editor mode switched, after it is brought back in step.
            pedal->setReplyLatency (0);
            ASSERT_TRUE (pedal->waitUntilIdle (2000));
            pedal->clearLog();
            EXPECT_TRUE (device->switchEditorModeAndWait (true).wasOk());
            EXPECT_EQ (requestHeads().joinIntoString (",").toStdString(), "44,50,64 0A");
            EXPECT_TRUE (pedal->isEditorMode());

            // Silent through a stopped wait and then through a whole reply wait: lost to its silence, and a message it
            // sends afterwards does not set that back. Nothing more goes to it.
            pedal->setSilent (true);
            WaitingWorker again (*device, request ({ 0x55 }));
            EXPECT_TRUE (again.stoppedWhileWaiting (*pedal).failed());
            device->setReplyWait (300);
            juce::MidiMessage reply;
            EXPECT_TRUE (device->sendAndWaitResponse (request ({ 0x55 }), reply).failed());
            EXPECT_TRUE (device->isLostToSilence());

            pedal->setSilent (false);
            pedal->sendParameterReport (2, 0, 5);
            test::pumpMessages (300);
            EXPECT_TRUE (device->isConnectionLost());
            EXPECT_TRUE (device->isLostToSilence());
            EXPECT_TRUE (test::pumpMessagesUntil ([this] { return manager->connectionLostCalls == 1; }, 3000));

            pedal->clearLog();
            EXPECT_TRUE (device->switchEditorModeAndWait (false).wasOk());
            EXPECT_TRUE (received().isEmpty()) << received().joinIntoString ("\n");
        });
}

TEST_F (NFourPedal, ReadsTheTempoBetweenSwitchingTheEditorModeOnAndOff)
{
    open ("V3i", "2.20", [] (VirtualZxNPedal::Config& config) { config.tempo = 97; });

    const struct
    {
        const char* what;
        bool editorModeBefore;
        int refusedCommand;
        juce::StringArray sent;
        bool succeeds;
    } cases[] = {
        { "editor mode off before", false, -1, { "50", "64 0A", "51" }, true },
        { "editor mode on before: switched on again and off", true, -1, { "50", "64 0A", "51" }, true },
        { "the pedal refuses the editor mode", false, 0x50, { "50" }, false },
        { "the pedal refuses to leave the editor mode", false, 0x51, { "50", "64 0A", "51" }, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (device->switchEditorModeAndWait (c.editorModeBefore).wasOk()) << c.what;
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();

        if (c.refusedCommand >= 0)
            pedal->setAcknowledgementFault (c.refusedCommand, 5);

        EXPECT_EQ (device->readTempoInEditorMode().wasOk(), c.succeeds) << c.what;
        EXPECT_EQ (requestHeads(), c.sent) << c.what;

        // The stored editor mode is what the pedal was last told and agreed to.
        EXPECT_EQ (device->isPcMode(), pedal->isEditorMode()) << c.what;

        if (c.sent.size() > 1)
        {
            EXPECT_EQ (device->getTempo(), 97) << c.what;
        }

        // Back to off, whatever the case left.
        ASSERT_TRUE (device->switchEditorModeAndWait (false).wasOk()) << c.what;
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
    }

    // A lost pedal is not asked.
    pedal->dropNextReplies (1);
    device->setReplyWait (200);
    EXPECT_TRUE (device->requestVdlInfo().failed());
    pedal->clearLog();
    EXPECT_TRUE (device->readTempoInEditorMode().wasOk());
    EXPECT_TRUE (received().isEmpty());
}

TEST_F (NFourPedal, AMemoryLoadDampersDelayChangesAloneWhileStartingForgetsTheLoadItWaitsFor)
{
    open();
    dori::ZxNMemoryLoadDamper damper (*device, 100);

    damper.arm (3, true);
    damper.setDelay (500);
    EXPECT_EQ (damper.getDelay(), 500);
    EXPECT_EQ (damper.getPendingCell(), 3);

    damper.start (200);
    EXPECT_EQ (damper.getDelay(), 200);
    EXPECT_EQ (damper.getPendingCell(), -1);
    damper.stop();
}

TEST_F (NFourPedal, ACellReplyOfTheWrongCellOrWithABadChecksumIsNoPatch)
{
    openAndReadInfo();

    pedal->sendStrayBeforeReplies (VirtualZxNPedal::Stray::otherCellReport, 1);
    EXPECT_EQ (device->readCellPatchData (5).getErrorMessage(), "Invalid Get Patch Data response");
    EXPECT_TRUE (blockOfCell (*device, 5).isEmpty());

    // The true reply to the first read is still on its way: on a busy machine it would pass for the next one's.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    pedal->corruptNextPatchCrcs (1);
    EXPECT_EQ (device->readCellPatchData (6).getErrorMessage(), "Invalid the Patch Data");
    EXPECT_TRUE (blockOfCell (*device, 6).isEmpty());

    // Each failed read counts the pedal as lost, for the reading of all cells to stop.
    EXPECT_EQ (device->getLostCount(), 2);
}

TEST_F (NFourPedal, APatchDataMessageMustHoldItsWholePatch)
{
    const juce::uint8 patch[] = { 0x50, 0x54, 0x43, 0x46, 0x80, 0x81, 0x00, 0xFF, 0x12 };
    const auto message = [&] (int lengthField, int cut)
    {
        juce::MemoryBlock bytes;
        const int head[] = { 0xF0, 0x52, 0x00, 0x6E, 0x45, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00 };

        for (auto b : head)
        {
            const auto byte = (juce::uint8)b;
            bytes.append (&byte, 1);
        }

        for (auto g : ZxNUtils::encode7bitGroups ((juce::uint32)lengthField, 2))
            bytes.append (&g, 1);

        const auto encoded = ZxNUtils::encode7in8 (patch, (int)sizeof (patch) - cut);
        bytes.append (encoded.getRawDataPointer(), (size_t)encoded.size());

        const auto crc =
            ZxNUtils::encodeBitStream32 (ZxNUtils::crc32 (patch, (juce::uint32)sizeof (patch) - (juce::uint32)cut));
        bytes.append (crc.getRawDataPointer(), (size_t)crc.size());

        const juce::uint8 end = 0xF7;
        bytes.append (&end, 1);
        return bytes;
    };

    int midiBank = -1, bank = -1, index = -1;
    const auto whole = message ((int)sizeof (patch), 0);
    auto parsed = ZxNDevice::parsePatchDataMessage (static_cast<const juce::uint8*> (whole.getData()),
                                                    (int)whole.getSize(), midiBank, bank, index);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (test::blockOf (parsed.get()), juce::MemoryBlock (patch, sizeof (patch)));
    EXPECT_EQ (midiBank, 1);
    EXPECT_EQ (bank, 2);
    EXPECT_EQ (index, 3);

    // A patch cut short with a CRC of what is left, a length field that says otherwise, no patch at all, a
    // message too short to hold its CRC.
    const auto cut = message ((int)sizeof (patch), 2);
    const auto wrongLength = message ((int)sizeof (patch) + 1, 0);
    const auto empty = message (0, (int)sizeof (patch));

    for (const auto* bytes : { &cut, &wrongLength, &empty })
        EXPECT_EQ (ZxNDevice::parsePatchDataMessage (static_cast<const juce::uint8*> (bytes->getData()),
                                                     (int)bytes->getSize(), midiBank, bank, index),
                   nullptr);

    for (int length = 0; length < 20; ++length)
        EXPECT_EQ (ZxNDevice::parsePatchDataMessage (static_cast<const juce::uint8*> (whole.getData()), length,
                                                     midiBank, bank, index),
                   nullptr)
            << length;
}

TEST_F (NFourPedal, AWrittenPatchThatThePedalRefusesIsReportedWithItsCode)
{
    openAndReadInfo();
    const auto original = pedal->getCellPatch (9);
    auto patch = pedal->getCellPatch (2);

    for (int code = 1; code <= 13; ++code)
    {
        SCOPED_TRACE (code);
        pedal->setAcknowledgementFault (0x45, code);
        EXPECT_EQ (device->writeCellPatchData (9, rawOf (patch)).getErrorMessage(),
                   ZxNDevice::getAcknowledgementText (code));
        EXPECT_EQ (pedal->getCellPatch (9), original);
    }

    EXPECT_EQ (ZxNDevice::getAcknowledgementText (1), "Device response error: Flash Erase Error Defect");
    EXPECT_EQ (ZxNDevice::getAcknowledgementText (8), "Device response error: CRC32 Incorrect");
    EXPECT_EQ (ZxNDevice::getAcknowledgementText (12), "Device response error: Efx Erase Invalid Data");
    EXPECT_EQ (ZxNDevice::getAcknowledgementText (13), "Device response error: Unknown error");

    // The pedal checks what arrives: a patch of another size is refused with its own code.
    patch.setSize (700);
    EXPECT_EQ (device->writeCellPatchData (9, rawOf (patch)).getErrorMessage(),
               "Device response error: Illegal Data Size");
    EXPECT_EQ (pedal->getCellPatch (9), original);
}

TEST (ZxNAcknowledgement, IsExactlySevenBytesWithItsCode)
{
    const std::pair<const char*, const char*> cases[] = {
        { "F0 52 00 6E 00 00 F7", "" },
        { "F0 52 00 6E 45 00 F7", "" },
        { "F0 52 00 6E 00 03 F7", "Device response error: Flash Write Error Defect" },
        { "F0 52 00 6E 00 0A F7", "Device response error: Illegal Patch Number" },
        { "F0 52 00 6E 00 7F F7", "Device response error: Unknown error" },
        { "F0 52 00 6E 00 00 00 F7", "Invalid device response" },
        { "F0 52 00 6E 00 F7", "Invalid device response" },
        { "F0 52 00 65 00 00 F7", "Invalid device response" },
        { "C0 01", "Invalid device response" },
    };

    for (const auto& [hex, text] : cases)
        EXPECT_EQ (ZxNDevice::checkDeviceResponse (test::fromHex (hex)).getErrorMessage(), text) << hex;
}

TEST_F (NFourPedal, TellsAPatchDataReplyAndAnAcknowledgementFromEveryOtherMessage)
{
    openAndReadInfo();
    const auto cell2 = pedal->getCellPatch (2);

    // The pedal's own answers: cell 2 asked for (46), then its patch data message sent back to store it (45).
    juce::MidiMessage patchReply, ackReply;
    ASSERT_TRUE (device->sendAndWaitResponse (request ({ 0x46, 0, 0, 0, 0, 2, 0 }), patchReply).wasOk());
    ASSERT_TRUE (device->sendAndWaitResponse (patchReply, ackReply).wasOk());
    EXPECT_EQ (pedal->getCellPatch (2), cell2);

    const struct
    {
        const char* what;
        juce::MidiMessage reply;
        bool patchData, acknowledgement;
    } cases[] = {
        { "the pedal's patch data message", patchReply, true, false },
        { "the pedal's acknowledgement of it", ackReply, false, true },
        { "an acknowledgement-shaped reply to another command", test::fromHex ("F0 52 00 6E 28 00 F7"), false, false },
        { "another maker", test::fromHex ("F0 53 00 6E 45 00 F7"), false, false },
        { "another channel", test::fromHex ("F0 52 01 6E 00 00 F7"), false, false },
        { "another device", test::fromHex ("F0 52 00 65 00 00 F7"), false, false },
        { "a file-system reply echoing 45", test::fromHex ("F0 52 00 6E 60 04 45 F7"), false, false },
        { "cut before its command byte", test::fromHex ("F0 52 00 6E F7"), false, false },
        { "a program change", test::fromHex ("C0 00"), false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (device->isPatchDataReply (c.reply), c.patchData) << c.what;
        EXPECT_EQ (device->isAcknowledgementReply (c.reply), c.acknowledgement) << c.what;
    }
}

//==============================================================================
TEST_F (NFourPedal, TakesNoStrayMessageForTheReply)
{
    withoutPopupWindows();
    openAndReadInfo();

    const VirtualZxNPedal::Stray kinds[] = { VirtualZxNPedal::Stray::channelMessage,
                                             VirtualZxNPedal::Stray::parameterReport,
                                             VirtualZxNPedal::Stray::identityReply,
                                             VirtualZxNPedal::Stray::tunerReport };

    for (auto kind : kinds)
    {
        SCOPED_TRACE ((int)kind);
        pedal->sendStrayBeforeReplies (kind, 5);

        EXPECT_TRUE (device->requestPatchInfo().wasOk());
        EXPECT_TRUE (device->setParameter (2, 0, 5, true).wasOk());
        EXPECT_TRUE (device->readCellPatchData (4).wasOk());
        EXPECT_EQ (blockOfCell (*device, 4), pedal->getCellPatch (4));

        juce::uint32 total = 0, available = 0;
        EXPECT_TRUE (device->getMemoryUsage (total, available).wasOk());
        EXPECT_EQ (available, pedal->getAvailableMemory());
    }

    // A patch the pedal tells on its own is a reply only where a patch was asked for.
    pedal->sendStrayBeforeReplies (VirtualZxNPedal::Stray::otherCellReport, 4);
    EXPECT_TRUE (device->requestAdvPatchInfo().wasOk());
    EXPECT_TRUE (device->switchEditorModeAndWait (! device->isPcMode()).wasOk());
    EXPECT_TRUE (device->writeFile ("STRAY.BIN", juce::MemoryBlock (600, true)).wasOk());

    // The tuner's reports run all the time the tuner is on.
    ASSERT_TRUE (device->setPedalTuner (true).wasOk());
    EXPECT_TRUE (pedal->isTunerOn());

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (device->readCellPatchData (i).wasOk());

    ASSERT_TRUE (device->setPedalTuner (false).wasOk());
    EXPECT_FALSE (pedal->isTunerOn());

    int tunerReports = 0;

    for (auto& m : pedal->getSentMessages())
        tunerReports += m.isController() && (m.getControllerNumber() == 0x62 || m.getControllerNumber() == 0x63);

    EXPECT_GT (tunerReports, 0);
    EXPECT_FALSE (device->isConnectionLost());
}

TEST_F (NFourPedal, OneExchangeAtATimeWhateverTheThreads)
{
    openAndReadInfo();
    pedal->setReplyLatency (1);
    pedal->setWireTime (31250);

    std::atomic<int> failures{ 0 };

    // Each thread's replies must be its own: a parameter echo taken for a cell, or a cell for an echo, fails.
    std::thread cells (
        [&]
        {
            for (int i = 0; i < 25; ++i)
                if (device->readCellPatchData (i).failed() || blockOfCell (*device, i) != pedal->getCellPatch (i))
                    ++failures;
        });

    std::thread parameters (
        [&]
        {
            for (int i = 0; i < 25; ++i)
                if (device->setParameter (1, i % 8, i, true).failed() || pedal->getParameterValue (1, i % 8 + 2) != i)
                    ++failures;
        });

    // Sends that wait for nothing go out meanwhile, from this thread.
    for (int i = 0; i < 25; ++i)
    {
        device->sendCellProgramChange (i % 10);
        device->setParameter (2, 0, i, false);
    }

    cells.join();
    parameters.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (pedal->getPorts()->getOverlappingSends(), 0);
    EXPECT_FALSE (device->isConnectionLost());
}

//==============================================================================
TEST_F (NFourPedal, APedalThatDoesNotAnswerIsLostAndItsEditorModeIsLeftAlone)
{
    open();
    device->setReplyWait (300);

    pedal->dropNextReplies (1);
    EXPECT_EQ (device->requestVdlInfo().getErrorMessage(), "Device response timeout");
    EXPECT_TRUE (device->isConnectionLost());
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return manager->connectionLostCalls == 1; }, 5000));

    // Lost: editor-mode switches send nothing.
    pedal->clearLog();
    EXPECT_TRUE (device->switchEditorModeAndWait (true).wasOk());
    EXPECT_TRUE (received().isEmpty());
    EXPECT_FALSE (device->isPcMode());

    // Silent: every exchange ends after its wait with the same text.
    pedal->setSilent (true);
    juce::uint32 size = 0;
    juce::String found;
    EXPECT_EQ (device->findFile ("FLST_SEQ.VT2", size, found).getErrorMessage(), "Device response timeout");
    EXPECT_EQ (device->setTempo (90).getErrorMessage(), "Device response timeout");
    EXPECT_EQ (device->getLostCount(), 3);
}

TEST_F (NFourPedal, AnAnswerThatComesAfterItsExchangeGaveUpIsNoOtherRequestsAnswer)
{
    const struct
    {
        const char* what;
        int latencyMs;        // every answer leaves this long after its request arrived
        bool firstAnswerLost; // the first store's acknowledgement never leaves
        bool secondRefused;   // the pedal refuses the second store
    } cases[] = {
        { "late, the second store refused", 1000, false, true },
        { "late, the second store taken", 1000, false, false },
        { "lost, the second store refused", 0, true, true },
        { "lost, the second store taken", 0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openAndReadInfo();
        const auto patch = pedal->getCellPatch (2);
        const auto sixth = pedal->getCellPatch (6);
        ASSERT_NE (patch, sixth);

        pedal->setReplyLatency (c.latencyMs);

        if (c.firstAnswerLost)
            pedal->loseAcknowledgements (0x45);

        if (c.secondRefused)
            pedal->setAcknowledgementFault (0x45, 3, 1, 1);

        // The first store's exchange gives up before its answer comes; the pedal takes the patch all the same. The
        // answer comes 800 ms after the give-up, so that a waiting thread that a busy machine wakes late has still
        // given up when it comes.
        device->setReplyWait (200);
        EXPECT_EQ (device->writeCellPatchData (5, rawOf (patch)).getErrorMessage(), "Device response timeout");
        EXPECT_EQ (pedal->getCellPatch (5), patch);

        // The second store waits long enough for its own answer, and is told what the pedal did with it.
        device->setReplyWait (3000);
        const auto second = device->writeCellPatchData (6, rawOf (patch));
        EXPECT_EQ (second.getErrorMessage(), c.secondRefused ? ZxNDevice::getAcknowledgementText (3) : juce::String());
        EXPECT_EQ (pedal->getCellPatch (6), c.secondRefused ? sixth : patch);

        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        close();
    }
}

TEST_F (NFourPedal, AnUnknownCommandIsAnsweredWithAnErrorCode)
{
    open();

    juce::MidiMessage reply;
    ASSERT_TRUE (device->sendAndWaitResponse (request ({ 0x7A }), reply).wasOk());
    EXPECT_EQ (ZxNDevice::checkDeviceResponse (reply).getErrorMessage(), "Device response error: Unknown error");

    ASSERT_TRUE (device->sendAndWaitResponse (request ({ 0x64, 0x7E }), reply).wasOk());
    EXPECT_EQ (ZxNDevice::checkDeviceResponse (reply).getErrorMessage(), "Device response error: Unknown error");
}

TEST_F (NFourPedal, TheCurrentPatchRequestBringsTheEditBufferAsAReport)
{
    openAndReadInfo();
    device->sendCellProgramChange (8);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    device->requestCurrentPatchData (true);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    const auto sent = pedal->getSentMessages();
    ASSERT_EQ (sent.size(), 1u);
    const auto* data = sent[0].getRawData();
    const auto size = sent[0].getRawDataSize();
    EXPECT_EQ (toHex (data, 7), "F0 52 00 6E 64 12 00");

    // Turned into a patch message of the current cell (45 and its address in place of 64 12 00), it parses.
    juce::MemoryBlock asCell;
    const juce::uint8 head[] = { 0xF0, 0x52, 0x00, 0x6E, 0x45, 0, 0, 2, 0, 2, 0 };
    asCell.append (head, sizeof (head));
    asCell.append (data + 7, (size_t)size - 7);

    int midiBank = 0, bank = 0, index = 0;
    const auto patch = ZxNDevice::parsePatchDataMessage (static_cast<const juce::uint8*> (asCell.getData()),
                                                         (int)asCell.getSize(), midiBank, bank, index);
    ASSERT_NE (patch, nullptr);
    EXPECT_EQ (test::blockOf (patch.get()), pedal->getCellPatch (8));
}
