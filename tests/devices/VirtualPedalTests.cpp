/*
 * Tests a simulated pedal by talking to it as a program would: hex text becomes MIDI messages that
 * go out through one port, and a recorder on the matching input gathers what comes back.
 * PedalOnPorts ties these together: ask takes the next recorded message as the reply to its
 * request, and bringsNoReply shows silence through a second request that has to be the one
 * answered. Beside the wire, the tests read the pedal's cells, edit buffer and counters directly
 * and compare them with what arrived. The pedal replies from a thread of its own, so a test waits
 * for a reply, or for the pedal to be idle, before it looks at the outcome.
 */
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/document/KivClock.h"
#include "tests/devices/MidiRecorder.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <iterator>
#include <tuple>

using dori::VirtualMidiPortPair;
using dori::VirtualPedal;
using test::fromHex;
using test::MidiRecorder;
using test::toHex;

namespace
{
const juce::String identityRequest = "F0 7E 00 06 01 F7";

/** A pedal on its own port pair, with the program's input open and started and its output open. */
class PedalOnPorts
{
public:
    // The model name must be one that findModel knows, since its result is dereferenced at once.
    // The pair is built before the pedal because the pedal is constructed on it.
    explicit PedalOnPorts (const char* modelName, const char* firmware = "1.30")
        : pair (std::make_shared<VirtualMidiPortPair> (juce::String ("dori ") + modelName + " 1"))
        , pedal (std::make_unique<VirtualPedal> (pair, *VirtualPedal::findModel (modelName), firmware))
    {
        input = pair->openInput (&recorder);
        output = pair->openOutput();
        input->start();
    }

    void send (const juce::String& hex) { output->sendMessageNow (fromHex (hex)); }

    /** Sends a request and returns the reply it brings, or "none" when nothing came within the time. */
    juce::String ask (const juce::String& hex, int timeoutMilliseconds = 2000)
    {
        // The count is taken before sending, so that a reply that comes back at once is not
        // missed. With 3 messages recorded, the wait is for a fourth and the reply is read at
        // index 3. A late reply to an earlier request would be taken for this one's.
        const auto before = recorder.size();
        send (hex);
        return recorder.waitFor (before + 1, timeoutMilliseconds) ? toHex (recorder.getMessage (before)) : "none";
    }

    /** Sends a request that must bring no reply: a following request (the current cell, or the identity for
        a pedal that does not speak the classic set) must be answered first, and alone.
    */
    bool bringsNoReply (const juce::String& hex)
    {
        // A model without cells ignores the current-cell request, so the identity request has to
        // serve as its follow-up.
        const bool classic = pedal->getModel().cellCount > 0;
        const auto before = recorder.size();
        send (hex);
        send (classic ? dd ("F0 52 00 dd 33 F7") : identityRequest);

        // When even the follow-up goes unanswered, nothing is proved about the first request, so a
        // pedal that has gone quiet altogether counts as a failure here.
        if (! recorder.waitFor (before + 1))
            return false;

        // Replies come in the order of their requests, so an unwanted one would arrive first and
        // the follow-up's would be one too many. The count matters as much as the prefix: a
        // wrongly answered program change also starts with C0, but then two messages are recorded
        // instead of one. Waiting for idle lets that second one arrive before the count is read.
        pedal->waitUntilIdle (2000);
        return recorder.size() == before + 1 &&
               toHex (recorder.getMessage (before)).startsWith (classic ? "C0" : "F0 7E");
    }

    /** The text with "dd" replaced by the pedal's device id. */
    juce::String dd (const juce::String& hex) const
    {
        // Only the lower-case "dd" is replaced. The id comes out in lower case as well, "5f" for
        // 0x5F, which is fine for sending but would not match the upper-case text that toHex
        // gives.
        return hex.replace ("dd", juce::String::toHexString (pedal->getModel().deviceId).paddedLeft ('0', 2));
    }

    // Read straight from the pedal and not through the ports, so it can stand as the expected
    // value for what came over the wire.
    juce::String hexOfCell (int cell) const { return toHex (pedal->getCellPatch (cell)); }

