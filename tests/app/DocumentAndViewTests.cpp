/*
 * Checks the change messages of a document, the ownership of views and documents through shared
 * pointers, and the single report a welcome view makes once it shows on screen. Change messages
 * and that report travel through the message queue, so the tests pump messages before they count.
 * A listener counts for the document tests; the welcome tests use a desktop window whose
 * visibility they switch and an application object that registers itself as the current instance
 * while it lives.
 */
#include "common/app/AppBase.h"
#include "common/app/DocBase.h"
#include "common/app/EditorViewBase.h"
#include "common/app/ViewBase.h"
#include "common/app/WelcomeViewBase.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Long enough for change messages and posted calls to be delivered.
constexpr int deliveryTimeMs = 50;

// More than two ticks of the welcome view's 500 ms timer.
constexpr int severalTicksMs = 1200;

//==============================================================================
class ChangeCounter : public juce::ChangeListener
{
public:
    // Listens for its whole life, so it must be destroyed before the broadcaster it refers to; the
    // tests declare the document first.
    explicit ChangeCounter (juce::ChangeBroadcaster& b)
        : broadcaster (b)
    {
        broadcaster.addChangeListener (this);
    }

    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int count = 0;

private:
    juce::ChangeBroadcaster& broadcaster;
};

class TestEditorView : public cmn::EditorViewBase
{
public:
    using EditorViewBase::EditorViewBase;

    bool canClose (bool) override { return true; }
    void lobbyVisibilityChanged (bool) override {}
};

/** Stands in for the program's application object and counts the welcome hook. */
class TestApp : public cmn::AppBase
{
public:
    // Registers itself while it lives and clears the instance at the end, so later tests can start
    // with no application object at all.
    TestApp() { setInstance (this); }
    ~TestApp() override { setInstance (nullptr); }

    juce::String getContactPageURL() override { return {}; }
    void welcomeViewShown() override { ++welcomeViewShownCalls; }

    int welcomeViewShownCalls = 0;
};

/** A plain top-level window on the desktop holding the view under test. */
class TestWindow : public juce::DocumentWindow
{
public:
    explicit TestWindow (juce::Component& content)
        : DocumentWindow ("Welcome test", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);
        // The view stays owned by its shared pointer, and the window keeps its own size of 400 x
        // 300 rather than the view's.
        setContentNonOwned (&content, false);
        setBounds (100, 100, 400, 300);
    }
};

} // namespace

