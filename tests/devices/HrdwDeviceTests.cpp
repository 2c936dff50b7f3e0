#include "tests/devices/HrdwDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{

using namespace test;

//==============================================================================
TEST_F (HrdwDevice, ExchangesTheIdentityAndTakesItsFieldsFromTheReply)
{
    makeDevice (pedal->getPortName());
    // With true as the last argument the opening is over when the call returns, so the state can
    // be checked at once. The test that passes false has to pump messages until the manager gets
    // the result.
    const auto result = device->openDevice (0, 0, true);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Only the first message is compared: nothing may go out before the identity request, while
    // later messages are left open.
    const auto messages = pedal->getReceivedMessages();
    ASSERT_FALSE (messages.empty());
    EXPECT_EQ (bytesOf (messages.front()), identityRequest);

    const auto replies = pedal->getSentMessages();
    ASSERT_EQ (replies.size(), 1u);
    EXPECT_EQ (bytesOf (replies.front()),
               (Bytes{ 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x65, 0x00, 0x00, 0x00, '1', '.', '3', '0', 0xF7 }));

    EXPECT_TRUE (device->isDeviceOpen());
    EXPECT_TRUE (device->hasIdentityResponse());
    // The id is byte 6 of the reply, and the version is the text in bytes 10 to 13, right before
    // the closing F7.
    EXPECT_EQ (device->getDeviceId(), 0x65);
    EXPECT_EQ (device->getDeviceSubType(), 0x00);
    EXPECT_EQ (device->getFirmwareVersion(), "1.30");
    EXPECT_EQ (device->getInputIndex(), 0);
    EXPECT_EQ (device->getOutputIndex(), 0);
}

TEST_F (HrdwDevice, AcceptsOnlyAWellFormedIdentityReply)
{
    // This device is never opened, so the answers below rest on the message alone and not on an
    // earlier exchange.
    makeDevice ("pedal");
    const Bytes good{ 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x65, 0x00, 0x03, 0x00, '1', '.', '2', '1', 0xF7 };

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool accepted;
    };

    // Works on a copy of the good reply and replaces one byte, so a refusal can only be due to
    // that byte.
    auto changed = [&good] (int index, juce::uint8 value)
    {
        auto bytes = good;
        bytes[(size_t)index] = value;
        return bytes;
    };

    // Both wrong lengths still end in F7: the shorter one loses its last version character, the
    // longer one gains a zero before the end. Only the length is left as a reason to refuse them.
    Bytes fourteen (good.begin(), good.end() - 1);
    fourteen.back() = 0xF7;
    auto sixteen = good;
    sixteen.insert (sixteen.end() - 1, 0x00);

    const Case cases[] = {
        { "fifteen bytes", good, true },
        { "fourteen bytes", fourteen, false },
        { "sixteen bytes", sixteen, false },
        { "channel 7F", changed (2, 0x7F), false },
        { "not a reply", changed (4, 0x01), false },
        { "another maker", changed (5, 0x41), false },
        { "a universal real-time message", changed (1, 0x7F), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (device->isIdentityResponse (makeMessage (c.bytes)), c.accepted) << c.what;
}

TEST_F (HrdwDevice, FailsToOpenAfterTwoSecondsWithoutAnAcceptableIdentityReply)
{
    // The two neighbours of the accepted length of 15. The pedal does answer, but with a reply
    // that does not count, so the opening has to wait out its whole time limit.
    for (const int length : { 14, 16 })
    {
        pedal->setIdentityReplyLength (length);
        makeDevice (pedal->getPortName());

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = device->openDevice (0, 0, true);
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_TRUE (result.failed()) << length;
        EXPECT_EQ (result.getErrorMessage(), "Unable to get an identity response from the  \"dori R1ad 1\"");
        // The lower bound gives 10 ms of slack to the two-second wait, the upper one gives a slow
        // machine a second.
        EXPECT_GE (waited, 1990.0);
        EXPECT_LT (waited, 3000.0);
        EXPECT_FALSE (device->isDeviceOpen());
        // 255 stands for no known subtype; a closed device reports it too. Zero would not do, as
        // the pedal's own reply gives 0.
        EXPECT_EQ (device->getDeviceSubType(), 255);
        // A failed opening has to give back both ports, including the one that had opened well
        // before the reply failed to come.
        EXPECT_EQ (pedal->getPorts()->getNumOpenInputs(), 0);
        EXPECT_EQ (pedal->getPorts()->getNumOpenOutputs(), 0);
    }
}

TEST_F (HrdwDevice, NamesThePortThatCouldNotBeOpened)
{
    // The device has no name of its own here, and the error then names "dori R1ad 1". The first
    // index is the output, so 3 fails for writing; below, the second index is the input and fails
    // for reading.
    makeDevice ("");
    auto result = device->openDevice (3, 0, true);
    EXPECT_EQ (result.getErrorMessage(), "Unable to open \"dori R1ad 1\" for writing");
    EXPECT_EQ (pedal->getPorts()->getNumOpenInputs(), 0);

    makeDevice ("My pedal");
    result = device->openDevice (0, 3, true);
    EXPECT_EQ (result.getErrorMessage(), "Unable to open \"My pedal\" for reading");
    EXPECT_FALSE (device->isDeviceOpen());
    EXPECT_EQ (device->getInputIndex(), -1);
    EXPECT_EQ (device->getOutputIndex(), -1);
}

//==============================================================================
TEST_F (HrdwDevice, CollapsesRepeatedRequestsIntoTheLastOneHundredMillisecondsLater)
{
    openIdentified();
    device->setCurrentCell (2);

    // No tick runs between these calls, so each one finds the previous write still waiting, takes
    // its place and starts the 100 ms again.
    advanceTo (10);
    device->sendPatchData (false, nullptr);
    advanceTo (40);
    device->sendPatchData (false, nullptr);
    advanceTo (70);
    device->sendPatchData (false, nullptr);

    // The last write was queued at 70 and is due at 70 + 100 = 170. The ticks end at 260, before
    // the idle poll that could follow 200 ms after that send, at 370, so exactly one message is
    // expected.
    for (juce::uint32 t = 70; t <= 260; t += 10)
        tickAt (t);

    const auto messages = received();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].first, patchOf (2));
    EXPECT_EQ (messages[0].second, 170);
}

