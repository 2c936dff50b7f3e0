/*
 * Drives the device manager's port scan, the opening and closing of pedals, and its model factory
 * against virtual ports and pedals in the same process. A test plugs pedals into a virtual port
 * layer, fires one tick of the scan timer by hand, waits for the probes and then looks at the
 * names, the log text, the events and the messages the pedal received. Error boxes, commands and
 * lost connections arrive through the message loop, so the helpers pump it before they look. The
 * layer, the application object and the settings folder are shared by the whole process, so the
 * fixtures set them up and take them down in a fixed order.
 */
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour_models/DoriFourBase.h"
#include "editor/devices/nfour_models/DoriR1Ov.h"
#include "editor/devices/nfour_models/DoriR1Uv.h"
#include "editor/devices/nfour_models/DoriV1a.h"
#include "editor/devices/nfour_models/DoriV3Az.h"
#include "editor/devices/nfour_models/DoriV3e.h"
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/nfour_models/DoriV5i.h"
#include "editor/devices/nfour_models/DoriZ1u.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MessageThreadHoldMeter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <numeric>

namespace
{

using dori::KivHrdwDeviceManager;

/** The far end of a port pair that answers the identity request, and nothing else, with the identity a
    test gives it: device ids and sub-types that no model of the virtual pedals has. It replies from a
    thread of its own, as a pedal's port does.
*/
class IdentityOnlyPedal : private dori::VirtualMidiPortPair::Device
{
public:
    // Builds the reply once and then attaches itself to the pair. The firmware must have four
    // characters, since exactly four are sent: 1.00 goes out as 31 2E 30 30.
    IdentityOnlyPedal (std::shared_ptr<dori::VirtualMidiPortPair> portPair, int deviceId, int subType,
                       const juce::String& firmware)
        : ports (std::move (portPair))
    {
        // The id and the sub-type are each followed by a zero byte, so both must fit in one
        // seven-bit data byte, as 0x6E and 5 do.
        const juce::uint8 bytes[] = { 0xF0,
                                      0x7E,
                                      0x00,
                                      0x06,
                                      0x02,
                                      0x52,
                                      (juce::uint8)deviceId,
                                      0x00,
                                      (juce::uint8)subType,
                                      0x00,
                                      (juce::uint8)firmware[0],
                                      (juce::uint8)firmware[1],
                                      (juce::uint8)firmware[2],
                                      (juce::uint8)firmware[3],
                                      0xF7 };
        reply = juce::MidiMessage (bytes, (int)sizeof (bytes));
        // Comes last, because a request can arrive as soon as the pair knows its device, and the
        // reply must be complete by then.
        ports->setDevice (this);
    }

    ~IdentityOnlyPedal() override
    {
        // Detached first, so that no new request can add a job while the pool is being emptied.
        // The wait for a reply still being sent is limited to 2000 ms.
        ports->setDevice (nullptr);
        replies.removeAllJobs (true, 2000);
    }

private:
    void handleMessageFromProgram (const juce::MidiMessage& message) override
    {
        const juce::uint8 request[] = { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 };

        // The sizes are compared first, so memcmp never reads past the end of a shorter message. A
        // message that is not exactly the request gets no answer.
        if (message.getRawDataSize() != (int)sizeof (request) ||
            std::memcmp (message.getRawData(), request, sizeof (request)) != 0)
            return;

        // The job carries its own copies of the pair and the reply, so it uses nothing of this
        // object from the other thread.
        replies.addJob ([p = ports, r = reply] { p->sendToProgram (r); });
    }

    std::shared_ptr<dori::VirtualMidiPortPair> ports;
    juce::MidiMessage reply;
    // One thread keeps the replies in the order of the requests. Declared last, the pool is
    // destroyed before the members above it.
    juce::ThreadPool replies{ 1 };
};

/** Counts what the manager tells its listeners. */
struct ManagerEvents : public dori::KivDeviceManager::Listener
{
    void deviceScanFinished() override { ++scansFinished; }
    void deviceListChanged() override { ++listChanges; }
    void deviceOpened() override { ++opened; }
    void deviceClosed() override { ++closed; }

    // The counters are never set back, so a test that works through several cases or tries
    // compares with the value from before.
    int scansFinished = 0;
    int listChanges = 0;
    int opened = 0;
    int closed = 0;
};

/** Stands in for the client window: performs the command that shows the scan log, and notes it. */
class CommandRecorder
    : public juce::Component
    , public juce::ApplicationCommandTarget
{
public:
    // Ends the chain of targets here: a command this object does not list is not passed on through
    // it.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        // A command has to be listed here before it can be routed to perform.
        commands.add (KivHrdwDeviceManager::showScanLogCommand);
    }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Show devices scan log", {}, "Device", 0);
    }
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        // Kept in order of arrival and with repeats, so a test can tell one request to show the
        // log from two.
        performed.add (info.commandID);
        return true;
    }

    juce::Array<int> performed;
};

bool isIdentityRequest (const juce::MidiMessage& message)
{
    const juce::uint8 request[] = { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 };
    // Demands all six bytes, including the 0x00 in third place; the size test in front keeps
    // memcmp inside the message.
    return message.getRawDataSize() == (int)sizeof (request) &&
           std::memcmp (message.getRawData(), request, sizeof (request)) == 0;
}

// Counts over everything the pedal has received since it was plugged in. Tests therefore take the
// count before a step and compare it after.
int countIdentityRequests (const dori::VirtualPedal& pedal)
{
    int count = 0;

    for (const auto& message : pedal.getReceivedMessages())
        count += isIdentityRequest (message) ? 1 : 0;

    return count;
}

// Searches the top-level components from the last one down and returns the first alert window
// whose name begins with the title, or nullptr. Only the start is compared, so the rest of the
// name may vary with the device.
juce::AlertWindow* findWindowStartingWith (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName().startsWith (title))
                return alert;

    return nullptr;
}