//==============================================================================
TEST (DocBase, SendsOneChangeMessageForEachRealChangeOfTheFlag)
{
    enum class Op
    {
        mark,
        setTrue,
        setFalse
    };

    struct Case
    {
        const char* name;
        std::vector<Op> ops;
        int expectedMessages;
        bool expectedFlag;
    };

    // setModified() sends a message when the flag really changes, markModified() even when it is
    // set already. So mark then set true gives 1 message, but set true then mark gives 2.
    const Case cases[] = {
        { "set true twice", { Op::setTrue, Op::setTrue }, 1, true },
        { "mark twice", { Op::mark, Op::mark }, 2, true },
        { "set false on a clear document", { Op::setFalse }, 0, false },
        { "set true then false", { Op::setTrue, Op::setFalse }, 2, false },
        { "set false twice after set true", { Op::setTrue, Op::setFalse, Op::setFalse }, 2, false },
        { "mark then set true", { Op::mark, Op::setTrue }, 1, true },
        { "set true then mark", { Op::setTrue, Op::mark }, 2, true },
        { "mark then set false", { Op::mark, Op::setFalse }, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto doc = std::make_shared<cmn::DocBase>();
        ChangeCounter counter (*doc);
        EXPECT_FALSE (doc->isModified());

        // Delivered after every step, so that messages cannot coalesce and each one is counted.
        for (auto op : c.ops)
        {
            switch (op)
            {
                case Op::mark:
                    doc->markModified();
                    break;
                case Op::setTrue:
                    doc->setModified (true);
                    break;
                case Op::setFalse:
                    doc->setModified (false);
                    break;
            }

            test::pumpMessages (deliveryTimeMs);
        }

        EXPECT_EQ (counter.count, c.expectedMessages);
        EXPECT_EQ (doc->isModified(), c.expectedFlag);
    }
}

TEST (DocBase, DeliversChangeMessagesLaterAndCoalescesUndeliveredOnes)
{
    auto doc = std::make_shared<cmn::DocBase>();
    ChangeCounter counter (*doc);

    // Both calls come before messages are pumped, so they merge into one message; the table above
    // gets 2 for the same calls because it pumps between them.
    doc->markModified();
    doc->markModified();
    EXPECT_EQ (counter.count, 0) << "change messages must not reach listeners from inside the call";

    test::pumpMessages (deliveryTimeMs);
    EXPECT_EQ (counter.count, 1);
}

TEST (DocBase, GivesASharedPointerToItselfWhenOwnedByOne)
{
    auto doc = std::make_shared<cmn::DocBase>();
    EXPECT_EQ (doc->shared_from_this(), doc);
}

//==============================================================================
TEST (ViewBase, IsOpaqueAndHasNoMenuBarByDefault)
{
    auto view = std::make_shared<cmn::ViewBase>();
    EXPECT_TRUE (view->isOpaque());
    EXPECT_EQ (view->getMenuBarModel(), nullptr);
}

TEST (ViewBase, GivesASharedPointerToItselfOnlyWhenASharedPointerOwnsIt)
{
    auto owned = std::make_shared<TestEditorView>();
    EXPECT_EQ (owned->shared_from_this(), std::static_pointer_cast<cmn::ViewBase> (owned));

    // What the client window does with a new current view fails for views made any other way.
    TestEditorView onStack;
    // With no shared pointer as owner the inner weak pointer is empty: weak_from_this() shows it
    // without an error, shared_from_this() throws.
    EXPECT_EQ (onStack.weak_from_this().lock(), nullptr);
    EXPECT_THROW (onStack.shared_from_this(), std::bad_weak_ptr);

    auto unique = std::make_unique<cmn::ViewBase>();
    EXPECT_THROW (unique->shared_from_this(), std::bad_weak_ptr);
}

//==============================================================================
TEST (EditorViewBase, KeepsItsDocumentAliveForItsWholeLife)
{
    auto doc = std::make_shared<cmn::DocBase>();
    // Does not own the document, so it expires exactly when the last owner lets go.
    std::weak_ptr<cmn::DocBase> watch = doc;

    auto view = std::make_shared<TestEditorView> (doc);
    EXPECT_EQ (view->getDocument(), doc);

    doc.reset();
    ASSERT_FALSE (watch.expired());
    EXPECT_EQ (view->getDocument(), watch.lock());

    view.reset();
    EXPECT_TRUE (watch.expired());
}

TEST (EditorViewBase, MadeWithoutADocumentEditsAFreshOneOfItsOwn)
{
    auto first = std::make_shared<TestEditorView>();
    auto second = std::make_shared<TestEditorView>();

    ASSERT_NE (first->getDocument(), nullptr);
    EXPECT_NE (first->getDocument(), second->getDocument());
    EXPECT_FALSE (first->getDocument()->isModified());
    // getDocument() has to hand out a reference for this to hold, since a returned copy would
    // count as a second owner.
    EXPECT_EQ (first->getDocument().use_count(), 1) << "the fresh document belongs to the view alone";
}

//==============================================================================
class WelcomeViewBaseTest : public ::testing::Test
{
protected:
    int hookCalls() const { return app.welcomeViewShownCalls; }

    // The limit of 3000 ms covers six ticks of the 500 ms timer. It suits the first call of the
    // hook alone, as the count stays above 0 afterwards.
    bool waitForHook (int timeoutMs = 3000)
    {
        return test::pumpMessagesUntil ([this] { return hookCalls() > 0; }, timeoutMs);
    }

    // Declared before the view, so it is registered first and outlives it.
    TestApp app;
    std::shared_ptr<cmn::WelcomeViewBase> view = std::make_shared<cmn::WelcomeViewBase>();
};

TEST_F (WelcomeViewBaseTest, KeepsPollingAndNeverCallsTheHookWhileNotShowing)
{
    EXPECT_TRUE (view->isTimerRunning());
    EXPECT_EQ (view->getTimerInterval(), 500);

    struct Setup
    {
        const char* name;
        // Returns the window so that it lives until the end of the loop pass, or null where the
        // case needs none.
        std::function<std::unique_ptr<TestWindow> (cmn::WelcomeViewBase&)> place;
    };

    const Setup setups[] = {
        { "visible but in no window",
          [] (cmn::WelcomeViewBase& v)
          {
              v.setVisible (true);
              return std::unique_ptr<TestWindow>();
          } },
        { "in a window on the desktop that is not visible",
          [] (cmn::WelcomeViewBase& v) { return std::make_unique<TestWindow> (v); } },
        { "hidden inside a visible window",
          [] (cmn::WelcomeViewBase& v)
          {
              // No messages are pumped between showing the window and hiding the view, so the
              // timer cannot tick while the view shows.
              auto window = std::make_unique<TestWindow> (v);
              window->setVisible (true);
              v.setVisible (false);
              return window;
          } },
    };

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);

        auto window = setup.place (*view);
        test::pumpMessages (deliveryTimeMs);
        ASSERT_FALSE (view->isShowing());

        // Calls the callback by hand, then lets real ticks follow; neither may post the hook or
        // stop the timer.
        view->timerCallback();
        test::pumpMessages (severalTicksMs);

        EXPECT_EQ (hookCalls(), 0);
        EXPECT_TRUE (view->isTimerRunning());
    }
}

