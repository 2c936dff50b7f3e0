#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class ZxNDevice;
class ZxNPatchData;

/** The device's moves and swaps of patches between cells. The pedal's cells are written first; the program's
    change only for what the pedal took, and after a failure the cells concerned are read back, so that the
    program shows what the pedal holds.
*/
class ZxNPatchMover
{
public:
    explicit ZxNPatchMover (ZxNDevice& device);

    /** Exchanges the current cell's patch with the cell's, then selects the cell. */
    void swapWithCurrent (int cell);

    /** Moves the current patch to the cell, the patches between one place towards it (a worker behind a
        progress window).
    */
    void moveToCurrent (int cell);

private:
    class MovePresetThread;

    /** Writes a patch to a cell of the pedal for a move or swap. */
    static juce::Result writeMovedPatch (ZxNDevice& device, int cell, const std::shared_ptr<ZxNPatchData>& patch);

    /** After a failed move or swap: the cells concerned are read again from the pedal. */
    static void rereadCells (ZxNDevice& device, int first, int last);

    ZxNDevice& device;

    JUCE_DECLARE_NON_COPYABLE (ZxNPatchMover)
};

} // namespace dori
