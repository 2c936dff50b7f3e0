/*
 * Drives one knob that is shown on screen and checks what its text box prints, what value it keeps
 * and whom it tells. Values come in through direct calls, typed text, the shared value object and
 * simulated mouse input, then get constrained to the range and step before they reach the box. Two
 * shared records show the effect: the log lists gesture and change notices of listeners, the hooks
 * list the knob's own callback. Both pile up across a test, so they are cleared before a step
 * whose silence matters. Asynchronous notices need the message loop pumped before they can be
 * checked.
 */
#include "tests/param_controls/KnobFixture.h"

#include <cmath>
#include <limits>

namespace
{
using knobtest::KnobOnScreen;
using knobtest::RecordingListener;

// 400 digits lie beyond the largest double, about 1.8e308, so this text stands for a number too
// big for any range and has to end at a bound.
const juce::String manyNines = juce::String::repeatedString ("9", 400);

struct ShownCase
{
    bool oneBased;
    double minimum, maximum, interval;
    double value;
    const char* text;
};

// The text depends on the constrained value, not the one passed in: 374 in steps of 10 becomes
// 370. Counting from one adds 1 to numbers from 0 up when the step is whole, so 0 prints "1",
// while -3 and the half step 2.5 stay as they are.
TEST_F (KnobOnScreen, ShowsTheValueWithTheDecimalsTheIntervalNeedsAndCountsFromOneWhenAsked)
{
    const ShownCase cases[] = {
        { false, -12, 12, 0.5, -11.5, "-11.5" },
        { false, -12, 12, 0.5, 3, "3.0" },
        { false, 0, 10, 0.25, 2.25, "2.25" },
        { false, 0, 100, 1, 42, "42" },
        { false, 0, 1000, 10, 374, "370" },
        { false, 0, 1, 0, 0, "0.0000000" },
        { true, 0, 127, 1, 0, "1" },
        { true, 0, 127, 1, 126, "127" },
        { true, -10, 127, 1, -3, "-3" },
        { true, 0, 10, 0.5, 2.5, "2.5" },
        { false, 0, 1.0e12, 1.0e9, 3.0e9, "3000000000" }, // past what an int holds
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum) + " step " +
                      juce::String (c.interval) + " value " + juce::String (c.value) +
                      (c.oneBased ? " one-based" : ""));
        // Set ahead of the range and the value, so that the text those two calls lead to is
        // already counted the right way.
        knob->oneBasedDisplay = c.oneBased;
        knob->setRange (c.minimum, c.maximum, c.interval);
        knob->setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (box().getText(), c.text);
        EXPECT_EQ (knob->getTextFromValue (knob->getValue()), c.text);
    }
}

// A negative count tells how many trailing zeros the step has: 100 gives -2. A step of 0 means a
// continuous value, which gets seven decimals.
TEST_F (KnobOnScreen, CountsTheDecimalsFromTheIntervalDownToWholeTens)
{
    const std::pair<double, int> cases[] = { { 0.5, 1 },  { 0.25, 2 }, { 1, 0 },     { 10, -1 },
                                             { 100, -2 }, { 0, 7 },    { 1.0e9, -9 } };

    for (const auto& [interval, decimals] : cases)
    {
        knob->setRange (0, 1000, interval);
        EXPECT_EQ (knob->getNumDecimalPlacesToDisplay(), decimals) << "interval " << interval;
    }
}

struct TypedCase
{
    bool oneBased;
    double minimum, maximum, interval;
    const char* suffix;
    double startValue;
    // A juce::String, since one of the texts is built at run time and is no literal.
    juce::String typed;
    double value;
    const char* shown;
};

