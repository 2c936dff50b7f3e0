/*
 * Opens call-outs and full-client dialogs with real desktop windows and checks how they size
 * themselves, when they close and which mouse input gets past them. The dialogs close through the
 * message loop, so a test triggers a close, pumps messages, and then looks at a self-clearing
 * pointer or at the count of open call-outs. That count and the list of modal components are
 * shared by the whole process, so a test or its fixture has to close what it opened before the
 * next one compares numbers. Clicks outside are mostly simulated by calling inputAttemptWhenModal
 * directly; the drag tests send theirs through the window's peer instead.
 */
#include "common/controls/CallOutDialog.h"
#include "common/controls/FullClientDialog.h"
#include "common/controls/HelpCalloutComp.h"
#include "common/controls/IDraggableComponent.h"
#include "tests/app/TestApp.h"
#include "tests/support/IconicWindow.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{

int openCallOuts()
{
    return cmn::CallOutDialog::getOpenCount();
}

// Returns a bare owning pointer. The tests pass it straight into launch or show and never delete
// it themselves, so a call whose result is not handed on would leak.
juce::Component* sizedComponent (int w, int h)
{
    auto* c = new juce::Component();
    c->setSize (w, h);
    return c;
}

/** An application object with a main window, for the dialogs that look at it. */
class WindowApp : public test::TestApp
{
public:
    // Hands a new window to the caller without keeping a pointer to it; the minimise test reaches
    // it through getMainWindow and ends it with closeMainWindow.
    juce::ResizableWindow* createMainWindow() override
    {
        auto* window = new juce::DocumentWindow ("main", juce::Colours::grey, juce::DocumentWindow::allButtons);
        window->setBounds (100, 100, 800, 600);
        return window;
    }
};

struct HelpCase
{
    const char* text;
    int lines;
};

class HelpCallOutLines : public ::testing::TestWithParam<HelpCase>
{
};

} // namespace

TEST_P (HelpCallOutLines, SplitAtEveryKindOfLineBreak)
{
    cmn::HelpCalloutComp help (GetParam().text);
    EXPECT_EQ (help.getLines().size(), GetParam().lines) << GetParam().text;
    // The integer division makes the next check a test for equal line heights: it holds only if
    // the height above the 20 pixels of margin is a whole multiple of the line count. With 3
    // lines, a height of 65 gives 45 / 3 = 15 and 20 + 45 = 65, while 66 also gives 15 and fails.
    // Zero lines skip the division and demand exactly 20.
    const auto lineHeight = GetParam().lines > 0 ? (help.getHeight() - 20) / GetParam().lines : 0;
    EXPECT_EQ (help.getHeight(), 20 + lineHeight * GetParam().lines);
}

// A carriage return with its line feed is one break, so the third text has 3 lines and not 5. Two
// line feeds in a row keep the empty line between them, and an empty text has no line at all
// instead of one empty line.
INSTANTIATE_TEST_SUITE_P (CallOut, HelpCallOutLines,
                          ::testing::Values (HelpCase{ "one", 1 }, HelpCase{ "a\nb", 2 }, HelpCase{ "a\r\nb\r\nc", 3 },
                                             HelpCase{ "a\rb", 2 }, HelpCase{ "a\n\nb", 3 }, HelpCase{ "", 0 }));

TEST (CallOut, AnEmptyHelpTextIsOnlyItsMargins)
{
    cmn::HelpCalloutComp help ({});
    EXPECT_EQ (help.getWidth(), 20);
    EXPECT_EQ (help.getHeight(), 20);
}

TEST (CallOut, IgnoresOutsideClicksForItsFirstHalfSecond)
{
    auto* dialog = cmn::CallOutDialog::launch ("Tuner", sizedComponent (200, 100), { 300, 300, 40, 20 });
    ASSERT_NE (dialog, nullptr);
    // Becomes null when the dialog is deleted, so it can still be asked once the dialog has closed
    // itself; the raw pointer would dangle by then.
    juce::Component::SafePointer<cmn::CallOutDialog> safe (dialog);
    test::writeSnapshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "call-out");

    dialog->inputAttemptWhenModal();
    // A close is posted, so messages have to run before the dialog's survival means anything. The
    // time is kept far below the half second of the guard.
    test::pumpMessages (50);
    EXPECT_NE (safe, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    // The 3000 is only the limit for a slow machine; the wait ends when the guard drops, and the
    // same attempt as before now has to close the dialog.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! safe->isGuardActive(); }, 3000));
    dialog->inputAttemptWhenModal();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return safe == nullptr; }, 2000));
    EXPECT_EQ (openCallOuts(), 0);
}

