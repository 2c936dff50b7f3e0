/*
 * Exercises the MIDI port layers from both ends: virtual port pairs and pedals, the layer that
 * joins several layers under one index, the process-wide instance and the framework's own ports.
 * What the program sends goes through an opened output to the pair's device; what a device sends
 * goes to the callbacks of the started inputs, on the sending thread. DeviceStub records the first
 * direction, MidiRecorder the second. An input has to be started before anything reaches its
 * recorder, and tests that touch the process-wide layer reset it on exit.
 */
#include "editor/devices/midi/CombinedMidiPortLayer.h"
#include "editor/devices/midi/FrameworkMidiPortLayer.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "tests/devices/MidiRecorder.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>
#include <malloc.h>
#include <sstream>
#include <thread>

using dori::CombinedMidiPortLayer;
using dori::FrameworkMidiPortLayer;
using dori::MidiPortLayer;
using dori::VirtualMidiPortLayer;
using dori::VirtualMidiPortPair;
using test::fromHex;
using test::MidiRecorder;
using test::toHex;

namespace
{
// The standard MIDI identity request. A virtual pedal answers it with its model's id byte and its
// firmware as four ASCII characters, which the tests compare byte for byte.
const auto identityRequest = "F0 7E 00 06 01 F7";

/** Stands at the far end of a pair and keeps what the program sent, with the thread it came on. */
class DeviceStub : public VirtualMidiPortPair::Device
{
public:
    // Runs on the thread that called sendMessageNow, and two threads may send at once. The text
    // and the thread id are added under one lock, so the same index in both lists belongs to the
    // same message.
    void handleMessageFromProgram (const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        messages.add (toHex (message));
        threads.push_back (juce::Thread::getCurrentThreadId());
    }

    // Returns a copy made under the lock, so the caller can go through it while another thread
    // goes on sending.
    juce::StringArray getMessages() const
    {
        const juce::ScopedLock sl (lock);
        return messages;
    }

    std::vector<juce::Thread::ThreadID> getThreads() const
    {
        const juce::ScopedLock sl (lock);
        return threads;
    }

private:
    juce::CriticalSection lock;
    juce::StringArray messages;
    std::vector<juce::Thread::ThreadID> threads;
};

/** Sends from a thread of its own, as a pedal does, and waits for the send to end. */
int sendFromAnotherThread (VirtualMidiPortPair& pair, const juce::MidiMessage& message)
{
    int reached = -1;
    std::thread sender ([&] { reached = pair.sendToProgram (message); });
    // The join has to come before the return: only after it is the count written by the other
    // thread complete and visible here.
    sender.join();
    return reached;
}

// StringArray compares element by element, in order and by letter case, so a check against this
// list also fixes the order in which a layer lists its ports.
juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray result;

    for (auto* n : list)
        result.add (n);

    return result;
}

/** Puts the default layer back for the tests that follow, whatever a test installed. */
struct DefaultLayerRestorer
{
    // Works from a destructor so that a failed ASSERT, which returns from the test early, still
    // removes the installed layer.
    ~DefaultLayerRestorer() { MidiPortLayer::setInstance (nullptr); }
};
} // namespace

