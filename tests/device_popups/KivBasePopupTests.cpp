/*
 * Checks how a popup's base class closes itself in each place it can live: no dialog, a call-out
 * or a modal dialog window. It also covers closing by a command's key and the painting of the
 * background. The popups are made without a device, and SafePointers show when their holder has
 * deleted them. Closing ends on the message loop, so the tests pump until the pointer clears.
 */
#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/device_popups/KivBasePopup.h"
#include "tests/device_popups/NFourPopupFixture.h"
#include "tests/support/Snapshot.h"

namespace test
{
namespace
{

/** The base alone, as each popup is made on it. */
class PlainPopup : public dori::KivBasePopup
{
public:
    PlainPopup (dori::KivDevice* device, int commandId)
        : dori::KivBasePopup (device, commandId)
    {
        setSize (120, 60);
    }

    Kind getKind() const override { return Kind::tapTempo; }
};

// Registers a command with Ctrl+T as its key in the application's own command manager. That
// manager outlives each test, so TearDown must take both out again.
class BasePopup : public ::testing::Test
{
protected:
    static constexpr int command = 0x7E5701;

    void SetUp() override
    {
        auto* adapter = dori::KivMain::getAppAdapter();
        // A fatal failure here keeps the test body from running with a null command manager.
        ASSERT_NE (adapter, nullptr);
        commands = adapter->getCommandManager();
        ASSERT_NE (commands, nullptr);

        juce::ApplicationCommandInfo info (command);
        info.setInfo ("Test popup", "A popup's own command", "Test", 0);
        commands->registerCommand (info);
        commands->getKeyMappings()->addKeyPress (command, key);
    }

    void TearDown() override
    {
        // Index 0 is the single key that SetUp added.
        commands->getKeyMappings()->removeKeyPress (command, 0);
        commands->removeCommand (command);
        test::pumpMessages (50);
    }

    const juce::KeyPress key{ 't', juce::ModifierKeys::ctrlModifier, 0 };
    juce::ApplicationCommandManager* commands = nullptr;
};

TEST_F (BasePopup, ClosingPostedForAPopupThatIsGoneBeforeTheMessageDoesNothing)
{
    auto popup = std::make_unique<PlainPopup> (nullptr, -1);
    // Only posts the closing. The popup is destroyed before the loop runs, so the message must
    // find it gone; getting through the pump is the whole check.
    popup->closePopupAsync();
    popup.reset();
    test::pumpMessages (100);
}

TEST_F (BasePopup, APopupInNoDialogStaysAsItIsWhenClosed)
{
    // A plain parent is neither a call-out nor a dialog window, so both ways of closing must leave
    // the popup in place.
    juce::Component holder;
    auto popup = std::make_unique<PlainPopup> (nullptr, -1);
    holder.addAndMakeVisible (*popup);
    juce::Component::SafePointer<PlainPopup> watch (popup.get());

    popup->closePopup();
    popup->closePopupAsync();
    test::pumpMessages (100);

    EXPECT_NE (watch.getComponent(), nullptr);
    EXPECT_EQ (popup->getParentComponent(), &holder);
}

TEST_F (BasePopup, InACallOutItDismissesTheCallOutAndInADialogWindowEndsItsModalStateWithZero)
{
    {
        // Made with plain new because the call-out deletes its content when it goes, which the
        // watch confirms.
        auto* popup = new PlainPopup (nullptr, -1);
        juce::Component::SafePointer<PlainPopup> watch (popup);
        cmn::CallOutDialog::launch ("Popup", *popup, {});
        ASSERT_NE (popup->findParentComponentOfClass<cmn::CallOutDialog>(), nullptr);

        popup->closePopup();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; }, 5000));
    }

    {
        // Starts at -1 so that the expected 0 can be told from a callback that has not run yet.
        int result = -1;
        auto* popup = new PlainPopup (nullptr, -1);
        juce::Component::SafePointer<PlainPopup> watch (popup);
        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (popup);
        options.dialogTitle = "Popup";
        auto* window = options.create();
        ASSERT_NE (window, nullptr);
        // The last argument makes the window delete itself once its modal state ends, and the
        // popup it owns goes with it.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }), true);

        popup->closePopupAsync();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return result != -1; }, 5000));
        EXPECT_EQ (result, 0);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; }, 5000));
    }
}

TEST_F (BasePopup, OnlyAPopupWithACommandClosesOnThatCommandsKeyAndOnlyAfterTheKeyIsHandled)
{
    struct Case
    {
        int commandId;
        bool closes;
    };

    // Both 0 and -1 stand for a popup without a command, so the mapped key must pass through
    // unhandled.
    for (const auto& c : { Case{ command, true }, Case{ 0, false }, Case{ -1, false } })
    {
        SCOPED_TRACE (c.commandId);
        auto* popup = new PlainPopup (nullptr, c.commandId);
        juce::Component::SafePointer<PlainPopup> watch (popup);
        auto* callOut = cmn::CallOutDialog::launch ("Popup", *popup, {});
        juce::Component::SafePointer<juce::Component> watchCallOut (callOut);

        // Ctrl+U is not mapped to the command, so even the popup that has one must not consume it.
        EXPECT_EQ (popup->keyPressed (juce::KeyPress ('u', juce::ModifierKeys::ctrlModifier, 0)), false);
        EXPECT_EQ (popup->keyPressed (key), c.closes);

        // Still there while the key is being handled.
        EXPECT_NE (watch.getComponent(), nullptr);

        if (c.closes)
        {
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; }, 5000));
        }
        else
        {
            test::pumpMessages (200);
            EXPECT_NE (watch.getComponent(), nullptr);
            // Closed by hand so that the next case starts with no call-out left open.
            cmn::CallOutDialog::dismiss (watchCallOut.getComponent());
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; }, 5000));
        }
    }
}

TEST_F (BasePopup, ItIsOpaqueAndPaintsTheWindowBackground)
{
    PlainPopup popup (nullptr, -1);
    EXPECT_TRUE (popup.isOpaque());
    const auto image = test::snapshotOf (popup);
    // The middle of the 120 by 60 popup, where nothing is drawn over the background.
    EXPECT_EQ (image.getPixelAt (60, 30), cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

} // namespace
} // namespace test