TEST_F (WelcomeViewBaseTest, PostsTheHookInsteadOfCallingItFromTheTimer)
{
    TestWindow window (*view);
    window.setVisible (true);
    ASSERT_TRUE (view->isShowing());

    // Stands for a timer tick. It stops the timer at once and leaves the hook to a later message,
    // so the count is 0 here and 1 after pumping.
    view->timerCallback();
    EXPECT_EQ (hookCalls(), 0) << "the hook must arrive as a posted message";
    EXPECT_FALSE (view->isTimerRunning());

    test::pumpMessages (deliveryTimeMs);
    EXPECT_EQ (hookCalls(), 1);
}

TEST_F (WelcomeViewBaseTest, CallsTheHookExactlyOnceEvenWhenHiddenAndShownAgain)
{
    TestWindow window (*view);

    // Created hidden: the timer waits for the window.
    test::pumpMessages (severalTicksMs);
    EXPECT_EQ (hookCalls(), 0);
    EXPECT_TRUE (view->isTimerRunning());

    window.setVisible (true);
    ASSERT_TRUE (waitForHook());
    EXPECT_EQ (hookCalls(), 1);
    EXPECT_FALSE (view->isTimerRunning());

    // Hides and shows first the window, then the view alone. After each round messages run for
    // more than two ticks, so a restarted timer would have had time to report again.
    window.setVisible (false);
    test::pumpMessages (deliveryTimeMs);
    window.setVisible (true);
    test::pumpMessages (severalTicksMs);

    view->setVisible (false);
    view->setVisible (true);
    test::pumpMessages (severalTicksMs);

    EXPECT_EQ (hookCalls(), 1);
}

TEST_F (WelcomeViewBaseTest, EachWelcomeViewReportsItsOwnFirstAppearance)
{
    TestWindow window (*view);
    window.setVisible (true);
    ASSERT_TRUE (waitForHook());

    // The count belongs to the application object, so the second view raises it from 1 to 2; the
    // extra ticks then show that no third call follows.
    auto next = std::make_shared<cmn::WelcomeViewBase>();
    window.setContentNonOwned (next.get(), false);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return hookCalls() > 1; }, 3000));
    test::pumpMessages (severalTicksMs);
    EXPECT_EQ (hookCalls(), 2);
}

TEST (WelcomeViewBase, StopsQuietlyWhenThereIsNoApplicationObject)
{
    ASSERT_EQ (cmn::AppBase::getInstanceWithoutCreating(), nullptr);

    auto view = std::make_shared<cmn::WelcomeViewBase>();
    TestWindow window (*view);
    window.setVisible (true);

    // The timer stops here too, so a view without an application object does not go on polling.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! view->isTimerRunning(); }, 3000));
    test::pumpMessages (deliveryTimeMs);
}

TEST (WelcomeViewBase, DoesNotReachAnApplicationObjectThatWentBeforeTheCallArrived)
{
    auto view = std::make_shared<cmn::WelcomeViewBase>();
    TestWindow window (*view);
    window.setVisible (true);

    // Held by a pointer so that it can be destroyed between the posting of the call and its
    // delivery.
    auto app = std::make_unique<TestApp>();
    view->timerCallback();
    app.reset();

    // Delivering the posted call must not touch the destroyed object (a sanitizer build sees it if it does).
    test::pumpMessages (deliveryTimeMs);
    EXPECT_EQ (cmn::AppBase::getInstanceWithoutCreating(), nullptr);
}
