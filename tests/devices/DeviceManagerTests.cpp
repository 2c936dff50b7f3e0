/*
 * Tests the base device manager with fake pedals, so no port is ever opened. Listener calls land
 * in one log with their thread, and the tests compare that log in full, so a missing, extra or
 * misordered call fails alike. Direct notifications arrive within the call, while codes posted by
 * a device arrive through the message loop, which a test has to pump before it looks. The fixture
 * makes a new manager for each test, and afterwards detaches the listeners, drops the manager and
 * drains the queue, in that order. The last tests cover the pan law and the gain state a new
 * manager starts with.
 */
#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

/** A pedal without a MIDI side whose open state, answers and closings the test controls and counts. */
class FakeDevice : public dori::KivDevice
{
public:
    FakeDevice (dori::KivDeviceManager* manager, const juce::String& name)
        : KivDevice (manager, name, 0x65)
    {
    }

    // Replaces the base answer, so a test can close the ports by flipping a flag while the device
    // stays the manager's current one.
    bool isDeviceOpen() const override { return open; }

    void closeDevice() override
    {
        ++closeCount;
        open = false;
        // The base class still does its own closing after the count and the flag are updated.
        KivDevice::closeDevice();
    }

    bool supportsEffectInstall() const override { return true; }
    // Differs from the 0.0 that the manager gives without an open device, so the two answers
    // cannot be confused.
    double getMemoryUsagePercent() const override { return 42.5; }

    bool hasTuner() const override { return features; }
    // Stays true even when features is false. A false answer from the manager can then only mean
    // that it checked hasTuner first; rhythm and tap tempo below work the same way.
    bool isTunerOn() const override { return true; }
    // The three features share one counter, so a test that wants to tell them apart uses a new
    // device for each.
    void toggleTuner (juce::Component*) override { ++toggles; }
    bool hasRhythm() const override { return features; }
    bool isRhythmOn() const override { return true; }
    void toggleRhythm (juce::Component*) override { ++toggles; }
    bool hasTapTempo() const override { return features; }
    bool isTapTempoOn() const override { return true; }
    void toggleTapTempo (juce::Component*) override { ++toggles; }

    // Keeps the flag of each request, so a test sees both how many were sent and whether they
    // asked to bypass the queue.
    void sendIdentityRequest (bool immediate) override { identityRequests.push_back (immediate); }
    void setEditorMode (bool on) override { editorModeCalls.push_back (on); }

    bool open = true;
    bool features = true;
    int closeCount = 0;
    int toggles = 0;
    std::vector<bool> identityRequests;
    std::vector<bool> editorModeCalls;
};

/** The manager as the base class has it, with the finding and opening of pedals left out. */
class TestManager : public dori::KivDeviceManager
{
public:
    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result&) override {}
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}
    void handleConnectionLost() override { ++connectionLostCalls; }

    // Sets the current device directly and tells no listener, so the log stays empty. The manager
    // becomes a co-owner, and a null pointer takes the current device away.
    void makeCurrent (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }

    int connectionLostCalls = 0;

private:
    // The version getter returns a reference, so the empty string has to live as long as the
    // manager.
    const juce::String none;
};

struct Call
{
    juce::String listener;
    juce::String operation;
    bool onMessageThread;

    // The thread counts too: the right call on the wrong thread makes a log comparison fail.
    bool operator== (const Call& other) const
    {
        return listener == other.listener && operation == other.operation && onMessageThread == other.onMessageThread;
    }
};

// GoogleTest prints a Call through this operator when a comparison fails. The thread is mentioned
// only when it was the wrong one.
std::ostream& operator<< (std::ostream& os, const Call& call)
{
    return os << call.listener << "." << call.operation << (call.onMessageThread ? "" : " (off the message thread)");
}

/** Records every listener call it receives into a log shared with the others, and can run a step inside it. */
class RecordingListener : public dori::KivDeviceManager::Listener
{
public:
    RecordingListener (const juce::String& listenerName, std::vector<Call>& callLog)
        : name (listenerName)
        , log (callLog)
    {
    }

