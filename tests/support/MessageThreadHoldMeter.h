#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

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
    figure errs towards a longer hold. Where the kernel keeps no such count nothing is taken off.

    Nor is the time the message thread sleeps waiting on the X server counted: the framework's round trips to the
    display (an atom looked up as a window is made, its properties, the input focus) wait on a server that a loaded
    machine schedules late, and the program's rule is about waits on the network, a pedal or a thread, none of which
    that is. It is measured, not guessed: while a probe waits, the meter's thread looks every millisecond or so at
    the call the message thread sleeps in (/proc/self/task/<tid>/syscall) and at the kernel's counts of its time on
    a core, on a run queue and of its turns on a core. Between two looks whose counts are equal the message thread
    did not run at all, so when at the second it sleeps in a call on the X server's connection it slept in that one
    call all along: that stretch is the display's. Such a call is a read, a write, a receive or a send on the
    connection, or a poll whose every descriptor is the connection; the connection is a socket whose peer is the
    address the X server of $DISPLAY listens on. Everything else counts as the program's: a look that cannot tell,
    a poll that also waits on another descriptor, a wait on a lock behind another reader of the connection, the
    stretch from the start of a wait to the first look and from the last look to its end. A hold of the program's
    own therefore never hides behind the display; at most a few milliseconds of a wait on the display show as the
    program's. The wall-clock wait is kept beside it.
*/
class MessageThreadHoldMeter : private juce::Thread
{
public:
    MessageThreadHoldMeter();
    ~MessageThreadHoldMeter() override;

    /** Forgets what was seen so far. */
    void reset();

    /** The longest hold by the program since the last reset, in milliseconds: a wait less the message thread's time
        on a run queue and asleep on the X server. One still waiting counts as far as it has come.
    */
    double getLongestHoldMs() const;

    /** The longest wall-clock wait since the last reset, the machine's scheduling included. */
    double getLongestRawHoldMs() const;

private:
    void run() override;
    double heldNow (bool raw) const;

    struct Probe;
    struct Delivery;
    struct Look;

    Look look() const;
    bool sleepsOnDisplay() const;
    bool isDisplayConnection (int fd) const;

    const pid_t messageThread;
    const std::vector<std::string> displayAddresses;
    int callFile = -1;
    int countsFile = -1;
    std::atomic<double> longest{ 0 };
    std::atomic<double> longestRaw{ 0 };
    std::atomic<double> pendingSince{ 0 };
    std::atomic<double> pendingQueuedAtPost{ -1 };
    std::atomic<double> pendingSlack{ 0 };
    std::atomic<double> pendingDisplayWait{ 0 };
};

} // namespace test