TEST_F (HrdwDevice, KeepsTheQueueRulesOfKinds)
{
    openIdentified();

    const auto select = makeMessage ({ 0xC0, 0x01 });
    const auto readBack = makeMessage (currentPatchRequest);
    const auto write = makeMessage (patchOf (1));

    // One call of queueMessage, made the given number of milliseconds after the start of its case.
    struct Queued
    {
        int kind;
        juce::uint32 at;
    };

    // The expected times count from the start of the case as well; the base is added before they
    // are compared with the log.
    struct Case
    {
        const char* what;
        std::vector<Queued> queued;
        std::vector<std::pair<Bytes, int>> expected;
    };

    // A message is due at once unless it replaces a waiting one of its own kind; then it is due
    // 100 ms after it was queued, as 60 + 100 = 160 shows. A write (7) also removes the read-backs
    // (6) waiting right before it and still goes at 0. With a selection (4) in between, the
    // read-back stays, and the three leave in order, one per tick, at 0, 10 and 20.
    const Case cases[] = {
        { "three cell selections", { { 4, 0 }, { 4, 30 }, { 4, 60 } }, { { bytesOf (select), 160 } } },
        { "a read-back, then a patch write", { { 6, 0 }, { 7, 0 } }, { { bytesOf (write), 0 } } },
        { "two read-backs, then a patch write", { { 6, 0 }, { 6, 0 }, { 7, 0 } }, { { bytesOf (write), 0 } } },
        { "a read-back, a selection, a patch write",
          { { 6, 0 }, { 4, 0 }, { 7, 0 } },
          { { currentPatchRequest, 0 }, { bytesOf (select), 10 }, { bytesOf (write), 20 } } },
        { "two patch writes", { { 7, 0 }, { 7, 0 } }, { { bytesOf (write), 100 } } },
    };

    // The cases are 1000 ms apart and each leaves the queue empty, so none can replace a message
    // of the one before. By the first tick of a case the pedal has been idle for more than 200 ms,
    // but the waiting messages hold the poll back.
    juce::uint32 base = 1000;

    for (auto& c : cases)
    {
        for (auto& q : c.queued)
        {
            advanceTo (base + q.at);
            device->queueMessage (q.kind, q.kind == 4 ? select : q.kind == 6 ? readBack : write);
        }

        // The last send of a case comes well within 200 ms, before the idle poll could start.
        for (juce::uint32 t = 0; t <= 190; t += 10)
            tickAt (base + juce::jmax (t, c.queued.back().at));

        std::vector<std::pair<Bytes, int>> expected;

        for (auto& [bytes, at] : c.expected)
            expected.emplace_back (bytes, (int)base + at);

        EXPECT_EQ (received(), expected) << c.what;

        // The pedal must be done before the log is cleared, or a late entry would be counted in
        // the next case.
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
        base += 1000;
    }
}

TEST_F (HrdwDevice, SendsOneDueMessagePerTickAndPausesFiveMillisecondsAfterIt)
{
    openIdentified();

    // Three different kinds, so none replaces another and all are due at 10. Only the rule of one
    // message per tick spreads them over 10, 20 and 30.
    advanceTo (10);
    device->requestCurrentPatchData (false);
    device->selectCell (3, false);
    device->requestCurrentCellNumber (false);

    std::vector<double> tickDurations;

    for (juce::uint32 t = 10; t <= 40; t += 10)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        tickAt (t);
        tickDurations.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    const std::vector<std::pair<Bytes, int>> expected{ { currentPatchRequest, 10 },
                                                       { Bytes{ 0xC0, 0x03 }, 20 },
                                                       { cellNumberRequest, 30 } };
    EXPECT_EQ (received(), expected);

    // The tick at 40 finds the queue empty and has nothing to pause for, so only the first three
    // durations are checked.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GE (tickDurations[i], 5.0) << "tick " << i;
}