    void deviceScanFinished() override { record ("deviceScanFinished"); }
    void deviceListChanged() override { record ("deviceListChanged"); }
    void deviceOpened() override { record ("deviceOpened"); }
    void deviceClosed() override { record ("deviceClosed"); }
    void currentCellChanged() override { record ("currentCellChanged"); }
    void patchChangedOnDevice() override { record ("patchChangedOnDevice"); }
    void memoryUsageChanged() override { record ("memoryUsageChanged"); }
    void tunerStateChanged() override { record ("tunerStateChanged"); }
    void rhythmStateChanged() override { record ("rhythmStateChanged"); }
    void tapTempoStateChanged() override { record ("tapTempoStateChanged"); }

    // Optional step that runs within the listener call, used to change the listener list or
    // question the manager in the middle of a pass.
    std::function<void()> inside;

private:
    void record (const juce::String& operation)
    {
        // Logged before the step runs, so a listener that removes itself still leaves its entry.
        // The thread is asked for here, inside the call, because that is the thread the manager
        // used.
        log.push_back ({ name, operation, juce::MessageManager::getInstance()->isThisTheMessageThread() });

        if (inside)
            inside();
    }

    juce::String name;
    // Belongs to the fixture. Sharing it is what makes the order between different listeners
    // visible.
    std::vector<Call>& log;
};

class DeviceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These managers stand alone: no forum manager listens in.
        dori::KivDeviceManager::setForumManagerMaker ({});
        manager = std::make_shared<TestManager>();
    }

    void TearDown() override
    {
        // A test may already have destroyed the manager itself. Otherwise the listeners must leave
        // before it goes, since it was handed plain pointers to them.
        if (manager != nullptr)
            for (auto& l : listeners)
                manager->removeListener (l.get());

        manager.reset();
        // The maker emptied in SetUp is static and would outlast this test, so the wiring is
        // installed again for the tests that follow.
        dori::KivWiring::install();

        // Nothing posted by one test may reach the next.
        test::pumpMessages (20);
    }

    // The listener is owned by the fixture and the manager gets a plain pointer. Holding it
    // through unique_ptr keeps the returned reference good when the vector grows, and keeps the
    // object alive after it has been removed from the manager, even from inside its own call.
    RecordingListener& addListener (const juce::String& name)
    {
        listeners.push_back (std::make_unique<RecordingListener> (name, calls));
        manager->addListener (listeners.back().get());
        return *listeners.back();
    }

    // The test and the manager share the device. A test that checks whether the manager let go has
    // to drop its own copy first.
    std::shared_ptr<FakeDevice> makeOpenCurrentDevice (const juce::String& name = "Vora R1ad")
    {
        auto device = std::make_shared<FakeDevice> (manager.get(), name);
        manager->makeCurrent (device);
        return device;
    }

    // Picks one operation out of the log, for checks on how often it was called.
    std::vector<Call> callsOf (const juce::String& operation) const
    {
        std::vector<Call> result;

        for (auto& c : calls)
            if (c.operation == operation)
                result.push_back (c);

        return result;
    }

    std::shared_ptr<TestManager> manager;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    std::vector<Call> calls;
};

//==============================================================================
struct NotifyCase
{
    // Points to a member of the base manager and is called on a TestManager, so one loop body can
    // serve all the notifications.
    void (dori::KivDeviceManager::*notify)();
    const char* operation;
};

const NotifyCase notifyCases[] = {
    { &dori::KivDeviceManager::notifyScanFinished, "deviceScanFinished" },
    { &dori::KivDeviceManager::notifyDeviceListChanged, "deviceListChanged" },
    { &dori::KivDeviceManager::notifyDeviceOpened, "deviceOpened" },
    { &dori::KivDeviceManager::notifyDeviceClosed, "deviceClosed" },
    { &dori::KivDeviceManager::notifyCurrentCellChanged, "currentCellChanged" },
    { &dori::KivDeviceManager::notifyPatchChangedOnDevice, "patchChangedOnDevice" },
    { &dori::KivDeviceManager::notifyMemoryUsageChanged, "memoryUsageChanged" },
    { &dori::KivDeviceManager::notifyTunerStateChanged, "tunerStateChanged" },
    { &dori::KivDeviceManager::notifyRhythmStateChanged, "rhythmStateChanged" },
    { &dori::KivDeviceManager::notifyTapTempoStateChanged, "tapTempoStateChanged" },
};

