#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/core/LoadDeviceDataThread.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace
{

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** A pedal of the classic set with as many cells as the test asks for. It records every cell request with
    its thread and can step in just before one goes out.
*/
class ReadingDevice : public dori::KivHrdwDevice
{
public:
    ReadingDevice (dori::KivDeviceManager* manager, const juce::String& name, int numCells)
        : KivHrdwDevice (manager, 0x65, name)
        , cellCount (numCells)
    {
    }

    int getCellCount() const override { return cellCount; }

    void handleCellDataRequest (int cell, bool immediate) override
    {
        {
            const juce::ScopedLock sl (requestLock);
            requests.push_back (
                { cell, immediate, juce::MessageManager::getInstance()->isThisTheMessageThread(), now() });
        }

        if (beforeRequest)
            beforeRequest (cell);

        KivHrdwDevice::handleCellDataRequest (cell, immediate);
    }

    struct Request
    {
        int cell;
        bool immediate;
        bool onMessageThread;
        double time;
    };

    std::vector<Request> getRequests() const
    {
        const juce::ScopedLock sl (requestLock);
        return requests;
    }

    void loseConnection() { lostCount = 1; }

    std::function<void (int cell)> beforeRequest;

private:
    const int cellCount;
    juce::CriticalSection requestLock;
    std::vector<Request> requests;
};

/** Records what the reading hands over when it ends. */
class RecordingManager : public dori::KivDeviceManager
{
public:
    struct Outcome
    {
        std::shared_ptr<dori::KivDevice> device;
        juce::Result result;
        bool onMessageThread;
        double time;
    };

    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}

    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>& device, const juce::Result& result) override
    {
        outcomes.push_back ({ device, result, juce::MessageManager::getInstance()->isThisTheMessageThread(), now() });
    }

    std::vector<Outcome> outcomes;

private:
    const juce::String none;
};

/** True when another thread can take the device's lock, i.e. no thread was left holding it. */
bool isLockFree (dori::KivDevice& device)
{
    bool free = false;
    std::thread other (
        [&]
        {
            const juce::ScopedTryLock sl (device.getLock());
            free = sl.isLocked();
        });
    other.join();
    return free;
}

juce::TextButton* findButton (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return button;

    return nullptr;
}

class ReadAllCells : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<RecordingManager>();
        pedal = layer->addPedal ("R1ad", "1.30");
        ASSERT_NE (pedal, nullptr);
    }

    void TearDown() override
    {
        // Let a reading that a failed test left behind come to its end before its device goes.
        test::pumpMessagesUntil ([this] { return findLoadingWindow() == nullptr; }, 5000);
        manager->outcomes.clear();
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        test::pumpMessages (20);
    }

    /** Opens the device on the pedal's ports; the reading starts behind the progress window. The hook runs
        on the reading thread just before each cell request goes out.
    */
    void open (const juce::String& name, int cells, std::function<void (int cell)> hook = {})
    {
        const auto index = layer->getInputNames().indexOf (pedal->getPortName());
        ASSERT_GE (index, 0);
        ASSERT_EQ (layer->getOutputNames().indexOf (pedal->getPortName()), index);

        device = std::make_shared<ReadingDevice> (manager.get(), name, cells);
        device->beforeRequest = std::move (hook);
        const auto result = device->openDevice (index, index, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    bool waitForOutcome (int timeoutMs)
    {
        return test::pumpMessagesUntil ([this] { return ! manager->outcomes.empty(); }, timeoutMs);
    }

    juce::AlertWindow* findLoadingWindow() const { return test::findLoadingWindow(); }

    /** The cell numbers of the cell-data requests the pedal received, in order. */
    std::vector<int> requestedCells() const
    {
        std::vector<int> cells;

        for (auto& m : pedal->getReceivedMessages())
        {
            const auto* d = m.getRawData();

            if (m.getRawDataSize() == 9 && d[0] == 0xF0 && d[1] == 0x52 && d[3] == 0x65 && d[4] == 0x09)
                cells.push_back (d[7]);
        }

        return cells;
    }

    static std::vector<int> range (int count)
    {
        std::vector<int> cells;

        for (int i = 0; i < count; ++i)
            cells.push_back (i);

        return cells;
    }

    void expectNoGuardHeld()
    {
        EXPECT_FALSE (device->isBusy());
        EXPECT_EQ (device->getEditorModeHoldCount(), 0);
        EXPECT_EQ (device->getLoading(), 0);
        EXPECT_TRUE (isLockFree (*device));
    }

    void expectCellsAsOnThePedal (int count)
    {
        for (int cell = 0; cell < count; ++cell)
        {
            const auto& data = device->getCellRawData (cell);
            ASSERT_NE (data, nullptr) << "cell " << cell;
            const auto expected = pedal->getCellPatch (cell);
            EXPECT_EQ (juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size()), expected)
                << "cell " << cell;
        }
    }

    dori::VirtualMidiPortLayer* layer = nullptr;
    dori::VirtualPedal* pedal = nullptr;
    std::shared_ptr<RecordingManager> manager;
    std::shared_ptr<ReadingDevice> device;
};