TEST (CallOut, ClosesNestedCallOutsInnerFirst)
{
    auto* outer = cmn::CallOutDialog::launch ("Outer", sizedComponent (300, 200), { 300, 300, 40, 20 });
    // The outer guard has to run out before the inner call-out opens. Otherwise the active guard
    // seen further down could still be the outer one's own first half second instead of the hold
    // by its child.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! outer->isGuardActive(); }, 3000));
    juce::Component::SafePointer<cmn::CallOutDialog> safeOuter (outer);

    auto* inner = cmn::CallOutDialog::launch ("Inner", sizedComponent (100, 50), { 350, 350, 10, 10 });
    juce::Component::SafePointer<cmn::CallOutDialog> safeInner (inner);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! inner->isGuardActive(); }, 3000));
    EXPECT_TRUE (outer->isGuardActive()) << "held while a call-out opened from it is open";

    // A click outside both reaches the innermost modal one.
    inner->inputAttemptWhenModal();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return safeInner == nullptr; }, 2000));
    EXPECT_NE (safeOuter, nullptr);
    // The hold ends with the inner call-out, without a new waiting time, so the next outside click
    // may close the outer one.
    EXPECT_FALSE (outer->isGuardActive());

    outer->inputAttemptWhenModal();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return safeOuter == nullptr; }, 2000));
}

TEST (CallOut, AnInnerCallOutOutlivingItsParentWritesNothingThroughIt)
{
    auto* outer = cmn::CallOutDialog::launch ("Outer", sizedComponent (300, 200), { 300, 300, 40, 20 });
    auto* inner = cmn::CallOutDialog::launch ("Inner", sizedComponent (100, 50), { 350, 350, 10, 10 });
    juce::Component::SafePointer<cmn::CallOutDialog> safeInner (inner);

    // The outer one goes first (a cancel of everything may end them in any order).
    outer->exitModalState (0);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return openCallOuts() == 1; }, 2000));
    // The inner call-out is still open although the one it was opened from is gone; closing it now
    // runs its cleanup with no parent left to release.
    ASSERT_NE (safeInner, nullptr);
    inner->exitModalState (0);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return openCallOuts() == 0; }, 2000));
}

TEST (CallOut, ClosesWhenTheMainWindowIsMinimised)
{
    WindowApp app;
    app.openMainWindow ({});
    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    test::pumpMessages (100);

    cmn::CallOutDialog::launch ({}, sizedComponent (120, 60), {});
    EXPECT_EQ (openCallOuts(), 1);
    // A control run: with the window shown, the call-out has to last through this time, so that
    // its later closing can be put down to the minimising alone.
    test::pumpMessages (300);
    EXPECT_EQ (openCallOuts(), 1) << "open while the window is shown";

    test::markIconic (*window);
    ASSERT_TRUE (window->isMinimised());
    // No click or key is sent; the call-out has to notice the state of the window by itself while
    // messages run.
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return openCallOuts() == 0; }, 3000));
    app.closeMainWindow();
}

TEST (CallOut, WithoutTargetIsCentredAndHasNoTitleRow)
{
    // An empty title removes the whole title row, the dismiss button included, and an empty target
    // rectangle leaves the target point at the origin.
    auto* dialog = cmn::CallOutDialog::launch ({}, sizedComponent (120, 60), {});
    EXPECT_EQ (dialog->getTitleHeight(), 0);
    EXPECT_EQ (dialog->getDismissButton().getWidth(), 0);
    EXPECT_EQ (dialog->getTargetPoint(), juce::Point<int>());
    cmn::CallOutDialog::dismiss (dialog);
    // Waiting for zero also protects the tests that compare the open count with an exact number.
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return openCallOuts() == 0; }, 2000));
}

//==============================================================================
namespace
{

class FullClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.setBounds (50, 50, 700, 500);
        client.addToDesktop (0);
        client.setVisible (true);
    }

    // Cancelled dialogs finish through the message loop. Pumping here lets them do so while the
    // client still exists, since the member is destroyed only after TearDown has returned.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
    }

    juce::Component client;
};

