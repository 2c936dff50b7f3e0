/*
 * Plays presses, drags, wheel turns and modifier changes into a knob on the screen and checks the
 * value it reaches and the calls it makes. The fixture keeps two records: log holds what the added
 * listener heard, hooks what the knob's own valueChanged saw. Expected values rest on the
 * fixture's range of 0 to 100 in steps of 1, where 250 pixels of drag cover the full range, so a
 * pixel is worth 0.4. Changes told on release travel as messages, so those checks pump the message
 * loop first.
 */
#include "tests/param_controls/KnobFixture.h"
#include "tests/param_controls/ScreenPointer.h"

namespace
{
using knobtest::KnobOnScreen;
using knobtest::RecordingListener;
using Point = juce::Point<float>;

const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

// Sets the vertical delta alone, with the reversed, smooth and inertial flags off; a negative
// amount turns the wheel down.
juce::MouseWheelDetails wheelUp (float amount)
{
    return { 0.0f, amount, false, false, false };
}

TEST_F (KnobOnScreen, DragRightAndUpMovesAFifthPerFiftyPixelsAndStopsAtTheEnds)
{
    struct Step
    {
        Point offset;
        double value;
    };

    // Offsets count from the press point, not from the step before. Right and up add together: 25
    // right and 25 up make 50 pixels, and 50 * 100 / 250 = 20. Travel past an end is clipped and
    // leaves nothing to unwind: after 400 pixels' worth at 100, the step to 20 left and 10 down
    // gives 0 at once.
    const Step steps[] = {
        { { 25.0f, -25.0f }, 20 }, { { 0.0f, 0.0f }, 0 },        { { 0.0f, -50.0f }, 20 }, { { 50.0f, 0.0f }, 20 },
        { { 300.0f, 0.0f }, 100 }, { { 200.0f, -200.0f }, 100 }, { { -20.0f, 10.0f }, 0 },
    };

    // The press alone starts the gesture without a change of value, so the log holds a single
    // word.
    ASSERT_TRUE (test::PeerInput::press (*knob, knobPoint()));
    EXPECT_EQ (log, (std::vector<std::string>{ "started" }));

    for (const auto& step : steps)
    {
        test::PeerInput::drag (*knob, knobPoint() + step.offset);
        EXPECT_EQ (knob->getValue(), step.value) << step.offset.toString();
    }

    test::PeerInput::release (*knob, knobPoint() + steps[std::size (steps) - 1].offset);
    EXPECT_EQ (log.back(), "ended");
    EXPECT_EQ (count ("started"), 1);
    EXPECT_EQ (count ("ended"), 1);
    EXPECT_EQ (knob->getThumbBeingDragged(), -1);
}

TEST_F (KnobOnScreen, WithChangeOnReleaseADragTellsItsChangeOnceAfterTheReleaseAndABackAndForthNothing)
{
    knob->setChangeNotificationOnlyOnRelease (true);

    struct Case
    {
        std::vector<float> path; // pixels to the right of the press, one drag step each
        int changes;
    };

    // From 10, a last offset of 75 pixels adds 30 and gives 40, one change. The second path comes
    // back to the press point, so the value ends where it began and there is nothing to tell.
    const Case cases[] = { { { 30.0f, 75.0f }, 1 }, { { 75.0f, 0.0f }, 0 } };

    for (const auto& c : cases)
    {
        // The silent reset and the cleared logs give both rounds the same start, since they share
        // one knob.
        knob->setValue (10, juce::dontSendNotification);
        log.clear();
        hooks.clear();

        test::PeerInput::press (*knob, knobPoint());

        for (auto dx : c.path)
            test::PeerInput::drag (*knob, knobPoint() + Point (dx, 0.0f));

        // The value itself follows the drag at once; what waits for the release is the telling.
        EXPECT_EQ (knob->getValue(), 10 + c.path.back() * 100 / 250);
        EXPECT_EQ (countPrefix ("changed"), 0);

        test::PeerInput::release (*knob, knobPoint() + Point (c.path.back(), 0.0f));
        EXPECT_EQ (countPrefix ("changed"), 0); // not before the message loop runs

        if (c.changes > 0)
        {
            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return countPrefix ("changed") > 0; }));
        }

        // Pumping on after the first notification gives a second one, or one for the unchanged
        // value, time to show up.
        test::pumpMessages (150);
        EXPECT_EQ (countPrefix ("changed"), c.changes);
        EXPECT_EQ ((int)hooks.size(), c.changes);

        if (c.changes > 0)
        {
            // The change comes after "ended" because it is posted, while the end of the drag is
            // told during the release itself.
            EXPECT_EQ (log, (std::vector<std::string>{ "started", "ended", "changed 40" }));
        }
    }
}

