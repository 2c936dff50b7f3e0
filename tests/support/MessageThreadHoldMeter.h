#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace test
{

/** How long the message thread keeps a posted message waiting: a thread of its own posts a small message every
    few milliseconds and times its delivery. While the message thread pumps, the longest wait seen is the longest
    time it was held by something else. Construct and read on the message thread.
*/
class MessageThreadHoldMeter : private juce::Thread
{
public:
    MessageThreadHoldMeter();
    ~MessageThreadHoldMeter() override;

    /** Forgets what was seen so far. */
    void reset();

    /** The longest wait since the last reset, in milliseconds; one still waiting counts as far as it has come. */
    double getLongestHoldMs() const;

private:
    void run() override;

    struct Probe;
    std::atomic<double> longest{ 0 };
    std::atomic<double> pendingSince{ 0 };
};

} // namespace test