// Typed text goes through three stages: parse the leading number, take one off when counting from
// one, then constrain. "127" becomes 126 and prints as "127" again; "3.74" in half steps from -12
// lands on 3.5. Text without a number counts as 0.
TEST_F (KnobOnScreen, ReadsTypedTextAsTheNumberItStartsWithAndShowsItsOwnTextAfterwards)
{
    const TypedCase cases[] = {
        { true, 0, 127, 1, "", 50, "1", 0, "1" },
        { true, 0, 127, 1, "", 50, "0", 0, "1" }, // -1 is below the range
        { true, 0, 127, 1, "", 50, "127", 126, "127" },
        { true, 0, 10, 0.5, "", 5, "2.5", 1.5, "1.5" }, // texts with decimals are read minus one too
        { false, 0, 100, 1, "", 50, "+ 5", 5, "5" },
        { false, 0, 100, 1, "", 50, "  ++7", 7, "7" },
        { false, 0, 100, 1, "", 50, "abc", 0, "0" },
        { false, 0, 100, 1, " ms", 50, "12 ms", 12, "12 ms" },
        { false, -12, 12, 0.5, "", 0, "3.74", 3.5, "3.5" },
        { false, 0, 100, 1, "", 50, "050", 50, "50" }, // same value: only the text is tidied
        { false, 0, 100, 1, "", 50, manyNines, 100, "100" },
        { false, 0, 100, 0, "", 50, manyNines, 100, "100.0000000" },
        { false, 0, 100, 1, "", 50, "-" + manyNines, 0, "0" },
        { true, 0, 127, 1, "", 50, manyNines, 127, "128" },
    };

    for (const auto& c : cases)
    {
        // Twelve characters are enough to tell the cases apart without printing 400 digits.
        SCOPED_TRACE ("typed \"" + c.typed.substring (0, 12) + "\"" + (c.oneBased ? " one-based" : ""));
        knob->oneBasedDisplay = c.oneBased;
        knob->setTextValueSuffix (c.suffix);
        knob->setRange (c.minimum, c.maximum, c.interval);
        knob->setValue (c.startValue, juce::dontSendNotification);

        type (c.typed);

        EXPECT_EQ (knob->getValue(), c.value);
        EXPECT_EQ (box().getText(), c.shown);
    }
}

// "060" parses to the 60 already held, so not even a gesture opens. The comparison uses the parsed
// number before it is rounded to a step, which is why 60.2 does open one.
TEST_F (KnobOnScreen, TypedNumberIsOneGestureAroundOneChangeAndAnUnchangedNumberIsNone)
{
    knob->setValue (50, juce::dontSendNotification);

    type ("60");
    EXPECT_EQ (log, (std::vector<std::string>{ "started", "changed 60", "ended" }));
    EXPECT_EQ (hooks, (std::vector<std::string>{ "valueChanged" }));

    log.clear();
    hooks.clear();
    type ("060");
    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (hooks.empty());
    EXPECT_EQ (box().getText(), "60");

    // A number that differs before the range takes it is a gesture, though without a change.
    type ("60.2");
    EXPECT_EQ (log, (std::vector<std::string>{ "started", "ended" }));
    EXPECT_TRUE (hooks.empty());
    EXPECT_EQ (box().getText(), "60");
}

TEST_F (KnobOnScreen, ListenersHearLastAddedFirstAfterTheHookAndOnlyAsTheNotificationAsks)
{
    // Both write into the fixture's log with their own prefix, so that one list shows the order of
    // all three listeners.
    RecordingListener second (log, "second "), third (log, "third ");
    knob->addListener (&second);
    knob->addListener (&third);
    knob->addListener (&third); // no duplicates
    knob->addListener (nullptr);

    knob->setValue (30, juce::sendNotificationSync);
    EXPECT_EQ (hooks, (std::vector<std::string>{ "valueChanged" }));
    EXPECT_EQ (log, (std::vector<std::string>{ "third changed 30", "second changed 30", "changed 30" }));

    log.clear();
    hooks.clear();
    knob->setValue (30, juce::sendNotificationSync); // the value already there: nothing at all
    knob->setValue (31, juce::dontSendNotification);
    EXPECT_TRUE (log.empty());
    EXPECT_TRUE (hooks.empty());
    EXPECT_EQ (box().getText(), "31");

    // The hook runs within the call, the listeners only once the message loop turns.
    knob->setValue (40, juce::sendNotificationAsync);
    EXPECT_EQ (hooks, (std::vector<std::string>{ "valueChanged" }));
    EXPECT_TRUE (log.empty());
    // An assertion that stops the test, because front() on an empty log would be undefined.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return log.size() == 3; }));
    EXPECT_EQ (log.front(), "third changed 40");

    // A synchronous notice delivers what an earlier asynchronous one still owed, once.
    log.clear();
    // Plain sendNotification acts as the asynchronous kind: were 41 delivered at once, the log
    // would hold six entries instead of three.
    knob->setValue (41, juce::sendNotification);
    knob->setValue (42, juce::sendNotificationSync);
    EXPECT_EQ (log.size(), 3u);
    // Gives a leftover asynchronous notice time to arrive and raise the count.
    test::pumpMessages (100);
    EXPECT_EQ (log.size(), 3u);

    // The two listeners are locals and die before the fixture's knob, which must not keep pointers
    // to them.
    knob->removeListener (&third);
    knob->removeListener (&second);
}