//==============================================================================
TEST_F (ReadAllCells, ReadsEveryCellOnceBehindTheProgressWindowAndMakesTheDeviceReady)
{
    open ("Vora R1ad", 100);

    auto* window = findLoadingWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Loading \"Vora R1ad\" data...");
    EXPECT_TRUE (window->isCurrentlyModal());

    ASSERT_TRUE (waitForOutcome (30000));
    ASSERT_EQ (manager->outcomes.size(), 1u);
    const auto& outcome = manager->outcomes.front();

    EXPECT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
    EXPECT_EQ (outcome.device, std::static_pointer_cast<dori::KivDevice> (device));
    EXPECT_TRUE (outcome.onMessageThread);

    EXPECT_EQ (requestedCells(), range (100));
    expectCellsAsOnThePedal (100);

    // Sent at once from the worker, one after the other: no request leaves before the last reply has.
    const auto requests = device->getRequests();
    ASSERT_EQ (requests.size(), 100u);

    for (auto& r : requests)
    {
        EXPECT_TRUE (r.immediate);
        EXPECT_FALSE (r.onMessageThread);
    }

    std::vector<double> replyTimes, requestTimes;
    juce::StringArray sequence; // editor-mode messages and runs of cell requests, in the order received

    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    for (auto& e : pedal->getLog())
    {
        const auto* d = e.message.getRawData();
        const auto size = e.message.getRawDataSize();
        const bool received = e.direction == dori::VirtualPedal::Direction::received;

        if (size < 6 || d[0] != 0xF0 || d[1] != 0x52)
            continue;

        if (! received && d[4] == 0x08)
            replyTimes.push_back (e.realTime);

        if (received && d[4] == 0x09)
        {
            requestTimes.push_back (e.realTime);
            const auto run = sequence.isEmpty() ? 0 : sequence[sequence.size() - 1].getIntValue();

            if (run > 0)
                sequence.set (sequence.size() - 1, juce::String (run + 1) + " cells");
            else
                sequence.add ("1 cells");
        }

        if (received && size == 6 && (d[4] == 0x50 || d[4] == 0x51))
            sequence.add (d[4] == 0x50 ? "on" : "off");
    }

    const auto editorModeMessages = sequence.joinIntoString (", ");

    // The pedal stays in editor mode while it is read: it leaves it once at the end of the reading (the
    // reading's hold ends) and is put back in it once the device is ready.
    EXPECT_EQ (editorModeMessages, "on, 100 cells, off, on");

    ASSERT_EQ (replyTimes.size(), 100u);
    ASSERT_EQ (requestTimes.size(), 100u);

    for (size_t i = 1; i < requestTimes.size(); ++i)
        EXPECT_GE (requestTimes[i], replyTimes[i - 1]) << "request " << i;

    // Ready: editor mode on, the device timer running, nothing held, the window gone.
    EXPECT_TRUE (device->isDeviceOpen());
    EXPECT_TRUE (device->isEditorMode());
    EXPECT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_TRUE (pedal->isEditorMode());
    EXPECT_TRUE (device->isDeviceTimerRunning());
    expectNoGuardHeld();
    test::pumpMessages (20);
    EXPECT_EQ (findLoadingWindow(), nullptr);
}

