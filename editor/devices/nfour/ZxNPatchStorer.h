#pragma once

#include "editor/document/KivDevice.h"

#include <memory>

namespace dori
{

class KivRawPresetData;
class ZxNDevice;

/** The store of a device's current cell into the pedal's cell of that number (45 and its acknowledgement), and what
    follows a store whose answer went missing: the pedal is asked what its cell holds, so that an edit the pedal did
    take is not kept as changed, and one it did not is never taken for stored.

    From the message thread a store runs behind the device's progress window (ZxNDevice::waitOffMessageThread) and
    holds the device as a job: a missing answer is the job's to judge, and the manager does not close the device
    before the pedal, asked, has said what its cell holds. A restore stores without asking and without a word: it
    tells the user itself which cell the pedal did not take.
*/
class ZxNPatchStorer
{
public:
    explicit ZxNPatchStorer (ZxNDevice& device);
    ~ZxNPatchStorer();

    /** ZxNDevice::storeCurrentCell: a failure is shown and the document stays modified, except during a restore. */
    bool storeCurrentCell();

    /** ZxNDevice::storeCurrentCellAnswered: storeCell, shown to no one. */
    KivDevice::StoreAnswer storeCurrentCellAnswered();

    /** The program's copy of the cell written to that cell on the pedal, the pedal's answer checked. Nothing is sent
        while the pedal has gone silent; wentOut, when given, tells whether the patch was sent, and sent the copy
        that went.
    */
    juce::Result storeCell (int cell, bool* wentOut = nullptr, std::shared_ptr<KivRawPresetData>* sent = nullptr);

    /** After a store of the cell whose answer went missing: ok when the pedal's cell holds the patch sent; otherwise
        what the guitarist is told, which says whether the pedal kept something else or could not be asked.
    */
    juce::Result askWhatCellHolds (int cell, const KivRawPresetData& sent);

private:
    ZxNDevice& device;

    // The last store's outcome, written by the worker the store ran on and read once its window has closed.
    juce::Result lastStoreResult = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (ZxNPatchStorer)
};

} // namespace dori