/** A virtual layer, the program's application object (the scan asks its idle state; boxes need it), the
    n/FOUR maker and a manager whose scans the test runs itself.
*/
class PortScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings left by an earlier run could change what the application object does, so the
        // folder goes before that object is made.
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);
        app->setClientComponent (&commands);
        // The virtual layer is in place before the manager exists, so the manager meets no other
        // ports.
        useNewLayer();
        manager = std::make_shared<KivHrdwDeviceManager>();
        manager->addListener (&events);
    }

    void TearDown() override
    {
        // A reading that a failed test left behind ends before its device goes.
        test::pumpMessagesUntil ([] { return findWindowStartingWith ("Loading ") == nullptr; }, 15000);
        // Boxes are closed while the manager and the application object are still there, since
        // ending a box can call back into them.
        closeBoxes();
        manager->removeListener (&events);
        // The manager goes before the pedals and the port layer that its devices may still be
        // using.
        manager.reset();
        dori::KivWiring::install();
        identityOnly.clear();
        dori::MidiPortLayer::setInstance (nullptr);
        app->setClientComponent (nullptr);
        dori::KivMain::deleteInstance();
        // Lets messages posted during the teardown be delivered now and not in the middle of the
        // next test.
        test::pumpMessages (20);
        settingsFolder().deleteRecursively();
    }

    // The fixture deletes this folder with its whole contents before and after each test, so
    // nothing that must last may be kept there.
    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    /** Replaces the process-wide port layer by an empty one: every port unplugged at once. */
    void useNewLayer()
    {
        // These pedals hold pairs of the old layer, so they are detached before that layer is
        // replaced.
        identityOnly.clear();
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        // The layer is handed over to the process-wide instance, so only a plain pointer is kept.
        // It is good until the next setInstance.
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
    }

    /** A pedal of the model, classic or n/FOUR; only a classic one is returned. */
    dori::VirtualPedal* addPedal (const juce::String& model, const juce::String& firmware)
    {
        // The n/FOUR models are looked up first. For them nullptr is the normal result, and a test
        // fetches such a pedal by its port name, as in getZxNPedal ("dori V3e 1").
        if (dori::VirtualZxNPedal::findModel (model) != nullptr)
        {
            EXPECT_NE (layer->addZxNPedal (model, firmware), nullptr) << model;
            return nullptr;
        }

        // The pedal belongs to the layer, so the returned pointer must not be used after
        // useNewLayer or removePortPair.
        auto* pedal = layer->addPedal (model, firmware);
        EXPECT_NE (pedal, nullptr) << model;
        return pedal;
    }

    /** A port pair whose far end answers only the identity request, with this identity. */
    void addIdentityOnlyPedal (const juce::String& portName, int deviceId, int subType, const juce::String& firmware)
    {
        auto ports = layer->addPortPair (portName);
        // A failed assertion leaves only this helper; the test that called it runs on and fails at
        // its own checks.
        ASSERT_NE (ports, nullptr);
        identityOnly.push_back (std::make_unique<IdentityOnlyPedal> (ports, deviceId, subType, firmware));
    }

    /** One tick of the scan timer, and its probes waited for; the timer itself is kept from firing between the
        test's own steps.
    */
    void scan()
    {
        // Called directly, so the scan starts now and not when a timer is due. The probes are
        // still at work when the call returns.
        manager->timerCallback();
        finishScan();
    }

    /** Waits for the probes of a scan under way; the timer the scan's end starts again is stopped. */
    void finishScan()
    {
        // Pumps messages while it waits, because the probes must not need a blocked message
        // thread; after 15 s the test fails instead of hanging.
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->isScanning(); }, 15000));
        // Without this a timer tick could start another scan between two steps and spoil the
        // counts of requests and events.
        manager->stopScanning();
    }

    /** Opens the found pedal and waits until it has been read and become current. */
    bool openAndWait (int index)
    {
        // The call does not tell whether the opening worked, so success is read from the current
        // device and from the loading window having gone. Callers assert the result before they
        // use the device.
        manager->openDevice (index);
        return test::pumpMessagesUntil (
            [this] { return manager->getCurrentDevice() != nullptr && findWindowStartingWith ("Loading ") == nullptr; },
            15000);
    }

    /** Waits for the error boxes that are due, returns their texts oldest first, and closes them. */
    juce::StringArray takeErrorBoxes (bool expectOne = true)
    {
        // With a box expected the wait ends as soon as one shows. With none expected there is
        // nothing to wait for, so 100 ms give an unwanted box the chance to appear.
        if (expectOne)
            test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 3000);
        else
            test::pumpMessages (100);

        juce::StringArray texts;
        juce::Array<juce::Component::SafePointer<juce::AlertWindow>> boxes;
        auto& desktop = juce::Desktop::getInstance();

        // The boxes are gathered first and closed in a second loop, because closing one can change
        // the desktop's list that is being walked.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                if (alert->getName() == "Error")
                    boxes.add (alert);

        // Only these boxes: a progress window of a reading must not be cancelled with them.
        for (auto& box : boxes)
        {
            // The text is taken before the box is dismissed, as afterwards the window may be
            // deleted.
            texts.add (test::messageOf (box));
            box->exitModalState (0);
        }

        // Dismissed boxes go away through the message loop; without this the next findAlert could
        // find one of them again.
        test::pumpMessages (30);
        return texts;
    }

    static void closeBoxes()
    {
        // Cancelling only asks the modal components to end, and the pumping below lets them do so.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (30);
    }

    dori::KivMain* app = nullptr;
    CommandRecorder commands;
    // Not owned; it points at the instance that MidiPortLayer holds and changes with each
    // useNewLayer.
    dori::VirtualMidiPortLayer* layer = nullptr;
    // Owned by the fixture and not by the layer, so they have to be cleared before the layer is
    // replaced or removed.
    std::vector<std::unique_ptr<IdentityOnlyPedal>> identityOnly;
    std::shared_ptr<KivHrdwDeviceManager> manager;
    ManagerEvents events;
};

} // namespace

//==============================================================================
TEST (PortPairing, PairsEachDoriOutputWithEveryInputOfItsNameIgnoringCase)
{
    // Output 1, DORI V3e 1, meets input 0 despite its case, and output 2 meets both spellings at
    // inputs 2 and 3. Synth is in both lists but is no dori port, and dori lonely 1 and Dori R1ad
    // 2 have no partner.
    const juce::StringArray inputs{ "dori v3e 1", "Synth", "dori R1ad 1", "Dori R1AD 1", "dori lonely 1" };
    const juce::StringArray outputs{ "Synth", "DORI V3e 1", "dori R1ad 1", "Dori R1ad 2" };

    std::vector<KivHrdwDeviceManager::DeviceEntry> pairs;
    KivHrdwDeviceManager::pairPorts (inputs, outputs, pairs);

    // Output order first, then input order; a pair carries the input's name and no identity yet.
    const std::vector<KivHrdwDeviceManager::DeviceEntry> expected{ { 0, 1, 0, 0, "dori v3e 1", {} },
                                                                   { 2, 2, 0, 0, "dori R1ad 1", {} },
                                                                   { 3, 2, 0, 0, "Dori R1AD 1", {} } };
    EXPECT_EQ (pairs, expected);
}

TEST (PortPairing, NeverPairsAnOutputWithoutDoriInItsName)
{
    std::vector<KivHrdwDeviceManager::DeviceEntry> pairs;
    // The names are equal on both sides, so only the missing dori can keep them from being paired.
    KivHrdwDeviceManager::pairPorts ({ "Synth", "Vora V3e" }, { "Synth", "Vora V3e" }, pairs);
    EXPECT_TRUE (pairs.empty());
}

//==============================================================================
TEST_F (PortScan, ListsPedalsOfSupportedModelsUnderTheirDisplayNames)
{
    addPedal ("R1ad", "1.30");
    addPedal ("RU-70ROZ", "1.00");
    addPedal ("V1a", "2.00");
    addPedal ("z1u", "1.10");

    scan();

    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad", "Vora RU-70roz", "Vora V1a", "Vora Z1u" }));
    // An empty log is also the reason why no command to show it may arrive below.
    EXPECT_EQ (manager->getDiagnosticText(), "");
    EXPECT_EQ (events.listChanges, 1);
    EXPECT_EQ (events.scansFinished, 1);

    const auto& found = manager->getFoundDevices();
    ASSERT_EQ (found.size(), 4u);
    // The fields are input index, output index, device id, sub-type, name and firmware. The port
    // name put there by the pairing has been replaced by the display name.
    EXPECT_EQ (found[0], (KivHrdwDeviceManager::DeviceEntry{ 0, 0, 0x65, 0, "Vora R1ad", "1.30" }));
    // An n/FOUR pedal is told apart by its sub-type: the id 0x6E is shared by the family, and 14
    // stands for the V1a.
    EXPECT_EQ (found[2], (KivHrdwDeviceManager::DeviceEntry{ 2, 2, 0x6E, 14, "Vora V1a", "2.00" }));
    EXPECT_EQ (manager->getDeviceFirmwareVersion ("Vora RU-70roz"), "1.00");
    EXPECT_EQ (manager->getDeviceFirmwareVersion ("Vora Z1u"), "1.10");

    // The command would come through the message loop, so its absence means something only after
    // pumping.
    test::pumpMessages (50);
    EXPECT_TRUE (commands.performed.isEmpty());
}