TEST_F (HrdwDevice, PausesFiveMillisecondsAfterEverySendAtOnce)
{
    openIdentified();

    // With true as the last argument a request goes out within the call, past the queue: no tick
    // runs in this test, and three requests of one kind do not replace each other.
    for (int i = 0; i < 3; ++i)
        device->handleCellDataRequest (i, true);

    const auto entries = receivedEntries();
    ASSERT_EQ (entries.size(), 3u);

    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_GE (entries[i].realTime - entries[i - 1].realTime, 5.0);

    // Byte 7 of a cell data request is the cell, here 2 for the last of the three.
    EXPECT_EQ (bytesOf (entries[2].message), (Bytes{ 0xF0, 0x52, 0x00, 0x65, 0x09, 0x00, 0x00, 0x02, 0xF7 }));
}

TEST_F (HrdwDevice, SendsOneMessageAtATimeOnItsOutputWhateverTheThreadOrDeviceObject)
{
    openIdentified();

    // A second device object on the same output, as a probe beside an open device has.
    TestDevice other (manager.get(), pedal->getPortName(), numCells);
    ASSERT_TRUE (other.openDevice (0, 0, true).wasOk());
    // Opening the second object sent its own identity request to the same pedal. It has to be out
    // of the log before the messages are counted.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    // Patch writes take 43 ms on a MIDI cable: senders on three threads would meet on it without the lock.
    pedal->setWireTime (31250);
    const auto patch = makeMessage (patchOf (1));
    constexpr int sendsPerThread = 6;

    std::thread worker (
        [&]
        {
            for (int i = 0; i < sendsPerThread; ++i)
                device->sendMessageNow (patch);
        });
    std::thread prober (
        [&]
        {
            for (int i = 0; i < sendsPerThread; ++i)
                other.sendMessageNow (patch);
        });

    // This thread is the third sender. Its short requests differ from the patch writes, so a
    // message mixed from both would equal neither in the check at the end.
    for (int i = 0; i < sendsPerThread; ++i)
        device->sendMessageNow (makeMessage (cellNumberRequest));

    // Both threads use the device objects and the patch by reference, so they have to end before
    // the test does, and before the sends are counted: 3 threads with 6 sends each make 18.
    worker.join();
    prober.join();
    pedal->setWireTime (0);

    EXPECT_EQ (pedal->getPorts()->getOverlappingSends(), 0);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getNumReceived(), 3 * sendsPerThread);

    // Each message arrived whole.
    for (const auto& message : pedal->getReceivedMessages())
        EXPECT_TRUE (bytesOf (message) == bytesOf (patch) || bytesOf (message) == cellNumberRequest);
}

TEST_F (HrdwDevice, PollsTheIdlePedalTwoHundredMillisecondsAfterTheLastSend)
{
    openIdentified();

    // The opening counts as the last send, at 0, so 199 is one millisecond too early.
    tickAt (199);
    EXPECT_TRUE (received().empty());

    tickAt (200);
    // A poll sends both of its requests in the same tick, unlike queued messages, which take a
    // tick each.
    const auto entries = receivedEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (bytesOf (entries[0].message), cellNumberRequest);
    EXPECT_EQ (bytesOf (entries[1].message), currentPatchRequest);

    // Five after the first send, five more before the second.
    EXPECT_GE (entries[1].realTime - entries[0].realTime, 10.0);

    // The poll's sends count: the next one is due 200 ms after them.
    pedal->clearLog();
    tickAt (300);
    tickAt (399);
    EXPECT_TRUE (received().empty());
    tickAt (400);
    EXPECT_EQ (received().size(), 2u);
}

TEST_F (HrdwDevice, DoesNotPollWhileMessagesWait)
{
    openIdentified();

    // At 300 the pedal has been idle for longer than 200 ms, so nothing but the waiting selection
    // can hold the poll back. The second selection replaces the first and is due at 300 + 100 =
    // 400.
    advanceTo (300);
    device->selectCell (1, false);
    device->selectCell (2, false);

    tickAt (300);
    tickAt (350);
    EXPECT_TRUE (received().empty());

    tickAt (400);
    // Just the selection: sending it starts the idle time again, so the overdue poll does not
    // follow in the same tick.
    ASSERT_EQ (received().size(), 1u);
    EXPECT_EQ (received()[0].first, (Bytes{ 0xC0, 0x02 }));
}

//==============================================================================
TEST_F (HrdwDevice, SwitchesTheEditorModeOnAtTheFirstHoldAndOffAtTheLastRelease)
{
    openIdentified();

    // The hold count runs 1, 2, 1, then 0, and the surplus release leaves it at 0. Only the steps
    // from 0 to 1 and from 1 to 0 send something, and they send it within the call, as no tick
    // runs here.
    device->holdEditorMode (true, false);
    device->holdEditorMode (true, false);
    device->holdEditorMode (false, false);
    EXPECT_TRUE (device->isEditorMode());
    device->holdEditorMode (false, false);
    device->holdEditorMode (false, false);

    std::vector<Bytes> messages;

    for (auto& [bytes, at] : received())
        messages.push_back (bytes);

    EXPECT_EQ (messages, (std::vector<Bytes>{ editorModeOn, editorModeOff }));
    EXPECT_EQ (device->getEditorModeHoldCount(), 0);
    EXPECT_FALSE (device->isEditorMode());
}

