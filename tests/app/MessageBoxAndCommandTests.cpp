/*
 * Exercises message boxes, splashes, bubbles, commands and dialog closing on real juce windows.
 * Every test works on a fresh test::TestApp, triggers something and then pumps messages, because
 * alerts, button clicks and posted commands take effect only once the message loop runs. Alerts
 * are looked up by title and answer through a RecordingCallback, while splashes and bubbles are
 * followed through the app's busy, shown and hidden counters. Client components and listeners are
 * locals declared after the app, so they are destroyed first and have to be detached from it
 * before the test ends.
 */
#include "common/controls/CallOutDialog.h"
#include "tests/app/TestApp.h"

#include <gtest/gtest.h>

namespace
{

/** The alert's button with this text, or null. */
juce::Button* buttonOf (juce::Component* alert, const juce::String& text)
{
    // Looks at direct children only, and returns the first button whose text matches exactly.
    for (auto* child : alert->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;

    return nullptr;
}

// Counts the alert windows among the desktop's top-level components, whatever their title, so a
// test can prove that none opened or that the last one is gone.
int countAlerts()
{
    int n = 0;
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        n += dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
    return n;
}

// Copies the modal result into the caller's int, which must outlive the callback. Tests start that
// int at -1, since 0 is a real answer (Cancel) and could not be told from "not called yet".
struct RecordingCallback : juce::ModalComponentManager::Callback
{
    explicit RecordingCallback (int& r)
        : result (r)
    {
    }
    void modalStateFinished (int value) override { result = value; }
    int& result;
};

class MessageBoxes : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs while the app member still exists: boxes a test left open are cancelled here, and
        // the pumping delivers their dismissal before the fixture is destroyed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
    }

    test::TestApp app;
};

/** Calls a function on a worker thread and waits for it to return. */
template<typename Fn>
void onWorkerThread (Fn fn)
{
    juce::WaitableEvent done;
    juce::Thread::launch (
        [&]
        {
            fn();
            done.signal();
        });
    // The calling thread blocks here without dispatching messages, so whatever fn posts stays
    // queued until the test pumps.
    done.wait (5000);
}

} // namespace

TEST_F (MessageBoxes, OpenLaterOnTheMessageThreadWhenAskedFromAWorker)
{
    onWorkerThread ([this] { app.showMessage ("The backup is complete."); });

    // Nothing has been dispatched since the worker asked, so a box that opens through the message
    // queue cannot be there yet.
    EXPECT_EQ (test::findAlert ("Corvane Vora"), nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
    EXPECT_EQ (test::messageOf (test::findAlert ("Corvane Vora")), "The backup is complete.");
}

TEST_F (MessageBoxes, ShowFailedResultsOnlyUnderTheirTitles)
{
    int result = -1;
    // Successful results and an empty text must open nothing; the result staying at -1 shows that
    // the callback was not run either.
    app.showErrorMessage (juce::Result::ok(), new RecordingCallback (result));
    app.showWarningMessage (juce::Result::ok(), nullptr);
    app.showMessage ({});
    test::pumpMessages (100);
    EXPECT_EQ (countAlerts(), 0);
    EXPECT_EQ (result, -1);

    // juce::Result::fail puts a text of its own in place of an empty message, so the expected text
    // is read back from the result.
    const auto unnamed = juce::Result::fail ({});
    app.showErrorMessage (unnamed, nullptr);
    app.showWarningMessage (juce::Result::fail ("Careful"), nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [] { return test::findAlert ("Error") != nullptr && test::findAlert ("Warning") != nullptr; }));
    EXPECT_EQ (test::messageOf (test::findAlert ("Error")), unnamed.getErrorMessage());
    EXPECT_EQ (test::messageOf (test::findAlert ("Warning")), "Careful");
}