TEST_F (PortScan, RefusesEachPedalItCannotUseWithItsOwnText)
{
    struct Case
    {
        // Run after useNewLayer and reaching the layer through this, so each case plugs into its
        // own new layer.
        std::function<void()> plugIn;
        juce::String expectedLog;
    };

    // A firmware is refused above the supported one, as 2.10 over 2.00, and for the V3e also when
    // it is too old, 1.00 against 2.20. The id and sub-type in the brackets are printed in
    // hexadecimal, without leading zeros.
    const Case cases[] = {
        { [this] { addPedal ("Z1u", "2.10"); },
          "For \"Vora Z1u\" the \"2.10\" firmware detected ( \"2.00\" supported )." },
        { [this] { addPedal ("V3e", "1.00"); },
          "For \"Vora V3e\" the \"1.00\" firmware detected ( \"2.20\" supported )." },
        { [this] { addPedal ("RU-70ROZ", "3.00"); },
          "For \"Vora RU-70roz\" the \"3.00\" firmware detected ( \"2.10\" supported )." },
        { [this] { addIdentityOnlyPedal ("dori odd 1", 0x6E, 1, "1.00"); },
          "Unsuported device found for the \"dori odd 1\" midi port [6e/1]" },
        { [this] { addIdentityOnlyPedal ("dori odd 2", 0x6E, 5, "1.00"); },
          "Unsuported device found for the \"dori odd 2\" midi port [6e/5]" },
        // Outside the n/FOUR id the sub-type is not looked at, and the text says 0.
        { [this] { addIdentityOnlyPedal ("dori new 1", 0x70, 3, "1.00"); },
          "Unsuported device found for the \"dori new 1\" midi port [70/0]" },
        { [this] { addIdentityOnlyPedal ("dori blank 1", 0, 0, "1.00"); },
          "Unsuported device found for the \"dori blank 1\" midi port [0/0]" },
        { [this] { layer->addPortPair ("dori silent 1"); }, "Unable to get an identity response from the  \"Check\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedLog);
        // Unplugs the pedal of the case before, so the log holds the text of one refusal only.
        useNewLayer();
        commands.performed.clear();
        c.plugIn();

        scan();

        EXPECT_TRUE (manager->getDeviceNames().isEmpty());
        EXPECT_EQ (manager->getDiagnosticText(), c.expectedLog);
        // The command follows the scan through the message loop, so it is waited for before the
        // list is compared.
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! commands.performed.isEmpty(); }, 2000));
        EXPECT_EQ (commands.performed, juce::Array<int> ({ KivHrdwDeviceManager::showScanLogCommand }));
        // A refusal goes to the log and its window; no error box may come up as well.
        EXPECT_TRUE (takeErrorBoxes (false).isEmpty());
    }
}

TEST_F (PortScan, KeepsEveryRefusalOfOneScanInPortOrder)
{
    addPedal ("Z1u", "2.10");
    addPedal ("R1ad", "1.30");
    addIdentityOnlyPedal ("dori new 1", 0x70, 0, "1.00");

    scan();

    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));
    // The accepted pedal between the two refused ones leaves no line, and the texts are joined
    // with a line break and no trailing one.
    EXPECT_EQ (manager->getDiagnosticText(), "For \"Vora Z1u\" the \"2.10\" firmware detected ( \"2.00\" supported ).\n"
                                             "Unsuported device found for the \"dori new 1\" midi port [70/0]");
}

TEST_F (PortScan, NumbersFurtherPedalsOfOneModel)
{
    addPedal ("DU-50V", "3.10");
    addPedal ("DU-50V", "3.00");
    addPedal ("DU-50V", "3.10");

    scan();

    // The first pedal keeps the bare name and the count starts with (1) at the second, across
    // different firmwares of the same model.
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora DU-50v", "Vora DU-50v(1)", "Vora DU-50v(2)" }));
    EXPECT_EQ (manager->getDeviceFirmwareVersion ("Vora DU-50v(1)"), "3.00");
    // Names are compared with their case, and an unknown name gives an empty string: (3) does not
    // exist, as the third pedal is (2).
    EXPECT_EQ (manager->getDeviceFirmwareVersion ("vora du-50v(1)"), "");
    EXPECT_EQ (manager->getDeviceFirmwareVersion ("Vora DU-50v(3)"), "");
}

TEST_F (PortScan, ProbesOnlyWhenThePortListChanged)
{
    auto* r1ad = addPedal ("R1ad", "1.30");
    addPedal ("Z1u", "2.10");

    scan();
    ASSERT_EQ (countIdentityRequests (*r1ad), 1);
    const auto log = manager->getDiagnosticText();
    // Were the log empty, the later comparison with it could not show that an idle scan leaves it
    // alone.
    ASSERT_TRUE (log.isNotEmpty());

    scan();
    // The tick counts as a finished scan although it sent no request, so scansFinished goes to 2
    // while the probes and list changes stay at 1.
    EXPECT_EQ (countIdentityRequests (*r1ad), 1);
    EXPECT_EQ (events.listChanges, 1);
    EXPECT_EQ (events.scansFinished, 2);
    EXPECT_EQ (manager->getDiagnosticText(), log);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));

    // A pedal plugged in beside them changes the list: every pair is probed again.
    addPedal ("DU-50V", "3.10");
    scan();
    // One request from the first scan and one from this one; the unchanged scan between them added
    // none.
    EXPECT_EQ (countIdentityRequests (*r1ad), 2);
    EXPECT_EQ (events.listChanges, 2);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad", "Vora DU-50v" }));
}

TEST_F (PortScan, WaitsWhileTheApplicationIsBusyOrAPageSlides)
{
    addPedal ("R1ad", "1.30");
    auto* adapter = dori::KivMain::getAppAdapter();

    adapter->setAppIdle (false);
    // No waiting is needed here: a tick that is held back starts no probes, so the counter can be
    // read at once.
    manager->timerCallback();
    EXPECT_EQ (events.scansFinished, 0);
    adapter->setAppIdle (true);

    {
        juce::Component modal;
        // An empty modal component is enough to hold the scan back, and it is ended before it goes
        // out of scope.
        modal.enterModalState (false);
        manager->timerCallback();
        EXPECT_EQ (events.scansFinished, 0);
        modal.exitModalState (0);
    }

    // The end of the modal state is completed by the message loop, and the scan would still be
    // refused before that.
    test::pumpMessages (50);
    scan();
    EXPECT_EQ (events.scansFinished, 1);
    EXPECT_FALSE (manager->isScanning());
}