TEST_F (HrdwDevice, AFailedSwitchLeavesTheHoldCountAsItWas)
{
    openIdentified();

    // A hold whose switch failed must not be counted. If it were, the next hold would take the
    // mode for switched on already and send nothing, and the pedal would never enter it.
    device->switchFails = true;
    device->holdEditorMode (true, false);
    EXPECT_EQ (device->getEditorModeHoldCount(), 0);
    EXPECT_TRUE (received().empty());

    device->switchFails = false;
    device->holdEditorMode (true, false);
    EXPECT_EQ (device->getEditorModeHoldCount(), 1);
    EXPECT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_TRUE (pedal->isEditorMode());
}

TEST_F (HrdwDevice, LeavesTheEditorModeWhenClosedOrDestroyed)
{
    for (const bool destroy : { false, true })
    {
        openIdentified();
        // Switching on twice sends a single message, and one closing or destruction has to undo
        // both calls with a single message too.
        device->setEditorMode (true);
        device->setEditorMode (true);

        if (destroy)
        {
            // The manager shares the device while it is the current one. Unless it lets go first,
            // reset() would give up only the test's own share and the destructor would not run
            // here.
            manager->makeCurrent (nullptr);
            device.reset();
        }
        else
        {
            device->closeDevice();
        }

        std::vector<Bytes> messages;

        for (auto& [bytes, at] : received())
            messages.push_back (bytes);

        EXPECT_EQ (messages, (std::vector<Bytes>{ editorModeOn, editorModeOff })) << destroy;
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        EXPECT_FALSE (pedal->isEditorMode());
        EXPECT_EQ (pedal->getPorts()->getNumOpenInputs(), 0);
        EXPECT_EQ (pedal->getPorts()->getNumOpenOutputs(), 0);
    }
}

TEST_F (HrdwDevice, ClosingForgetsIdentityAndCellsButKeepsTheQueue)
{
    openIdentified();
    device->setCurrentCell (1);
    advanceTo (10);
    // The selection is due at once, but no tick has run yet, so it is still waiting when the
    // device closes.
    device->selectCell (3, false);

    device->closeDevice();

    // After closing, the fields read as if no identity had ever come, with subtype 255, current
    // cell -1 and an empty cell list.
    EXPECT_FALSE (device->isDeviceOpen());
    EXPECT_FALSE (device->hasIdentityResponse());
    EXPECT_EQ (device->getDeviceId(), 0);
    EXPECT_EQ (device->getDeviceSubType(), 255);
    EXPECT_TRUE (device->getFirmwareVersion().isEmpty());
    EXPECT_EQ (device->getCurrentCell(), -1);
    EXPECT_EQ (device->getListSize(), 0);

    // The queued message is dropped unsent when its time comes, one per tick.
    tickAt (10);
    EXPECT_TRUE (received().empty());
}

//==============================================================================
TEST_F (HrdwDevice, HandlesRepliesOnTheMessageThreadOnceIdentified)
{
    openIdentified();

    ASSERT_TRUE (pedal->sendFootswitchProgramChange (3));
    // Waiting for the pedal makes sure that the reply has reached the device's side, so the check
    // below shows a reply that waits and not one still under way.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // Arrived, but waiting for the message thread.
    EXPECT_EQ (device->getCurrentCell(), -1);

    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return listener.cellChanges == 1; }, 2000));
    EXPECT_EQ (device->getCurrentCell(), 3);

    // A parameter change takes the same way through the message thread but is told as a change of
    // the patch, not of the cell.
    pedal->sendParameterChange (1, 2, 300);
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return listener.patchChanges == 1; }, 2000));
}

TEST_F (HrdwDevice, TakesTheCurrentPatchWhenItChangedOnThePedal)
{
    openIdentified();
    device->setCurrentCell (1);
    // Kept as a shared pointer and compared as one: equal bytes must leave the very same object in
    // the cell, not a fresh copy.
    const auto stored = device->getCellRawData (1);

    // The same bytes: nothing stored, nothing told.
    device->dispatchDeviceResponse (makeMessage (patchOf (1)), false);
    test::pumpMessages (20);
    EXPECT_EQ (device->getCellRawData (1), stored);
    EXPECT_EQ (listener.documentChanges, 0);

    // A program change leaves a change to tell even when the patch that follows is the stored one.
    device->dispatchDeviceResponse (makeMessage ({ 0xC0, 0x02 }), false);
    device->dispatchDeviceResponse (makeMessage (patchOf (2)), false);
    test::pumpMessages (20);
    EXPECT_EQ (device->getCurrentCell(), 2);
    EXPECT_EQ (listener.documentChanges, 1);

    // A single flipped bit has to be enough for the patch to be stored and told as a change.
    auto edited = patchOf (2);
    edited[10] ^= 0x01;
    device->dispatchDeviceResponse (makeMessage (edited), false);
    test::pumpMessages (20);
    EXPECT_EQ (bytesOf (*device->getCellRawData (2)), edited);
    EXPECT_EQ (listener.documentChanges, 2);
}