TEST_F (MessageBoxes, WithYesNoAndCancelAnswerOneTwoAndZero)
{
    // The first element names the pair type, and the plain brace lists after it convert to that
    // type.
    for (const auto& [button, expected] :
         { std::pair<juce::String, int>{ "Save", 1 }, { "Discard", 2 }, { "Cancel", 0 } })
    {
        int result = -1;
        app.showYesNoCancelAskUser ("Save the changes?", new RecordingCallback (result), "Save", "Discard");
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));

        auto* alert = test::findAlert ("Corvane Vora");
        EXPECT_EQ (test::messageOf (alert), "Save the changes?");
        EXPECT_EQ (alert->getNumButtons(), 3);
        auto* pressed = buttonOf (alert, button);
        ASSERT_NE (pressed, nullptr) << button;
        // triggerClick only posts the click, so the answer arrives during the pumping below.
        pressed->triggerClick();

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return result != -1; })) << button;
        EXPECT_EQ (result, expected) << button;
        // Each round opens a box with the same title; waiting until the old one is gone keeps
        // findAlert from returning it in the next round.
        test::pumpMessagesUntil ([] { return countAlerts() == 0; });
    }

    // An empty question opens no box and gives no answer, not even the 0 of Cancel.
    int untouched = -1;
    app.showYesNoCancelAskUser ("", new RecordingCallback (untouched), "Save", "Discard");
    test::pumpMessages (100);
    EXPECT_EQ (countAlerts(), 0);
    EXPECT_EQ (untouched, -1);
}

TEST_F (MessageBoxes, AnswerOneForTheOkButtonAndZeroForCancel)
{
    for (const auto& [button, expected] : { std::pair<juce::String, int>{ "Overwrite", 1 }, { "Cancel", 0 } })
    {
        int result = -1;
        app.showAskUser ("Do you want to overwrite it?", new RecordingCallback (result), "Overwrite");
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));

        auto* alert = test::findAlert ("Corvane Vora");
        auto* pressed = buttonOf (alert, button);
        ASSERT_NE (pressed, nullptr) << button;
        pressed->triggerClick();

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return result != -1; })) << button;
        EXPECT_EQ (result, expected) << button;
        test::pumpMessagesUntil ([] { return countAlerts() == 0; });
    }
}

//==============================================================================
TEST (SplashMessages, CountAsBusyWhileShownAndNotAfterwards)
{
    test::TestApp app;

    // The second round shows that the busy count starts again from 0 once a splash has ended.
    for (int round = 0; round < 2; ++round)
    {
        app.showMessageSplash ("No supported devices found!", 200);
        EXPECT_EQ (app.busy, 1);
        // shown at least 1000 ms even when asked for less
        test::pumpMessages (700);
        EXPECT_EQ (app.busy, 1);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return app.busy == 0; }, 2000));
    }

    EXPECT_EQ (app.shown, 2);
    EXPECT_EQ (app.hidden, 2);
}

TEST (SplashMessages, AndBubblesAskedForFromAWorkerAppearOnTheMessageThread)
{
    test::TestApp app;
    juce::Component client;
    client.setBounds (100, 100, 400, 300);
    client.addToDesktop (0);
    client.setVisible (true);
    app.setClientComponent (&client);

    juce::WaitableEvent done;
    juce::Thread::launch (
        [&]
        {
            app.showMessageSplash ("Reading the pedal...", 1000);
            app.showMessageBubble ("Saved", nullptr);
            done.signal();
        });
    ASSERT_TRUE (done.wait (5000));

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return app.shown == 2; }));
    // The splash and the bubble each add one to the busy count while both are visible.
    EXPECT_EQ (app.busy, 2);

    app.showMessageSplash ({}, 0);
    // The client is declared after the app and so is destroyed before it; the app must let go of
    // it first.
    app.setClientComponent (nullptr);
    app.initialise();
    app.shutdown();
}

TEST (SplashMessages, ThatAreReplacedOrRemovedWhileVisibleStillCountAsHidden)
{
    test::TestApp app;

    app.showMessageSplash ("first", 5000);
    app.showMessageSplash ("second", 5000);
    // The replaced splash is counted out as the new one is counted in, so the count is 1 and not
    // 2.
    EXPECT_EQ (app.busy, 1);

    // An empty text takes the visible splash down at once: the count is 0 without any pumping.
    app.showMessageSplash ({}, 0);
    EXPECT_EQ (app.busy, 0);

    app.initialise();
    app.showMessageSplash ("third", 5000);
    EXPECT_EQ (app.busy, 1);
    // Shutting down ends the third splash long before its 5000 ms are over.
    app.shutdown();
    EXPECT_EQ (app.busy, 0);
}

//==============================================================================
namespace
{

// A client window that knows the single command 10100 and records each time it performs it. It
// names no next target, so the search for a handler does not go on from here.
class CommandTarget
    : public juce::Component
    , public juce::ApplicationCommandTarget
{
public:
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (10100); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        if (id == 10100)
            info.setInfo ("InitOnStartup", {}, "General", 0);
        else
            info.setActive (false);
    }
    bool perform (const InvocationInfo& info) override
    {
        // Returning false tells juce that the command was not handled here; it is left out of the
        // record.
        if (info.commandID != 10100)
            return false;
        performed.add (info.commandID);
        return true;
    }
    juce::Array<juce::CommandID> performed;
};

