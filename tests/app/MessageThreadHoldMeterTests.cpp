#include "tests/support/MessagePump.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <time.h>
#include <unistd.h>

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

/** A server on a local socket of an abstract name that answers each byte it receives with one, a while later. */
class LateServer
{
public:
    /** Listens where the X server of a free display number would, or under a name of its own. */
    LateServer (bool asDisplay, int answerAfterMs)
        : delay (answerAfterMs)
    {
        for (int number = 7000 + (int)(::getpid() % 1000); listener < 0 && number < 9000; ++number)
        {
            const auto path =
                std::string (asDisplay ? "/tmp/.X11-unix/X" : "/tmp/corvane-late-server-") + std::to_string (number);
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy (address.sun_path + 1, path.data(), path.size());
            length = (socklen_t)(offsetof (sockaddr_un, sun_path) + 1 + path.size());

            if (::bind (fd, (sockaddr*)&address, length) == 0 && ::listen (fd, 1) == 0)
            {
                listener = fd;
                bound = address;
                display = ":" + std::to_string (number);
            }
            else
            {
                ::close (fd);
            }
        }

        answerer = std::thread (
            [this]
            {
                const int peer = ::accept (listener, nullptr, nullptr);
                char byte = 0;

                while (peer >= 0 && ::recv (peer, &byte, 1, 0) == 1)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (delay));
                    ::send (peer, &byte, 1, MSG_NOSIGNAL);
                }

                if (peer >= 0)
                    ::close (peer);
            });
    }

    ~LateServer()
    {
        ::shutdown (listener, SHUT_RDWR);

        if (client >= 0)
            ::shutdown (client, SHUT_RDWR);

        answerer.join();
        ::close (listener);

        if (client >= 0)
            ::close (client);
    }

    /** The display's name, as $DISPLAY says it. */
    const std::string& getDisplay() const { return display; }

    /** Connects to it: the connection, which the server closes. */
    int connect()
    {
        client = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return ::connect (client, (const sockaddr*)&bound, length) == 0 ? client : -1;
    }

private:
    int delay;
    int listener = -1;
    int client = -1;
    sockaddr_un bound{};
    socklen_t length = 0;
    std::string display;
    std::thread answerer;
};

/** The process's threads by their ids. */
std::set<pid_t> threadsNow()
{
    std::set<pid_t> threads;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        threads.insert ((pid_t)std::stoi (entry.path().filename().string()));

    return threads;
}

/** Keeps the thread it lands on from anything else for three seconds, as a machine that gives it no core would. */
void keepBusy (int)
{
    const timespec busy{ 3, 0 };
    timespec rest{};
    ::nanosleep (&busy, &rest);
}

// Going, the meter asks its thread to stop and waits for it, however long a busy machine keeps the thread from
// looking: a thread killed by force inside the framework's wait ended the whole test program. Here a signal keeps
// the thread in its handler for three seconds as the meter goes, past the two seconds it was once given.
TEST (MessageThreadHoldMeter, GoingItWaitsForItsThreadToEndOnItsOwnHoweverLongTheThreadIsKeptFromLookingAndKillsNone)
{
    struct sigaction keep
    {
    }, former{};
    keep.sa_handler = keepBusy;
    sigemptyset (&keep.sa_mask);
    ASSERT_EQ (::sigaction (SIGUSR2, &keep, &former), 0);

    const auto before = threadsNow();
    auto meter = std::make_unique<test::MessageThreadHoldMeter>();
    std::vector<pid_t> added;

    for (auto thread : threadsNow())
        if (before.count (thread) == 0)
            added.push_back (thread);

    ASSERT_EQ (added.size(), 1u) << "the meter's thread is not the one new thread";
    testing::internal::CaptureStderr();
    ASSERT_EQ (::syscall (SYS_tgkill, ::getpid(), added.front(), SIGUSR2), 0);
    test::pumpMessages (50);

    const auto going = std::chrono::steady_clock::now();
    meter.reset();
    const auto tookMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - going).count();
    const auto said = testing::internal::GetCapturedStderr();
    ::sigaction (SIGUSR2, &former, nullptr);
    std::cout << "the meter went in " << (int)tookMs << " ms\n";

    EXPECT_EQ (said.find ("killing thread by force"), std::string::npos) << said;
    EXPECT_GE (tookMs, 2500.0) << "the meter went before its thread had ended";
    // The thread's task goes a moment after its work has ended, as it exits, and on a loaded machine later still.
    const auto gone = [&] { return threadsNow().count (added.front()) == 0; };

    for (int look = 0; look < 500 && ! gone(); ++look)
        juce::Thread::sleep (10);

    EXPECT_TRUE (gone()) << "the meter's thread is still there";
}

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
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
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
                        wallMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - began)
                                     .count();
                        done = true;
                    });

                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return done.load(); }, 5000));
                test::pumpMessages (30);

                const auto held = meter.getLongestHoldMs();
                const auto raw = meter.getLongestRawHoldMs();
                const auto ownMs = c.sleeps ? handlerMs + cpuMs : cpuMs;
                std::cout << c.name << ": handler " << wallMs << " ms (" << cpuMs << " ms on the cpu), held " << held
                          << " ms, " << raw << " ms by the clock\n";

                timing.measuredAtLeast ("the wait by the clock", raw, wallMs - probeGapMs);
                EXPECT_LE (held, raw);
                timing.measuredAtLeast ("what the message thread did or slept", held,
                                        juce::jmin (ownMs, wallMs) - probeGapMs);

                if (c.rival && ! c.sleeps)
                {
                    timing.measured ("the hold, the rival's share of the core being the machine's", held,
                                     raw - 0.25 * wallMs);
                }
            });
    }
}

