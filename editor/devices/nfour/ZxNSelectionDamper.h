#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace dori
{

class ZxNDevice;

/** The program-wide selection damper of the family: one merged selection at a time, whatever device asked
    for it. A selection that follows the last one sent at once by less than ZxNDevice::selectionDamperMs waits
    that long after its request, and the selections asked for meanwhile replace it; only the last reaches the
    pedal.
*/
class ZxNSelectionDamper : private juce::Timer
{
public:
    /** Selects the cell on the device's pedal (message thread): at once, or merged. */
    static void select (ZxNDevice& device, int cell);

    /** Whether a merged selection is waiting: the pedal's echoes of the ones merged are then no choice of the
        user's. Safe from the port's thread.
    */
    static bool isPending() { return pending.load() != nullptr; }

private:
    ZxNSelectionDamper (std::weak_ptr<ZxNDevice> device, int cell);
    ~ZxNSelectionDamper() override;

    void retarget (int newCell);
    void timerCallback() override;

    /** The waiting damper. Made, retargeted and deleted on the message thread only; the port's thread asks
        whether there is one, so the pointer itself is atomic.
    */
    static std::atomic<ZxNSelectionDamper*> pending;

    std::weak_ptr<ZxNDevice> device;
    int cell;

    /** Real time of the request the damper waits after: the clock the test seam freezes would hold it forever. */
    juce::uint32 requested;

    JUCE_DECLARE_NON_COPYABLE (ZxNSelectionDamper)
};

} // namespace dori