    // The order of these members matters. The pedal's initialiser uses the pair, so the pair comes
    // first, and since members are destroyed in reverse, the input goes before the recorder it was
    // given a pointer to.
    std::shared_ptr<VirtualMidiPortPair> pair;
    std::unique_ptr<VirtualPedal> pedal;
    MidiRecorder recorder;
    std::unique_ptr<dori::MidiInputPort> input;
    std::unique_ptr<dori::MidiOutputPort> output;
};

/** The bytes of a message as the device keeps a cell from a cell-data reply: F0 52 00 dd 28, the reply's
    bytes from position 10 to size - 7, F7.
*/
juce::String patchFromCellDataReply (const juce::String& replyHex)
{
    // The reply needs at least 16 bytes, because the length of the middle part is size - 16, cast
    // to an unsigned type.
    const auto reply = fromHex (replyHex);
    const auto* data = reply.getRawData();
    const auto size = reply.getRawDataSize();

    juce::MemoryBlock patch (data, 4);
    patch.append ("\x28", 1);
    // A reply of 144 bytes gives 128 here, positions 10 to 137. With the 4 header bytes, the 28
    // and the closing F7 that makes a patch of 134 bytes.
    patch.append (data + 10, (size_t)(size - 16));
    patch.append ("\xF7", 1);
    return toHex (patch);
}

int byteCount (const juce::String& hex)
{
    // Without this case the word "none" would be split into one token and count as one byte.
    return hex == "none" ? 0 : juce::StringArray::fromTokens (hex, " ", {}).size();
}

/** Puts the framework's millisecond counter back behind KivClock, whatever a test set. */
struct ClockRestorer
{
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so a clock
    // set by one test does not leak into the next.
    ~ClockRestorer() { dori::KivClock::setSource ({}); }
};
} // namespace

//==============================================================================
TEST (VirtualPedal, AnswersEachClassicRequestWithTheExactReplyAndKeepsItsState)
{
    PedalOnPorts p ("R1ad");
    auto& pedal = *p.pedal;

    // The four bytes before F7 are the firmware version as ASCII text: 31 2E 33 30 is "1.30".
    EXPECT_EQ (p.ask (identityRequest), "F0 7E 00 06 02 52 65 00 00 00 31 2E 33 30 F7");
    EXPECT_EQ (p.ask ("F0 7E 7F 06 01 F7"), "F0 7E 00 06 02 52 65 00 00 00 31 2E 33 30 F7");

    EXPECT_TRUE (p.bringsNoReply ("F0 52 00 65 50 F7"));
    // The state can be read right away: bringsNoReply returns true only after a later request was
    // answered, so the pedal has already dealt with the message before it.
    EXPECT_TRUE (pedal.isEditorMode());

    // A program change loads the cell and is reported back; the current-cell request reports it too.
    EXPECT_EQ (p.ask ("C0 05"), "C0 05");
    EXPECT_EQ (pedal.getCurrentCell(), 5);
    EXPECT_EQ (p.ask ("F0 52 00 65 33 F7"), "C0 05");
    EXPECT_EQ (p.ask ("F0 52 00 65 29 F7"), p.hexOfCell (5));
    EXPECT_EQ (byteCount (p.hexOfCell (5)), 134);
    EXPECT_TRUE (p.hexOfCell (5).startsWith ("F0 52 00 65 28 "));

    // The cell-data reply: header with the cell, two bytes, the patch data, five bytes, F7.
    const auto cellData = p.ask ("F0 52 00 65 09 00 00 07 F7");
    // The 144 bytes are 10 of header, 128 of patch data, 5 zeros and F7, ten more than the 134 of
    // the patch itself.
    EXPECT_EQ (byteCount (cellData), 144);
    EXPECT_TRUE (cellData.startsWith ("F0 52 00 65 08 00 00 07 00 00 ")) << cellData;
    EXPECT_TRUE (cellData.endsWith (" 00 00 00 00 00 F7")) << cellData;
    EXPECT_EQ (patchFromCellDataReply (cellData), p.hexOfCell (7));
    EXPECT_NE (p.hexOfCell (7), p.hexOfCell (5));

    // A patch written into the edit buffer is what the next current-patch request returns, and the pedal saves
    // it in its current cell by itself: selecting another cell and coming back finds it there. The cell the
    // patch was made from keeps its own.
    auto written = pedal.getCellPatch (9);
    // Byte 20 lies in the patch data, so header and length stay those of a patch the pedal
    // accepts. The new value is below 0x80, as a data byte inside a SysEx message has to be.
    static_cast<juce::uint8*> (written.getData())[20] = 0x55;
    EXPECT_TRUE (p.bringsNoReply (toHex (written)));
    EXPECT_EQ (toHex (pedal.getEditBuffer()), toHex (written));
    EXPECT_EQ (p.ask ("F0 52 00 65 29 F7"), toHex (written));
    EXPECT_NE (p.hexOfCell (9), toHex (written));
    EXPECT_EQ (p.hexOfCell (5), toHex (written));
    EXPECT_EQ (p.ask ("C0 06"), "C0 06");
    EXPECT_EQ (p.ask ("C0 05"), "C0 05");
    EXPECT_EQ (p.ask ("F0 52 00 65 29 F7"), toHex (written));

    EXPECT_TRUE (p.bringsNoReply ("B0 4A 41"));
    EXPECT_TRUE (pedal.isTunerOn());
    EXPECT_TRUE (p.bringsNoReply ("B0 4A 00"));
    EXPECT_FALSE (pedal.isTunerOn());

    EXPECT_TRUE (p.bringsNoReply ("F0 52 00 65 51 F7"));
    EXPECT_FALSE (pedal.isEditorMode());
}