struct EscapeCase
{
    // The first two are passed to show; the last is the expected outcome, the same for Escape and
    // for a click outside.
    bool showDismissButton, dismissOnClickOutside, closes;
};

class FullClientEscape
    : public FullClient
    , public ::testing::WithParamInterface<EscapeCase>
{
};

} // namespace

TEST_P (FullClientEscape, AndOutsideClicksCloseOnlyDialogsWithADismissButton)
{
    const auto& c = GetParam();

    // Each way of closing gets a fresh dialog, Escape first, because a dialog closed by one could
    // not be tried with the other.
    for (auto outsideClick : { false, true })
    {
        auto dialog = cmn::FullClientDialog::show (&client, "Keys", sizedComponent (200, 100), c.showDismissButton,
                                                   c.dismissOnClickOutside, 0.0f);
        ASSERT_NE (dialog, nullptr);

        // Escape has to be reported as handled in all four cases, even where the dialog stays
        // open, so the key does not travel on to the components behind it.
        if (outsideClick)
            dialog->inputAttemptWhenModal();
        else
            EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

        test::pumpMessages (60);
        EXPECT_EQ (dialog == nullptr, c.closes) << (outsideClick ? "outside click" : "Escape");

        // A dialog that withstood the attempt must still obey an explicit dismiss. This also
        // clears it away before the second pass shows its own.
        if (dialog != nullptr)
        {
            dialog->dismiss();
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000)) << "dismiss closes it";
        }
    }
}

// Both flags are needed to close: a dismiss button without click-outside dismissal keeps the
// dialog open, for Escape as well, and so does the reverse.
INSTANTIATE_TEST_SUITE_P (FullClientDialog, FullClientEscape,
                          ::testing::Values (EscapeCase{ true, true, true }, EscapeCase{ true, false, false },
                                             EscapeCase{ false, true, false }, EscapeCase{ false, false, false }));

TEST_F (FullClient, KeepsItsContentAtLeastTwentyPixelsIn)
{
    // Plain centring would put 900 by 700 content at (-100, -100) in the 700 by 500 client; the
    // margin holds it at (20, 20), and the excess runs out at the right and bottom.
    auto big = cmn::FullClientDialog::show (&client, "Big", sizedComponent (900, 700), true, false, 0.5f);
    ASSERT_NE (big, nullptr);
    EXPECT_EQ (big->getContent()->getPosition(), juce::Point<int> (20, 20));

    auto small = cmn::FullClientDialog::show (&client, "Small", sizedComponent (200, 100), true, false, 0.5f);
    EXPECT_EQ (small->getContent()->getBounds().getCentre(), client.getLocalBounds().getCentre());

    // Both coordinates are below the margin and both are corrected. The check follows without
    // pumping, so the correction has to happen within the move itself.
    small->getContent()->setTopLeftPosition (-50, 5);
    EXPECT_EQ (small->getContent()->getPosition(), juce::Point<int> (20, 20));
    test::writeSnapshot (client.createComponentSnapshot (client.getLocalBounds()), "full-client dialog");
}

TEST_F (FullClient, ShowingASecondDialogDismissesTheFirst)
{
    auto first = cmn::FullClientDialog::show (&client, "First", sizedComponent (200, 100), true, false, 0.0f);
    auto second = cmn::FullClientDialog::show (&client, "Second", sizedComponent (200, 100), true, false, 0.0f);
    ASSERT_NE (second, nullptr);

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return first == nullptr; }, 2000));
    EXPECT_TRUE (second->isCurrentlyModal());
    // The first dialog has to leave the modal stack too; were it only hidden, the count would be
    // 2.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    auto fromNull = cmn::FullClientDialog::show (&client, "None", nullptr, true, false, 0.0f);
    EXPECT_EQ (fromNull, nullptr);
    EXPECT_NE (second, nullptr) << "a null content shows nothing and closes nothing";
}