TEST_F (HrdwDevice, AReadBackAnsweredWhileAnEditWaitsToBeSentLeavesTheEditInTheCell)
{
    openIdentified();
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (1));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 1; }, 2000));

    // The poll asks for the edit buffer; the guitarist's edit comes before the answer does.
    tickAt (200);
    // The answer to the poll has arrived but is not handled yet, because the message thread has
    // not been pumped since. That is the gap into which the edit falls.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    auto edited = patchOf (1);
    edited[10] ^= 0x01;
    // The order of an edit: the cell gets the new bytes first, then the write is queued. The
    // waiting write is what tells the device that a read-back is out of date.
    device->setCellRawData (1, std::make_shared<dori::KivRawPresetData> (makeMessage (edited)));
    device->sendPatchData (false, nullptr);

    // The answer holds the buffer as it was before the edit: the cell keeps the edit, which is then sent.
    test::pumpMessages (100);
    EXPECT_EQ (bytesOf (*device->getCellRawData (1)), edited);

    pedal->clearLog();
    // The write goes out alone: the poll at 200 was the last send, so the next one is not due
    // before 400.
    tickAt (300);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    ASSERT_EQ (received().size(), 1u);
    EXPECT_EQ (received()[0].first, edited);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), edited);

    // A read-back asked once the edit has gone out is taken again.
    tickAt (500);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);
    EXPECT_EQ (bytesOf (*device->getCellRawData (1)), edited);
}

TEST_F (HrdwDevice, StoresACellDataReplyAsTheCellsPatch)
{
    openIdentified();

    const auto patch = patchOf (2);
    // Byte 7 is the cell. Bytes 8 and 9 and the five bytes before the closing F7 are not part of
    // the patch; they are not zero here, so that they would show up if they got into the cell.
    Bytes reply{ 0xF0, 0x52, 0x00, 0x65, 0x08, 0x00, 0x00, 0x02, 0x11, 0x22 };
    // The patch goes in without its own first five bytes and its F7. The device has to put that
    // frame back for the stored bytes to equal the patch.
    reply.insert (reply.end(), patch.begin() + 5, patch.end() - 1);
    reply.insert (reply.end(), { 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7 });

    // The event is reset and the cell emptied first, so a signal and patch bytes found afterwards
    // can only come from this reply.
    device->getCellEvent().reset();
    device->setCellRawData (2, std::make_shared<dori::KivRawPresetData>());
    device->dispatchDeviceResponse (makeMessage (reply), false);

    // A wait of 0 only looks at the event, so the reply must have been handled within the call.
    EXPECT_TRUE (device->getCellEvent().wait (0));
    EXPECT_EQ (bytesOf (*device->getCellRawData (2)), patch);

    // Sixteen bytes carry no patch bytes: the frame alone is kept.
    const Bytes empty{ 0xF0, 0x52, 0x00, 0x65, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 };
    // The reply has ten bytes in front and six at the end, and 16 - 10 - 6 leaves no patch bytes,
    // which must not turn into a negative length.
    device->dispatchDeviceResponse (makeMessage (empty), false);
    EXPECT_EQ (bytesOf (*device->getCellRawData (1)), (Bytes{ 0xF0, 0x52, 0x00, 0x65, 0x28, 0xF7 }));
}

TEST_F (HrdwDevice, IgnoresShortAndForeignReplies)
{
    openIdentified();
    device->setCurrentCell (1);

    // The pointers are kept, not the bytes, so the check also notices a cell whose data was
    // replaced by equal data.
    std::vector<std::shared_ptr<dori::KivRawPresetData>> before;

    for (int cell = 0; cell < numCells; ++cell)
        before.push_back (device->getCellRawData (cell));

    // The replies are too short, too long, carry 0x66 where this device has 0x65, or are of a sort
    // it does not take, such as a program change on the second channel (C1).
    const Bytes replies[] = {
        { 0xF0 },
        { 0xF0, 0xF7 },
        { 0xF0, 0x52, 0x00, 0x65, 0xF7 },
        { 0xF0, 0x52, 0x00, 0x65, 0x08, 0x00, 0xF7 }, // cell data without its cell
        { 0xF0, 0x52, 0x00, 0x65, 0x08, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 },
        { 0xF0, 0x52, 0x00, 0x66, 0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 },
        { 0xF0, 0x52, 0x00, 0x65, 0x28 }, // current patch, five bytes
        { 0xF0, 0x52, 0x00, 0x65, 0x31 }, // parameter change, five bytes
        { 0xF0, 0x52, 0x00, 0x66, 0x28, 0x01, 0xF7 },
        { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x66, 0x00, 0x09, 0x00, '9', '.', '9', 0xF7 },
        { 0xF0, 0x01, 0x02, 0x03, 0xF7 },
        { 0xC0 },
        { 0xC1, 0x03 },
        { 0xC0, 0x03, 0x00 },
        { 0xB0, 0x4A, 0x7F },
    };

    device->getCellEvent().reset();

    // On purpose: the framework's assertion on a message whose length does not fit its status byte
    // (juce_MidiMessage.cpp) fires as the short and the overlong program change are made; a port may still
    // deliver them.
    for (auto& reply : replies)
    {
        // Both values of the flag are tried, as neither way through the handler may let such a
        // message pass.
        device->dispatchDeviceResponse (makeMessage (reply), false);
        device->dispatchDeviceResponse (makeMessage (reply), true);
    }

    test::pumpMessages (20);

    for (int cell = 0; cell < numCells; ++cell)
        EXPECT_EQ (device->getCellRawData (cell), before[(size_t)cell]) << cell;

    EXPECT_FALSE (device->getCellEvent().wait (0));
    EXPECT_EQ (device->getCurrentCell(), 1);
    EXPECT_EQ (device->getDeviceId(), 0x65);
    EXPECT_EQ (device->getFirmwareVersion(), "1.30");
    EXPECT_EQ (listener.cellChanges, 0);
    EXPECT_EQ (listener.patchChanges, 0);
    EXPECT_EQ (listener.documentChanges, 0);
}