TEST_F (PortScan, ScansEverySecondOnceStarted)
{
    EXPECT_FALSE (manager->isTimerRunning());
    EXPECT_FALSE (manager->isStarted());

    manager->startScanning();
    EXPECT_TRUE (manager->isStarted());
    EXPECT_TRUE (manager->isTimerRunning());
    EXPECT_EQ (manager->getTimerInterval(), 1000);

    addPedal ("R1ad", "1.30");
    // The real timer runs here. The pedal is plugged in after the start, so a later tick must find
    // it, and 3000 ms leave room for more than one.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return events.listChanges == 1; }, 3000));
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));

    // Stopping leaves the manager started; a scan's end starts the timer again.
    manager->stopScanning();
    EXPECT_TRUE (manager->isStarted());
    EXPECT_FALSE (manager->isTimerRunning());
    // This tick comes from the test while the timer is off, so a running timer afterwards can only
    // come from the end of the scan.
    manager->timerCallback();
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->isScanning(); }, 15000));
    EXPECT_TRUE (manager->isTimerRunning());
    manager->stopScanning();
}

//==============================================================================
TEST_F (PortScan, OpensAFoundPedalAsItsModel)
{
    auto* r1ad = addPedal ("R1ad", "1.30");
    scan();

    // Asserted, because the lines below use the device without a null test.
    ASSERT_TRUE (openAndWait (0));
    auto device = manager->getCurrentDevice();
    EXPECT_NE (dynamic_cast<dori::DoriR1ad*> (device.get()), nullptr);
    EXPECT_EQ (device->getDeviceName(), "Vora R1ad");
    EXPECT_EQ (manager->getCurrentDeviceName(), "Vora R1ad");
    EXPECT_EQ (events.opened, 1);

    // Opened, it read every cell once: F0 52 00 65 09 00 00 nn F7 for nn = 0 to 99, in order.
    std::vector<int> cellRequests;

    for (const auto& message : r1ad->getReceivedMessages())
    {
        const auto* data = message.getRawData();

        // The size is tested first, so the fixed positions up to data[8] exist. What varies is
        // data[7], the number of the cell.
        if (message.getRawDataSize() == 9 && data[0] == 0xF0 && data[1] == 0x52 && data[2] == 0x00 && data[3] == 0x65 &&
            data[4] == 0x09 && data[5] == 0x00 && data[6] == 0x00 && data[8] == 0xF7)
            cellRequests.push_back (data[7]);
    }

    std::vector<int> everyCell (100);
    std::iota (everyCell.begin(), everyCell.end(), 0);
    // Comparing the whole list catches a cell that was missed, read twice or read out of order.
    EXPECT_EQ (cellRequests, everyCell);

    // The pedal already open on these ports, and indexes past either end, do nothing.
    const auto requests = countIdentityRequests (*r1ad);
    // With one pedal found, 0 is the one already open, 1 is just past the end and -1 lies before
    // the start.
    manager->openDevice (0);
    manager->openDevice (1);
    manager->openDevice (-1);
    // Gives a wrongly started opening time to send its request or show a box before the counts are
    // compared.
    test::pumpMessages (100);
    EXPECT_EQ (countIdentityRequests (*r1ad), requests);
    EXPECT_EQ (manager->getCurrentDevice(), device);
    EXPECT_EQ (events.opened, 1);
    EXPECT_TRUE (takeErrorBoxes (false).isEmpty());
}

TEST_F (PortScan, RefusesAnotherPedalThanTheOneFoundBehindThePortsAndProbesThemAgain)
{
    struct Case
    {
        const char* what;
        const char* foundModel;
        const char* foundFirmware;
        const char* answeringModel;
        const char* answeringFirmware;
        // The name expected from the scan after the refusal, which is that of the pedal now
        // answering.
        const char* listedAfterwards;
    };

    // After a replug the port names can stay the same while another pedal answers behind them.
    const Case cases[] = {
        { "another model", "R1ad", "1.30", "D1Uva", "1.30", "Vora D1Uva" },
        { "another firmware", "R1ad", "1.30", "R1ad", "1.21", "Vora R1ad" },
        { "another sub-type", "V3i", "2.20", "V3e", "2.20", "Vora V3e" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        useNewLayer();
        const auto ports = layer->addPortPair ("dori " + juce::String (c.what));
        ASSERT_NE (ports, nullptr);

        const auto* foundModel = dori::VirtualPedal::findModel (c.foundModel);
        const auto* answeringModel = dori::VirtualPedal::findModel (c.answeringModel);
        ASSERT_NE (foundModel, nullptr);
        ASSERT_NE (answeringModel, nullptr);

        // Built straight on the pair and not through addPedal, so the pedal can be exchanged while
        // the port stays in the list.
        auto found = std::make_unique<dori::VirtualPedal> (ports, *foundModel, c.foundFirmware);
        scan();
        ASSERT_EQ (manager->getDeviceNames().size(), 1);
        const auto foundName = manager->getDeviceNames()[0];

        // The first pedal leaves the pair before the next one takes its place; the other way
        // round, its destructor could detach the new one.
        found.reset();
        auto answering = std::make_unique<dori::VirtualPedal> (ports, *answeringModel, c.answeringFirmware);
        const auto openedBefore = events.opened;

        manager->openDevice (0);

        // The expected text comes from the device class itself, given the name and identity that
        // were found and the identity that answered.
        EXPECT_EQ (takeErrorBoxes().joinIntoString ("\n"),
                   dori::KivHrdwDevice::getAnotherPedalText (foundName, foundModel->deviceId, foundModel->subType,
                                                             c.foundFirmware, answeringModel->deviceId,
                                                             answeringModel->subType, c.answeringFirmware));
        EXPECT_EQ (manager->getCurrentDevice(), nullptr);
        EXPECT_EQ (events.opened, openedBefore);
        // A refused opening must release both directions, or the next probe could not have the
        // ports to itself.
        EXPECT_EQ (ports->getNumOpenInputs(), 0);
        EXPECT_EQ (ports->getNumOpenOutputs(), 0);

        // The pedal that answered heard the identity request and nothing else: no editor mode, no reading.
        ASSERT_TRUE (answering->waitUntilIdle (2000));
        const auto received = answering->getReceivedMessages();
        ASSERT_EQ (received.size(), 1u);
        EXPECT_TRUE (isIdentityRequest (received[0]));

        // The scan goes on: the same ports are probed again, and the pedal behind them is listed.
        scan();
        // One request came from the refused opening and one from this scan. The first scan's
        // request went to the pedal that was there before.
        EXPECT_EQ (countIdentityRequests (*answering), 2);
        EXPECT_EQ (manager->getDeviceNames(), juce::StringArray (c.listedAfterwards));

        answering.reset();
    }
}

TEST_F (PortScan, KeepsTheCurrentDeviceWhenAnotherFailsToOpen)
{
    addPedal ("R1ad", "1.30");
    addPedal ("V3e", "2.20");
    scan();
    ASSERT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad", "Vora V3e" }));
    ASSERT_TRUE (openAndWait (0));
    // Held by the test, so the later comparisons ask for the very same object and not just for a
    // device of the same name.
    const auto current = manager->getCurrentDevice();

    // An n/FOUR pedal whose information replies come back cut short cannot be opened.
    layer->getZxNPedal ("dori V3e 1")->setShortInfoReplies (100);
    manager->openDevice (1);
    EXPECT_EQ (takeErrorBoxes(), juce::StringArray ({ "Unexpected response for VDL Info request" }));
    EXPECT_EQ (manager->getCurrentDevice(), current);
    EXPECT_TRUE (manager->isDeviceOpen());
    // The failed device has let go of its own ports while the current pedal stays open on the
    // others.
    EXPECT_EQ (layer->getPortPair ("dori V3e 1")->getNumOpenInputs(), 0);
    EXPECT_EQ (layer->getPortPair ("dori V3e 1")->getNumOpenOutputs(), 0);

    // So is one that keeps the answer to the sixth cell it is asked for: its reading fails after the reply wait, and
    // the lost connection is its own, not the current pedal's.
    layer->getZxNPedal ("dori V3e 1")->setShortInfoReplies (0);
    layer->getZxNPedal ("dori V3e 1")->setSilentFrom (dori::ZxNMessage::getPatchDataCommand, 5);
    manager->openDevice (1);
    // The failure shows only when the wait for the missing reply has run out, so the limit is that
    // wait plus 10 s.
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; },
                                          dori::ZxNDevice::replyWaitMs + 10000));
    // The box is already known to be there, so there is no need to wait for it again.
    EXPECT_EQ (takeErrorBoxes (false), juce::StringArray ({ "Unable to read \"Vora V3e\" presets" }));
    EXPECT_EQ (manager->getCurrentDevice(), current);
    EXPECT_TRUE (manager->isDeviceOpen());

    // A reading that ended in failure (here: cancelled) leaves the current device as it was.
    auto other = manager->createDevice (0x58, 0, "Vora DU-50v");
    // Handed in directly, so no pedal and no window take part. The message must reach the box
    // unchanged, with its leading space.
    manager->handleDeviceOpened (other, juce::Result::fail (" Reading \"Vora DU-50v\": canceled by user"));
    EXPECT_EQ (takeErrorBoxes(), juce::StringArray ({ " Reading \"Vora DU-50v\": canceled by user" }));
    EXPECT_EQ (manager->getCurrentDevice(), current);
    // None of the three failures may close the current device on the way.
    EXPECT_EQ (events.closed, 0);
}

