#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace dori
{

class ZxNDevice;
class ZxNPatchData;

/** The device's moves and swaps of patches between cells.

    Both are a rotation of patches among a few cells, written to the pedal one cell at a time: between two writes
    one patch lives only in the program. So a rotation that stops part-way is undone on the pedal, the last write
    first, before anything else happens; the program's cells then take what the pedal holds. A patch that could
    not be put back (the pedal refused that write too, or went silent) is kept in the program's copy of its own
    cell, and the user is told which cell holds what.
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

    /** Writes a patch to a cell of the pedal for a move or swap. */
    static juce::Result writeMovedPatch (ZxNDevice& device, int cell, const std::shared_ptr<ZxNPatchData>& patch);

    static void showMessage (const juce::String& text);

    ZxNDevice& device;

    JUCE_DECLARE_NON_COPYABLE (ZxNPatchMover)
};

} // namespace dori