TEST_F (DeviceManagerTest, EveryNotificationCallsItsOwnOperationOnEveryListenerLastAddedFirst)
{
    addListener ("first");
    addListener ("second");
    addListener ("third");

    for (const auto& c : notifyCases)
    {
        SCOPED_TRACE (c.operation);
        // Cleared for each case, so the full comparison below also shows that no other operation
        // was called along with the expected one.
        calls.clear();

        ((*manager).*(c.notify))();

        // The calls have to be in the log as soon as notify returns, because nothing pumps
        // messages in between.
        const std::vector<Call> expected{ { "third", c.operation, true },
                                          { "second", c.operation, true },
                                          { "first", c.operation, true } };
        EXPECT_EQ (calls, expected);
    }
}

TEST_F (DeviceManagerTest, AListenerIsInTheListOnceAndANullOneIsIgnored)
{
    auto& listener = addListener ("one");
    // Adding the same listener again must not give it a second call: the count below stays at 1.
    manager->addListener (&listener);
    manager->addListener (nullptr);

    manager->notifyDeviceOpened();
    EXPECT_EQ (calls.size(), 1u);

    manager->removeListener (&listener);
    manager->removeListener (&listener); // absent by now: nothing happens
    manager->removeListener (nullptr);
    calls.clear();

    manager->notifyDeviceOpened();
    EXPECT_TRUE (calls.empty());
}

TEST_F (DeviceManagerTest, ListenersThatLeaveOrJoinDuringAPassDoNotDisturbTheOthers)
{
    // A listener that removes itself: the ones added before it are still called.
    {
        auto& a = addListener ("a");
        auto& b = addListener ("b");
        auto& c = addListener ("c");
        // As the last one added, c is called first, so it leaves the list while b and a are still
        // waiting for their turn.
        c.inside = [&] { manager->removeListener (&c); };

        manager->notifyDeviceClosed();
        EXPECT_EQ (calls,
                   (std::vector<Call>{
                       { "c", "deviceClosed", true }, { "b", "deviceClosed", true }, { "a", "deviceClosed", true } }));

        calls.clear();
        manager->notifyDeviceClosed();
        EXPECT_EQ (calls, (std::vector<Call>{ { "b", "deviceClosed", true }, { "a", "deviceClosed", true } }));

        // Empties the manager's list, so the next block starts with its own listeners only.
        manager->removeListener (&a);
        manager->removeListener (&b);
        calls.clear();
    }

    // One that removes itself and the one before it: the pass goes on from the new last entry.
    {
        auto& a = addListener ("a2");
        auto& b = addListener ("b2");
        auto& c = addListener ("c2");
        auto& d = addListener ("d2");
        // The list is a2, b2, c2, d2 and the pass begins at d2, index 3. After both removals only
        // indexes 0 and 1 are left, so the pass has to step down to b2 at index 1 and not read
        // index 2. c2 left before its turn and must not be called.
        d.inside = [&]
        {
            manager->removeListener (&c);
            manager->removeListener (&d);
        };

        manager->notifyDeviceOpened();
        EXPECT_EQ (calls, (std::vector<Call>{ { "d2", "deviceOpened", true },
                                              { "b2", "deviceOpened", true },
                                              { "a2", "deviceOpened", true } }));

        manager->removeListener (&a);
        manager->removeListener (&b);
        calls.clear();
    }

    // One added during a pass hears only the next pass.
    {
        auto& a = addListener ("a3");
        // Built by hand, because the fixture's addListener would register it at once instead of
        // during the pass.
        listeners.push_back (std::make_unique<RecordingListener> ("late", calls));
        auto* late = listeners.back().get();
        a.inside = [&] { manager->addListener (late); };

        manager->notifyTunerStateChanged();
        EXPECT_EQ (calls, (std::vector<Call>{ { "a3", "tunerStateChanged", true } }));

        // Without the step, the second pass shows the plain order: the late listener was added
        // last and is therefore called first.
        a.inside = nullptr;
        calls.clear();
        manager->notifyTunerStateChanged();
        EXPECT_EQ (calls,
                   (std::vector<Call>{ { "late", "tunerStateChanged", true }, { "a3", "tunerStateChanged", true } }));
    }
}