TEST_F (PortScan, TellsOfALostConnectionWhenTheOpenPedalsPortsGo)
{
    addPedal ("R1ad", "1.30");
    addPedal ("DU-50V", "3.10");
    scan();
    ASSERT_TRUE (openAndWait (0));

    // The second pedal stays plugged in, so the scan has a pair left to probe and list after the
    // loss.
    layer->removePortPair ("dori R1ad 1");
    scan();

    // This text is for ports that have gone; a device that reports the loss itself gets a longer
    // one.
    EXPECT_EQ (takeErrorBoxes(), juce::StringArray ({ "Device \"Vora R1ad\": connection lost." }));
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);
    EXPECT_EQ (events.closed, 1);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora DU-50v" }));
}

TEST_F (PortScan, ClosesTheOpenPedalQuietlyWhenAnotherIsPluggedIn)
{
    addPedal ("R1ad", "1.30");
    scan();
    ASSERT_TRUE (openAndWait (0));

    addPedal ("DU-50V", "3.10");
    scan();

    // Its ports are still there: the list is rebuilt, so it closes, but nobody is told it was lost.
    EXPECT_TRUE (takeErrorBoxes (false).isEmpty());
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);
    // Closed without a box, but the listeners still have to hear of it.
    EXPECT_EQ (events.closed, 1);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad", "Vora DU-50v" }));
}

TEST_F (PortScan, ClosesAPedalThatLostItsConnectionAndProbesItsPortsAgain)
{
    auto* r1ad = addPedal ("R1ad", "1.30");
    scan();
    ASSERT_TRUE (openAndWait (0));
    const auto requests = countIdentityRequests (*r1ad);

    // The notice is delivered later through the message loop, and the wait inside takeErrorBoxes
    // gives it the chance.
    manager->getCurrentDevice()->notifyDeviceManagerAsync (dori::KivDevice::connectionLost);

    EXPECT_EQ (takeErrorBoxes(), juce::StringArray ({ "Device \"Vora R1ad\": connection lost or can't be made" }));
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);
    EXPECT_EQ (events.closed, 1);
    // Forgetting the pairs is what makes unchanged ports look new to the next scan.
    EXPECT_TRUE (manager->getPortPairs().empty());
    EXPECT_TRUE (manager->isTimerRunning());
    // The manager has started its timer again by itself; it is stopped so that only the scan below
    // can probe the ports.
    manager->stopScanning();

    // The same ports count as new: they are probed again and the pedal is listed again.
    scan();
    EXPECT_EQ (countIdentityRequests (*r1ad), requests + 1);
    EXPECT_EQ (events.listChanges, 2);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));
}

TEST_F (PortScan, ForgetsThePedalsOfAForgottenPortListThatHasNoPairLeft)
{
    addPedal ("R1ad", "1.30");
    scan();
    ASSERT_TRUE (openAndWait (0));

    manager->getCurrentDevice()->notifyDeviceManagerAsync (dori::KivDevice::connectionLost);
    // The text is checked elsewhere; here the box only has to be out of the way.
    takeErrorBoxes();
    manager->stopScanning();

    // The remembered list was emptied by the loss and the real one is empty now. Both look equal,
    // yet the old pedal name must still be dropped.
    layer->removePortPair ("dori R1ad 1");
    scan();

    EXPECT_TRUE (manager->getDeviceNames().isEmpty());
    EXPECT_EQ (events.listChanges, 2);
}

namespace
{
/** Presses the cancel button of a device's "Loading" window 300 ms after it shows, or dismisses every box as a quit
    does, from a timer: the window runs the message loop of its own.
*/
struct WindowPresser : private juce::Timer
{
    // With none the timer is never started, so a row that needs no pressing can still have a
    // presser.
    enum class Press
    {
        none,
        cancel,
        quit
    };

    explicit WindowPresser (Press p)
        : press (p)
    {
        if (press != Press::none)
            startTimer (10);
    }

    // The timer must not fire into an object that is being destroyed.
    ~WindowPresser() override { stopTimer(); }

