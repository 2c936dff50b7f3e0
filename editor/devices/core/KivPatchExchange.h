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
    once the pedal, asked again, has reported no other cell since and sends the patch back from the cell, whole. A
    swap that stops before its end (the pedal does not go to the other cell, a foot switch crosses a write, the pedal
    refuses a write or falls silent, the device is closed) writes each cell it changed back to its own patch, the last
    first, in the same way, while the pedal answers. A patch no cell is known to hold then is written to a file of
    its own, from the swap's own record of the cell taken as it began, and, while the pedal answers, kept in the
    program's copy of its own cell, not stored; the guitarist is told what is known of each cell (what it may hold,
    where an answer was lost) and where each such patch is. Cells the pedal went to while a write was on its way get
    their own patches back in the same way, or are counted among those whose content is not known.

    The swap holds the device as a job (KivDevice::holdJob) until its account is given: the device's silence checks
    stand still meanwhile, so that the swap's own waits decide when the pedal is gone.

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
