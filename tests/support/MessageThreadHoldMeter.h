#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <sys/types.h>

namespace test
{

/** How long the message thread keeps a posted message waiting: a thread of its own posts a small message every
    few milliseconds and times its delivery. While the message thread pumps, the longest wait seen is the longest
    time it was held by something else. Construct and read on the message thread.

    A wait is counted as the program's hold less the time the message thread spent runnable but not running: the
    kernel's count of the thread's waits on a run queue (the second figure of /proc/self/task/<tid>/schedstat) is
    read as the probe is posted and again on the message thread as it is delivered, and the difference is taken
    off. Work the message thread does, a sleep and a wait on a lock or a pipe are never on a run queue, so they
    count in full; what a loaded machine's other threads take of its core does not. The kernel counts a run-queue
    wait only as it ends, so one under way as the probe is posted is counted whole at the delivery: it began after
    the last probe was delivered, so that stretch up to the posting is kept out of what is taken off, and the
    figure errs towards a longer hold. Where the kernel keeps no such count nothing is taken off. The wall-clock
    wait is kept beside it.
*/
class MessageThreadHoldMeter : private juce::Thread
{
public:
    MessageThreadHoldMeter();
    ~MessageThreadHoldMeter() override;

    /** Forgets what was seen so far. */
    void reset();

    /** The longest hold by the program since the last reset, in milliseconds: a wait less the message thread's time
        on a run queue. One still waiting counts as far as it has come.
    */
    double getLongestHoldMs() const;

    /** The longest wall-clock wait since the last reset, the machine's scheduling included. */
    double getLongestRawHoldMs() const;

private:
    void run() override;
    double heldNow (bool raw) const;

    struct Probe;
    struct Delivery;
    const pid_t messageThread;
    std::atomic<double> longest{ 0 };
    std::atomic<double> longestRaw{ 0 };
    std::atomic<double> pendingSince{ 0 };
    std::atomic<double> pendingQueuedAtPost{ -1 };
    std::atomic<double> pendingSlack{ 0 };
};

} // namespace test