    void timerCallback() override
    {
        auto* window = findWindowStartingWith ("Loading ");

        // Asks whether the window is modal at all, not whether it is the foremost modal one, so
        // another box on top does not delay the press.
        if (window == nullptr || ! window->isCurrentlyModal (false))
            return;

        const auto now = juce::Time::getMillisecondCounter();

        // Zero means the window has not been seen yet; the 300 ms count from the first tick that
        // finds it modal.
        if (shownAt == 0)
            shownAt = now;

        // An unsigned difference, which stays right when the millisecond counter wraps around.
        if (now - shownAt < 300)
            return;

        // Stopped before the press, so that it happens once even if dismissing the box runs
        // further messages.
        stopTimer();
        // Noted before the box is dismissed, so the time taken to end is counted in full. A value
        // other than zero also tells the test that the press has happened.
        pressedAt = now;

        if (press == Press::cancel)
            window->exitModalState (0);
        else
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    const Press press;
    juce::uint32 shownAt = 0;
    juce::uint32 pressedAt = 0;
};
} // namespace

TEST_F (PortScan, AnOpeningWaitsOnItsPedalWithoutHoldingTheWindowAndItsCancelOrAQuitEndsIt)
{
    // Each row opens a found pedal that answers (or not) as the row says, and ends as it says.
    enum class Ending
    {
        opens,     // it becomes the current device
        fails,     // the opening gives up on its own
        cancelled, // the window's cancel button
        quit       // a quit, which dismisses every box
    };

    struct Row
    {
        const char* model;
        // Chooses the branch that prepares the pedal and also names the row in the trace, so a
        // changed wording must be changed in the comparisons below too.
        const char* turn;
        Ending ending;
        const char* error;
    };

    // The healthy V3i has to come before the one that is unplugged, since it measures the number
    // of requests that row needs.
    const Row rows[] = {
        { "R1ad", "healthy", Ending::opens, "" },
        { "V3i", "healthy", Ending::opens, "" },
        { "R1ad", "silent", Ending::fails, "Unable to get an identity response from the  \"Vora R1ad\"" },
        { "V3i", "unplugged once its cells are read", Ending::fails, "Unable to read \"Vora V3i\" presets" },
        { "V3i", "silent from its first system request", Ending::cancelled, " Reading \"Vora V3i\": canceled by user" },
        { "V3i", "silent from its first system request", Ending::quit, " Reading \"Vora V3i\": canceled by user" },
        { "V3i", "slow", Ending::quit, " Reading \"Vora V3i\": canceled by user" },
    };

    // The program has drawn its own window before any pedal opens. The first box a process shows loads what it draws
    // with, about 100 ms on the message thread, which is no wait on a pedal: the test shows one first.
    {
        juce::AlertWindow first ("Corvane Vora", "Looking for pedals", juce::MessageBoxIconType::NoIcon);
        first.enterModalState();
        test::pumpMessages (50);
        first.exitModalState (0);
    }

    double longest = 0;

    // How many file-system requests (0x60) a healthy V3i's opening makes before its first cell: the next one reads its
    // memory figures.
    constexpr int fileSystemCommand = 0x60;
    // Stays at -1 until a healthy V3i has been opened; the row that needs it asserts that it is
    // above zero.
    int fileRequestsBeforeCells = -1;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.model) + ", " + row.turn);
        // The whole setup lies inside the try, from the new layer on, so a repeated try meets a
        // new pedal and nothing left by the last one.
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                useNewLayer();
                auto* classic = addPedal (row.model, juce::String (row.model) == "R1ad" ? "1.30" : "2.20");
                // addPedal returns nullptr for an n/FOUR model, so its pedal is fetched by the
                // port name, for example dori V3i 1.
                auto* nfour =
                    classic == nullptr ? layer->getZxNPedal ("dori " + juce::String (row.model) + " 1") : nullptr;
                ASSERT_TRUE (classic != nullptr || nfour != nullptr);
                // A plain tick would not do: rows with the same model have the same port names,
                // and an unchanged port list is not probed.
                manager->refreshDeviceList();
                finishScan();
                ASSERT_EQ (manager->getDeviceNames().size(), 1);

                const juce::String turn (row.turn);

                // The pedal is spoilt only now, after the scan, because it had to answer in order
                // to be found.
                if (turn == "silent")
                    classic->setSilent (true);
                else if (turn.startsWith ("silent from"))
                    nfour->setSilentFrom (dori::ZxNMessage::systemCommand, 0);
                else if (turn.startsWith ("unplugged once"))
                {
                    ASSERT_GT (fileRequestsBeforeCells, 0) << "no healthy V3i opened before";
                    // That many requests are still answered and the next goes without a reply:
                    // after a measured 3, the fourth is the silent one.
                    nfour->setSilentFrom (fileSystemCommand, fileRequestsBeforeCells);
                }
                else if (turn == "slow")
                    nfour->setReplyLatency (150); // within the grace a stopped exchange still gives the answer

                test::MessageThreadHoldMeter meter;
                test::pumpMessages (50);
                // What the setup and the meter's own start cost must not count as time held by the
                // opening.
                meter.reset();
                const auto start = juce::Time::getMillisecondCounter();
                // The opening's window runs the message loop until it ends: the cancel, or the quit, comes from a
                // timer.
                WindowPresser presser (row.ending == Ending::cancelled ? WindowPresser::Press::cancel
                                       : row.ending == Ending::quit    ? WindowPresser::Press::quit
                                                                       : WindowPresser::Press::none);
                manager->openDevice (0);

                if (row.ending == Ending::cancelled || row.ending == Ending::quit)
                {
                    EXPECT_TRUE (test::pumpMessagesUntil ([&presser] { return presser.pressedAt != 0; }, 8000))
                        << "the opening's window never showed";
                    EXPECT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 1500));
                    // If the press never happened, pressedAt is 0 and the difference would be the
                    // whole counter, which is no measurement.
                    if (presser.pressedAt != 0)
                        timing.measured ("the opening took to end once asked",
                                         juce::Time::getMillisecondCounter() - presser.pressedAt, 1500);
                }

                if (row.ending == Ending::opens)
                    EXPECT_TRUE (test::pumpMessagesUntil (
                        [this] {
                            return manager->getCurrentDevice() != nullptr &&
                                   findWindowStartingWith ("Loading ") == nullptr;
                        },
                        15000));
                else
                {
                    // A pedal unplugged as its memory is read: the reply wait runs out first.
                    EXPECT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; },
                                                          dori::ZxNDevice::replyWaitMs + 5000));
                    EXPECT_EQ (takeErrorBoxes (false), juce::StringArray ({ row.error }));
                }

                // Read before the checks below, so that their own work does not count as part of
                // the opening.
                const auto held = meter.getLongestHoldMs();
                std::cout << row.model << ", " << row.turn << ": held " << juce::roundToInt (held) << " ms, "
                          << (juce::Time::getMillisecondCounter() - start) << " ms in all\n";
                timing.measured ("the message thread waited in one go", held, test::JobStopWatch::holdLimitMs);
                longest = juce::jmax (longest, held);

                if (row.ending == Ending::opens && nfour != nullptr)
                {
                    // Set back to zero because a repeated try would otherwise add its requests to
                    // the earlier ones.
                    fileRequestsBeforeCells = 0;

                    for (const auto& message : nfour->getReceivedMessages())
                    {
                        // The size test keeps the read of the fifth byte inside the message; a
                        // message too short gets -1, which matches no command.
                        const auto command = message.getRawDataSize() > 5 ? message.getRawData()[4] : -1;

                        // Requests made after the first cell must not count, as the pedal is to
                        // fall silent before any cell is read.
                        if (command == dori::ZxNMessage::getPatchDataCommand)
                            break;

                        fileRequestsBeforeCells += command == fileSystemCommand ? 1 : 0;
                    }
                }

                if (row.ending == Ending::opens)
                {
                    EXPECT_TRUE (manager->isDeviceOpen());
                    EXPECT_TRUE (classic != nullptr ? classic->isEditorMode() : nfour->isEditorMode());
                    // Closes the device here, so that the next row starts without a current one.
                    // The return below leaves only this try, not the test.
                    manager->closeDevice();
                    return;
                }

                // Nothing of the opening is left: no device, its ports let go of, and a pedal that still listens out of
                // the editor mode.
                EXPECT_EQ (manager->getCurrentDevice(), nullptr);
                // Also after a cancel or a quit in the middle of an exchange, the input must have
                // been released by now.
                EXPECT_EQ (layer->getPortPair ("dori " + juce::String (row.model) + " 1")->getNumOpenInputs(), 0);

                if (turn == "slow")
                    EXPECT_TRUE (test::pumpMessagesUntil ([nfour] { return ! nfour->isEditorMode(); }, 3000))
                        << "the pedal was left in the editor mode";
            });
    }

    std::cout << "longest hold of the message thread: " << juce::roundToInt (longest) << " ms\n";
}

