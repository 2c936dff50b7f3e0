#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"

#include <gtest/gtest.h>

namespace
{
/** A window that counts the clicks it is told of, and takes its time over each press, as a loaded machine
    does over a press whose handling has real work to do.
*/
class SlowWindow : public juce::Component
{
public:
    explicit SlowWindow (int pressMs)
        : pressMs (pressMs)
    {
        setBounds (40, 40, 200, 120);
        addToDesktop (0);
        setVisible (true);
    }

    ~SlowWindow() override { removeFromDesktop(); }

    void mouseDown (const juce::MouseEvent&) override
    {
        ++presses;
        juce::Thread::sleep (pressMs);
    }

    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }

    const int pressMs;
    int presses = 0, doubleClicks = 0;
};
} // namespace

TEST (PeerInput, ADoubleClickIsOneDoubleClickHoweverLongTheProgramTakesOverEachPress)
{
    // Past the framework's double-click time: two clicks handed over as they are taken would be two single ones.
    for (const auto pressMs : { 0, juce::MouseEvent::getDoubleClickTimeout() + 200 })
    {
        SCOPED_TRACE (pressMs);
        SlowWindow window (pressMs);
        ASSERT_NE (window.getPeer(), nullptr);
        test::pumpMessages (100);

        ASSERT_TRUE (test::PeerInput::doubleClick (window, { 100.0f, 60.0f }));
        test::pumpMessages (50);
        EXPECT_EQ (window.presses, 2);
        EXPECT_EQ (window.doubleClicks, 1);

        // A second pair, after the double-click time, is a double click of its own, not the third click of one.
        test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);
        ASSERT_TRUE (test::PeerInput::doubleClick (window, { 100.0f, 60.0f }));
        test::pumpMessages (50);
        EXPECT_EQ (window.doubleClicks, 2);
    }
}