TEST_F (KnobOnScreen, NoNumberEverBecomesTheValue)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    knob->setValue (50, juce::dontSendNotification);

    knob->setValue (nan, juce::sendNotificationSync);
    EXPECT_EQ (knob->getValue(), 50.0);
    EXPECT_TRUE (log.empty());

    // Written into the value object from outside, as a shared value may be.
    knob->getValueObject() = nan;
    // A juce::Value tells its listeners asynchronously, so the knob corrects the shared value only
    // when messages are handled.
    test::pumpMessages (100);
    EXPECT_EQ (knob->getValue(), 50.0);
    EXPECT_EQ (static_cast<double> (knob->getValueObject().getValue()), 50.0);
    EXPECT_EQ (box().getText(), "50");

    knob->getValueObject() = 1000.0;
    test::pumpMessages (100);
    EXPECT_EQ (knob->getValue(), 100.0);

    knob->getValueObject() = 1000.0; // out of range while the constrained value is already there
    test::pumpMessages (100);
    EXPECT_EQ (static_cast<double> (knob->getValueObject().getValue()), 100.0);

    // Infinity, unlike NaN, has an order and therefore clamps to the nearer bound.
    knob->setValue (std::numeric_limits<double>::infinity(), juce::dontSendNotification);
    EXPECT_EQ (knob->getValue(), 100.0);
    knob->setValue (-std::numeric_limits<double>::infinity(), juce::dontSendNotification);
    EXPECT_EQ (knob->getValue(), 0.0);

    // Bounds that are no numbers are refused.
    knob->setRange (nan, 10, 1);
    EXPECT_EQ (knob->getMinimum(), 0.0);
    EXPECT_EQ (knob->getMaximum(), 100.0);
}

// Covers equal bounds and reversed ones. The proportion would be 0 / 0 for 5..5, so it is set to
// 0, whereas the way back still interpolates: halfway through 7..3 is 7 - 4 x 0.5 = 5.
TEST_F (KnobOnScreen, RangeWithoutWidthPinsTheValueToItsMinimumAndHasProportionZero)
{
    const std::pair<double, double> ranges[] = { { 5, 5 }, { 7, 3 } };

    for (const auto& [low, high] : ranges)
    {
        SCOPED_TRACE (juce::String (low) + ".." + juce::String (high));
        knob->setRange (low, high, 1);
        EXPECT_EQ (knob->getValue(), low);

        knob->setValue (low + 2, juce::sendNotificationSync);
        EXPECT_EQ (knob->getValue(), low);

        const auto p = knob->valueToProportionOfLength (knob->getValue());
        EXPECT_FALSE (std::isnan (p));
        EXPECT_EQ (p, 0.0);
        EXPECT_EQ (knob->proportionOfLengthToValue (0.5), low + (high - low) * 0.5);

        // Neither a drag nor the wheel opens a gesture.
        log.clear();
        test::PeerInput::press (*knob, knobPoint());
        test::PeerInput::drag (*knob, knobPoint() + juce::Point<float> (40.0f, -40.0f));
        test::PeerInput::release (*knob, knobPoint() + juce::Point<float> (40.0f, -40.0f));
        juce::MouseWheelDetails up{ 0.0f, 1.0f, false, false, false };
        test::PeerInput::wheel (*knob, knobPoint(), up, juce::Time::currentTimeMillis() + 1000);
        // Lets any asynchronous notice arrive before the log is expected to be empty.
        test::pumpMessages (50);
        EXPECT_EQ (knob->getValue(), low);
        EXPECT_TRUE (log.empty());
    }
}

} // namespace