TEST_F (HrdwDevice, HandlersCalledWithAShortMessageChangeNothing)
{
    openIdentified();
    device->setCurrentCell (1);
    const auto stored = device->getCellRawData (1);
    // The handlers are called directly, without dispatchDeviceResponse in front, so each has to
    // check the length itself before it reads a field such as the cell in byte 7.
    const auto tiny = makeMessage ({ 0xF0 });

    device->handleIdentityResponse (tiny, false);
    device->handleProgramChange (tiny, false);
    device->handleCellDataResponse (tiny, false);

    EXPECT_EQ (device->getDeviceId(), 0x65);
    EXPECT_EQ (device->getFirmwareVersion(), "1.30");
    EXPECT_EQ (device->getCurrentCell(), 1);
    EXPECT_EQ (device->getCellRawData (1), stored);
}

TEST_F (HrdwDevice, IgnoresCellsOutsideItsCellList)
{
    openIdentified();
    // The patch holds a byte, so it cannot be refused for being empty; only the cell number is
    // wrong.
    const auto patch = std::make_shared<dori::KivRawPresetData>();
    patch->add (0xF0);

    // One below the list, the first index past its end and one far beyond. Both the write and the
    // read have to check the range, and the read gives null.
    for (const int cell : { -1, numCells, numCells + 10 })
    {
        device->setCellRawData (cell, patch);
        EXPECT_EQ (device->getCellRawData (cell), nullptr) << cell;
    }

    // The current patch of a cell that is not in the list is not taken.
    device->setCurrentCell (numCells);
    device->dispatchDeviceResponse (makeMessage (patchOf (1)), false);
    EXPECT_EQ (device->getCellRawData (numCells), nullptr);

    // Once closed, the list is empty, while a worker may still write.
    device->closeDevice();
    device->setCellRawData (0, patch);
    EXPECT_EQ (device->getCellRawData (0), nullptr);
    EXPECT_EQ (device->getListSize(), 0);
}

TEST_F (HrdwDevice, NeverSendsAnEmptyPatch)
{
    openIdentified();
    // The list has its full number of cells, but none of them holds any bytes.
    device->makeCells (std::vector<juce::MemoryBlock> (numCells));
    device->setCurrentCell (1);

    // A null patch means the data of the current cell, which is empty here; the next call hands
    // over an empty patch itself.
    device->sendPatchData (true, nullptr);
    device->sendPatchData (true, std::make_shared<dori::KivRawPresetData>());
    advanceTo (10);
    // The same through the queue: the ticks at 10 and 20 would send a waiting write, so an empty
    // one must not go out there either.
    device->sendPatchData (false, nullptr);
    tickAt (10);
    tickAt (20);

    // Without a valid current cell not even a real patch goes out.
    device->setCurrentCell (-1);
    const auto patch = patchOf (0);
    device->sendPatchData (true, std::make_shared<dori::KivRawPresetData> (patch.data(), (int)patch.size()));

    EXPECT_TRUE (received().empty());
}

TEST_F (HrdwDevice, SendsTheRequestsOfTheClassicSet)
{
    openIdentified();
    device->setCurrentCell (1);

    device->selectCell (1, true);        // the current cell: nothing
    device->selectCell (numCells, true); // not a cell: nothing
    device->selectCell (2, true);
    device->handleCellDataRequest (1, true); // the current cell is read all the same
    device->handleCellDataRequest (numCells, true);
    device->requestCurrentCellNumber (true);
    device->requestCurrentPatchData (true);
    device->sendIdentityRequest (true);
    device->sendPatchData (true, nullptr);

    std::vector<Bytes> messages;

    for (auto& [bytes, at] : received())
        messages.push_back (bytes);

    // Nine calls make six messages, in the order of the calls. The last is the patch of cell 1,
    // not 2: asking the pedal to select a cell does not by itself change the device's current
    // cell.
    const std::vector<Bytes> expected{
        { 0xC0, 0x02 },    { 0xF0, 0x52, 0x00, 0x65, 0x09, 0x00, 0x00, 0x01, 0xF7 },
        cellNumberRequest, currentPatchRequest,
        identityRequest,   patchOf (1),
    };
    EXPECT_EQ (messages, expected);
}