TEST_F (PortScan, ASilentPedalLosesItsConnectionAndTheScanGoesOn)
{
    auto* r1ad = addPedal ("R1ad", "1.30");
    scan();
    ASSERT_TRUE (openAndWait (0));

    // The device's own silence watch (5000 ms, more on a slow machine whose timer ticks come late) raises the
    // lost connection.
    r1ad->setSilent (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 30000));
    // The scan timer may have started again with the loss, and it would probe the silent pedal
    // before the test's own scan does.
    manager->stopScanning();
    EXPECT_EQ (takeErrorBoxes(), juce::StringArray ({ "Device \"Vora R1ad\": connection lost or can't be made" }));
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);

    scan();
    EXPECT_TRUE (manager->getDeviceNames().isEmpty());
    // A probe calls its device Check, so the text names that and not the pedal; the failed opening
    // above carries the display name.
    EXPECT_EQ (manager->getDiagnosticText(), "Unable to get an identity response from the  \"Check\"");
}

TEST_F (PortScan, AScanAsksAPairThatDoesNotAnswerWithoutHoldingTheWindowAndAQuitEndsItsWait)
{
    test::measureUpToThreeTimes (
        [this]
        {
            // A new try gets a new application object, layer and manager. The event counters
            // belong to the fixture and run on, which is why the list changes are counted from a
            // stored value.
            TearDown();
            SetUp();
        },
        [&] (test::TimingTry& timing)
        {
            // A pair whose far end says nothing (a pedal gone silent, a device of another kind) beside one that
            // answers.
            ASSERT_NE (layer->addPortPair ("dori mute 1"), nullptr);
            const auto listChangesBefore = events.listChanges;
            addPedal ("R1ad", "1.30");

            test::MessageThreadHoldMeter meter;
            test::pumpMessages (50);
            meter.reset();
            const auto start = juce::Time::getMillisecondCounter();
            manager->timerCallback();
            finishScan();
            const auto held = meter.getLongestHoldMs();
            std::cout << "a scan with a silent pair: held " << juce::roundToInt (held) << " ms, "
                      << (juce::Time::getMillisecondCounter() - start) << " ms in all\n";
            timing.measured ("the message thread waited in one go", held, test::JobStopWatch::ruleMs);
            EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));
            EXPECT_EQ (manager->getDiagnosticText(), "Unable to get an identity response from the  \"Check\"");
            // The silent pair and the answering one end in one common change of the list, not in
            // one each.
            EXPECT_EQ (events.listChanges - listChangesBefore, 1);

            // The manager goes (the program quits) while the silent pair is being asked: its wait ends at once, and the
            // ports are let go of.
            manager->refreshDeviceList();
            ASSERT_TRUE (manager->isScanning());
            // Lets the probe of the silent pair get under way, so that the manager is destroyed in
            // the middle of a wait.
            test::pumpMessages (100);
            const auto asked = juce::Time::getMillisecondCounter();
            // The listener is taken off first, so the end of the manager is reported to nobody.
            manager->removeListener (&events);
            manager.reset();
            timing.measured ("the manager's end took", juce::Time::getMillisecondCounter() - asked,
                             test::JobStopWatch::ruleMs);
            EXPECT_EQ (layer->getPortPair ("dori mute 1")->getNumOpenInputs(), 0);
            // Whatever the old manager still had in the message queue is delivered before there is
            // a new one.
            test::pumpMessages (100);
            // The teardown uses the manager without a null test, so the test has to leave one
            // behind.
            manager = std::make_shared<KivHrdwDeviceManager>();
            manager->addListener (&events);
        });
}

TEST_F (PortScan, RescanClosesTheDeviceAndReportsWhetherAnyPortPairExists)
{
    // Nothing is plugged in yet, so there is no pair to report.
    EXPECT_FALSE (manager->refreshDeviceList());

    addIdentityOnlyPedal ("dori new 1", 0x70, 0, "1.00");
    // The answer is about port pairs and not about usable pedals: this one is refused, as the
    // empty name list shows.
    EXPECT_TRUE (manager->refreshDeviceList());
    finishScan();
    EXPECT_TRUE (manager->getDeviceNames().isEmpty());

    addPedal ("R1ad", "1.30");
    scan();
    ASSERT_TRUE (openAndWait (0));
    const auto before = events.listChanges;

    // Every pair is probed again, even though the ports are the same.
    EXPECT_TRUE (manager->refreshDeviceList());
    finishScan();
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);
    EXPECT_EQ (events.closed, 1);
    // The repeated probe counts as a change of the list although the names come out the same.
    EXPECT_EQ (events.listChanges, before + 1);
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));
    EXPECT_TRUE (takeErrorBoxes (false).isEmpty());
}

TEST_F (PortScan, AScanAskedForWhileOneRunsIsDroppedAndOneAskedForAfterwardsRuns)
{
    auto* r1ad = addPedal ("R1ad", "1.30");

    // A listener of the finished scan asks again while the scan is still under way.
    struct AskAgain : public dori::KivDeviceManager::Listener
    {
        void deviceScanFinished() override
        {
            ++calls;
            // Asks from inside the callback, while the scan still counts as running. Were the
            // request accepted, it would finish too and call this again.
            owner->scanPortsUnlessScanning();
        }

        KivHrdwDeviceManager* owner = nullptr;
        int calls = 0;
    } askAgain;

    askAgain.owner = manager.get();
    manager->addListener (&askAgain);
    manager->scanPortsUnlessScanning();
    finishScan();
    // The listener is a local object, so it must be off the manager's list before it goes out of
    // scope.
    manager->removeListener (&askAgain);

    EXPECT_EQ (askAgain.calls, 1);
    EXPECT_EQ (events.scansFinished, 1);
    // A single request to the pedal shows that the second scan did not start and was not merely
    // left uncounted.
    EXPECT_EQ (countIdentityRequests (*r1ad), 1);
    EXPECT_FALSE (manager->isScanning());
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Vora R1ad" }));

    // The ports have not changed, so this scan has nothing to probe and is already finished when
    // the call returns; the event is checked without waiting.
    manager->scanPortsUnlessScanning();
    manager->stopScanning();
    EXPECT_EQ (events.scansFinished, 2);
}

//==============================================================================
namespace
{

/** The model factory alone: no ports, no application object. */
class DeviceFactory : public ::testing::Test
{
protected:
    void SetUp() override { manager = std::make_shared<KivHrdwDeviceManager>(); }

    void TearDown() override
    {
        manager.reset();
        // The n/FOUR maker is shared by all managers and a test may have emptied it, so it is
        // installed again for the tests that follow.
        dori::KivWiring::install();
    }

    std::shared_ptr<KivHrdwDeviceManager> manager;
};

} // namespace

