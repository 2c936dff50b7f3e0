#include "editor/patch_panels/KivEditsRetargeter.h"

#include "editor/document/KivDevice.h"

namespace dori
{

bool KivEditsRetargeter::begin (KivDevice& device, int shownCell, int cell, const std::function<void()>& beforeLeaving)
{
    if (! device.isDeviceOpen() || cell < 0 || cell >= device.getCellCount() || cell == shownCell ||
        shownCell != device.getCurrentCell())
        return false;

    std::shared_ptr<KivRawPresetData> copy;
    juce::String text;

    {
        const juce::ScopedLock sl (device.getLock());
        const auto& current = device.getCellRawData (shownCell);

        if (current == nullptr || current->isEmpty())
            return false;

        // A clone: codecs rewrite a cell's bytes in place, and the cell left gets its stored bytes back.
        copy = KivRawPresetData::clone (*current);
        text = device.getCellDescription (shownCell);
    }

    fromCell = shownCell;
    targetCell = cell;
    edits = std::move (copy);
    description = text;

    if (beforeLeaving)
        beforeLeaving();

    device.selectCell (cell, false);
    return true;
}

bool KivEditsRetargeter::finish (KivDevice& device, int shownCell)
{
    if (! isPending() || shownCell == fromCell)
        return false;

    if (shownCell != targetCell || ! device.isDeviceOpen())
    {
        cancel();
        return false;
    }

    const auto data = edits;
    const auto text = description;
    cancel();

    {
        const juce::ScopedLock sl (device.getLock());
        device.setCellRawData (shownCell, KivRawPresetData::clone (*data));
        device.setCellDescription (shownCell, text);
    }

    // Sent and stored outside the lock: both wait for the pedal, whose reports are taken under it.
    device.sendPatchData (true, KivRawPresetData::clone (*data));
    return device.storeCurrentCell (true);
}

void KivEditsRetargeter::cancel()
{
    fromCell = -1;
    targetCell = -1;
    edits.reset();
    description.clear();
}

} // namespace dori