//==============================================================================
TEST_F (HrdwDevice, DropsPostedRepliesOfAGoneDevice)
{
    openIdentified();

    ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    device->removeChangeListener (&listener);
    manager->makeCurrent (nullptr);
    // The reply is posted but not handled when the device is destroyed. Its handler must find out
    // that the device is gone instead of using freed memory.
    device.reset();

    test::pumpMessages (50);
    EXPECT_EQ (listener.cellChanges, 0);
}

TEST_F (HrdwDevice, ADeviceNobodySharesDropsRepliesWithoutThrowing)
{
    // This object lives on the stack, so no shared pointer owns it and a posted call could not
    // tell whether it still exists. The reply is therefore dropped, and the current cell stays -1.
    TestDevice probe (manager.get(), pedal->getPortName(), numCells);
    ASSERT_TRUE (probe.openDevice (0, 0, true).wasOk());

    EXPECT_NO_THROW (probe.handleDeviceResponseAsync (makeMessage ({ 0xC0, 0x02 }), true));
    EXPECT_NO_THROW (probe.notifyDeviceManagerAsync (dori::KivDevice::currentCellChanged));
    test::pumpMessages (20);
    EXPECT_EQ (probe.getCurrentCell(), -1);
}

TEST_F (HrdwDevice, NotifiesTheManagerOnlyWhileItsCurrentDeviceIsOpen)
{
    openIdentified();

    device->notifyDeviceManagerAsync (dori::KivDevice::currentCellChanged);
    test::pumpMessages (20);
    EXPECT_EQ (listener.cellChanges, 1);

    // Posted, then the device goes before the message thread gets to it.
    device->notifyDeviceManagerAsync (dori::KivDevice::connectionLost);
    {
        // This device is gone before the messages are pumped and was never the manager's current
        // one. The single loss counted below is that of the open device.
        TestDevice other (manager.get(), "other", numCells);
        other.notifyDeviceManagerAsync (dori::KivDevice::connectionLost);
    }
    test::pumpMessages (20);
    EXPECT_EQ (manager->connectionLostCalls, 1);

    // Closing is enough to silence the device, even though the manager still has it as the current
    // one; the count stays at 1.
    device->closeDevice();
    device->notifyDeviceManagerAsync (dori::KivDevice::currentCellChanged);
    test::pumpMessages (20);
    EXPECT_EQ (listener.cellChanges, 1);
}

//==============================================================================
/** Opening reads every cell behind its progress window before the device is handed to the manager. */
TEST_F (HrdwDevice, OpensReadsEveryCellAndGoesIntoEditorMode)
{
    useFakeClock = false;
    dori::KivClock::setSource ({});

    makeDevice (pedal->getPortName());
    const auto result = device->openDevice (0, 0, false);
    // Success here only means that the opening has begun. The final result and the device itself
    // come through the manager once the cells are read.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->openResults.empty(); }, 10000));
    ASSERT_TRUE (manager->openResults.front().wasOk()) << manager->openResults.front().getErrorMessage();
    EXPECT_EQ (manager->openedDevices.front(), device);

    for (int cell = 0; cell < numCells; ++cell)
    {
        const auto data = device->getCellRawData (cell);
        ASSERT_NE (data, nullptr) << cell;
        EXPECT_EQ (bytesOf (*data), patchOf (cell)) << cell;
    }

    int requests = 0;

    for (auto& message : pedal->getReceivedMessages())
    {
        const auto bytes = bytesOf (message);

        // Nine bytes with 0x09 in byte 4 are a cell data request. Comparing byte 7 with the
        // running count proves that the cells are asked for once each and in order, starting from
        // 0.
        if (bytes.size() == 9 && bytes[4] == 0x09)
        {
            EXPECT_EQ (bytes[7], requests);
            ++requests;
        }
    }

    EXPECT_EQ (requests, numCells);
    EXPECT_TRUE (device->isEditorMode());
    EXPECT_TRUE (device->isDeviceTimerRunning());
    // The device sets its own mode when it sends the switch; the pedal follows only once it has
    // handled the message.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_TRUE (pedal->isEditorMode());
    EXPECT_EQ (lastEditorModeMessage(), editorModeOn);

    device->closeDevice();
    EXPECT_EQ (lastEditorModeMessage(), editorModeOff);
    EXPECT_FALSE (device->isDeviceTimerRunning());
}

