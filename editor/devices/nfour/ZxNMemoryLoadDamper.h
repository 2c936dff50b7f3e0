#pragma once

#include <juce_events/juce_events.h>

namespace dori
{

class ZxNDevice;

/** Sends the edited patch of a cell to the pedal's edit memory once edits have rested for the delay: a run of
    edits closer than that gives one load, the delay after the last. A cell selected meanwhile drops the load.
    Ticks every 50 ms on the message thread; times come from KivClock.
*/
class ZxNMemoryLoadDamper : private juce::Timer
{
public:
    static constexpr int tickMs = 50;

    ZxNMemoryLoadDamper (ZxNDevice& device, int delayMs);
    ~ZxNMemoryLoadDamper() override;

    /** Asks for a load of the cell once the delay has passed since this call. */
    void arm (int cell, bool notify);

    /** Sets the delay, forgets a pending load and starts ticking. */
    void start (int delayMs);
    void stop();

    /** Changes the delay alone: a pending load stays, now due the new delay after its arming. */
    void setDelay (int delayMs) { delay = delayMs; }

    int getPendingCell() const { return pendingCell; }
    int getDelay() const { return delay; }

private:
    void timerCallback() override;

    ZxNDevice& device;
    int pendingCell = -1;
    int delay;
    juce::uint32 armTime = 0;
    juce::uint32 armSelections = 0;
    bool notifyFlag = false;

    JUCE_DECLARE_NON_COPYABLE (ZxNMemoryLoadDamper)
};

} // namespace dori
