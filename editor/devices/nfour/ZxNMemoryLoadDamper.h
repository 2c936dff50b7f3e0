#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace dori
{

class KivDevice;
class ZxNDevice;

/** Sends the edited patch of a cell to the pedal's edit memory once edits have rested for the delay: a run of
    edits closer than that gives one load, the delay after the last. A cell selected meanwhile drops the load.
    Ticks every 50 ms on the message thread; times come from KivClock.

    The load itself goes from a thread of the damper's own: it waits for the pedal's answer, up to the reply wait
    when the pedal has just been unplugged, and the message thread never waits on a pedal.
*/
class ZxNMemoryLoadDamper
    : private juce::Timer
    , private juce::Thread
{
public:
    static constexpr int tickMs = 50;

    ZxNMemoryLoadDamper (ZxNDevice& device, int delayMs);
    ~ZxNMemoryLoadDamper() override;

    /** Asks for a load of the cell once the delay has passed since this call. */
    void arm (int cell, bool notify);

    /** Whether a load is on its way to the pedal. Any thread. */
    bool isLoading() const { return loading.load(); }

    /** Sets the delay, forgets a pending load and starts ticking. */
    void start (int delayMs);
    void stop();

    /** Changes the delay alone: a pending load stays, now due the new delay after its arming. */
    void setDelay (int delayMs) { delay = delayMs; }

    int getPendingCell() const { return pendingCell; }
    int getDelay() const { return delay; }

private:
    void timerCallback() override;
    void run() override;
    void load (int cell, juce::uint32 selections, bool notifyAfter);

    ZxNDevice& device;
    int pendingCell = -1;
    int delay;
    juce::uint32 armTime = 0;
    juce::uint32 armSelections = 0;
    bool notifyFlag = false;

    // The load handed to the thread: written on the message thread while no load runs.
    std::atomic<bool> loading{ false };
    int loadCell = -1;
    juce::uint32 loadSelections = 0;
    bool loadNotify = false;
    juce::WeakReference<KivDevice> weakDevice; // made on the message thread, for what the thread posts there

    JUCE_DECLARE_NON_COPYABLE (ZxNMemoryLoadDamper)
};

} // namespace dori