TEST_F (ReadAllCells, AReplyInTimeThatABusyMessageThreadHandlesLateIsStillRead)
{
    // A loaded machine: the pedal answers the first cell at once, but the message thread, which handles the
    // replies, is held for longer than the wait for a reply. The pedal was not silent, and the reading goes on.
    juce::WaitableEvent held;
    open ("Vora R1ad", 5,
          [&held] (int cell)
          {
              if (cell != 0)
                  return;

              juce::MessageManager::callAsync (
                  [&held]
                  {
                      held.signal();
                      juce::Thread::sleep (dori::KivHrdwDevice::LoadDeviceDataThread::cellReplyWaitMs + 500);
                  });
              held.wait (5000);
          });

    ASSERT_TRUE (waitForOutcome (30000));
    const auto& outcome = manager->outcomes.front();
    EXPECT_TRUE (outcome.result.wasOk()) << outcome.result.getErrorMessage();
    EXPECT_EQ (requestedCells(), range (5));
    expectCellsAsOnThePedal (5);
}

TEST_F (ReadAllCells, ADroppedReplyFailsTheReadingTwoSecondsAfterItsRequestAndClosesTheDevice)
{
    test::measureUpToThreeTimes (
        [this]
        {
            TearDown();
            SetUp();
        },
        [&] (test::TimingTry& timing)
        {
            // The pedal answers every cell but the last.
            open ("Vora R1ad", 5,
                  [this] (int cell)
                  {
                      if (cell == 4)
                          pedal->dropNextReplies (1);
                  });

            ASSERT_TRUE (waitForOutcome (10000));
            const auto& outcome = manager->outcomes.front();

            EXPECT_EQ (outcome.result.getErrorMessage(), "Unable to read \"Vora R1ad\" presets");
            EXPECT_EQ (requestedCells(), range (5));

            const auto requests = device->getRequests();
            ASSERT_EQ (requests.size(), 5u);
            const auto waited = outcome.time - requests.back().time;
            // One wait of 2000 ms, not two; the window notices the end of its thread within 100 ms (more on a slow
            // machine).
            EXPECT_GE (waited, 1990.0);
            timing.measured ("the reading ended after the last request", waited, 3900.0);

            EXPECT_FALSE (device->isDeviceOpen());
            EXPECT_EQ (device->getCellRawData (0), nullptr); // the cells read before were released
            EXPECT_TRUE (pedal->waitUntilIdle (2000));
            EXPECT_FALSE (pedal->isEditorMode());
            expectNoGuardHeld();
        });
}

TEST_F (ReadAllCells, ALostConnectionEndsTheReadingAsAFailureWithoutWaitingForTheReply)
{
    test::measureUpToThreeTimes (
        [this]
        {
            TearDown();
            SetUp();
        },
        [&] (test::TimingTry& timing)
        {
            open ("Vora R1ad", 10,
                  [this] (int cell)
                  {
                      if (cell == 2)
                          device->loseConnection();
                  });

            ASSERT_TRUE (waitForOutcome (10000));
            const auto& outcome = manager->outcomes.front();

            EXPECT_EQ (outcome.result.getErrorMessage(), "Unable to read \"Vora R1ad\" presets");
            EXPECT_EQ (requestedCells(), range (3));
            timing.measured ("the reading ended after the last request (the reply wait is 2000 ms)",
                             outcome.time - device->getRequests().back().time, 1900.0);
            EXPECT_FALSE (device->isDeviceOpen());
            expectNoGuardHeld();
        });
}