//==============================================================================
TEST (CombinedMidiPortLayer, ListsEachLayersPortsInTurnAndOpensByTheCombinedIndex)
{
    // Two plain pairs take combined indices 0 and 1, so the pedal, index 0 in its own layer,
    // becomes index 2.
    auto first = std::make_unique<VirtualMidiPortLayer>();
    first->addPortPair ("alpha");
    first->addPortPair ("beta");
    auto second = std::make_unique<VirtualMidiPortLayer>();
    // The layer keeps the pedal; this plain pointer stays usable after the move below, because
    // moving the unique_ptr does not move the layer itself.
    auto* pedal = second->addPedal ("R1ad", "1.30");

    CombinedMidiPortLayer layer;
    layer.addLayer (std::move (first));
    layer.addLayer (std::move (second));

    EXPECT_EQ (layer.getInputNames(), names ({ "alpha", "beta", "dori R1ad 1" }));
    EXPECT_EQ (layer.getOutputNames(), names ({ "alpha", "beta", "dori R1ad 1" }));

    MidiRecorder recorder;
    auto input = layer.openInput (2, &recorder);
    auto output = layer.openOutput (2);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (input->getName(), "dori R1ad 1");
    EXPECT_EQ (layer.openOutput (0)->getName(), "alpha");

    // The input must be started before the request goes out, or the pedal's reply would find no
    // listener.
    input->start();
    output->sendMessageNow (fromHex (identityRequest));
    // Waits for the reply instead of expecting it at once, and stops the test if none comes, since
    // the next line reads message 0.
    ASSERT_TRUE (recorder.waitFor (1));
    // 65 is the R1ad's id byte, and 31 2E 33 30 is the text "1.30" given to addPedal.
    EXPECT_EQ (toHex (recorder.getMessage (0)), "F0 7E 00 06 02 52 65 00 00 00 31 2E 33 30 F7");
    EXPECT_EQ (pedal->getNumReceived(), 1);

    // Three ports make 0 to 2 the valid range, so 3 is the first index past the end. A bad index
    // gives null from both calls.
    for (int index : { -1, 3, 100 })
    {
        EXPECT_EQ (layer.openInput (index, &recorder), nullptr) << index;
        EXPECT_EQ (layer.openOutput (index), nullptr) << index;
    }
}

//==============================================================================
TEST (VirtualMidiPortLayer, NumbersPedalsPerModelFromOneAndGivesAnUnpluggedPedalsNumberToTheNextOne)
{
    VirtualMidiPortLayer layer;
    layer.addPedal ("R1ad", "1.30");
    layer.addPedal ("DU-50V", "3.10");
    // The model name is matched without regard to letter case, and the port takes the model's own
    // spelling: "r1ad" becomes the second R1ad, not the first of another model.
    layer.addPedal ("r1ad", "1.21");
    EXPECT_EQ (layer.getOutputNames(), names ({ "dori R1ad 1", "dori DU-50V 1", "dori R1ad 2" }));
    EXPECT_EQ (layer.getPedal ("dori R1ad 2")->getFirmwareVersion(), "1.21");

    EXPECT_TRUE (layer.removePortPair ("dori R1ad 1"));
    // A second removal finds nothing and reports false.
    EXPECT_FALSE (layer.removePortPair ("dori R1ad 1"));
    EXPECT_EQ (layer.getPedal ("dori R1ad 1"), nullptr);

    layer.addPedal ("R1ad", "1.30");
    // The new pedal takes the freed number 1, not 3, but goes to the end of the list. Port order
    // is therefore the order of adding, not of numbers.
    EXPECT_EQ (layer.getOutputNames(), names ({ "dori DU-50V 1", "dori R1ad 2", "dori R1ad 1" }));
    EXPECT_EQ (layer.getPedals().size(), 3u);
    // An unknown model gives null and leaves no half-made pedal behind, as the unchanged count
    // shows.
    EXPECT_EQ (layer.addPedal ("Q3", "1.20"), nullptr);
    EXPECT_EQ (layer.getPedals().size(), 3u);

    // The n/FOUR models are numbered the same way, on pedals of their own family; each kind refuses the
    // other's models.
    EXPECT_EQ (layer.addPedal ("V3i", "2.20"), nullptr);
    EXPECT_EQ (layer.addZxNPedal ("R1ad", "1.30"), nullptr);
    ASSERT_NE (layer.addZxNPedal ("v3i", "2.20"), nullptr);
    ASSERT_NE (layer.addZxNPedal ("V3i", "2.10"), nullptr);
    EXPECT_EQ (layer.getZxNPedal ("dori V3i 2")->getFirmwareVersion(), "2.10");
    // Each lookup finds pedals of its own kind only: the port exists, yet the classic lookup gives
    // null for an n/FOUR pedal, and the other way round on the next line.
    EXPECT_EQ (layer.getPedal ("dori V3i 2"), nullptr);
    EXPECT_EQ (layer.getZxNPedal ("dori R1ad 2"), nullptr);
    EXPECT_EQ (layer.getZxNPedals().size(), 2u);
    EXPECT_EQ (layer.getPedals().size(), 3u);

    // One removal call serves both kinds of pedal, and the pedal leaves its family's list together
    // with its port.
    EXPECT_TRUE (layer.removePortPair ("dori V3i 1"));
    EXPECT_EQ (layer.getZxNPedals().size(), 1u);
}

