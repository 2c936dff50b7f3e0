#include "tests/support/MessagePump.h"
#include "tests/support/MessageThreadHoldMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <time.h>

namespace
{

double threadCpuMs()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1.0e6;
}

/** Keeps the calling thread, and a busy thread of its own when asked, on one core until it goes. */
class SharedCore
{
public:
    explicit SharedCore (bool withRival)
    {
        pthread_getaffinity_np (pthread_self(), sizeof (formerMask), &formerMask);
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET ((size_t)sched_getcpu(), &one);
        pthread_setaffinity_np (pthread_self(), sizeof (one), &one);

        if (withRival)
            rival = std::thread (
                [this, one]
                {
                    pthread_setaffinity_np (pthread_self(), sizeof (one), &one);

                    while (! stop)
                    {
                    }
                });
    }

    ~SharedCore()
    {
        stop = true;

        if (rival.joinable())
            rival.join();

        pthread_setaffinity_np (pthread_self(), sizeof (formerMask), &formerMask);
    }

private:
    cpu_set_t formerMask{};
    std::atomic<bool> stop{ false };
    std::thread rival;
};

// The meter takes off what a loaded machine's scheduling keeps the message thread from running, and nothing the
// message thread does or waits for itself: a sleep and a busy loop count in full, and with a busy thread on its one
// core the busy loop counts only the time it ran.
TEST (MessageThreadHoldMeter, CountsWhatTheMessageThreadDoesOrWaitsForAndNotWhatTheMachineKeepsItFrom)
{
    struct Case
    {
        const char* name;
        bool sleeps;
        bool rival;
    };

    constexpr double handlerMs = 200.0;
    // A hold that begins between two probes is seen from the next one, a few milliseconds later.
    constexpr double probeGapMs = 15.0;

    for (const auto& c : { Case{ "a sleep", true, false }, Case{ "a busy loop", false, false },
                           Case{ "a sleep beside a busy thread on its core", true, true },
                           Case{ "a busy loop beside a busy thread on its core", false, true } })
    {
        SCOPED_TRACE (c.name);
        SharedCore core (c.rival);
        test::MessageThreadHoldMeter meter;
        test::pumpMessages (50);
        meter.reset();

        double cpuMs = 0, wallMs = 0;
        std::atomic<bool> done{ false };

        juce::MessageManager::callAsync (
            [&]
            {
                const auto cpuBefore = threadCpuMs();
                const auto began = std::chrono::steady_clock::now();
                const auto until = began + std::chrono::milliseconds ((int)handlerMs);

                if (c.sleeps)
                    std::this_thread::sleep_for (std::chrono::milliseconds ((int)handlerMs));
                else
                    while (std::chrono::steady_clock::now() < until)
                    {
                    }

                cpuMs = threadCpuMs() - cpuBefore;
                wallMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - began).count();
                done = true;
            });

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return done.load(); }, 5000));
        test::pumpMessages (30);

        const auto held = meter.getLongestHoldMs();
        const auto raw = meter.getLongestRawHoldMs();
        const auto ownMs = c.sleeps ? handlerMs + cpuMs : cpuMs;
        std::cout << c.name << ": handler " << wallMs << " ms (" << cpuMs << " ms on the cpu), held " << held << " ms, "
                  << raw << " ms by the clock\n";

        EXPECT_GE (raw, wallMs - probeGapMs);
        EXPECT_LE (held, raw);
        EXPECT_GE (held, juce::jmin (ownMs, wallMs) - probeGapMs) << "what the message thread did or slept";

        if (c.rival && ! c.sleeps)
        {
            EXPECT_LT (held, raw - 0.25 * wallMs) << "the rival's share of the core is the machine's";
        }
    }
}

} // namespace
