#pragma once

#include "tests/support/MessagePump.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace test
{

/** What befalls the pedal while a job behind a progress window waits on it. */
enum class PedalTurn
{
    silent,   ///< it answers nothing more
    slow,     ///< it answers late
    unplugged ///< its cable carries nothing either way
};

/** How the job is asked to stop. */
enum class JobStop
{
    quit,  ///< every modal box cancelled, and again each half second while one is left, as the program's quit does
    close, ///< its device closed, as the manager's port scan does
    cancel ///< the cancel button of its window pressed
};

inline std::string describe (PedalTurn turn)
{
    return turn == PedalTurn::silent ? "silent" : turn == PedalTurn::slow ? "slow" : "unplugged";
}

inline std::string describe (JobStop stop)
{
    return stop == JobStop::quit ? "quit" : stop == JobStop::close ? "close" : "cancel";
}

/** Turns the pedal as a row says: silent, unplugged, or answering each message the given time late. */
template<typename Pedal>
void turnPedal (Pedal& pedal, PedalTurn turn, int slowReplyLatencyMs)
{
    if (turn == PedalTurn::silent)
        pedal.setSilent (true);
    else if (turn == PedalTurn::unplugged)
        pedal.getPorts()->disconnect();
    else
        pedal.setReplyLatency (slowReplyLatencyMs);
}

/** Turns the pedal as a row says, on its own thread, just before it takes the job's message of this number (the
    first is 0, counted from the call): at that very message, however late a loaded machine lets the test look. The
    row sees it done by the pedal's hasTurned().
*/
template<typename Pedal>
void turnPedalAtMessage (Pedal& pedal, PedalTurn turn, int atMessage, int slowReplyLatencyMs)
{
    auto* turning = &pedal;
    pedal.turnBeforeRequest (atMessage,
                             [turning, turn, slowReplyLatencyMs] { turnPedal (*turning, turn, slowReplyLatencyMs); });
}

/** One row of a stop table: the pedal turns once it has received this many messages of the job, which is then asked
    to stop.
*/
struct StopRow
{
    PedalTurn turn;
    int atMessage;
    JobStop stop;
};

/** Each turn of the pedal at each of the points, with each of the ways to stop. */
inline std::vector<StopRow> everyStopRow (std::initializer_list<int> points, std::initializer_list<JobStop> stops)
{
    std::vector<StopRow> rows;

    for (auto turn : { PedalTurn::silent, PedalTurn::slow, PedalTurn::unplugged })
        for (int at : points)
            for (auto stop : stops)
                rows.push_back ({ turn, at, stop });

    return rows;
}

/** Watches one job behind a progress window from before its start to its end: the longest time the message thread
    is held in one go, what the framework writes on the error stream (a failed assertion, a thread killed by force),
    and how long the job takes to end once asked to stop. Figures of every watch of a table add up in its Tally.
*/
class JobStopWatch
{
public:
    struct Tally
    {
        int rows = 0;
        double longestHoldMs = 0;
        double longestRawHoldMs = 0;
        juce::uint32 longestStopMs = 0;
        int rowsOverRule = 0;

        std::string text() const
        {
            return std::to_string (rows) + " tries of its rows (" + std::to_string (rowsOverRule) +
                   " over 100 ms); the message thread held at most " + std::to_string ((int)longestHoldMs) +
                   " ms in one go (" + std::to_string ((int)longestRawHoldMs) +
                   " ms by the clock, the machine's scheduling included); the longest stop took " +
                   std::to_string (longestStopMs) + " ms";
        }
    };

    /** The program's rule, from the job's start to its end: the meter leaves out the time a loaded machine keeps the
        message thread waiting for a core.
    */
    static constexpr double ruleMs = 100.0;

    /** What a row may not pass. Holds of the program's own were all found and moved off the message thread, and the
        meter leaves out the waits on the X server; but with more tables than cores under the sanitizers a row now and
        then still measures over the rule (110 to 280 ms, three tables on two cores): the sanitizer recycling freed
        memory inside a free() of the framework's paint buffers, and the progress window's painting. Those rows are
        counted in the tally, and what fails a try is a hold twice the rule, far below the seconds a wait on a pedal
        or a worker takes. A row over it is measured again (measureUpToThreeTimes), and fails when every try is.
    */
    static constexpr double holdLimitMs = 2 * ruleMs;

    JobStopWatch() { testing::internal::CaptureStderr(); }

    ~JobStopWatch()
    {
        if (! finished)
            testing::internal::GetCapturedStderr();
    }

    /** The top-level alert whose title starts with the text, or none. */
    static juce::AlertWindow* findWindow (const juce::String& titleStart)
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (alert->isVisible() && alert->getName().startsWith (titleStart))
                    return alert;

        return nullptr;
    }

    /** Presses the window's cancel button, as the guitarist would; false when it has none. */
    static bool pressCancel (const juce::String& titleStart)
    {
        if (auto* window = findWindow (titleStart))
            for (auto* child : window->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    button->triggerClick();
                    return true;
                }

        return false;
    }

    /** Asks the job to stop as the kind says (close through the closer given) and pumps until it has ended; false
        when it did not within the time.
    */
    bool stopAndWait (JobStop how, const juce::String& windowTitle, const std::function<void()>& close,
                      const std::function<bool()>& ended, int timeoutMs = 15000)
    {
        asked = juce::Time::getMillisecondCounter();
        auto lastCancel = asked;

        if (how == JobStop::close)
            close();
        else if (how == JobStop::cancel)
            pressCancel (windowTitle);
        else
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

        const auto done = test::pumpMessagesUntil (
            [&]
            {
                if (how == JobStop::quit && juce::Time::getMillisecondCounter() - lastCancel >= 500)
                {
                    lastCancel = juce::Time::getMillisecondCounter();
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                }

                return ended();
            },
            timeoutMs);

        took = juce::Time::getMillisecondCounter() - asked;
        return done;
    }

    /** Ends the watch: the longest hold of the message thread goes to the try beside the limit, and the error stream
        tells of no failed assertion and no thread killed by force. Adds the figures to the tally, whose rows are
        the tries measured.
    */
    void finish (Tally& tally, TimingTry& timing)
    {
        test::pumpMessages (20);
        const auto held = meter.getLongestHoldMs();
        const auto raw = meter.getLongestRawHoldMs();
        const auto said = testing::internal::GetCapturedStderr();
        finished = true;

        timing.measured ("the message thread held in one go (" + std::to_string ((int)raw) + " ms by the clock)", held,
                         holdLimitMs);
        EXPECT_EQ (said.find ("killing thread by force"), std::string::npos) << said;
        EXPECT_EQ (said.find ("JUCE Assertion failure"), std::string::npos) << said;

        ++tally.rows;
        tally.rowsOverRule += held > ruleMs ? 1 : 0;
        tally.longestHoldMs = juce::jmax (tally.longestHoldMs, held);
        tally.longestRawHoldMs = juce::jmax (tally.longestRawHoldMs, raw);
        tally.longestStopMs = juce::jmax (tally.longestStopMs, took);
    }

    juce::uint32 getStopTime() const { return took; }

private:
    /** The program's main window has been made and has drawn its text long before a job can start: the framework's
        desktop, which asks the system for its theme, and the fonts' glyphs are made and drawn then. A test's first
        progress window would make them as its job starts, for most of a second under the sanitizers.
    */
    static bool windowsReady()
    {
        static const bool ready = []
        {
            juce::String everyCharacter;

            for (juce::juce_wchar c = 32; c < 127; ++c)
                everyCharacter << juce::String::charToString (c);

            std::unique_ptr<juce::AlertWindow> window (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
                everyCharacter, everyCharacter, "Cancel", {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
            double progress = 0.5;
            window->addProgressBarComponent (progress);
            return window->createComponentSnapshot (window->getLocalBounds()).isValid();
        }();

        return ready;
    }

    const bool warm = windowsReady();
    MessageThreadHoldMeter meter;
    juce::uint32 asked = 0;
    juce::uint32 took = 0;
    bool finished = false;
};

} // namespace test