//==============================================================================
/** The same device on the real millisecond counter and its real timer. The exact timings are the stand-in
    clock's business (above); here the real timer and counter must keep them on a machine several times slower
    than this one, so bounds are lower bounds that no slowness can break, upper bounds are generous and waits
    are for a condition, not for a fixed time.
*/
class HrdwDeviceInRealTime : public HrdwDevice
{
protected:
    void SetUp() override
    {
        // This has to come before the base class's SetUp, which sets up the clock according to it.
        useFakeClock = false;
        HrdwDevice::SetUp();
    }

    // Gives the logged entries whose bytes the function accepts, in the order of the log and with
    // their real times, so that polls sent in between do not disturb a check.
    std::vector<dori::VirtualPedal::LogEntry> receivedWhere (std::function<bool (const Bytes&)> accept) const
    {
        std::vector<dori::VirtualPedal::LogEntry> result;

        for (auto& entry : receivedEntries())
            if (accept (bytesOf (entry.message)))
                result.push_back (entry);

        return result;
    }

    // A limit for failure only: the waits end as soon as their condition holds, so a fast machine
    // does not pay for it.
    static constexpr int generousWaitMs = 30000;
};

TEST_F (HrdwDeviceInRealTime, SendsTheLastOfQuickSelectionsAboutOneHundredMillisecondsLater)
{
    openIdentified();
    const auto isSelection = [] (const Bytes& bytes) { return bytes.size() == 2 && bytes[0] == 0xC0; };

    // Queued while the timer stands, so that however slowly this thread runs no tick can send an early one.
    device->selectCell (1, false);
    test::pumpMessages (20);
    device->selectCell (2, false);
    test::pumpMessages (20);
    // Taken before the call, so time lost in between can only lengthen the measured delay and
    // never break the lower bound.
    const auto beforeLastQueued = juce::Time::getMillisecondCounterHiRes();
    device->selectCell (3, false);
    device->startDeviceTimer();

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! receivedWhere (isSelection).empty(); }, generousWaitMs));
    // Goes on ticking for a while, so that an earlier selection sent by mistake would still show
    // up in the count.
    test::pumpMessages (300);
    device->stopDeviceTimer();

    const auto selections = receivedWhere (isSelection);
    ASSERT_EQ (selections.size(), 1u);
    EXPECT_EQ (bytesOf (selections[0].message), (Bytes{ 0xC0, 0x03 }));

    // Due 100 ms after it was queued, on the millisecond counter (1 ms for its rounding), and sent by a tick.
    EXPECT_GE (selections[0].realTime - beforeLastQueued, 99.0);
    EXPECT_LT (selections[0].realTime - beforeLastQueued, 5000.0);
}

TEST_F (HrdwDeviceInRealTime, PollsAboutEveryTwoHundredMillisecondsWhenIdle)
{
    openIdentified();
    const auto isCellNumberRequest = [] (const Bytes& bytes) { return bytes == cellNumberRequest; };

    device->startDeviceTimer();
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return receivedWhere (isCellNumberRequest).size() >= 4; }, generousWaitMs));
    device->stopDeviceTimer();
    // The timer may have been stopped right after a poll. Its second request has to be in the log,
    // as the loop looks at the entry after each cell number request.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    std::vector<double> polls;
    const auto entries = receivedEntries();

    for (size_t i = 0; i < entries.size(); ++i)
        if (bytesOf (entries[i].message) == cellNumberRequest)
        {
            ASSERT_LT (i + 1, entries.size());
            EXPECT_EQ (bytesOf (entries[i + 1].message), currentPatchRequest);
            polls.push_back (entries[i].realTime);
        }

    // Never sooner than 200 ms after the last send, which is the poll's own second request (5 ms after its
    // first); on 100 ms ticks that is about every 300 ms, later on a slow machine.
    ASSERT_GE (polls.size(), 4u);

    // 199 is the 200 ms of idle time less 1 ms for the rounding of the millisecond counter.
    for (size_t i = 1; i < polls.size(); ++i)
        EXPECT_GE (polls[i] - polls[i - 1], 199.0);

    EXPECT_EQ (manager->connectionLostCalls, 0);
}

TEST_F (HrdwDeviceInRealTime, LosesASilentPedalAfterAboutFiveSeconds)
{
    openIdentified();
    pedal->setSilent (true);
    // Read before the timer starts, so that it marks the beginning of the silence, whatever the
    // ticks do later.
    const auto lastHeard = device->getLastActivityTime();
    device->startDeviceTimer();

    // Late ticks (a slow machine) excuse only their lateness, so the loss comes a little after 5000 ms of
    // silence here and later on a slow machine, but it comes.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->connectionLostCalls > 0; }, generousWaitMs));
    // The unsigned difference stays right even if the millisecond counter wraps round between the
    // two readings.
    EXPECT_GE ((int)(juce::Time::getMillisecondCounter() - lastHeard), 5000);
    EXPECT_FALSE (device->isDeviceTimerRunning());

    // The loss has stopped the timer, so no further tick may report it again, and the count stays
    // at 1.
    test::pumpMessages (300);
    EXPECT_EQ (manager->connectionLostCalls, 1);
}

} // namespace