//==============================================================================
TEST_F (DeviceManagerTest, CodesPostedOnAnyThreadReachTheirListenerOperationLaterOnTheMessageThread)
{
    struct CodeCase
    {
        int code;
        const char* operation;
    };

    const CodeCase cases[] = {
        { 2, "currentCellChanged" }, { 3, "patchChangedOnDevice" }, { 4, "tunerStateChanged" },
        { 5, "rhythmStateChanged" }, { 6, "tapTempoStateChanged" }, { 7, "memoryUsageChanged" },
    };

    addListener ("first");
    addListener ("second");
    auto device = makeOpenCurrentDevice();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        calls.clear();

        // From a worker, as the MIDI input and the reading thread post them...
        std::thread poster ([&] { device->notifyDeviceManagerAsync (c.code); });
        // Waiting for the worker before posting again fixes the order of the two posts and leaves
        // nothing running while the log is read.
        poster.join();
        // ...and from the message thread itself: never called while the poster still runs.
        device->notifyDeviceManagerAsync (c.code);
        // This test body occupies the message thread, so a posted code cannot have been delivered
        // yet. An entry here would mean that the listener was called directly from the post.
        EXPECT_TRUE (calls.empty());

        // Two posts to two listeners make four calls.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return calls.size() >= 4; }, 2000));
        // Gives a surplus call time to show up, which the full comparison would then catch.
        test::pumpMessages (10);

        const std::vector<Call> once{ { "second", c.operation, true }, { "first", c.operation, true } };
        std::vector<Call> expected (once);
        // Each post is a complete pass, so the expected order is second, first, second, first.
        expected.insert (expected.end(), once.begin(), once.end());
        EXPECT_EQ (calls, expected);
    }

    // None of the codes 2 to 7 may end up in the connection-lost operation.
    EXPECT_EQ (manager->connectionLostCalls, 0);
}

TEST_F (DeviceManagerTest, CodeOneGoesToTheConnectionLostOperationAndOtherCodesNowhere)
{
    addListener ("listener");
    auto device = makeOpenCurrentDevice();

    // The direct neighbours of the range 1 to 7, then a negative code and one far outside.
    for (int code : { 0, 8, -1, 100 })
        device->notifyDeviceManagerAsync (code);

    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    test::pumpMessages (50);
    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (manager->connectionLostCalls, 0);

    device->notifyDeviceManagerAsync (1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return manager->connectionLostCalls > 0; }, 2000));
    EXPECT_EQ (manager->connectionLostCalls, 1);
    EXPECT_TRUE (calls.empty()); // the base manager's body tells nobody
}

TEST_F (DeviceManagerTest, ACodeCountsOnlyWhileTheManagersCurrentDeviceIsOpen)
{
    addListener ("listener");
    auto current = makeOpenCurrentDevice();
    // Made with the same manager but never made current, so its codes reach a manager whose
    // current device is another one.
    auto other = std::make_shared<FakeDevice> (manager.get(), "Vora D1Uva");

    // The posting device's own state does not count: a closed, non-current device still gets through...
    other->open = false;
    other->notifyDeviceManagerAsync (2);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! calls.empty(); }, 2000));
    EXPECT_EQ (callsOf ("currentCellChanged").size(), 1u);

    // ...but not while the current device's ports are closed.
    calls.clear();
    current->open = false;
    current->notifyDeviceManagerAsync (2);
    test::pumpMessages (50);
    EXPECT_TRUE (calls.empty());

    // Nor once the current device was closed after the code was posted.
    current->open = true;
    // The code is posted while the device is open, and the device is closed before the loop runs.
    // The state is therefore judged at delivery and not at posting, and code 4 is dropped.
    current->notifyDeviceManagerAsync (4);
    manager->closeDevice();
    test::pumpMessages (50);
    // The one entry comes from closeDevice itself; a tunerStateChanged next to it would be the
    // stale code getting through.
    EXPECT_EQ (calls, (std::vector<Call>{ { "listener", "deviceClosed", true } }));
}