// Sends messages that are each wrong in one respect and checks that they bring no reply. Buffer,
// cell and tuner are compared at the end, since a message could go unanswered and still have
// changed something.
TEST (VirtualPedal, IgnoresWhatARealPedalWouldNotAnswer)
{
    PedalOnPorts p ("R1ad");
    auto& pedal = *p.pedal;
    const auto editBuffer = toHex (pedal.getEditBuffer());
    const auto currentCellPatch = p.hexOfCell (0);

    auto shortPatch = pedal.getCellPatch (3);
    // Taking a byte out of the middle keeps the header and the closing F7, so the length, 133
    // instead of 134, is the one thing wrong.
    shortPatch.removeSection (10, 1);

    for (const juce::String request : {
             "F0 52 00 66 29 F7",          // another model's device id
             "F0 52 00 65 09 00 00 64 F7", // cell 100 of 100
             "F0 52 00 65 09 00 00 07",    // no end
             "F0 52 00 65 29 00 F7",       // a byte too many
             "C0 64",                      // program 100
             "C1 05",                      // MIDI channel 2
             "F0 7E 01 06 01 F7",          // identity request for another channel
             "F0 52 00 65 7A F7",          // a command it does not know
             "B1 4A 41",                   // tuner on channel 2
         })
        EXPECT_TRUE (p.bringsNoReply (request)) << request;

    EXPECT_TRUE (p.bringsNoReply (toHex (shortPatch)));
    EXPECT_EQ (toHex (pedal.getEditBuffer()), editBuffer);
    EXPECT_EQ (p.hexOfCell (0), currentCellPatch);
    EXPECT_EQ (pedal.getCurrentCell(), 0);
    EXPECT_FALSE (pedal.isTunerOn());
}

