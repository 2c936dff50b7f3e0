#include "editor/devices/nfour/ZxNPatchMover.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

/** Moves the patch of the current cell to another and the patches between one place on, cell by cell, behind
    a progress window; the pedal first, each cell of the program only once the pedal took its patch.
*/
class ZxNPatchMover::MovePresetThread : public juce::ThreadWithProgressWindow
{
public:
    MovePresetThread (ZxNDevice& d, int target, int source)
        : juce::ThreadWithProgressWindow ("Moving patch...", true, false, 10000, {}, nullptr)
        , device (d.sharedSelf())
        , targetCell (target)
        , sourceCell (source)
    {
    }

    void run() override
    {
        auto d = device.lock();

        if (d == nullptr)
            return;

        const KivHrdwDevice::ScopedBusyState busy (d.get());
        const KivDevice::ScopedEditorMode hold (d.get());
        const KivDevice::ScopedMemoryLock memory (d.get());

        if (! d->isPcMode())
            d->switchEditorModeAndWait (true);

        std::shared_ptr<ZxNPatchData> carried;

        {
            const juce::ScopedLock sl (d->getLock());
            carried = d->getCellPatchData (targetCell);
        }

        const int step = sourceCell < targetCell ? 1 : -1;

        for (int i = sourceCell;; i += step)
        {
            if (threadShouldExit())
            {
                result = juce::Result::fail ("Moving the patch was stopped.");
                break;
            }

            std::shared_ptr<ZxNPatchData> remembered;

            {
                const juce::ScopedLock sl (d->getLock());
                remembered = d->getCellPatchData (i);
            }

            // The pedal first; the program's cell changes only when the pedal took the patch.
            result = writeMovedPatch (*d, i, carried);

            if (result.failed())
            {
                failedAt = i;
                break;
            }

            d->setCellPatchData (i, carried);
            carried = remembered;

            if (i == targetCell)
                break;
        }
    }

    void threadComplete (bool) override
    {
        if (auto d = device.lock())
        {
            if (result.failed())
            {
                // What the pedal holds from the failed cell on is read back, so the program shows the truth.
                if (failedAt >= 0)
                    rereadCells (*d, failedAt, targetCell);

                ZxNDevice::showError (result.getErrorMessage());
            }

            if (sourceCell < d->getCellCount())
                d->selectCell (sourceCell, false);

            d->broadcastDeviceChange();
        }

        delete this;
    }

    juce::Result result = juce::Result::ok();

private:
    std::weak_ptr<ZxNDevice> device;
    int targetCell, sourceCell;
    int failedAt = -1;
};

ZxNPatchMover::ZxNPatchMover (ZxNDevice& owner)
    : device (owner)
{
}

void ZxNPatchMover::swapWithCurrent (int cell)
{
    const auto current = device.getCurrentCell();

    if (! juce::isPositiveAndBelow (cell, device.getCellCount()) ||
        ! juce::isPositiveAndBelow (current, device.getCellCount()))
        return;

    if (cell != current)
    {
        const KivDevice::ScopedEditorMode hold (&device);
        std::shared_ptr<ZxNPatchData> mine, theirs;

        {
            const juce::ScopedLock sl (device.getLock());
            mine = device.getCellPatchData (current);
            theirs = device.getCellPatchData (cell);
        }

        if (mine == nullptr || theirs == nullptr)
            return;

        // The pedal first: the program's cells change only once both writes went through.
        auto result = writeMovedPatch (device, current, theirs);

        if (result.wasOk())
            result = writeMovedPatch (device, cell, mine);

        if (result.failed())
        {
            ZxNDevice::showError ("Unable to exchange the patches: " + result.getErrorMessage());
            rereadCells (device, current, current);
            rereadCells (device, cell, cell);
        }
        else
        {
            const juce::ScopedLock sl (device.getLock());
            device.setCellPatchData (current, theirs);
            device.setCellPatchData (cell, mine);
        }
    }

    device.selectCell (cell, true);
}

void ZxNPatchMover::moveToCurrent (int cell)
{
    const auto current = device.getCurrentCell();

    if (cell == current || ! juce::isPositiveAndBelow (cell, device.getCellCount()) ||
        ! juce::isPositiveAndBelow (current, device.getCellCount()))
        return;

    auto* thread = new MovePresetThread (device, current, cell);
    thread->launchThread (juce::Thread::Priority::normal);
}

juce::Result ZxNPatchMover::writeMovedPatch (ZxNDevice& device, int cell, const std::shared_ptr<ZxNPatchData>& patch)
{
    std::shared_ptr<KivRawPresetData> copy;

    {
        const juce::ScopedLock sl (device.getLock());

        if (patch == nullptr || patch->getRawData() == nullptr || patch->getRawData()->isEmpty())
            return juce::Result::fail ("Unable to write Patch Data");

        copy = KivRawPresetData::clone (*patch->getRawData());
    }

    return device.writeCellPatchData (cell, *copy);
}

void ZxNPatchMover::rereadCells (ZxNDevice& device, int first, int last)
{
    for (int cell = juce::jmin (first, last); cell <= juce::jmax (first, last); ++cell)
        device.readCellPatchData (cell);
}

} // namespace dori