TEST_F (DeviceManagerTest, ACodeFromADeviceDestroyedBeforeDeliveryReachesNobody)
{
    addListener ("listener");
    auto current = makeOpenCurrentDevice();
    auto other = std::make_shared<FakeDevice> (manager.get(), "Vora D1Uva");

    other->notifyDeviceManagerAsync (2);
    // No messages were pumped since the post, so the code is still on its way when its sender is
    // destroyed.
    other.reset();
    // Serves as a marker: it is posted after the orphaned code, so once it arrives the earlier one
    // has had its turn.
    current->notifyDeviceManagerAsync (4);

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! calls.empty(); }, 2000));
    test::pumpMessages (20);
    EXPECT_EQ (calls, (std::vector<Call>{ { "listener", "tunerStateChanged", true } }));
}

//==============================================================================
TEST_F (DeviceManagerTest, ClosingWithoutAnOpenDeviceCallsNothingAndTellsNobody)
{
    addListener ("listener");

    manager->closeDevice();
    EXPECT_TRUE (calls.empty());

    // A current device whose ports are closed stays current and is not closed again.
    auto device = makeOpenCurrentDevice();
    // Flipped directly, without closeDevice, so closeCount is still 0 when the manager is asked to
    // close.
    device->open = false;
    manager->closeDevice();

    EXPECT_EQ (device->closeCount, 0);
    EXPECT_EQ (manager->getCurrentDevice(), device);
    EXPECT_TRUE (calls.empty());
}

TEST_F (DeviceManagerTest, ClosingAnOpenDeviceClosesItOnceReleasesItAndThenTellsTheListeners)
{
    auto device = makeOpenCurrentDevice();
    // Lets the listener and the final check look at the device without keeping it alive.
    std::weak_ptr<FakeDevice> weakDevice = device;
    // The three starting values are the opposite of what is expected, so a listener that was never
    // called cannot pass the checks.
    int closesSeenByListener = -1;
    bool currentSeenByListener = true;
    juce::String nameSeenByListener = "unset";

    auto& listener = addListener ("listener");
    listener.inside = [&]
    {
        // Asked from inside deviceClosed, because the order matters: by then the device must be
        // closed and no longer current, or a listener that refreshes itself would still show the
        // old one.
        currentSeenByListener = manager->getCurrentDevice() != nullptr;
        nameSeenByListener = manager->getCurrentDeviceName();

        // Succeeds here because the test still holds its own copy. It reads the close count as it
        // stood at the moment of the call.
        if (auto d = weakDevice.lock())
            closesSeenByListener = d->closeCount;
    };

    manager->closeDevice();

    EXPECT_EQ (device->closeCount, 1);
    EXPECT_EQ (closesSeenByListener, 1);
    EXPECT_FALSE (currentSeenByListener);
    EXPECT_EQ (nameSeenByListener, juce::String());
    EXPECT_EQ (calls, (std::vector<Call>{ { "listener", "deviceClosed", true } }));

    // Drops the test's own copy. If the manager had kept one, the weak pointer would not be
    // expired.
    device.reset();
    EXPECT_TRUE (weakDevice.expired()); // the manager kept no copy

    calls.clear();
    // No device is current any more, so a second close has nothing to tell.
    manager->closeDevice();
    EXPECT_TRUE (calls.empty());
}