// Runs one table of models through the same requests. For models with cells it probes both sides
// of the upper limit: the last cell is answered with its patch and the number after it is ignored.
TEST (VirtualPedal, SpeaksWithTheIdentityCellCountAndPatchLengthOfItsModel)
{
    struct Case
    {
        const char* model;
        // The device id followed by two sub-type bytes. The models without cells share the id 6E
        // and differ in the last byte.
        const char* identityIdAndSubType;
        int cells;
        // Not looked at when cells is 0.
        int patchLength;
    };

    const Case cases[] = {
        { "R1ad", "65 00 00", 100, 134 },  { "D1Uva", "66 00 00", 100, 134 }, { "V1id-IV", "71 00 00", 100, 134 },
        { "Z1ed", "63 00 00", 100, 134 },  { "Z1Are", "64 00 00", 100, 134 }, { "D1Adu-Z", "73 00 00", 100, 134 },
        { "DU-50V", "58 00 00", 50, 146 }, { "RA-60Z", "5F 00 00", 50, 105 }, { "RU-70ROZ", "61 00 00", 50, 146 },
        { "V5i", "6E 00 00", 0, 0 },       { "V3e", "6E 00 02", 0, 0 },       { "V3Az", "6E 00 03", 0, 0 },
        { "V3i", "6E 00 04", 0, 0 },       { "Z1u", "6E 00 0C", 0, 0 },       { "R1Uv", "6E 00 0D", 0, 0 },
        { "V1a", "6E 00 0E", 0, 0 },       { "R1Ov", "6E 00 0F", 0, 0 },
    };

    // Ties the table to the pedal's own list: a model added there without a row here makes the
    // counts differ.
    EXPECT_EQ (VirtualPedal::getModelNames().size(), (int)std::size (cases));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        PedalOnPorts p (c.model, "2.10");
        EXPECT_EQ (p.ask (identityRequest),
                   juce::String ("F0 7E 00 06 02 52 ") + c.identityIdAndSubType + " 00 32 2E 31 30 F7");

        if (c.cells == 0)
        {
            // The n/FOUR models speak a protocol of their own; of the classic set they answer nothing.
            EXPECT_TRUE (p.bringsNoReply (p.dd ("F0 52 00 dd 29 F7")));
            EXPECT_TRUE (p.bringsNoReply (p.dd ("F0 52 00 dd 09 00 00 00 F7")));
            EXPECT_TRUE (p.bringsNoReply ("C0 00"));
            continue;
        }

        EXPECT_EQ (byteCount (p.ask (p.dd ("F0 52 00 dd 29 F7"))), c.patchLength);
        // Cells are numbered from 0, so the last of 100 is 99, sent as 63, and the last of 50 is
        // 49, sent as 31. The first number refused below is 64 or 32.
        const auto last = juce::String::toHexString (c.cells - 1).paddedLeft ('0', 2).toUpperCase();
        const auto lastCell = p.ask (p.dd ("F0 52 00 dd 09 00 00 " + last + " F7"));
        EXPECT_EQ (byteCount (lastCell), c.patchLength + 10);
        EXPECT_EQ (patchFromCellDataReply (lastCell), p.hexOfCell (c.cells - 1));

        const auto pastTheEnd = juce::String::toHexString (c.cells).paddedLeft ('0', 2).toUpperCase();
        EXPECT_TRUE (p.bringsNoReply (p.dd ("F0 52 00 dd 09 00 00 " + pastTheEnd + " F7")));
    }
}

//==============================================================================
TEST (VirtualPedal, RepliesFromItsOwnThreadAfterTheLatencyInOrderWithoutHoldingUpTheSender)
{
    test::measureUpToThreeTimes (
        [&] (test::TimingTry& timing)
        {
            // Built inside the measured block, so that a repeated try starts with an empty
            // recorder and a pedal that has received nothing.
            PedalOnPorts p ("DU-50V");
            p.pedal->setReplyLatency (150);

            const auto start = juce::Time::getMillisecondCounterHiRes();
            p.send (identityRequest);
            p.send ("C0 03");
            p.send ("F0 52 00 58 33 F7");
            const auto sent = juce::Time::getMillisecondCounterHiRes();
            timing.measured ("the sends took (a sender held up by the latency would take 150 ms or more)", sent - start,
                             149.0);

            ASSERT_TRUE (p.recorder.waitFor (3));
            const auto arrivals = p.recorder.getArrivals();
            EXPECT_TRUE (toHex (arrivals[0].message).startsWith ("F0 7E 00 06 02"));
            EXPECT_EQ (toHex (arrivals[1].message), "C0 03");
            EXPECT_EQ (toHex (arrivals[2].message), "C0 03");

            for (auto& a : arrivals)
            {
                // The lower bound counts from before the first send and the upper one from after
                // the last, so the time taken by the sends themselves cannot make either check
                // fail. The 149 leaves 1 ms of tolerance below the latency of 150.
                EXPECT_GE (a.time - start, 149.0);
                timing.measured ("a reply came after the sends", a.time - sent, 1000.0);
                EXPECT_NE (a.thread, juce::Thread::getCurrentThreadId());
                EXPECT_FALSE (a.onMessageThread);
                EXPECT_EQ (a.source, p.input.get());
            }
        });
}

TEST (VirtualPedal, TakesTheNextRequestSentFromInsideItsReplyCallback)
{
    // The way a reading loop or a poll answers a reply: from the input's thread, at once.
    std::atomic<int> nextCell{ 1 };
    // Declared after nextCell and therefore destroyed before it, as the callback set on its
    // recorder refers to that counter from another thread.
    PedalOnPorts p ("R1ad");
    p.recorder.onArrival = [&] (const juce::MidiMessage&)
    {
        // The counter starts at 1 because the test itself asks for cell 0. The reply for cell n
        // then sends the request for n + 1, and the reply for cell 99 draws 100 and sends nothing,
        // which makes 100 requests in total.
        const int cell = nextCell++;

        if (cell < 100)
            p.send ("F0 52 00 65 09 00 00 " + juce::String::toHexString (cell).paddedLeft ('0', 2) + " F7");
    };

    p.send ("F0 52 00 65 09 00 00 00 F7");
    ASSERT_TRUE (p.recorder.waitFor (100, 5000));

    // A request leaves only when the previous reply is in, so a reply's position in the recorder
    // is also its cell number.
    for (int cell = 0; cell < 100; ++cell)
        EXPECT_EQ (patchFromCellDataReply (toHex (p.recorder.getMessage ((size_t)cell))), p.hexOfCell (cell));
}

