#include "tests/support/MessageThreadHoldMeter.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test
{

namespace
{

/** Milliseconds the thread has spent on a run queue since it began, or -1 where the kernel does not say. */
double runQueueWaitMs (pid_t thread)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/self/task/%d/schedstat", (int)thread);
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return -1;

    char text[128] = {};
    const auto got = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);

    if (got <= 0)
        return -1;

    // "<ns on the cpu> <ns waiting on a run queue> <timeslices>"
    char* end = nullptr;
    std::strtoull (text, &end, 10);
    const char* second = end;
    const auto waited = std::strtoull (second, &end, 10);
    return end == second ? -1 : (double)waited / 1.0e6;
}

/** The part of a wait the machine took: the run-queue time less the stretch before the posting, within the wait. */
double machineShare (double wallMs, double queuedAtPost, double queuedAtEnd, double slackMs)
{
    if (queuedAtPost < 0 || queuedAtEnd < 0)
        return 0;

    return juce::jlimit (0.0, wallMs, queuedAtEnd - queuedAtPost - slackMs);
}

} // namespace

/** What the message thread saw as it took the probe: when, and its run-queue time then. */
struct MessageThreadHoldMeter::Delivery
{
    juce::WaitableEvent event;
    std::atomic<double> at{ 0 };
    std::atomic<double> queued{ -1 };
};

/** Tells the meter's thread that the message thread took it; holds the delivery alive past the meter. */
struct MessageThreadHoldMeter::Probe : public juce::CallbackMessage
{
    Probe (std::shared_ptr<Delivery> deliveryToFill, pid_t messageThreadId)
        : delivery (std::move (deliveryToFill))
        , thread (messageThreadId)
    {
    }

    void messageCallback() override
    {
        // Read on the message thread itself: it is running, so every run-queue wait before now is counted.
        delivery->queued = runQueueWaitMs (thread);
        delivery->at = juce::Time::getMillisecondCounterHiRes();
        delivery->event.signal();
    }

    std::shared_ptr<Delivery> delivery;
    pid_t thread;
};

MessageThreadHoldMeter::MessageThreadHoldMeter()
    : juce::Thread ("Message thread hold meter")
    , messageThread ((pid_t)::syscall (SYS_gettid))
{
    startThread();
}

MessageThreadHoldMeter::~MessageThreadHoldMeter()
{
    stopThread (2000);
}

void MessageThreadHoldMeter::reset()
{
    longest = 0;
    longestRaw = 0;
}

double MessageThreadHoldMeter::heldNow (bool raw) const
{
    const auto since = pendingSince.load();

    if (since <= 0)
        return 0;

    const auto wall = juce::Time::getMillisecondCounterHiRes() - since;
    return raw ? wall
               : wall - machineShare (wall, pendingQueuedAtPost.load(), runQueueWaitMs (messageThread),
                                      pendingSlack.load());
}

double MessageThreadHoldMeter::getLongestHoldMs() const
{
    return juce::jmax (longest.load(), heldNow (false));
}

double MessageThreadHoldMeter::getLongestRawHoldMs() const
{
    return juce::jmax (longestRaw.load(), heldNow (true));
}

void MessageThreadHoldMeter::run()
{
    // The message thread was running as the last probe was delivered: a run-queue wait under way at a posting began
    // after that.
    auto lastDelivered = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        auto delivery = std::make_shared<Delivery>();
        const auto queuedAtPost = runQueueWaitMs (messageThread);
        const auto posted = juce::Time::getMillisecondCounterHiRes();
        const auto slack = juce::jmax (0.0, posted - lastDelivered);
        pendingQueuedAtPost = queuedAtPost;
        pendingSlack = slack;
        pendingSince = posted;

        if (! (new Probe (delivery, messageThread))->post())
            return;

        while (! delivery->event.wait (5))
            if (threadShouldExit())
                return;

        pendingSince = 0;
        lastDelivered = delivery->at.load();
        const auto wall = juce::jmax (0.0, lastDelivered - posted);
        const auto held = wall - machineShare (wall, queuedAtPost, delivery->queued.load(), slack);

        if (wall > longestRaw.load())
            longestRaw = wall;

        if (held > longest.load())
            longest = held;

        wait (2);
    }
}

} // namespace test