TEST_F (DeviceManagerTest, QuestionsAboutTheCurrentDeviceAreAnsweredOnlyWhileItIsOpen)
{
    // Without a device the answers are neutral values, so callers need no check of their own
    // beforehand.
    EXPECT_EQ (manager->getCurrentDeviceName(), juce::String());
    EXPECT_FALSE (manager->currentDeviceSupportsEffectInstall());
    EXPECT_EQ (manager->getCurrentMemoryUsagePercent(), 0.0);
    EXPECT_FALSE (manager->isDeviceOpen());
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);

    auto device = makeOpenCurrentDevice ("Vora V1a");
    EXPECT_TRUE (manager->isDeviceOpen());
    EXPECT_EQ (manager->getCurrentDeviceName(), "Vora V1a");
    EXPECT_TRUE (manager->currentDeviceSupportsEffectInstall());
    EXPECT_EQ (manager->getCurrentMemoryUsagePercent(), 42.5);

    manager->requestDeviceIdentity();
    manager->setDeviceEditorMode (true);
    EXPECT_EQ (device->identityRequests, std::vector<bool>{ false }); // through the send queue
    EXPECT_EQ (device->editorModeCalls, std::vector<bool>{ true });

    // The device stays current and only its ports count as closed, yet the answers must be the
    // same as with no device at all.
    device->open = false;
    EXPECT_FALSE (manager->isDeviceOpen());
    EXPECT_EQ (manager->getCurrentDeviceName(), juce::String());
    EXPECT_FALSE (manager->currentDeviceSupportsEffectInstall());
    EXPECT_EQ (manager->getCurrentMemoryUsagePercent(), 0.0);

    manager->requestDeviceIdentity();
    manager->setDeviceEditorMode (false);
    // Both lists still hold the one entry from before, so the two calls above were dropped and not
    // passed to a closed device.
    EXPECT_EQ (device->identityRequests.size(), 1u);
    EXPECT_EQ (device->editorModeCalls.size(), 1u);
}

TEST_F (DeviceManagerTest, TunerRhythmAndTapTempoNeedOnlyACurrentDeviceThatHasThem)
{
    struct Forwarder
    {
        const char* what;
        // Pointers to members let the same steps run for the three features, so a difference in
        // how one of them is forwarded shows up under its own name.
        bool (dori::KivDeviceManager::*has)();
        bool (dori::KivDeviceManager::*isOn)();
        void (dori::KivDeviceManager::*toggle) (juce::Component*);
    };

    const Forwarder forwarders[] = {
        { "tuner", &dori::KivDeviceManager::currentDeviceHasTuner, &dori::KivDeviceManager::isCurrentDeviceTunerOn,
          &dori::KivDeviceManager::toggleCurrentDeviceTuner },
        { "rhythm", &dori::KivDeviceManager::currentDeviceHasRhythm, &dori::KivDeviceManager::isCurrentDeviceRhythmOn,
          &dori::KivDeviceManager::toggleCurrentDeviceRhythm },
        { "tap tempo", &dori::KivDeviceManager::currentDeviceHasTapTempo,
          &dori::KivDeviceManager::isCurrentDeviceTapTempoOn, &dori::KivDeviceManager::toggleCurrentDeviceTapTempo },
    };

    for (const auto& f : forwarders)
    {
        SCOPED_TRACE (f.what);
        auto& m = *manager;

        // Takes away the device of the previous round, so each feature starts with none. The
        // toggle below must then do nothing.
        manager->makeCurrent (nullptr);
        EXPECT_FALSE ((m.*(f.has))());
        EXPECT_FALSE ((m.*(f.isOn))());
        (m.*(f.toggle)) (nullptr);

        // Closed ports do not matter here, only a current device.
        auto device = makeOpenCurrentDevice();
        // Unlike the name or the memory usage, these questions must still reach a device whose
        // ports are closed.
        device->open = false;
        EXPECT_TRUE ((m.*(f.has))());
        EXPECT_TRUE ((m.*(f.isOn))());
        (m.*(f.toggle)) (nullptr);
        // The count is 1 although toggle was called twice: the first call had no current device to
        // go to.
        EXPECT_EQ (device->toggles, 1);

        // A device without the feature is never asked whether it is on, nor toggled.
        device->features = false;
        // The same device, still current, now says it lacks the feature. Its own isOn would answer
        // true, so the false below has to come from the manager.
        EXPECT_FALSE ((m.*(f.has))());
        EXPECT_FALSE ((m.*(f.isOn))());
        (m.*(f.toggle)) (nullptr);
        EXPECT_EQ (device->toggles, 1);
    }
}

TEST_F (DeviceManagerTest, DestroyingTheManagerClosesItsDeviceEvenWithClosedPortsAndTellsNobody)
{
    addListener ("listener");
    auto device = makeOpenCurrentDevice();
    // With closed ports closeDevice would leave this device alone, so the count of 1 below shows
    // that destruction closes it without asking whether it is open.
    device->open = false;

    // The listener is still registered at this point, which gives the empty log its meaning. The
    // test's own copy of the device keeps closeCount readable afterwards.
    manager.reset();

    EXPECT_EQ (device->closeCount, 1);
    EXPECT_TRUE (calls.empty());
}

