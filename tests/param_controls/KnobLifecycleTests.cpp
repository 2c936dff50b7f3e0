/*
 * Takes a knob away in the middle of a drag, a pending notification, a value bubble or a listener
 * call, and checks what is left behind. The tests start a gesture, then delete or hide the knob,
 * then play the rest of the gesture or pump messages and look for calls that came late or twice.
 * The log and the recording listener belong to the fixture, so they can still be read once the
 * knob is gone. A knob made anew by showNewKnob has no listener until the test adds one.
 */
#include "tests/param_controls/KnobFixture.h"

namespace
{
using knobtest::KnobOnScreen;
using knobtest::LoggingKnob;
using knobtest::RecordingListener;
using Point = juce::Point<float>;

const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

/** A knob in the middle of a velocity drag (Ctrl held), its pointer hidden. */
class KnobInVelocityDrag : public KnobOnScreen
{
protected:
    // Leaves the button pressed and Ctrl held, for the caller to break off. The value must have
    // moved away from 50, or a knob set to tell its change on release would have nothing to tell
    // when the gesture finishes.
    void startVelocityDrag()
    {
        knob->setValue (50, juce::dontSendNotification);
        ASSERT_TRUE (test::PeerInput::press (*knob, knobPoint(), ctrl));
        test::PeerInput::drag (*knob, knobPoint() + Point (20.0f, 0.0f), ctrl);
        ASSERT_TRUE (mainSource().isUnboundedMouseMovementEnabled());
        ASSERT_NE (knob->getValue(), 50.0);
    }
};

TEST_F (KnobInVelocityDrag, ADestroyedKnobGivesThePointerBackAndEndsItsGesture)
{
    startVelocityDrag();

    knob.reset(); // the rows are rebuilt when the pedal changes patch
    EXPECT_FALSE (mainSource().isUnboundedMouseMovementEnabled());
    EXPECT_EQ (log.back(), "ended");

    // The rest of the gesture reaches nobody.
    const auto sizeBefore = log.size();
    // With no knob left to aim at, the events go straight to the window's peer: a move with the
    // left button still down, then a release. The point (90, 80) is the centre of the place where
    // the knob stood, 40 to 140 across and 60 to 100 down.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    juce::ModifierKeys::currentModifiers = ctrl.withFlags (juce::ModifierKeys::leftButtonModifier);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 90.0f, 80.0f },
                            juce::ModifierKeys::currentModifiers, 0.0f, 0.0f, juce::Time::currentTimeMillis());
    // The modifiers are global state, so they are cleared to match the release that follows.
    juce::ModifierKeys::currentModifiers = {};
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 90.0f, 80.0f }, {}, 0.0f, 0.0f,
                            juce::Time::currentTimeMillis());
    test::pumpMessages (100);
    EXPECT_EQ (log.size(), sizeBefore);
}

TEST_F (KnobInVelocityDrag, AKnobThatStopsShowingMidDragGivesThePointerBackAndFinishesAsAtARelease)
{
    struct Case
    {
        const char* name;
        std::function<void()> hide;
    };

    const Case cases[] = {
        { "hidden", [this] { knob->setVisible (false); } },
        { "removed from its parent", [this] { window.removeChildComponent (knob.get()); } },
        { "window gone", [this] { window.removeFromDesktop(); } },
        { "window hidden", [this] { window.setVisible (false); } }, // the knob itself is told nothing
    };

    // One knob serves all the cases, so every round has to undo its own way of hiding before the
    // next begins.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With the change held back until the release, a properly finished gesture shows up as
        // exactly one "changed".
        knob->setChangeNotificationOnlyOnRelease (true);
        startVelocityDrag();
        // Drops the "started" of the drag, so what is counted below comes from the hiding.
        log.clear();

        c.hide();

        // A closed window tells the knob nothing; it notices within a few tenths of a second.
        EXPECT_TRUE (
            test::pumpMessagesUntil ([this] { return ! mainSource().isUnboundedMouseMovementEnabled(); }, 3000));
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return countPrefix ("changed") == 1; }, 3000));
        EXPECT_EQ (count ("ended"), 1);
        EXPECT_EQ (knob->getCurrentPopupDisplay(), nullptr);

        // Shown again: the late release is no second end, and a new gesture works.
        if (window.getPeer() == nullptr)
        {
            // Taking the window off the desktop destroyed its peer, and without a new one nothing
            // could show or receive input.
            window.addToDesktop (0);
            window.setVisible (true);
        }

        // These calls undo the other cases; for a part that is still in place and visible they
        // change nothing.
        window.setVisible (true);
        window.addAndMakeVisible (*knob);
        knob->setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return knob->isShowing(); }));
        test::PeerInput::release (*knob, knobPoint());
        test::pumpMessages (50);
        EXPECT_EQ (count ("ended"), 1);

        // An ordinary drag must work again, told at once and without leftovers of the velocity
        // mode: 50 + 10 * 100 / 250 = 54.
        knob->setChangeNotificationOnlyOnRelease (false);
        knob->setValue (50, juce::dontSendNotification);
        test::PeerInput::press (*knob, knobPoint());
        test::PeerInput::drag (*knob, knobPoint() + Point (10.0f, 0.0f));
        test::PeerInput::release (*knob, knobPoint() + Point (10.0f, 0.0f));
        EXPECT_EQ (knob->getValue(), 54.0);
    }
}