TEST_F (KnobOnScreen, AWheelUnitMovesFifteenHundredthsOfTheRangeAndAtLeastOneInterval)
{
    struct Case
    {
        double maximum, start;
        float amount;
        double after;
    };

    // The step is 0.15 * amount * range: 1000 * 0.15 * 2 = 300. On the range 0 to 3 an amount of
    // 0.1 would give 0.045, less than the interval, so the knob moves a whole interval of 1
    // instead. From 3 upwards there is no room and the value stays.
    const Case cases[] = {
        { 1000, 0, 1.0f, 150 }, { 1000, 500, -1.0f, 350 }, { 1000, 0, 2.0f, 300 },
        { 3, 0, 0.1f, 1 },      { 3, 2, -0.1f, 1 },        { 3, 3, 1.0f, 3 },
    };

    // Every turn gets a time 50 ms after the last, as two events with the same time count as one.
    auto time = juce::Time::currentTimeMillis();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("0.." + juce::String (c.maximum) + " from " + juce::String (c.start) + " by " +
                      juce::String (c.amount));
        knob->setRange (0, c.maximum, 1);
        knob->setValue (c.start, juce::dontSendNotification);
        log.clear();

        test::PeerInput::wheel (*knob, knobPoint(), wheelUp (c.amount), time += 50);
        EXPECT_EQ (knob->getValue(), c.after);

        if (c.after != c.start)
        {
            EXPECT_EQ (log, (std::vector<std::string>{ "started", "changed " + juce::String (c.after).toStdString(),
                                                       "ended" }));
        }
        else
        {
            // At the end of the range no change may be told, but an empty start and end pair is
            // accepted.
            EXPECT_TRUE (log.empty() || log == (std::vector<std::string>{ "started", "ended" }));
        }
    }
}

TEST_F (KnobOnScreen, TheSameWheelEventTwiceMovesOnce)
{
    knob->setRange (0, 1000, 1);
    const auto time = juce::Time::currentTimeMillis() + 5000;

    // Both events carry the same time, so the second is dropped: 150, not 300. One millisecond
    // later counts as a new turn.
    test::PeerInput::wheel (*knob, knobPoint(), wheelUp (1.0f), time);
    test::PeerInput::wheel (*knob, knobPoint(), wheelUp (1.0f), time);
    EXPECT_EQ (knob->getValue(), 150);

    test::PeerInput::wheel (*knob, knobPoint(), wheelUp (1.0f), time + 1);
    EXPECT_EQ (knob->getValue(), 300);
}

/** Counts the wheel turns that reach the knob's parent. */
struct WheelCatcher : public juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++turns; }
    int turns = 0;
};

TEST_F (KnobOnScreen, ADisabledKnobPassesTheWheelOnAndTheBoxSwallowsIt)
{
    WheelCatcher parent;
    parent.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (parent);
    // This moves the knob out of the window and into the catcher, which then gets what the knob
    // passes on.
    parent.addAndMakeVisible (*knob);
    auto time = juce::Time::currentTimeMillis() + 10000;

    knob->setEnabled (false);
    test::PeerInput::wheel (*knob, knobPoint(), wheelUp (1.0f), ++time);
    EXPECT_EQ (parent.turns, 1);
    EXPECT_EQ (knob->getValue(), 0);

    knob->setEnabled (true);
    test::PeerInput::wheel (*knob, knobPoint(), wheelUp (1.0f), ++time);
    EXPECT_EQ (parent.turns, 1);
    EXPECT_EQ (knob->getValue(), 15);

    // Over the value box: nothing changes and nothing reaches the parent either.
    const auto overBox = box().getBounds().getCentre().toFloat();
    test::PeerInput::wheel (*knob, overBox, wheelUp (1.0f), ++time);
    EXPECT_EQ (knob->getValue(), 15);
    EXPECT_EQ (parent.turns, 1);
    // The three entries are the start, change and end of the one turn that the enabled knob took.
    EXPECT_TRUE (log.size() == 3u);

    // The catcher is a local that does not own the knob; the fixture keeps it until TearDown.
    parent.removeChildComponent (knob.get());
}

TEST_F (KnobOnScreen, CtrlDuringADragHidesThePointerAndLettingGoShowsItInsideTheKnobToGoOnFromTheValue)
{
    knob->setValue (50, juce::dontSendNotification);
    test::PeerInput::press (*knob, knobPoint());
    test::PeerInput::drag (*knob, knobPoint() + Point (5.0f, 0.0f));
    EXPECT_EQ (knob->getValue(), 52); // absolute: 5 px of 250 over 100
    EXPECT_FALSE (mainSource().isUnboundedMouseMovementEnabled());

    test::PeerInput::changeModifiers (window, ctrl);
    test::PeerInput::drag (*knob, knobPoint() + Point (25.0f, 0.0f), ctrl);
    EXPECT_TRUE (mainSource().isUnboundedMouseMovementEnabled());
    // The velocity result is not a fixed number, so it is read here and the later steps are
    // measured against it.
    const auto velocityValue = knob->getValue();
    EXPECT_GT (velocityValue, 52);

    test::PeerInput::changeModifiers (window, {});
    EXPECT_FALSE (mainSource().isUnboundedMouseMovementEnabled());

    // The pointer is put back where the absolute drag goes on from the value reached.
    const auto inside = knob->getScreenBounds().reduced (4).toFloat();
    test::pumpMessages (100);
    const auto onScreen = knobtest::screenPointer().toFloat();
    EXPECT_TRUE (inside.contains (onScreen)) << onScreen.toString() << " in " << inside.toString();
    EXPECT_EQ (knob->getValue(), velocityValue);

    // Drags take points in the knob's own coordinates, so the pointer's screen position is
    // converted. From there 10 pixels must add 10 * 100 / 250 = 4 to the value reached.
    const auto restartAt = knob->getLocalPoint (nullptr, onScreen);
    test::PeerInput::drag (*knob, restartAt + Point (10.0f, 0.0f));
    EXPECT_EQ (knob->getValue(), velocityValue + 4);
}

} // namespace
