#include "editor/app/KivBpmCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** A counter on a hand-wound clock, so that taps are placed to the millisecond without waiting. */
class TapTempo : public ::testing::Test
{
protected:
    double nowMs = 100000.0;
    dori::KivBpmCounter counter{ 20, 90.0, [this] { return nowMs; } };

    double tapAfter (double ms)
    {
        nowMs += ms;
        return counter.tap();
    }

    std::vector<double> tapEvery (double ms, int taps)
    {
        std::vector<double> tempos;
        for (int i = 0; i < taps; ++i)
            tempos.push_back (tapAfter (ms));
        return tempos;
    }
};

} // namespace

TEST_F (TapTempo, GivesTheFirstTempoAtTheFourthTapOfASeries)
{
    EXPECT_EQ (counter.getStoredValue(), 20);
    EXPECT_DOUBLE_EQ (counter.getTempo(), 90.0);

    EXPECT_DOUBLE_EQ (tapAfter (3000.0), 90.0); // starts the series
    EXPECT_EQ (tapEvery (500.0, 3), (std::vector<double>{ 90.0, 90.0, 120.0 }));
    EXPECT_DOUBLE_EQ (counter.getTempo(), 120.0);
}

TEST_F (TapTempo, CountsTheResetAsTheFirstTap)
{
    counter.reset (100.0);
    EXPECT_DOUBLE_EQ (counter.getTempo(), 100.0);

    EXPECT_EQ (tapEvery (500.0, 3), (std::vector<double>{ 100.0, 100.0, 120.0 }));
}

TEST_F (TapTempo, CountsConstructionAsTheFirstTap)
{
    EXPECT_EQ (tapEvery (250.0, 3), (std::vector<double>{ 90.0, 90.0, 240.0 }));
}

TEST_F (TapTempo, StartsANewSeriesAfterAPauseOfThreeSeconds)
{
    tapEvery (500.0, 4);
    ASSERT_DOUBLE_EQ (counter.getTempo(), 120.0);

    // 3000 ms is a pause: the held intervals go, and three more are needed for a tempo.
    EXPECT_DOUBLE_EQ (tapAfter (3000.0), 120.0);
    EXPECT_EQ (tapEvery (250.0, 3), (std::vector<double>{ 120.0, 120.0, 240.0 }));

    // 2999 ms is still an interval of the series.
    EXPECT_DOUBLE_EQ (tapAfter (2999.0), (3 * 240.0 + 60000.0 / 2999.0) / 4);
}

TEST_F (TapTempo, AveragesThePerIntervalTemposNotTheIntervals)
{
    tapAfter (3000.0);
    tapAfter (1000.0);
    tapAfter (500.0);

    // 60, 120 and 240 BPM average to 140; the mean interval would give 102.86.
    EXPECT_DOUBLE_EQ (tapAfter (250.0), 140.0);
}

TEST_F (TapTempo, AveragesOverTheLastTwentyOneIntervals)
{
    tapAfter (3000.0);
    tapEvery (1000.0, 21); // 21 intervals of 60 BPM; the oldest is dropped after the mean

    // The mean now covers 20 intervals of 60 BPM and the new one of 120 BPM.
    EXPECT_DOUBLE_EQ (tapAfter (500.0), (20 * 60.0 + 120.0) / 21);
    // And then 19 of 60 BPM and two of 120 BPM.
    EXPECT_DOUBLE_EQ (tapAfter (500.0), (19 * 60.0 + 2 * 120.0) / 21);
}

TEST_F (TapTempo, IgnoresATapWithoutTimeSinceTheLast)
{
    tapAfter (3000.0);
    tapEvery (500.0, 3);

    EXPECT_DOUBLE_EQ (tapAfter (0.0), 120.0);
    nowMs -= 10.0;
    EXPECT_DOUBLE_EQ (counter.tap(), 120.0);
    EXPECT_DOUBLE_EQ (tapAfter (510.0), 120.0); // measured from the last counted tap, not the ignored ones
}

TEST (TapTempoClock, RunsOnTheFrameworksCounterWithoutAClock)
{
    dori::KivBpmCounter counter (20, 75.0);

    // Taps a few milliseconds apart make a series.
    double tempo = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        juce::Thread::sleep (5);
        tempo = counter.tap();
    }

    EXPECT_NE (tempo, 75.0);
    EXPECT_GT (tempo, 0.0);
}