TEST_F (DeviceManagerTest, ANewManagerHasNoDeviceNoForumManagerWithoutAMakerAndStaysActive)
{
    EXPECT_FALSE (manager->isStarted());
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);
    // Null because SetUp emptied the maker before this manager was built.
    EXPECT_EQ (manager->getForumManager(), nullptr);
    EXPECT_FALSE (manager->deviceQuery());
    EXPECT_FALSE (manager->handleCellSelected (3));

    // The lobby's pair: it reads isActive, sets false, and later puts back what it read.
    manager->setActive (false);
    EXPECT_TRUE (manager->isActive());
}

//==============================================================================
struct PanCase
{
    // Gain, pan and mute are the input, left and right the expected channel gains. Pan runs from
    // -1 at the left edge to 1 at the right.
    float gain, pan;
    bool muted;
    float left, right;
};

TEST (DeviceManagerAudioGain, TheLinearPanLawSplitsTheGainBetweenTheChannelsAndMutingSilencesBoth)
{
    // For an unmuted case the left side is gain * (1 - pan) / 2 and the right side gain * (1 +
    // pan) / 2, with the pan first limited to -1 to 1. Gain 0.8 and pan 0.5 give 0.8 * 0.25 = 0.2
    // and 0.8 * 0.75 = 0.6. The two sides add up to the gain, wherever the pan stands.
    const PanCase cases[] = {
        { 1.0f, 0.0f, false, 0.5f, 0.5f },  // the centre: half on each side, a constant level summed to mono
        { 1.0f, -1.0f, false, 1.0f, 0.0f }, // hard left
        { 1.0f, 1.0f, false, 0.0f, 1.0f },  // hard right
        { 0.8f, 0.5f, false, 0.2f, 0.6f },  // the gain scales both sides
        { 1.0f, 0.0f, true, 0.0f, 0.0f },   // muted
        { 2.0f, -0.5f, true, 0.0f, 0.0f },  // muted whatever gain and pan say
        { 1.0f, 3.0f, false, 0.0f, 1.0f },  // a pan past the edge stays at the edge
        { 1.0f, -7.0f, false, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto gains = dori::KivDeviceManager::linearPanGains (c.gain, c.pan, c.muted);
        // Compared with a small tolerance, because products such as 0.8 * 0.25 need not match the
        // literal to the last bit.
        EXPECT_FLOAT_EQ (gains.left, c.left) << "gain " << c.gain << " pan " << c.pan << " muted " << c.muted;
        EXPECT_FLOAT_EQ (gains.right, c.right) << "gain " << c.gain << " pan " << c.pan << " muted " << c.muted;
    }
}

TEST_F (DeviceManagerTest, ANewManagerCarriesUnityGainAtTheCentreUnmutedWithItsChannelGainsSettled)
{
    EXPECT_FLOAT_EQ (manager->getGain(), 1.0f);
    EXPECT_FLOAT_EQ (manager->getPan(), 0.0f);
    EXPECT_FALSE (manager->isMuted());

    // Gives 0.5 for each side, taken from the pan law itself, so this test follows the law if it
    // changes.
    const auto expected = dori::KivDeviceManager::linearPanGains (1.0f, 0.0f, false);

    struct Smoothed
    {
        const char* name;
        const juce::SmoothedValue<float>& value;
        float expected;
    };

    const Smoothed smoothed[] = {
        { "gain", manager->getSmoothedGain(), 1.0f },
        { "left", manager->getLeftChannelGain(), expected.left },
        { "right", manager->getRightChannelGain(), expected.right },
    };

    // Nothing ramps from a value the manager never had.
    for (const auto& s : smoothed)
    {
        // Current and target value must both be in place. A matching target alone would still
        // allow a ramp up from some other start value when audio begins.
        EXPECT_FLOAT_EQ (s.value.getCurrentValue(), s.expected) << s.name;
        EXPECT_FLOAT_EQ (s.value.getTargetValue(), s.expected) << s.name;
        EXPECT_FALSE (s.value.isSmoothing()) << s.name;
    }
}

} // namespace