// Counts the manager's change notices, which juce delivers asynchronously, so tests pump before
// reading the count.
struct StatusListener : juce::ApplicationCommandManagerListener
{
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    void applicationCommandListChanged() override { ++changes; }
    int changes = 0;
};

} // namespace

TEST (Commands, PostedFromAWorkerReachTheClientWindow)
{
    test::TestApp app;
    CommandTarget client;
    app.setClientComponent (&client);

    juce::Thread::launch ([] { cmn::AppBase::postCommand (10100, false); });

    // Waits for the command itself to arrive, not for the thread to end.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return client.performed.contains (10100); }));
    app.setClientComponent (nullptr);
}

TEST (Commands, ThatNoTargetHandlesChangeNothing)
{
    test::TestApp app;
    CommandTarget client;
    app.setClientComponent (&client);
    StatusListener listener;
    app.getCommandManager()->addListener (&listener);

    app.invokeCommand (10999, false);
    test::pumpMessages (100);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_TRUE (client.performed.isEmpty());

    // The counterpart to the unknown command: a handled one is performed exactly once and does
    // cause a change notice.
    app.invokeCommand (10100, false);
    test::pumpMessages (100);
    EXPECT_EQ (client.performed.size(), 1);
    EXPECT_GT (listener.changes, 0);

    app.getCommandManager()->removeListener (&listener);
    app.setClientComponent (nullptr);
}

TEST (Commands, NameTheirShortcutsAndFallBackToTheNameForADescription)
{
    test::TestApp app;
    CommandTarget target;
    auto* manager = app.getCommandManager();
    manager->registerAllCommandsForTarget (&target);
    manager->getKeyMappings()->addKeyPress (10100, juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0));
    manager->getKeyMappings()->addKeyPress (10100, juce::KeyPress (juce::KeyPress::F5Key));

    EXPECT_EQ (app.getCommandName (10100), "InitOnStartup");
    // The target registers the command with an empty description, so its name is returned instead.
    EXPECT_EQ (app.getCommandDescription (10100), "InitOnStartup");
    // Keys are listed in the order they were added, and the 'b' is shown as a capital.
    EXPECT_EQ (app.getShortcutText (10100), "ctrl + B, F5");
    EXPECT_EQ (app.getCommandName (12345), "");
}

//==============================================================================
TEST (Dialogs, AControlInsideACallOutInsideADialogWindowClosesTheDialogWindow)
{
    test::TestApp app;

    juce::DialogWindow dialog ("dialog", juce::Colours::grey, true);
    juce::Component content;
    content.setSize (300, 200);
    dialog.setContentNonOwned (&content, true);
    dialog.addToDesktop();
    dialog.setVisible (true);
    dialog.enterModalState (false);

    auto control = std::make_unique<juce::Component>();
    control->setSize (50, 20);
    cmn::CallOutDialog callOut ("Help", control.get(), {});
    content.addAndMakeVisible (callOut);
    juce::Component button;
    control->addAndMakeVisible (button);

    // The button sits in the control, inside the call-out, inside the content, inside the dialog.
    // The search for a dialog has to pass the call-out, which stays attached to the content.
    cmn::AppBase::closeParentDialog (&button, 3);
    test::pumpMessages (50);

    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_EQ (callOut.getParentComponent(), &content);
}

TEST (Commands, GiveAControlTheirDescriptionAndKeysAsItsTooltip)
{
    test::TestApp app;
    CommandTarget target;
    auto* manager = app.getCommandManager();
    manager->registerAllCommandsForTarget (&target);
    juce::TextButton button;

    app.setCommandTooltip (button, 10100);
    // No key is mapped yet, so the tooltip is the description alone, without empty brackets.
    EXPECT_EQ (button.getTooltip(), "InitOnStartup");

    manager->getKeyMappings()->addKeyPress (10100, juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0));
    manager->getKeyMappings()->addKeyPress (10100, juce::KeyPress (juce::KeyPress::F5Key));
    app.setCommandTooltip (button, 10100);
    EXPECT_EQ (button.getTooltip(), "InitOnStartup [ctrl + B, F5]");
}