TEST_F (ReadAllCells, CancellingWhileACellIsAwaitedEndsTheReadingAtOnceAndLeavesNothingHeld)
{
    test::measureUpToThreeTimes (
        [this]
        {
            TearDown();
            SetUp();
        },
        [&] (test::TimingTry& timing)
        {
            open ("Vora R1ad", 100,
                  [this] (int cell)
                  {
                      if (cell == 1)
                          pedal->setSilent (true);
                  });

            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getRequests().size() == 2; }, 5000));
            test::pumpMessages (300); // well inside the 2000 ms wait for cell 1

            auto* window = findLoadingWindow();
            ASSERT_NE (window, nullptr);
            auto* cancel = findButton (*window);
            ASSERT_NE (cancel, nullptr);
            EXPECT_EQ (cancel->getButtonText(), "Cancel");

            const auto clicked = now();
            cancel->triggerClick();

            ASSERT_TRUE (waitForOutcome (3000));
            const auto& outcome = manager->outcomes.front();

            // The window gives the thread 100 ms and checks it every 100 ms: far less than the 1700 ms that were left
            // of the reply wait when the button was clicked.
            timing.measured ("the reading ended once cancelled", outcome.time - clicked, 1500.0);
            EXPECT_EQ (outcome.result.getErrorMessage(), " Reading \"Vora R1ad\": canceled by user");
            EXPECT_EQ (requestedCells(), range (2));

            // Had the thread been killed in its wait, its guards would still be counted.
            EXPECT_FALSE (device->isDeviceOpen());
            expectNoGuardHeld();
            EXPECT_EQ (findLoadingWindow(), nullptr);

            // A later reading of the same device is not passed by a signal the cancel left behind.
            pedal->setSilent (false);
            manager->outcomes.clear();
            const auto index = layer->getInputNames().indexOf (pedal->getPortName());
            device->beforeRequest = nullptr;
            ASSERT_TRUE (device->openDevice (index, index, false).wasOk());
            ASSERT_TRUE (waitForOutcome (30000));
            EXPECT_TRUE (manager->outcomes.front().result.wasOk());
            expectCellsAsOnThePedal (100);
        });
}

// At a quit the manager goes while the window it dismissed waits for its reading to end: the reading's end, on a
// later message, finds no manager to tell, not a freed one.
TEST_F (ReadAllCells, AReadingThatEndsAfterItsManagerIsGoneTellsNoOne)
{
    open ("Vora R1ad", 100,
          [this] (int cell)
          {
              if (cell == 1)
                  pedal->setSilent (true);
          });

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getRequests().size() == 2; }, 5000));
    auto* window = findLoadingWindow();
    ASSERT_NE (window, nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    manager.reset();

    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return findLoadingWindow() == nullptr; }, 5000));
    test::pumpMessages (200);
    EXPECT_FALSE (device->isDeviceOpen());
    expectNoGuardHeld();
    manager = std::make_shared<RecordingManager>();
}

// The reading asked to stop by a quit, by the closing of its device and by its cancel button while it waits on a pedal
// that fell silent, answers late or was unplugged, at each of its first waits: the message thread is never held, no
// thread is killed, nothing stays held, and the manager is told what is true: the reading failed or was cancelled and
// the device is closed, or every cell holds what the pedal holds.
TEST_F (ReadAllCells, AReadingAskedToStopAtAnyOfItsWaitsNeverHoldsTheWindowAndTellsTheTruth)
{
    const auto rows =
        test::everyStopRow ({ 0, 2, 5 }, { test::JobStop::quit, test::JobStop::close, test::JobStop::cancel });

    test::JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("a " + test::describe (row.turn) + " pedal from message " + std::to_string (row.atMessage) +
                      ", stopped by a " + test::describe (row.stop));

        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                // A pedal of its own for each try.
                device.reset();
                manager->outcomes.clear();
                auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
                layer = owned.get();
                dori::MidiPortLayer::setInstance (std::move (owned));
                pedal = layer->addPedal ("R1ad", "1.30");
                ASSERT_NE (pedal, nullptr);

                // The pedal turns on the reading's thread, just before the request of the row's cell goes out: the
                // opening's own exchanges are not the reading's.
                const auto turned = std::make_shared<std::atomic<bool>> (false);
                auto* turning = pedal;
                test::JobStopWatch watch;
                open ("Vora R1ad", 20,
                      [turning, turned, row] (int cell)
                      {
                          if (cell == row.atMessage && ! turned->exchange (true))
                              test::turnPedal (*turning, row.turn, 700);
                      });
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return turned->load(); }, 10000))
                    << "the reading ended before its message " << row.atMessage;

                test::pumpMessages (100);
                const auto ended = watch.stopAndWait (
                    row.stop, "Loading ", [this] { device->closeDevice(); },
                    [this] { return ! manager->outcomes.empty() && findLoadingWindow() == nullptr; });

                watch.finish (tally, timing);
                ASSERT_TRUE (ended) << "the reading ends";
                test::pumpMessages (50);

                ASSERT_EQ (manager->outcomes.size(), 1u);
                const auto& outcome = manager->outcomes.front();

                if (outcome.result.wasOk())
                    expectCellsAsOnThePedal (20);
                else
                    EXPECT_FALSE (device->isDeviceOpen()) << outcome.result.getErrorMessage();

                expectNoGuardHeld();
            });
    }

    std::cout << tally.text() << "\n";
}

