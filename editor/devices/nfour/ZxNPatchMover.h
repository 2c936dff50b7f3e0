#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace dori
{

class ZxNDevice;

/** The device's moves and swaps of patches between cells.

    Both are a rotation of patches among a few cells, written to the pedal one cell at a time: between two writes
    one patch lives only in the program. So a rotation that stops part-way is undone on the pedal, the last write
    first, before anything else happens; the program's cells then take what the pedal holds, and the device notes
    each cell that took another cell's patch (KivDevice::notePatchMovedInto), so that no copy of the patch the cell
    held before is written back into it. Each is a job on
    several cells (KivDevice::holdJob) until the user has its account: the job's own waits decide when the pedal
    is gone, and the device is not closed under it for a lost answer.

    The job takes its own record of every cell it touches at its start, and writes, compares and rescues only from
    those records: a device closed under it (a scan, the manager) empties its copies of the cells. A cell whose write
    went unanswered may hold the patch written or the one before; a patch no cell of the pedal is known to hold (the
    pedal refused to take it back, went silent, or may have overwritten it) is written to a file of its own, kept in
    the program's copy of its own cell while the device is open, and the user is told which cell holds, or may hold,
    what.
*/
class ZxNPatchMover
{
public:
    explicit ZxNPatchMover (ZxNDevice& device);

    /** Exchanges the current cell's patch with the cell's, then selects the cell; an exchange the pedal stops
        part-way leaves the program on its cell. Its exchanges run on the calling thread.
    */
    void swapWithCurrent (int cell);

    /** Moves the current patch to the cell, the patches between one place towards it (a worker behind a
        progress window).
    */
    void moveToCurrent (int cell);

    /** Sees the error a stopped move or swap ends with, in place of the message box. */
    using MessageSeam = std::function<void (const juce::String& text)>;
    static void setMessageSeam (MessageSeam seam);

private:
    class MovePresetThread;

    /** One write of a rotation: the patch that cell `from` held goes into cell `cell`. */
    struct Step
    {
        int cell;
        int from;
    };

    struct Outcome;

    /** Writes the steps in order, then gives the program's cells what the pedal holds. A failure's outcome
        says what stopped it, at which cell, and which cell holds what once the rotation has been undone as far as
        the pedal allowed. Worker or message thread; the device lock is taken only between exchanges.
    */
    static Outcome rotate (ZxNDevice& device, const std::vector<Step>& steps, const std::function<bool()>& shouldStop);

    static void showMessage (const juce::String& text);

    ZxNDevice& device;

    JUCE_DECLARE_NON_COPYABLE (ZxNPatchMover)
};

} // namespace dori
