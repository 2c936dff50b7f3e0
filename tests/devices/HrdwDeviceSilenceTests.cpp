// When the plain MIDI device counts a silent pedal lost: after five seconds of silence on the stand-in clock, with
// late ticks excused only for their own lateness, never while busy, and never while replies keep coming.

#include "tests/devices/HrdwDeviceFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace test;

//==============================================================================
TEST_F (HrdwDevice, DeclaresTheConnectionLostAfterFiveSecondsOfSilence)
{
    openIdentified();
    pedal->setSilent (true);

    tickAt (4999);
    test::pumpMessages (20);
    EXPECT_EQ (manager->connectionLostCalls, 0);

    device->startDeviceTimer();
    tickAt (5000);
    EXPECT_FALSE (device->isDeviceTimerRunning());
    test::pumpMessages (20);
    EXPECT_EQ (manager->connectionLostCalls, 1);
}

TEST_F (HrdwDevice, ALateTickExcusesOnlyItsOwnLateness)
{
    struct Case
    {
        juce::uint32 late;
        juce::uint32 lostAt;
    };

    // 24 ms late is on time: the silence since the opening counts whole. 25 ms late excuses those 25 ms, and
    // only those: the loss comes 25 ms later instead of never.
    for (const auto c : { Case{ 24, 4999 + 24 }, Case{ 25, 5000 + 25 } })
    {
        openIdentified();
        pedal->setSilent (true);

        tickAt (4800); // polls and expects the next tick at 4900
        tickAt (4900 + c.late);
        juce::uint32 lostAt = 0;

        for (const auto offset : { 4999 + c.late, 5000 + c.late })
        {
            tickAt (offset);
            test::pumpMessages (20);

            if (manager->connectionLostCalls > 0)
            {
                lostAt = offset;
                break;
            }
        }

        EXPECT_EQ (lostAt, c.lostAt) << c.late << " ms late";
        manager->connectionLostCalls = 0;
        manager->makeCurrent (nullptr);
        pedal->setSilent (false);
    }
}

/** Ticks a silent pedal on 100 ms ticks, each as late as the function says, until the loss; the offset of
    that tick, or 0.
*/
juce::uint32 tickUntilLost (const std::function<void (juce::uint32)>& tickAt, const TestManager& manager,
                            const std::function<juce::uint32 (int)>& latenessOfTick)
{
    juce::uint32 offset = 0;

    for (int tick = 1; offset < 20000; ++tick)
    {
        offset += 100 + latenessOfTick (tick);
        tickAt (offset);
        test::pumpMessages (1);

        if (manager.connectionLostCalls > 0)
            return offset;
    }

    return 0;
}

TEST_F (HrdwDevice, LosesASilentPedalInAboutFiveSecondsThoughATickComesLateEverySecond)
{
    openIdentified();
    pedal->setSilent (true);

    // A busy desktop: every tenth tick comes 30 ms late. Only those 30 ms a second are excused.
    const auto lostAt = tickUntilLost ([this] (juce::uint32 t) { tickAt (t); }, *manager,
                                       [] (int tick) { return tick % 10 == 0 ? 30u : 0u; });

    EXPECT_GE (lostAt, 5000u);
    EXPECT_LE (lostAt, 5500u);
}

TEST_F (HrdwDevice, AMachineWhoseEveryTickIsLateStillPollsAndLosesOnlyASilentPedal)
{
    const auto everyTickLate = [] (int) { return 30u; };

    // The pedal answers the polls that go out on late ticks, so it stays.
    openIdentified();

    for (juce::uint32 t = 130; t <= 9100; t += 130)
    {
        tickAt (t);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
    }

    test::pumpMessages (20);
    EXPECT_EQ (manager->connectionLostCalls, 0);
    const auto messages = received();
    EXPECT_GE (std::count_if (messages.begin(), messages.end(),
                              [] (const auto& entry) { return entry.first == cellNumberRequest; }),
               20);

    // A silent one goes once 5000 ms of its silence were not excused: 50 ticks of 100 ms each.
    manager->makeCurrent (nullptr);
    openIdentified();
    pedal->setSilent (true);
    EXPECT_EQ (tickUntilLost ([this] (juce::uint32 t) { tickAt (t); }, *manager, everyTickLate), 50u * 130u);
}

TEST_F (HrdwDevice, IsNeverLostWhileBusy)
{
    openIdentified();
    pedal->setSilent (true);

    {
        const dori::KivHrdwDevice::ScopedBusyState busy (device.get());
        EXPECT_TRUE (device->isBusy());

        // On time, every 100 ms: only the guard keeps the silence clock going.
        for (juce::uint32 t = 100; t <= 9000; t += 100)
            tickAt (t);
    }

    EXPECT_FALSE (device->isBusy());
    tickAt (9000 + 4999);
    test::pumpMessages (20);
    EXPECT_EQ (manager->connectionLostCalls, 0);
}

TEST_F (HrdwDevice, RepliesKeepTheSilenceClockGoing)
{
    openIdentified();

    // Ticks on time from 4000 ms on: the pedal answers every poll.
    for (juce::uint32 t = 4000; t <= 9000; t += 100)
    {
        tickAt (t);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
    }

    test::pumpMessages (20);
    EXPECT_EQ (manager->connectionLostCalls, 0);
}

} // namespace