//==============================================================================
namespace
{

/** Counts the mouse events that reach it. */
class MouseRecorder : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseDrag (const juce::MouseEvent&) override { ++drags; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int downs = 0, drags = 0, ups = 0;
};

// Differs from its base by the mark alone, so a difference in what the two kinds receive can only
// come from the mark.
class DraggableRecorder
    : public MouseRecorder
    , public cmn::IDraggableComponent
{
};

/** A window beside the dialog's client with a draggable component and a plain one, and inside the draggable a
    plain child: the mark lets through the marked component alone. The parameters: a call-out (else a full-client
    dialog) and the component pressed (0 the draggable, 1 the plain one, 2 the draggable's child).
*/
class DragWindow : public ::testing::TestWithParam<std::tuple<bool, int>>
{
protected:
    void SetUp() override
    {
        client.setBounds (700, 50, 500, 400);
        client.addToDesktop (0);
        client.setVisible (true);

        // The window spans x from 50 to 450 and the client starts at 700, so the full-client
        // dialog never covers the components pressed; only its modal state can keep events from
        // them.
        window.setBounds (50, 50, 400, 120);
        window.addAndMakeVisible (draggable);
        window.addAndMakeVisible (plain);
        draggable.setBounds (10, 10, 180, 100);
        draggable.addAndMakeVisible (child);
        child.setBounds (120, 60, 50, 30);
        plain.setBounds (210, 10, 180, 100);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (50);
    }

    /** A modal call-out that takes every click outside it as a dismissal, or a modal full-client dialog over the
        client that stays open.
    */
    juce::Component* openDialog()
    {
        if (std::get<0> (GetParam()))
        {
            auto* callOut = cmn::CallOutDialog::launch ("Open", sizedComponent (200, 100), { 900, 600, 40, 20 });
            // Past its first half second a click outside would close it at once, and the rest of the gesture
            // would then reach the component: this way the whole gesture meets the open call-out.
            callOut->setDismissalMouseClicksAreAlwaysConsumed (true);
            return callOut;
        }

        // The self-clearing pointer is reduced to a raw one, null if nothing was shown. It may be
        // used only while the dialog is open.
        return cmn::FullClientDialog::show (&client, "Open", sizedComponent (200, 100), true, false, 0.0f).get();
    }

    MouseRecorder& pressed()
    {
        // The order has to match the numbers of the parameter and the names in dragWindowCaseName;
        // changing one list alone would give the cases wrong names.
        MouseRecorder* targets[] = { &draggable, &plain, &child };
        return *targets[std::get<1> (GetParam())];
    }

    juce::Component client, window;
    DraggableRecorder draggable;
    MouseRecorder plain, child;
};

// Test names may hold only letters, digits and underscores and must differ within the suite. The
// pair (true, 2), for instance, becomes CallOutChildOfDraggable.
std::string dragWindowCaseName (const ::testing::TestParamInfo<std::tuple<bool, int>>& info)
{
    static const char* const targets[] = { "Draggable", "Plain", "ChildOfDraggable" };
    return std::string (std::get<0> (info.param) ? "CallOut" : "FullClient") + targets[std::get<1> (info.param)];
}

} // namespace

TEST_P (DragWindow, GetsAGestureThroughAModalDialogOnlyOnItsDraggableComponent)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->isCurrentlyModal());

    auto& target = pressed();
    // The offsets stay inside even the smallest target, the 50 by 30 child, so the whole gesture
    // belongs to one component.
    ASSERT_TRUE (test::PeerInput::press (target, { 20.0f, 20.0f }));
    ASSERT_TRUE (test::PeerInput::drag (target, { 40.0f, 25.0f }));
    ASSERT_TRUE (test::PeerInput::release (target, { 40.0f, 25.0f }));

    if (&target == &draggable)
    {
        EXPECT_EQ (std::make_tuple (draggable.downs, draggable.drags, draggable.ups), std::make_tuple (1, 1, 1));
        // A dismissal would be posted, so the dialog gets time to act on one before its modal
        // state is checked.
        test::pumpMessages (60);
        EXPECT_TRUE (dialog->isCurrentlyModal()) << "the gesture is no input attempt on the dialog";
    }
    else
    {
        EXPECT_EQ (std::make_tuple (target.downs, target.drags, target.ups), std::make_tuple (0, 0, 0));
        EXPECT_EQ (draggable.downs, 0) << "a press on its child is no press on the draggable";
    }
}

// Two dialogs times three targets give six tests.
INSTANTIATE_TEST_SUITE_P (ToolkitDialogs, DragWindow,
                          ::testing::Combine (::testing::Bool(), ::testing::Values (0, 1, 2)), dragWindowCaseName);