// The time the message thread sleeps on the X server's answer is the display's, whether it waits in a poll or in the
// read itself; the same wait on any other server, or a poll that also waits on another descriptor, counts in full.
TEST (MessageThreadHoldMeter, LeavesOutOnlyTheTimeTheMessageThreadSleepsOnTheXServersConnectionAlone)
{
    enum class Wait
    {
        poll,
        read,
        pollBesidesAPipe
    };

    struct Case
    {
        const char* name;
        bool display;
        Wait wait;
    };

    constexpr int answerMs = 200;
    constexpr double probeGapMs = 15.0;

    for (const auto& c :
         { Case{ "a poll on the X server", true, Wait::poll }, Case{ "a read from the X server", true, Wait::read },
           Case{ "a poll on the X server and a pipe", true, Wait::pollBesidesAPipe },
           Case{ "a poll on another server", false, Wait::poll },
           Case{ "a read from another server", false, Wait::read } })
    {
        SCOPED_TRACE (c.name);
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                LateServer server (c.display, answerMs);
                test::ScopedEnvironment display ("DISPLAY", juce::String (server.getDisplay()));
                const int connection = server.connect();
                ASSERT_GE (connection, 0);
                int pipeEnds[2];
                ASSERT_EQ (::pipe (pipeEnds), 0);

                test::MessageThreadHoldMeter meter;
                test::pumpMessages (50);
                meter.reset();

                double wallMs = 0;
                std::atomic<bool> done{ false };

                juce::MessageManager::callAsync (
                    [&]
                    {
                        const auto began = std::chrono::steady_clock::now();
                        char byte = 'x';
                        ::send (connection, &byte, 1, MSG_NOSIGNAL);

                        if (c.wait != Wait::read)
                        {
                            pollfd fds[2] = { { connection, POLLIN, 0 }, { pipeEnds[0], POLLIN, 0 } };
                            ::poll (fds, c.wait == Wait::pollBesidesAPipe ? 2 : 1, 5000);
                        }

                        ::recv (connection, &byte, 1, 0);
                        wallMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - began)
                                     .count();
                        done = true;
                    });

                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return done.load(); }, 5000));
                test::pumpMessages (30);
                ::close (pipeEnds[0]);
                ::close (pipeEnds[1]);

                const auto held = meter.getLongestHoldMs();
                const auto raw = meter.getLongestRawHoldMs();
                std::cout << c.name << ": handler " << wallMs << " ms, held " << held << " ms, " << raw
                          << " ms by the clock\n";

                EXPECT_GE (wallMs, answerMs);
                timing.measuredAtLeast ("the wait by the clock", raw, wallMs - probeGapMs);
                EXPECT_LE (held, raw);

                if (c.display && c.wait != Wait::pollBesidesAPipe)
                {
                    timing.measured ("the hold, the wait on the X server being the display's", held, 0.25 * answerMs);
                }
                else
                {
                    timing.measuredAtLeast ("the hold, a wait not on the X server alone being the program's", held,
                                            wallMs - probeGapMs);
                }
            });
    }
}

} // namespace