TEST_F (ReadAllCells, ADeviceWithoutCellsIsReadyAtOnce)
{
    test::measureUpToThreeTimes (
        [this]
        {
            TearDown();
            SetUp();
        },
        [&] (test::TimingTry& timing)
        {
            const auto start = now();
            open ("Vora R1ad", 0);

            ASSERT_TRUE (waitForOutcome (2000));
            EXPECT_TRUE (manager->outcomes.front().result.wasOk());
            timing.measured ("the opening took (a reply wait would be 2000 ms)", manager->outcomes.front().time - start,
                             1500.0);
            EXPECT_TRUE (requestedCells().empty());
            EXPECT_TRUE (device->isDeviceTimerRunning());
            expectNoGuardHeld();
        });
}

TEST_F (ReadAllCells, AReplyForAnotherCellIsStoredInItsOwnCellAndStillReleasesTheWait)
{
    pedal->setCellReplyOffset (1); // cell n is answered with cell n + 1, the last with cell 0
    open ("Vora R1ad", 100);

    ASSERT_TRUE (waitForOutcome (30000));
    EXPECT_TRUE (manager->outcomes.front().result.wasOk()) << manager->outcomes.front().result.getErrorMessage();
    EXPECT_EQ (requestedCells(), range (100));
    expectCellsAsOnThePedal (100);
}

TEST_F (ReadAllCells, ADeviceOpenedOnThePortOfOneThatGaveUpTakesNoAnswerOwedToThatOneForItsOwn)
{
    // A slow pedal: the reading gives up on cell 3, and its device is closed; a new device opens on the same port at
    // once, as the port scan does, while the answer for cell 3 is still owed, and reads every cell.
    open ("Vora R1ad", 100,
          [this] (int cell)
          {
              if (cell == 3)
                  pedal->setReplyLatency (dori::KivHrdwDevice::LoadDeviceDataThread::cellReplyWaitMs + 300);
          });

    ASSERT_TRUE (waitForOutcome (10000));
    ASSERT_TRUE (manager->outcomes.front().result.failed());
    ASSERT_FALSE (device->isDeviceOpen());
    manager->outcomes.clear();
    pedal->clearLog();

    const auto isIdentityRequest = [] (const juce::MidiMessage& m)
    { return m.getRawDataSize() == 6 && m.getRawData()[1] == 0x7E && m.getRawData()[4] == 0x01; };

    // The pedal answers in order: the identity is answered after cell 3, and once its request is in, what comes after
    // it may be answered at once.
    pedal->setReplyLatency (700);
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

    open ("Vora R1ad", 100);
    pace.join();
    ASSERT_TRUE (waitForOutcome (30000));
    EXPECT_TRUE (manager->outcomes.front().result.wasOk()) << manager->outcomes.front().result.getErrorMessage();

    // The answer owed to the old device left after the new one asked for the pedal's identity: the new device met it.
    double asked = -1.0, owedLeft = -1.0;

    for (const auto& entry : pedal->getLog())
    {
        const auto* d = entry.message.getRawData();

        if (asked < 0.0 && entry.direction == dori::VirtualPedal::Direction::received &&
            isIdentityRequest (entry.message))
            asked = entry.realTime;
        else if (owedLeft < 0.0 && entry.direction == dori::VirtualPedal::Direction::sent &&
                 entry.message.getRawDataSize() > 8 && d[0] == 0xF0 && d[4] == 0x08)
            owedLeft = entry.realTime;
    }

    ASSERT_GE (asked, 0.0);
    EXPECT_GT (owedLeft, asked);

    // Every cell read once, each answered by its own reply: the copies are the pedal's.
    EXPECT_EQ (requestedCells(), range (100));
    expectCellsAsOnThePedal (100);
}

TEST_F (ReadAllCells, TheWindowNamesThePortWhenTheDeviceHasNoName)
{
    open ("", 3);

    auto* window = findLoadingWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Loading \"" + pedal->getPortName() + "\" data...");

    ASSERT_TRUE (waitForOutcome (5000));
    EXPECT_TRUE (manager->outcomes.front().result.wasOk());
}

} // namespace
