#pragma once

#include "editor/model/KivRawPresetData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace dori
{

class KivDevice;

/** Carries the edited patch of the shown cell into another cell ("save as"): it keeps a copy of the edits,
    asks the pedal to select the target, and once the pedal reports that cell writes the copy into the edit
    buffer and stores it there. The cell left keeps what it has stored: an n/FOUR pedal drops the edits of a
    cell it leaves, and a pedal that keeps every write is given the stored patch back before it leaves.

    The view owns it and hands it every cell it comes to show; it needs nothing of the view itself.
*/
class KivEditsRetargeter
{
public:
    /** Starts the move of the shown cell's edits to another cell; false, with nothing asked of the pedal, for
        a closed device, a cell outside the list, the shown cell itself or a patch without bytes. Once the edits
        are copied and before the pedal is asked to leave the shown cell, beforeLeaving runs: a pedal that keeps
        every write holds the edits in that cell, which gets its stored patch back there.
    */
    bool begin (KivDevice& device, int shownCell, int targetCell, const std::function<void()>& beforeLeaving = {});

    /** Called with each cell the view shows: at the target, writes and stores the edits there (true when the
        pedal kept them); at the cell left, it keeps waiting; at any other cell the move is dropped.
    */
    bool finish (KivDevice& device, int shownCell);

    /** Forgets a move not yet done, when the user picks a cell himself. */
    void cancel();

    bool isPending() const { return targetCell >= 0; }
    int getTargetCell() const { return targetCell; }

private:
    int fromCell = -1;
    int targetCell = -1;
    std::shared_ptr<KivRawPresetData> edits;
    juce::String description;
};

} // namespace dori