TEST_F (KnobOnScreen, AReleaseNotificationStillPendingDiesWithTheKnob)
{
    knob->setChangeNotificationOnlyOnRelease (true);
    knob->setValue (10, juce::dontSendNotification);
    test::PeerInput::press (*knob, knobPoint());
    test::PeerInput::drag (*knob, knobPoint() + Point (75.0f, 0.0f));
    test::PeerInput::release (*knob, knobPoint() + Point (75.0f, 0.0f));
    // The change from 10 to 40 is still waiting in the message queue, which is the state the
    // deletion has to meet.
    ASSERT_EQ (countPrefix ("changed"), 0);

    knob.reset();
    // Long enough for the message to arrive, had it outlived the knob.
    test::pumpMessages (200);
    EXPECT_EQ (countPrefix ("changed"), 0);
}

TEST_F (KnobOnScreen, TheValueBubbleShowsTheValueWhileDraggingAndDiesWithTheKnob)
{
    struct Case
    {
        const char* name;
        bool onDesktop;
    };

    for (const auto& c : { Case{ "on the desktop", true }, Case{ "in the window", false } })
    {
        SCOPED_TRACE (c.name);

        // The first round deletes the knob. The new one goes without the recording listener, as
        // this test reads no log.
        if (knob == nullptr)
            showNewKnob();

        // Counted before the bubble exists but with the knob in the window, which is why one child
        // fewer is expected after the deletion.
        const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();
        const auto windowChildren = window.getNumChildComponents();
        // Without a parent the bubble becomes a desktop component of its own; with one it becomes
        // a child of the window.
        knob->setPopupDisplayEnabled (true, c.onDesktop ? nullptr : &window);

        test::PeerInput::press (*knob, knobPoint());
        test::PeerInput::drag (*knob, knobPoint() + Point (25.0f, 0.0f));
        auto* bubble = knob->getCurrentPopupDisplay();
        ASSERT_NE (bubble, nullptr);
        EXPECT_TRUE (bubble->isVisible());

        // It follows the value: a longer text makes a wider bubble, which stays beside the knob.
        const auto narrow = bubble->getWidth();
        // The text grows from "10" to "100", as 25 pixels are worth 10 and 250 pixels the whole
        // range.
        test::PeerInput::drag (*knob, knobPoint() + Point (250.0f, 0.0f));
        EXPECT_EQ (knob->getValue(), 100.0);
        EXPECT_GT (bubble->getWidth(), narrow);
        EXPECT_LT (bubble->getScreenBounds().getCentre().getDistanceFrom (knob->getScreenBounds().getCentre()), 120);
        EXPECT_EQ (bubble->getParentComponent(), c.onDesktop ? nullptr : &window);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents + (c.onDesktop ? 1 : 0));

        // The button is still down here, so the bubble has to go with the knob and not with a
        // release.
        knob.reset();
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
        EXPECT_EQ (window.getNumChildComponents(), windowChildren - 1);
        // Sent to the window, since the knob is gone; it frees the button for the next round.
        test::PeerInput::release (window, { 5.0f, 5.0f });
    }
}

/** Deletes the knob when it hears of a change, as a row may that rebuilds its page. */
struct Deleter : public dori::KivParamNumControl::Listener
{
    // Holds a reference to the fixture's owning pointer, so that resetting it deletes the very
    // knob that is making the call.
    explicit Deleter (std::unique_ptr<LoggingKnob>& k)
        : knob (k)
    {
    }

    void sliderValueChanged (dori::KivParamNumControl*) override
    {
        ++calls;
        // The knob is destroyed while its own notification is still running, so nothing after this
        // line may touch it.
        knob.reset();
    }

    std::unique_ptr<LoggingKnob>& knob;
    int calls = 0;
};

TEST_F (KnobOnScreen, AListenerThatDeletesTheKnobEndsTheCallsThere)
{
    for (const auto* how : { "drag", "wheel" })
    {
        SCOPED_TRACE (how);

        if (knob == nullptr)
        {
            // The new knob needs the recording listener again, added before the deleter so that
            // the order of calls is the same in both rounds.
            showNewKnob();
            knob->addListener (&listener);
        }

        Deleter deleter (knob);
        knob->addListener (&deleter); // added last, told first
        log.clear();

        if (juce::String (how) == "drag")
        {
            test::PeerInput::press (*knob, knobPoint());
            // Aimed at the window because this first drag already deletes the knob. Its point is
            // (40, 20) in the knob, 20 pixels right of the press and worth a change of 8; the
            // later events find no knob.
            test::PeerInput::drag (window, { 80.0f, 80.0f });
            test::PeerInput::drag (window, { 90.0f, 80.0f });
            test::PeerInput::release (window, { 90.0f, 80.0f });
        }
        else
        {
            test::PeerInput::wheel (*knob, knobPoint(), { 0.0f, 1.0f, false, false, false },
                                    juce::Time::currentTimeMillis() + 20000);
        }

        test::pumpMessages (50);
        EXPECT_EQ (knob, nullptr);
        EXPECT_EQ (deleter.calls, 1);
        // The recording listener comes after the deleter in the order of calls, so it must not
        // hear of the change at all.
        EXPECT_EQ (countPrefix ("changed"), 0);
    }
}

} // namespace
