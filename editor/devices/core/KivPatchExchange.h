#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

namespace dori
{

class KivHrdwDevice;
class KivRawPresetData;

/** Exchanges the patch of the current cell with another cell's on a pedal that saves every write into the cell it is
    on, behind a progress window: the other patch goes into the current cell, the pedal is taken to the other cell,
    and the current patch goes there.

    Each write goes out only once the pedal itself, asked, names the cell (KivDevice::askPedalsWord), and counts only
    once the pedal, asked again, has reported no other cell since and sends the patch back from the cell, whole (a
    reply cut short is asked again). A swap that stops part-way (the pedal does not go to the other cell, a foot
    switch crosses a write, the pedal falls silent) writes each cell it changed back to its own patch, the last first,
    in the same way; what it cannot put back stays in the program's copy of its own cell, not stored, and the
    guitarist is told which cell holds what. Cells the pedal went to while a write was on its way are read again, so
    that they show what the pedal holds.

    Made and finished on the message thread; the waits run on the window's worker.
*/
class KivPatchExchange
{
public:
    /** Sees the account of a swap that stopped, in place of the message box. */
    using MessageSeam = std::function<void (const juce::String& text)>;
    static void setMessageSeam (MessageSeam seam);

    static juce::String getWindowTitle() { return "Exchanging patches..."; }

    /** Starts the swap of the current cell with the other; nothing when either holds no patch, the cells are one, or
        a swap runs. Message thread.
    */
    static void launch (KivHrdwDevice& device, int otherCell);

private:
    class Worker;
};

} // namespace dori