TEST_F (DeviceFactory, MakesTheModelOfEveryListedIdentity)
{
    struct Row
    {
        int deviceId;
        int subType;
        // A reference to the model's own descriptor, so the test compares with the code and name
        // the program itself uses.
        const dori::KivModelDescriptor& record;
    };

    // The classic models are chosen by the id alone, so odd sub-types must not matter there.
    const Row rows[] = {
        { 0x58, 0, dori::KivModelDescriptor::du50v },   { 0x5F, 9, dori::KivModelDescriptor::ra60z },
        { 0x61, 0, dori::KivModelDescriptor::ru70roz }, { 0x63, 0, dori::KivModelDescriptor::z1ed },
        { 0x64, 0, dori::KivModelDescriptor::z1Are },   { 0x65, 7, dori::KivModelDescriptor::r1ad },
        { 0x66, 0, dori::KivModelDescriptor::d1Uva },   { 0x71, 0, dori::KivModelDescriptor::v1idIV },
        { 0x73, 0, dori::KivModelDescriptor::d1AduZ },  { 0x6E, 0, dori::KivModelDescriptor::v5i },
        { 0x6E, 2, dori::KivModelDescriptor::v3e },     { 0x6E, 3, dori::KivModelDescriptor::v3Az },
        { 0x6E, 4, dori::KivModelDescriptor::v3i },     { 0x6E, 12, dori::KivModelDescriptor::z1u },
        { 0x6E, 13, dori::KivModelDescriptor::r1Uv },   { 0x6E, 14, dori::KivModelDescriptor::v1a },
        { 0x6E, 15, dori::KivModelDescriptor::r1Ov },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.record.displayName);
        auto device = manager->createDevice (row.deviceId, row.subType, row.record.displayName);
        ASSERT_NE (device, nullptr);

        EXPECT_EQ (device->getDeviceId(), row.deviceId);
        EXPECT_EQ (device->getModelCode(), row.record.modelCode);
        EXPECT_EQ (device->getDeviceName(), row.record.displayName);
        EXPECT_EQ (device->getDeviceManager(), manager.get());
        // Making a device does not open it; no port layer is set up here, so the factory must do
        // without ports.
        EXPECT_FALSE (device->isDeviceOpen());
        // An expired weak pointer would mean that no shared_ptr owns the device, and work that
        // wants to keep it alive could not.
        EXPECT_FALSE (device->weak_from_this().expired());
    }
}

TEST_F (DeviceFactory, MakesNothingForAnIdentityWithoutAModel)
{
    // The first three have the n/FOUR id with sub-types that are not among the models, the last
    // two an id that no model has.
    const std::pair<int, int> identities[] = { { 0x6E, 1 }, { 0x6E, 5 }, { 0x6E, 16 }, { 0x70, 0 }, { 0, 0 } };

    for (const auto& [deviceId, subType] : identities)
        EXPECT_EQ (manager->createDevice (deviceId, subType, "x"), nullptr) << deviceId << "/" << subType;

    // Without the n/FOUR library's maker none of its models can be made.
    KivHrdwDeviceManager::setFourFamilyMaker ({});
    // The empty maker outlives this manager, because it is set for the class; the fixture's
    // teardown puts it back.
    EXPECT_EQ (manager->createDevice (0x6E, 0, "Vora V5i"), nullptr);
    EXPECT_NE (manager->createDevice (0x65, 0, "Vora R1ad"), nullptr);
}

TEST_F (DeviceFactory, GivesEachNFourModelItsSubTypeMaskAndLayout)
{
    struct Row
    {
        // The sub-type in the identity and the one a new device starts with differ for 13, 14 and
        // 15, which are all constructed as 12.
        int identitySubType;
        int constructedSubType;
        // Each model has one bit of its own, 1, 2, 4 and so on up to 128, so sets of models can be
        // joined and tested with bit operations.
        juce::uint64 mask;
        // Both layouts come to 50 banks: 200 cells by 4 and 150 cells by 3.
        int cells;
        int cellsPerBank;
        int effects;
    };

    const Row rows[] = {
        { 0, 0, 1, 200, 4, 9 },    { 2, 2, 2, 150, 3, 7 },    { 3, 3, 4, 150, 3, 7 },    { 4, 4, 8, 150, 3, 7 },
        { 12, 12, 16, 150, 3, 7 }, { 13, 12, 32, 150, 3, 7 }, { 14, 12, 64, 150, 3, 7 }, { 15, 12, 128, 150, 3, 7 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.identitySubType);
        auto device = manager->createDevice (0x6E, row.identitySubType, "x");
        auto* model = dynamic_cast<dori::ZxNDevice*> (device.get());
        ASSERT_NE (model, nullptr);

        EXPECT_EQ (model->getDeviceSubType(), row.constructedSubType);
        EXPECT_EQ (model->getModelMask(), row.mask);
        EXPECT_EQ (model->getTimerInterval(), 250);
        EXPECT_EQ (model->getCellCount(), row.cells);
        EXPECT_EQ (model->getCellsPerBank(), row.cellsPerBank);
        EXPECT_EQ (model->getMaxEffects(), row.effects);
        EXPECT_EQ (model->getPatchFamilyCode(), "vptc");
        // The models from sub-type 12 up share DoriFourBase as their base class; the older ones
        // must not have it.
        EXPECT_EQ ((dynamic_cast<dori::DoriFourBase*> (model) != nullptr), row.identitySubType >= 12);
    }
}

TEST_F (DeviceFactory, AFourModelTakesItsOwnSubTypeFromTheIdentityReply)
{
    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* pedal = owned->addZxNPedal ("V1a", "2.00");
    ASSERT_NE (pedal, nullptr);
    // Ownership passes to the process here; the pedal pointer taken before stays good as long as
    // this layer is installed.
    dori::MidiPortLayer::setInstance (std::move (owned));

    auto device = manager->createDevice (0x6E, 14, "Vora V1a");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getDeviceSubType(), 12);

    EXPECT_TRUE (device->openDevice (0, 0, true).wasOk());
    // Before the opening all four of the newer models report 12; the sub-type 14 in the pedal's
    // reply has replaced it.
    EXPECT_EQ (device->getDeviceSubType(), 14);
    EXPECT_EQ (device->getFirmwareVersion(), "2.00");

    // The device goes before the layer whose ports it has open.
    device.reset();
    dori::MidiPortLayer::setInstance (nullptr);
}

TEST_F (DeviceFactory, AnNFourModelOpensForEditingWithTheIdentityThenTheEditorMode)
{
    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* pedal = owned->addZxNPedal ("V5i", "3.00");
    ASSERT_NE (pedal, nullptr);
    dori::MidiPortLayer::setInstance (std::move (owned));

    auto device = manager->createDevice (0x6E, 0, "Vora V5i");
    const auto result = device->openDevice (0, 0, false);

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (device->isDeviceOpen());

    // The pedal works through its messages on its own time, so the list is read only once it is
    // idle.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    const auto received = pedal->getReceivedMessages();
    // There may be more than two, since the reading begins after the opening; only the first two
    // have a fixed order.
    ASSERT_GE (received.size(), 2u);
    EXPECT_TRUE (isIdentityRequest (received[0]));
    EXPECT_EQ (received[1].getRawData()[4], 0x50);

    // The reading stops with the ports closed.
    device->closeDevice();
    // The reading in the background holds its own reference to the device. A count of 1 means it
    // has let go, so the reset below really destroys the device before the layer is removed.
    test::pumpMessagesUntil ([&] { return device.use_count() == 1; }, 20000);
    device.reset();
    dori::MidiPortLayer::setInstance (nullptr);
}