TEST (VirtualMidiPortLayer, RefusesAPortNameThatIsEmptyOrTakenInAnyLetterCase)
{
    VirtualMidiPortLayer layer;
    EXPECT_NE (layer.addPortPair ("dori Thing"), nullptr);
    EXPECT_EQ (layer.addPortPair ("dori Thing"), nullptr);
    EXPECT_EQ (layer.addPortPair ("DORI THING"), nullptr);
    // A name of nothing but spaces counts as empty.
    EXPECT_EQ (layer.addPortPair ("  "), nullptr);
    EXPECT_EQ (layer.getInputNames(), names ({ "dori Thing" }));
}

TEST (VirtualMidiPortLayer, MakesThePedalsThatAPedalListNamesAndSkipsEveryBadEntryWithAReason)
{
    // One list text with what it should give. The firmware entries run parallel to the ports, and
    // problemWords holds one fragment for each expected problem, in order.
    struct Case
    {
        const char* text;
        std::vector<const char*> ports;
        std::vector<const char*> firmware;
        std::vector<const char*> problemWords;
    };

    // Spaces around names, versions and commas are ignored, and empty entries are passed over
    // without a problem: " r1ad : 1.21 ,, R1ad:1.30 ," gives two pedals and no complaint. An entry
    // without a model or with a second colon fails on its form, while "R1ad:" has the right form
    // and fails on the length of its firmware. A bad entry does not stop the ones after it, as the
    // last row shows.
    const Case cases[] = {
        { "R1ad:1.30,DU-50V:3.10", { "dori R1ad 1", "dori DU-50V 1" }, { "1.30", "3.10" }, {} },
        { " r1ad : 1.21 ,, R1ad:1.30 ,", { "dori R1ad 1", "dori R1ad 2" }, { "1.21", "1.30" }, {} },
        { "Z1u:2.10,RA-60Z:2.00", { "dori Z1u 1", "dori RA-60Z 1" }, { "2.10", "2.00" }, {} },
        { "V3i:2.20,Z1u:1.00", { "dori V3i 1", "dori Z1u 1" }, { "2.20", "1.00" }, {} },
        { "", {}, {}, {} },
        { "Q3:1.20", {}, {}, { "unknown model \"Q3\"" } },
        { "R1ad", {}, {}, { "expected model:firmware" } },
        { ":1.30", {}, {}, { "expected model:firmware" } },
        { "R1ad:1.30:1", {}, {}, { "expected model:firmware" } },
        { "R1ad:1.3", {}, {}, { "four characters" } },
        { "R1ad:", {}, {}, { "four characters" } },
        { "R1ad:1.30,Nope:1.00,Z1ed:1.21", { "dori R1ad 1", "dori Z1ed 1" }, { "1.30", "1.21" }, { "\"Nope\"" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        VirtualMidiPortLayer layer;
        juce::StringArray problems;
        const auto added = layer.addPedalsFromText (c.text, problems);

        juce::StringArray expectedPorts;
        for (auto* p : c.ports)
            expectedPorts.add (p);

        EXPECT_EQ (layer.getOutputNames(), expectedPorts);
        EXPECT_EQ (added, expectedPorts);
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ ((size_t)added.size(), c.firmware.size());

        // The classic models get the classic pedal, the n/FOUR models the family's own.
        for (int i = 0; i < added.size(); ++i)
        {
            auto* classic = layer.getPedal (added[i]);
            auto* zxn = layer.getZxNPedal (added[i]);
            // Exactly one of the two lookups must find the port. The next check relies on this
            // when it reads zxn wherever classic is null.
            ASSERT_NE ((classic != nullptr), (zxn != nullptr)) << added[i];
            EXPECT_EQ (classic != nullptr ? classic->getFirmwareVersion() : zxn->getFirmwareVersion(),
                       c.firmware[(size_t)i]);
            // Z1u and V3i are the only n/FOUR models in the table above, so the port's name tells
            // which kind to expect.
            EXPECT_EQ (zxn != nullptr, added[i].startsWith ("dori Z1u") || added[i].startsWith ("dori V3i"));
        }

        ASSERT_EQ ((size_t)problems.size(), c.problemWords.size()) << problems.joinIntoString ("\n");

        for (size_t i = 0; i < c.problemWords.size(); ++i)
            EXPECT_TRUE (problems[(int)i].contains (c.problemWords[i])) << problems[(int)i];
    }

    // A firmware text that an identity reply could not carry.
    VirtualMidiPortLayer layer;
    juce::StringArray problems;
    // The version is "1.", an e with an acute accent, and "0": four characters, but the accented
    // one does not fit in seven-bit MIDI data bytes. The literal is split because a "0" straight
    // after \xa9 would be read as part of the hexadecimal escape.
    EXPECT_TRUE (layer
                     .addPedalsFromText (juce::CharPointer_UTF8 ("R1ad:1.\xc3\xa9"
                                                                 "0"),
                                         problems)
                     .isEmpty());
    EXPECT_EQ (problems.size(), 1);
}

//==============================================================================
TEST (MidiPortLayer, DefaultInstanceListsTheMachinesPortsFirstThenThePedalsTheEnvironmentNames)
{
    DefaultLayerRestorer restorer;
    // The list names two good pedals and one unknown model, so that one start shows both the ports
    // and the complaint.
    test::ScopedEnvironment pedals ("CORVANE_VIRTUAL_PEDALS", juce::String ("R1ad:1.30,DU-50V:3.10,Nope:1.00"));

    std::ostringstream errors;
    // The error stream is caught around both calls, so the complaint is seen whichever of them
    // builds the layer. The old buffer has to go back before errors is destroyed.
    auto* oldErrors = std::cerr.rdbuf (errors.rdbuf());
    MidiPortLayer::setInstance (nullptr);
    auto& layer = MidiPortLayer::getInstance();
    std::cerr.rdbuf (oldErrors);

    // The machine's own ports differ from one computer to the next, so they are asked for here and
    // the two pedals are added behind them.
    auto expected = FrameworkMidiPortLayer().getOutputNames();
    const auto firstVirtual = expected.size();
    expected.addArray (names ({ "dori R1ad 1", "dori DU-50V 1" }));
    EXPECT_EQ (layer.getOutputNames(), expected);

    const auto errorLines = juce::StringArray::fromLines (juce::String (errors.str()).trim());
    // One line in all: the two good entries cause no output.
    ASSERT_EQ (errorLines.size(), 1) << errors.str();
    EXPECT_TRUE (errorLines[0].contains ("Nope"));

    // The pedal answers through the process-wide layer.
    MidiRecorder recorder;
    auto input = layer.openInput (firstVirtual + 1, &recorder);
    // The second virtual port is the DU-50V. On a machine without MIDI outputs firstVirtual is 0
    // and this opens index 1.
    auto output = layer.openOutput (firstVirtual + 1);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    input->start();
    output->sendMessageNow (fromHex (identityRequest));
    ASSERT_TRUE (recorder.waitFor (1));
    // 58 is the DU-50V's id byte, and 33 2E 31 30 is the text "3.10".
    EXPECT_EQ (toHex (recorder.getMessage (0)), "F0 7E 00 06 02 52 58 00 00 00 33 2E 31 30 F7");
}

TEST (MidiPortLayer, SetInstanceReplacesTheProcessWideLayerAndNullBringsTheDefaultBack)
{
    DefaultLayerRestorer restorer;
    test::ScopedEnvironment pedals ("CORVANE_VIRTUAL_PEDALS", std::nullopt);

    auto replacement = std::make_unique<VirtualMidiPortLayer>();
    replacement->addPortPair ("dori Stand-in");
    // Taken before the move, which leaves replacement null, so the installed object can be told by
    // its address.
    auto* replacementPointer = replacement.get();
    MidiPortLayer::setInstance (std::move (replacement));

    EXPECT_EQ (&MidiPortLayer::getInstance(), replacementPointer);
    EXPECT_EQ (MidiPortLayer::getInstance().getInputNames(), names ({ "dori Stand-in" }));

    MidiPortLayer::setInstance (nullptr);
    auto* defaultLayer = dynamic_cast<CombinedMidiPortLayer*> (&MidiPortLayer::getInstance());
    ASSERT_NE (defaultLayer, nullptr);
    // The default has two layers even when no pedals are named; the next check shows that the
    // second then adds no ports.
    EXPECT_EQ (defaultLayer->getNumLayers(), 2);
    EXPECT_EQ (defaultLayer->getInputNames(), FrameworkMidiPortLayer().getInputNames());
}

//==============================================================================
TEST (FrameworkMidiPortLayer, WithoutASequencerListsNoPortsOpensNothingAndReturnsAtOnce)
{
    if (FrameworkMidiPortLayer::isSequencerAvailable())
        GTEST_SKIP() << "this machine has a MIDI sequencer";

    FrameworkMidiPortLayer layer;
    MidiRecorder recorder;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Eighty calls in all must fit in two seconds, so a call that waits for a missing sequencer,
    // even for 25 ms on average, fails the test.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE (layer.getInputNames().isEmpty());
        EXPECT_TRUE (layer.getOutputNames().isEmpty());
        EXPECT_EQ (layer.openInput (0, &recorder), nullptr);
        EXPECT_EQ (layer.openOutput (0), nullptr);
    }

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
}

//==============================================================================
TEST (VirtualMidiPorts, CarryTheProgramsSendsToTheDeviceAndTheDevicesToEveryStartedInputWithItsPort)
{
    auto pair = std::make_shared<VirtualMidiPortPair> ("dori Stub");
    DeviceStub device;
    pair->setDevice (&device);

    // The recorders are declared before the inputs that call them, so the inputs are destroyed
    // first and cannot call a recorder that is gone.
    MidiRecorder first, second, notStarted;
    auto input1 = pair->openInput (&first);
    auto input2 = pair->openInput (&second);
    auto input3 = pair->openInput (&notStarted);
    input1->start();
    input2->start();
    auto output = pair->openOutput();
    EXPECT_EQ (pair->getNumOpenInputs(), 3);
    EXPECT_EQ (pair->getNumOpenOutputs(), 1);

    output->sendMessageNow (fromHex ("C0 05"));
    EXPECT_EQ (device.getMessages(), names ({ "C0 05" }));
    // The send runs the device's handler on the calling thread, before sendMessageNow returns.
    EXPECT_EQ (device.getThreads().at (0), juce::Thread::getCurrentThreadId());

    juce::Thread::ThreadID senderThread{};
    std::thread sender (
        [&]
        {
            senderThread = juce::Thread::getCurrentThreadId();
            // The result is the number of inputs reached: three are open, but only the two started
            // ones count.
            EXPECT_EQ (pair->sendToProgram (fromHex ("C0 07")), 2);
        });
    sender.join();

    for (auto* recorder : { &first, &second })
    {
        ASSERT_EQ (recorder->size(), 1u);
        const auto arrival = recorder->getArrivals().front();
        EXPECT_EQ (toHex (arrival.message), "C0 07");
        // The callback runs on the device's sending thread and is not passed on to the message
        // thread, so receiving code has to be ready for any thread.
        EXPECT_EQ (arrival.thread, senderThread);
        EXPECT_FALSE (arrival.onMessageThread);
    }

    EXPECT_EQ (first.getArrivals().front().source, input1.get());
    EXPECT_EQ (second.getArrivals().front().source, input2.get());
    EXPECT_EQ (notStarted.size(), 0u);

    // A stopped input hears nothing until it is started again.
    input1->stop();
    EXPECT_EQ (sendFromAnotherThread (*pair, fromHex ("C0 08")), 1);
    input1->start();
    EXPECT_EQ (sendFromAnotherThread (*pair, fromHex ("C0 09")), 2);
    // C0 07 and C0 09 were kept; C0 08, sent while the input was stopped, is lost and not
    // delivered later.
    EXPECT_EQ (first.size(), 2u);
    EXPECT_EQ (toHex (first.getMessage (1)), "C0 09");

    // The stub is destroyed before the pair, which was declared first, so the pair must let go of
    // it here.
    pair->setDevice (nullptr);
}

TEST (VirtualMidiPorts, DestroyingAnInputWaitsForItsRunningCallbackAndNothingArrivesAfterwards)
{
    auto pair = std::make_shared<VirtualMidiPortPair> ("dori Stub");
    MidiRecorder recorder;
    std::atomic<bool> callbackRunning{ false }, callbackDone{ false };
    // Set before the input is started, since the recorder reads onArrival without taking its lock.
    // The sleep keeps the callback running long enough for the reset below to meet it.
    recorder.onArrival = [&] (const juce::MidiMessage&)
    {
        callbackRunning = true;
        juce::Thread::sleep (150);
        callbackDone = true;
    };

    auto input = pair->openInput (&recorder);
    input->start();
    std::thread sender ([&] { pair->sendToProgram (fromHex ("C0 01")); });

    // Waits until the callback has been entered; otherwise the input could be closed before the
    // message arrived.
    while (! callbackRunning)
        juce::Thread::sleep (1);

    input.reset();
    // Checked before the join: only a reset that waited for the callback can find it done here.
    EXPECT_TRUE (callbackDone);
    sender.join();

    EXPECT_EQ (sendFromAnotherThread (*pair, fromHex ("C0 02")), 0);
    EXPECT_EQ (recorder.size(), 1u);
    EXPECT_EQ (pair->getNumOpenInputs(), 0);
}

TEST (VirtualMidiPorts, ACallbackMayCloseItsOwnPortAndTheOtherInputsStillHearTheMessage)
{
    auto pair = std::make_shared<VirtualMidiPortPair> ("dori Stub");
    MidiRecorder closing, other;
    std::unique_ptr<dori::MidiInputPort> closingInput = pair->openInput (&closing);
    auto otherInput = pair->openInput (&other);
    // Closes the port on the very thread that runs its callback. Waiting there for the running
    // callback to end would never finish, so this case must be exempt from the wait.
    closing.onArrival = [&] (const juce::MidiMessage&) { closingInput.reset(); };
    closingInput->start();
    otherInput->start();

    // The closing input still counts, as it was reached before it went; from the next send on only
    // the other one is left.
    EXPECT_EQ (sendFromAnotherThread (*pair, fromHex ("C0 01")), 2);
    EXPECT_EQ (closingInput, nullptr);
    EXPECT_EQ (sendFromAnotherThread (*pair, fromHex ("C0 02")), 1);
    EXPECT_EQ (closing.size(), 1u);
    EXPECT_EQ (other.size(), 2u);
}

TEST (VirtualMidiPorts, AnUnpluggedPedalsPortsCarryNothingYetStayUsableAfterTheLayerIsGone)
{
    auto layer = std::make_unique<VirtualMidiPortLayer>();
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    // Holds a share of the pair, which therefore outlives both the pedal and the layer.
    auto pair = pedal->getPorts();

    MidiRecorder recorder;
    auto input = layer->openInput (0, &recorder);
    auto output = layer->openOutput (0);
    input->start();

    ASSERT_TRUE (layer->removePortPair ("dori R1ad 1"));
    EXPECT_FALSE (pair->isConnected());
    EXPECT_TRUE (layer->getInputNames().isEmpty());
    EXPECT_EQ (layer->openInput (0, &recorder), nullptr);

    // Neither direction works any more, but sending is harmless: the request gets no answer, and a
    // send to the program reaches 0 inputs.
    output->sendMessageNow (fromHex (identityRequest));
    EXPECT_EQ (sendFromAnotherThread (*pair, fromHex ("C0 01")), 0);

    // The opened ports must not depend on the layer: sending, stopping and closing all happen
    // after it is destroyed.
    layer.reset();
    output->sendMessageNow (fromHex (identityRequest));
    input->stop();
    input.reset();
    output.reset();
    EXPECT_EQ (recorder.size(), 0u);
}

TEST (VirtualMidiPorts, TakeTheCablesTimeWhenAskedAndCountSendsThatOverlapOnTheWire)
{
    auto pair = std::make_shared<VirtualMidiPortPair> ("dori wire");
    DeviceStub stub;
    pair->setDevice (&stub);
    auto output = pair->openOutput();

    // 100 bytes at 31250 bit/s: 32 ms on the wire.
    const std::vector<juce::uint8> body (98, 0x10);
    const auto longMessage = juce::MidiMessage::createSysExMessage (body.data(), (int)body.size());
    // The argument is the bit rate. A byte takes ten bits with its start and stop bits, so the 98
    // body bytes plus F0 and F7 make 1000 bits.
    pair->setWireTime (31250);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    output->sendMessageNow (longMessage);
    // One millisecond is left for the clock's rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 31.0);
    EXPECT_EQ (pair->getOverlappingSends(), 0);

    // Two senders at once: the second starts while the first is still on the wire.
    std::thread other ([&] { output->sendMessageNow (longMessage); });
    // Five milliseconds let the other thread begin, well inside the 32 ms its message needs.
    juce::Thread::sleep (5);
    output->sendMessageNow (longMessage);
    other.join();
    EXPECT_EQ (pair->getOverlappingSends(), 1);
    // An overlap is counted but nothing is dropped: the single send and both overlapping ones
    // reach the device.
    EXPECT_EQ (stub.getMessages().size(), 3);

    pair->setDevice (nullptr);
}

TEST (MidiMessages, MovingALongMessageOverAnotherFreesTheBytesItHeld)
{
    // The pedal queues move SysEx messages about all the time; each move used to leak the old bytes.
    const std::vector<juce::uint8> body (200, 0x11);
    // Takes the allocator's count of bytes in use, so that only the growth during the loop is
    // judged.
    const auto before = mallinfo2().uordblks;

    for (int i = 0; i < 2000; ++i)
    {
        auto target = juce::MidiMessage::createSysExMessage (body.data(), (int)body.size());
        // The target already owns a heap block, as 202 bytes do not fit inside the message object;
        // the move assignment has to free it before taking over the new one.
        target = juce::MidiMessage::createSysExMessage (body.data(), (int)body.size());
    }

    // 2000 leaks of 202 bytes would be 400 KB; the allocator's own bookkeeping stays far below that.
    EXPECT_LT (mallinfo2().uordblks - before, 40000u);
}