//==============================================================================
TEST (VirtualPedal, StaysSilentWhileToldAndStillTakesWhatItIsSent)
{
    PedalOnPorts p ("R1ad");
    p.pedal->setSilent (true);

    // The short timeouts of this and the next request are waited out in full, as no reply is
    // expected.
    EXPECT_EQ (p.ask (identityRequest, 200), "none");
    EXPECT_EQ (p.ask ("C0 04", 100), "none");
    EXPECT_EQ (p.pedal->getCurrentCell(), 4);
    EXPECT_EQ (p.pedal->getNumReceived(), 2);
    // A reply held back by silence does not count as sent, while the requests still count as
    // received and the program change takes effect.
    EXPECT_EQ (p.pedal->getNumSent(), 0);

    p.pedal->setSilent (false);
    // This also shows that the withheld replies are gone and not merely late: otherwise the
    // identity reply would be the next message to arrive.
    EXPECT_EQ (p.ask ("F0 52 00 65 33 F7"), "C0 04");
}

TEST (VirtualPedal, DropsExactlyTheNextRepliesItIsToldToDrop)
{
    PedalOnPorts p ("R1ad");
    p.pedal->dropNextReplies (2);

    p.send ("C0 01");
    p.send ("C0 02");
    // The replies to programs 1 and 2 are the two dropped. Had fewer been, ask would return C0 01
    // or C0 02 here, because it takes the first message that comes.
    EXPECT_EQ (p.ask ("C0 03"), "C0 03");
    EXPECT_EQ (p.ask ("C0 04"), "C0 04");
    EXPECT_EQ (p.recorder.size(), 2u);
    EXPECT_EQ (p.pedal->getNumSent(), 2);
}

TEST (VirtualPedal, ShortRepliesLoseBytesBeforeTheirEndWhileProgramChangesStayWhole)
{
    PedalOnPorts p ("RA-60Z");
    p.pedal->setShortReplies (1);

    // The byte lost is the one just before F7, the last character of the version: "1.30" arrives
    // as "1.3".
    EXPECT_EQ (p.ask (identityRequest), "F0 7E 00 06 02 52 5F 00 00 00 31 2E 33 F7");
    const auto patch = p.ask ("F0 52 00 5F 29 F7");
    EXPECT_EQ (byteCount (patch), 104);
    EXPECT_TRUE (patch.endsWith (" F7"));
    EXPECT_EQ (p.ask ("F0 52 00 5F 33 F7"), "C0 00");

    p.pedal->setShortReplies (100);
    // The full reply of this model has 105 + 10 = 115 bytes, so losing 100 leaves 15.
    EXPECT_EQ (byteCount (p.ask ("F0 52 00 5F 09 00 00 01 F7")), 15);

    p.pedal->setShortReplies (0);
    EXPECT_EQ (byteCount (p.ask ("F0 52 00 5F 09 00 00 01 F7")), 115);
}

TEST (VirtualPedal, AnswersACellRequestWithAnotherCellWhenToldItsOffset)
{
    PedalOnPorts p ("R1ad");

    struct Case
    {
        int offset;
        int requested;
        int answered;
    };

    // The offset wraps round at both ends of the 100 cells: 99 + 1 gives 0, and 0 - 1 gives 99.
    for (auto c : { Case{ 1, 3, 4 }, Case{ 1, 99, 0 }, Case{ -1, 0, 99 }, Case{ 0, 42, 42 } })
    {
        p.pedal->setCellReplyOffset (c.offset);
        const auto reply =
            p.ask ("F0 52 00 65 09 00 00 " + juce::String::toHexString (c.requested).paddedLeft ('0', 2) + " F7");
        // Upper case is needed because this is compared with text from toHex: cell 42 has to read
        // "2A", although "2a" would do in the request.
        const auto cellByte = juce::String::toHexString (c.answered).paddedLeft ('0', 2).toUpperCase();
        EXPECT_TRUE (reply.startsWith ("F0 52 00 65 08 00 00 " + cellByte + " ")) << c.offset << " " << c.requested;
        EXPECT_EQ (patchFromCellDataReply (reply), p.hexOfCell (c.answered));
    }
}

