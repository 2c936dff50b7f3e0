/*
 * Runs a device selector and its manager against virtual MIDI pedals, with no hardware. A test
 * adds or removes pedals in the port layer, calls scan() to make the manager look at the ports,
 * then pumps messages until the expected pedal is current and checks what the selector shows. The
 * port layer and the application object are process-wide, so SetUp puts them in place before the
 * manager is built and TearDown takes them away after it is gone. Opening and reading a pedal
 * finish through the message loop, so checks that depend on them have to wait first.
 */
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

using test::isLoading;

/** Virtual pedals, the application object, a manager whose scans the test runs itself, and a selector. */
class DeviceSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        // Ownership moves to the port layer's instance on the next line; this plain pointer is how
        // the tests still reach the layer to plug and unplug pedals.
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<dori::KivHrdwDeviceManager>();
        selector = std::make_unique<dori::KivHrdwDeviceSelector> (manager.get());
    }

    void TearDown() override
    {
        // A pedal may still be being read when a test ends, so that gets up to 15 seconds to
        // finish before the objects go. The result is ignored: running out of time here does not
        // fail the test.
        test::pumpMessagesUntil ([] { return ! isLoading(); }, 15000);
        closeBoxes();
        // The selector was built on the manager's raw pointer, so it has to go before the manager.
        selector.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
        settingsFolder().deleteRecursively();
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    static void closeBoxes()
    {
        // Cancelling modal components delivers their callbacks through the message loop, hence the
        // pump that follows.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (30);
    }

    /** One tick of the scan timer, and its probes waited for. */
    void scan()
    {
        manager->timerCallback();
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->isScanning(); }, 15000));
        // Keeps the manager from scanning again by itself between the test's steps, which would
        // change the list at an unplanned moment.
        manager->stopScanning();
    }

    /** Waits until the pedal of this name has been read and become current. */
    bool waitUntilCurrent (const juce::String& name)
    {
        // The name alone is not enough: it can match while the pedal's patches are still loading.
        return test::pumpMessagesUntil (
            [this, name] { return manager->getCurrentDeviceName() == name && ! isLoading(); }, 15000);
    }

    dori::KivMain* app = nullptr;
    dori::VirtualMidiPortLayer* layer = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> manager;
    std::unique_ptr<dori::KivHrdwDeviceSelector> selector;
};

} // namespace

TEST_F (DeviceSelector, WaitsDisabledUntilAPedalIsOpen)
{
    EXPECT_FALSE (selector->isEnabled());
    EXPECT_EQ (selector->getTextWhenNothingSelected(), "Waiting for device to connect...");
    EXPECT_EQ (selector->getTextWhenNoChoicesAvailable(), "No device chosen");

    // No pedal was added, so this scan completes without finding one and the selector has to stay
    // empty and disabled.
    scan();
    test::pumpMessages (50);
    EXPECT_FALSE (selector->isEnabled());
    EXPECT_EQ (selector->getNumItems(), 0);
}

TEST_F (DeviceSelector, OpensTheFirstPedalFoundAndShowsIt)
{
    layer->addPedal ("R1ad", "1.30");
    layer->addPedal ("DU-50V", "3.10");

    scan();

    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));
    EXPECT_TRUE (selector->isEnabled());
    EXPECT_EQ (selector->getNumItems(), 2);
    EXPECT_EQ (selector->getText(), "Vora R1ad");
}

TEST_F (DeviceSelector, ReopensThePedalItShowedAfterTheListChangedElseTheFirst)
{
    layer->addPedal ("R1ad", "1.30");
    layer->addPedal ("DU-50V", "3.10");
    scan();
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));

    // The user chooses the second pedal.
    selector->setSelectedId (2, juce::sendNotificationSync);
    // Item ids start at 1, so id 2 is the second pedal. It was added as "DU-50V" but is listed as
    // "Vora DU-50v" with a small v, and the comparison is case-sensitive.
    ASSERT_TRUE (waitUntilCurrent ("Vora DU-50v"));
    EXPECT_EQ (selector->getText(), "Vora DU-50v");

    // Another pedal is plugged in: the list is rebuilt and the chosen pedal comes back, not the first.
    layer->addPedal ("RU-70ROZ", "2.10");
    scan();
    // Checked before any further pumping: the list has been rebuilt, but the chosen pedal is not
    // open again yet.
    EXPECT_FALSE (selector->isEnabled());
    ASSERT_TRUE (waitUntilCurrent ("Vora DU-50v"));
    EXPECT_EQ (selector->getText(), "Vora DU-50v");
    EXPECT_EQ (selector->getNumItems(), 3);

    // The chosen pedal is unplugged: the first one is opened.
    layer->removePortPair ("dori DU-50V 1");
    scan();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error") != nullptr; }, 3000));
    EXPECT_EQ (test::messageOf (test::findAlert ("Error")), "Device \"Vora DU-50v\": connection lost.");

    // Only the box: the reading that the selector started meanwhile must not be cancelled with it.
    test::findAlert ("Error")->exitModalState (0);
    ASSERT_TRUE (waitUntilCurrent ("Vora R1ad"));
    EXPECT_EQ (selector->getText(), "Vora R1ad");
}

TEST_F (DeviceSelector, ClientWindowShowsTheScanLogInACallOut)
{
    layer->addZxNPedal ("Z1u", "2.10");
    scan();

    dori::KivClientWnd client (manager.get(), false);
    client.setSize (800, 600);
    // The false asks for a synchronous call, so the call-out already exists when invoke() returns.
    ASSERT_TRUE (
        client.invoke (juce::ApplicationCommandTarget::InvocationInfo (dori::KivClientWnd::showScanLog), false));

    cmn::CallOutDialog* callOut = nullptr;

    // Call-outs are looked for among the desktop's top-level components, from the last index down,
    // stopping at the first match. With no components the loop ends at once, because the index is
    // decremented before it is tested.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0 && callOut == nullptr;)
        callOut = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i));

    ASSERT_NE (callOut, nullptr);
    juce::TextEditor* text = nullptr;

    for (auto* child : callOut->getChildren())
        if (text == nullptr)
            text = dynamic_cast<juce::TextEditor*> (child);

    ASSERT_NE (text, nullptr);
    // The pedal reports firmware 2.10 where 2.00 is the supported one, and that difference is what
    // puts this line in the log.
    EXPECT_EQ (text->getText(), "For \"Vora Z1u\" the \"2.10\" firmware detected ( \"2.00\" supported ).");
    EXPECT_TRUE (text->isReadOnly());

    cmn::CallOutDialog::dismiss (callOut);
    test::pumpMessages (30);
}