TEST (VirtualPedal, SendsAnIdentityReplyOfTheLengthItIsTold)
{
    PedalOnPorts p ("Z1u", "2.10");

    // The usual reply has 15 bytes. One of 14 loses the last version character, and one of 16
    // gains a zero before F7.
    p.pedal->setIdentityReplyLength (14);
    EXPECT_EQ (p.ask (identityRequest), "F0 7E 00 06 02 52 6E 00 0C 00 32 2E 31 F7");
    p.pedal->setIdentityReplyLength (16);
    EXPECT_EQ (p.ask (identityRequest), "F0 7E 00 06 02 52 6E 00 0C 00 32 2E 31 30 00 F7");
    p.pedal->setIdentityReplyLength (15);
    EXPECT_EQ (p.ask (identityRequest), "F0 7E 00 06 02 52 6E 00 0C 00 32 2E 31 30 F7");
}

TEST (VirtualPedal, AcknowledgesAWrittenPatchOnlyWhenToldTo)
{
    PedalOnPorts p ("DU-50V");
    const auto patch = p.hexOfCell (2);

    EXPECT_TRUE (p.bringsNoReply (patch));
    p.pedal->setAcknowledgesPatchWrites (true);
    EXPECT_EQ (p.ask (patch), "F0 52 00 58 00 00 F7");
}

TEST (VirtualPedal, APatchWriteItRefusesOrMeetsAPulledCableIsSavedOnlyWhenItArrivedAndNothingPassesAfterThePull)
{
    using Fault = VirtualPedal::WriteFault;

    struct Case
    {
        const char* what;
        Fault fault;
        // Whether cell 0 ends up with the second patch. If not, it must still hold the first.
        bool secondSaved;
        bool stillAnswers;
    };

    const Case cases[] = {
        { "refused", Fault::refused, false, true },
        { "taken, then the cable pulled", Fault::takenThenUnplugged, true, false },
        { "the cable pulled as it arrives", Fault::unpluggedBefore, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PedalOnPorts p ("R1ad");
        const auto first = p.hexOfCell (3);
        const auto second = p.hexOfCell (4);
        // The 1 is the number of writes let through before the fault strikes.
        p.pedal->setPatchWriteFault (c.fault, 1);

        // The first write is taken as ever; the second meets the fault.
        p.send (first);
        p.send (second);
        // Writes bring no reply to wait for, so the test waits until the pedal has worked through
        // both. They land in cell 0 because that is the current cell of a new pedal.
        ASSERT_TRUE (p.pedal->waitUntilIdle (2000));
        EXPECT_EQ (p.hexOfCell (0), c.secondSaved ? second : first);

        // A pulled cable carries nothing either way, later writes included.
        EXPECT_EQ (p.ask (p.dd ("F0 52 00 dd 33 F7"), 300), c.stillAnswers ? "C0 00" : "none");
        p.send (p.hexOfCell (5));
        ASSERT_TRUE (p.pedal->waitUntilIdle (2000));
        // A refusal concerns the second write alone, so this third one is saved again. After a
        // pull it never arrives, and cell 0 keeps patch 3 or 4.
        EXPECT_EQ (p.hexOfCell (0) == p.hexOfCell (5), c.stillAnswers);
        EXPECT_EQ (p.pair->isConnected(), c.stillAnswers);
    }
}

//==============================================================================
TEST (VirtualPedal, LogsEveryMessageBothWaysWithTheTimeOfTheDevicesClock)
{
    std::atomic<juce::uint32> now{ 1000 };
    // Placed between the counter and the pedal on purpose. On leaving, the pedal goes first, then
    // the clock source that refers to the counter is replaced, and the counter goes last.
    ClockRestorer restorer;
    dori::KivClock::setSource ([&] { return now.load(); });

    PedalOnPorts p ("R1ad");
    EXPECT_NE (p.ask (identityRequest), "none");
    now = 2500;
    EXPECT_EQ (p.ask ("F0 52 00 65 33 F7"), "C0 00");
    now = 2600;
    ASSERT_TRUE (p.pedal->sendFootswitchProgramChange (12));
    ASSERT_TRUE (p.recorder.waitFor (3));
    // The log is read once the pedal is idle, so that its entries are complete.
    p.pedal->waitUntilIdle (1000);

    using D = VirtualPedal::Direction;
    const auto log = p.pedal->getLog();
    ASSERT_EQ (log.size(), 5u);

    // Five entries from two requests: each gives one received and one sent, and the foot switch
    // gives a sent one with nothing received before it.
    const std::vector<std::tuple<D, juce::String, juce::uint32>> expected{
        { D::received, identityRequest, 1000 },
        { D::sent, "F0 7E 00 06 02 52 65 00 00 00 31 2E 33 30 F7", 1000 },
        { D::received, "F0 52 00 65 33 F7", 2500 },
        { D::sent, "C0 00", 2500 },
        { D::sent, "C0 0C", 2600 },
    };

    for (size_t i = 0; i < log.size(); ++i)
    {
        EXPECT_EQ (log[i].direction, std::get<0> (expected[i])) << i;
        EXPECT_EQ (toHex (log[i].message), std::get<1> (expected[i])) << i;
        EXPECT_EQ (log[i].time, std::get<2> (expected[i])) << i;

        if (i > 0)
        {
            // The realTime stamp does not follow the clock set above, so only its order can be
            // checked, not its value.
            EXPECT_GE (log[i].realTime, log[i - 1].realTime) << i;
        }
    }

    EXPECT_EQ (p.pedal->getReceivedMessages().size(), 2u);
    EXPECT_EQ (toHex (p.pedal->getSentMessages().back()), "C0 0C");
    p.pedal->clearLog();
    EXPECT_TRUE (p.pedal->getLog().empty());
}

TEST (VirtualPedal, SendsAFootswitchProgramChangeAndAParameterChangeOnItsOwn)
{
    PedalOnPorts p ("R1ad");

    EXPECT_TRUE (p.pedal->sendFootswitchProgramChange (12));
    ASSERT_TRUE (p.recorder.waitFor (1));
    EXPECT_EQ (toHex (p.recorder.getMessage (0)), "C0 0C");
    EXPECT_EQ (p.pedal->getCurrentCell(), 12);
    EXPECT_EQ (toHex (p.pedal->getEditBuffer()), p.hexOfCell (12));

    // Valid cells are 0 to 99. A refused switch returns false, and the current cell stays 12.
    EXPECT_FALSE (p.pedal->sendFootswitchProgramChange (100));
    EXPECT_FALSE (p.pedal->sendFootswitchProgramChange (-1));
    EXPECT_EQ (p.pedal->getCurrentCell(), 12);

    p.pedal->sendParameterChange (2, 5, 300);
    ASSERT_TRUE (p.recorder.waitFor (2));
    // The value is split into seven-bit parts, the low one first: 300 = 2 * 128 + 44, sent as 2C
    // 02.
    EXPECT_EQ (toHex (p.recorder.getMessage (1)), "F0 52 00 65 31 02 05 2C 02 F7");

    // Faults are for replies; what it sends on its own always goes.
    p.pedal->setSilent (true);
    p.pedal->sendMessage (fromHex ("F0 52 00 65 00 00 F7"));
    ASSERT_TRUE (p.recorder.waitFor (3));
    EXPECT_EQ (p.recorder.size(), 3u);
}

TEST (VirtualPedal, AnEditBufferReadAfterAFootSwitchLeavesAfterTheSwitchsReportAsTheOldCellsPatchNever)
{
    // A request for the edit buffer and a foot switch right behind it, again and again: the pedal's thread works on
    // the request before the switch or after it, as it goes. Either way the buffer it tells of is the patch of the
    // cell the last report before it on the wire names, which is how the program takes it.
    PedalOnPorts p ("R1ad");
    // If the two patches were equal, a buffer from the wrong cell would go unnoticed in the rounds
    // below.
    ASSERT_NE (p.hexOfCell (1), p.hexOfCell (2));
    const auto request = p.dd ("F0 52 00 dd 29 F7");
    int cell = 0, reportedLate = 0;

    for (int round = 0; round < 300; ++round)
    {
        const auto before = p.recorder.size();
        p.send (request);
        // The cells run 1, 2, 1, 2 and so on, so the one before a switch is the other of the two,
        // except in round 0, where the pedal still stands on cell 0.
        cell = cell == 1 ? 2 : 1;
        p.pedal->sendFootswitchProgramChange (cell);
        ASSERT_TRUE (p.recorder.waitFor (before + 2));
        ASSERT_TRUE (p.pedal->waitUntilIdle (2000));
        ASSERT_EQ (p.recorder.size(), before + 2);

        const auto first = toHex (p.recorder.getMessage (before));
        const auto second = toHex (p.recorder.getMessage (before + 1));
        const auto reportFirst = first.startsWith ("C0");
        const auto buffer = reportFirst ? second : first;
        const auto cellBefore = cell == 1 ? (round == 0 ? 0 : 2) : 1;
        // Counted for the printed line alone. Both orders are valid and their share depends on
        // thread timing, so the test sets no limit on it.
        reportedLate += reportFirst ? 0 : 1;

        ASSERT_EQ (buffer, p.hexOfCell (reportFirst ? cell : cellBefore))
            << "round " << round << ": the buffer went " << (reportFirst ? "after" : "before") << " the report";
    }

    std::printf ("[ pedal    ] the buffer went before the switch's report in %d of 300 rounds\n", reportedLate);
}

TEST (VirtualPedal, TakesACellPatchOnlyWhenItIsOneOfItsOwnPatches)
{
    PedalOnPorts p ("R1ad");
    auto& pedal = *p.pedal;
    const auto original = p.hexOfCell (4);

    auto changed = pedal.getCellPatch (4);
    static_cast<juce::uint8*> (changed.getData())[30] = 0x11;

    // Each of the three copies breaks one rule: byte 3 is the device id, the length must be the
    // model's own, and byte 4 must be 28, the mark of a patch.
    auto otherId = changed;
    static_cast<juce::uint8*> (otherId.getData())[3] = 0x66;
    auto shorter = changed;
    shorter.removeSection (20, 1);
    auto notAPatch = changed;
    static_cast<juce::uint8*> (notAPatch.getData())[4] = 0x29;

    EXPECT_FALSE (pedal.setCellPatch (4, otherId));
    EXPECT_FALSE (pedal.setCellPatch (4, shorter));
    EXPECT_FALSE (pedal.setCellPatch (4, notAPatch));
    EXPECT_FALSE (pedal.setCellPatch (100, changed));
    EXPECT_FALSE (pedal.setCellPatch (-1, changed));
    EXPECT_EQ (p.hexOfCell (4), original);

    EXPECT_TRUE (pedal.setCellPatch (4, changed));
    // Asked for over the wire, which shows that a cell set directly is also the one the pedal
    // sends.
    EXPECT_EQ (patchFromCellDataReply (p.ask ("F0 52 00 65 09 00 00 04 F7")), toHex (changed));
}

//==============================================================================
TEST (VirtualPedal, SendsNoReplyIntoAClosedOrStoppedPort)
{
    PedalOnPorts p ("R1ad");
    p.pedal->setReplyLatency (100);

    p.send ("F0 52 00 65 29 F7");
    p.input->stop();
    // Twice the latency, so the reply has come due while the input is stopped.
    juce::Thread::sleep (200);
    ASSERT_TRUE (p.pedal->waitUntilIdle (1000));
    EXPECT_EQ (p.recorder.size(), 0u);

    // Started again so that the second half tests a port that is closed while running and not one
    // that was already stopped.
    p.input->start();
    p.send ("F0 52 00 65 29 F7");
    p.input.reset();
    juce::Thread::sleep (200);
    ASSERT_TRUE (p.pedal->waitUntilIdle (1000));
    EXPECT_EQ (p.recorder.size(), 0u);

    // The pedal did answer: the replies went into ports that nobody listened to.
    EXPECT_EQ (p.pedal->getNumSent(), 2);
}

TEST (VirtualPedal, EndsPromptlyWithRepliesStillWaitingAndSendsNothingAfterwards)
{
    PedalOnPorts p ("R1ad");
    p.pedal->setReplyLatency (10000);
    p.send (identityRequest);
    p.send ("F0 52 00 65 29 F7");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Both replies are still waiting at this point. The limit of 5000 ms leaves room for a slow
    // machine yet stays well under the latency.
    p.pedal.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0) << "the 10000 ms latency was not waited out";

    // Its ports outlive it and carry nothing more.
    p.send (identityRequest);
    juce::Thread::sleep (50);
    EXPECT_EQ (p.recorder.size(), 0u);
}
