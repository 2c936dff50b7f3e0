#include "editor/devices/nfour/ZxNPatchMover.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRawPresetData.h"

#include <map>
#include <set>

namespace dori
{

namespace
{
ZxNPatchMover::MessageSeam& messageSeam()
{
    static ZxNPatchMover::MessageSeam seam;
    return seam;
}

juce::MemoryBlock bytesOf (const std::shared_ptr<ZxNPatchData>& patch)
{
    const auto& raw = patch != nullptr ? patch->getRawData() : nullptr;
    return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
}

/** A question the pedal answers at once, asked with the keepalive's short wait: after an answer went missing,
    whether it still listens, before anything more is written to it or waited for.
*/
bool pedalStillAnswers (ZxNDevice& device)
{
    juce::MidiMessage reply;
    const auto asked = device.sendAndWaitResponse (
        ZxNMessage::makeRequest ({ ZxNMessage::systemCommand, ZxNMessage::systemStateRequest }), reply,
        ZxNDevice::keepaliveSilenceMs);
    return asked.wasOk() && device.isReplyTo (reply, ZxNMessage::systemCommand);
}
} // namespace

/** The outcome of a rotation: what stopped it, at which cell, and the user's account of which cell holds what. */
struct ZxNPatchMover::Outcome
{
    juce::Result result = juce::Result::ok();
    int failedCell = -1;
    juce::String whereabouts;

    /** A patch the pedal no longer holds is kept in the program: the document is modified (message thread). */
    bool keptOffPedal = false;
};

/** Moves the patch of the current cell to another and the patches between one place on, cell by cell, behind
    a progress window; the pedal first, the program's cells once the pedal has them.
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

        // The source takes the current patch; every cell from there towards the current one takes its neighbour's.
        const int direction = sourceCell < targetCell ? 1 : -1;
        std::vector<Step> steps;

        for (int i = sourceCell;; i += direction)
        {
            steps.push_back ({ i, i == sourceCell ? targetCell : i - direction });

            if (i == targetCell)
                break;
        }

        outcome = rotate (*d, steps, [this] { return threadShouldExit(); });
    }

    void threadComplete (bool) override
    {
        if (auto d = device.lock())
        {
            if (outcome.keptOffPedal)
                d->setModified (true);

            if (outcome.result.failed())
                showMessage ("Moving the patch stopped at cell " + d->getCellNumberText (outcome.failedCell) + ": " +
                             outcome.result.getErrorMessage() + "\n" + outcome.whereabouts);
            else if (sourceCell < d->getCellCount())
                d->selectCell (sourceCell, false);

            d->broadcastDeviceChange();
        }

        delete this;
    }

private:
    std::weak_ptr<ZxNDevice> device;
    int targetCell, sourceCell;
    Outcome outcome;
};

ZxNPatchMover::ZxNPatchMover (ZxNDevice& owner)
    : device (owner)
{
}

void ZxNPatchMover::setMessageSeam (MessageSeam seam)
{
    messageSeam() = std::move (seam);
}

void ZxNPatchMover::showMessage (const juce::String& text)
{
    if (auto& seam = messageSeam())
    {
        seam (text);
        return;
    }

    ZxNDevice::showError (text);
}

void ZxNPatchMover::swapWithCurrent (int cell)
{
    const auto current = device.getCurrentCell();

    if (! juce::isPositiveAndBelow (cell, device.getCellCount()) ||
        ! juce::isPositiveAndBelow (current, device.getCellCount()))
        return;

    if (cell != current)
    {
        {
            const juce::ScopedLock sl (device.getLock());

            if (bytesOf (device.getCellPatchData (current)).isEmpty() ||
                bytesOf (device.getCellPatchData (cell)).isEmpty())
                return;
        }

        const KivDevice::ScopedEditorMode hold (&device);
        const auto outcome = rotate (device, { { current, cell }, { cell, current } }, {});

        if (outcome.keptOffPedal)
            device.setModified (true);

        if (outcome.result.failed())
        {
            // The program stays on the cell it was on: nothing was exchanged.
            showMessage ("Unable to exchange the patches: " + outcome.result.getErrorMessage() + "\n" +
                         outcome.whereabouts);
            device.broadcastDeviceChange();
            return;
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

ZxNPatchMover::Outcome ZxNPatchMover::rotate (ZxNDevice& device, const std::vector<Step>& steps,
                                              const std::function<bool()>& shouldStop)
{
    Outcome outcome;

    // The patch each cell held, the current cell's as the program shows it (an edit not yet stored included):
    // that is the patch the user sees there and expects to find again.
    std::map<int, std::shared_ptr<ZxNPatchData>> originals;

    {
        const juce::ScopedLock sl (device.getLock());

        for (const auto& step : steps)
            originals[step.cell] = device.getCellPatchData (step.cell);
    }

    // Which cell's patch each cell of the pedal holds; -1 where a write may or may not have been taken.
    std::map<int, int> holds;

    for (const auto& [cell, patch] : originals)
        holds[cell] = cell;

    auto lostSeen = device.getLostCount();
    bool silent = false;

    const auto write = [&] (int cell, int from)
    {
        auto result = writeMovedPatch (device, cell, originals[from]);

        if (result.wasOk())
            holds[cell] = from;
        else if (! ZxNExchange::isRefusal (result))
            holds[cell] = -1;

        // An answer that never came: a pedal that no longer listens gets nothing more to wait for.
        if (device.getLostCount() != lostSeen)
        {
            silent = ! pedalStillAnswers (device);
            lostSeen = device.getLostCount();
        }

        return result;
    };

    size_t done = 0;

    for (; done < steps.size(); ++done)
    {
        if (shouldStop != nullptr && shouldStop())
        {
            outcome.result = juce::Result::fail ("it was stopped");
            break;
        }

        outcome.result = write (steps[done].cell, steps[done].from);

        if (outcome.result.failed())
            break;
    }

    if (outcome.result.wasOk())
    {
        // Every patch is where it was sent: the program's cells take them, each patch to one cell.
        const juce::ScopedLock sl (device.getLock());

        for (const auto& step : steps)
            device.setCellPatchData (step.cell, originals[step.from]);

        return outcome;
    }

    outcome.failedCell = done < steps.size() ? steps[done].cell : -1;

    // Undone from the last write back: each write put back returns its cell's own patch, and one that the pedal
    // refuses leaves only that cell's patch off the pedal.
    for (auto k = (int)juce::jmin (done, steps.size() - 1); k >= 0 && ! silent; --k)
    {
        const auto cell = steps[(size_t)k].cell;

        if (holds[cell] != cell)
            write (cell, cell);
    }

    // A cell whose write went unanswered is read back, when the pedal answers at all.
    std::set<int> readBack;

    for (auto& [cell, holder] : holds)
    {
        if (holder >= 0 || silent || device.readCellPatchData (cell).failed())
            continue;

        readBack.insert (cell);
        std::shared_ptr<ZxNPatchData> now;

        {
            const juce::ScopedLock sl (device.getLock());
            now = device.getCellPatchData (cell);
        }

        for (const auto& [from, patch] : originals)
            if (bytesOf (now) == bytesOf (patch))
                holder = from;
    }

    std::set<int> held;

    for (const auto& [cell, holder] : holds)
        held.insert (holder);

    juce::StringArray lines;
    std::vector<int> kept;

    {
        const juce::ScopedLock sl (device.getLock());

        for (const auto& [cell, holder] : holds)
        {
            // A cell read back already shows what the pedal holds; the others are given it, each a copy of its
            // own, since a patch may now be in two cells.
            if (holder >= 0 && holder != cell && readBack.count (cell) == 0)
                if (const auto& raw = originals[holder]->getRawData())
                    device.createCellPatchData (cell, KivRawPresetData::clone (*raw));

            if (holder >= 0 && holder != cell)
                lines.add ("Cell " + device.getCellNumberText (cell) + " now holds the patch of cell " +
                           device.getCellNumberText (holder) + ".");
            else if (holder < 0 && readBack.count (cell) != 0)
                lines.add ("Cell " + device.getCellNumberText (cell) + " holds the patch the pedal gave back for it.");
            else if (holder < 0)
                lines.add ("What cell " + device.getCellNumberText (cell) +
                           " holds is not known: the pedal did not answer.");
        }

        // A cell whose content is not known may hold the patch looked for.
        const bool someUnknown = held.count (-1) != 0;

        for (const auto& [cell, patch] : originals)
        {
            if (held.count (cell) != 0 || holds[cell] < 0)
                continue;

            // Off the pedal: the program's copy of its own cell is all there is of it.
            device.setCellPatchData (cell, patch);
            outcome.keptOffPedal = true;
            kept.push_back (cell);
            lines.add ("The patch of cell " + device.getCellNumberText (cell) +
                       (someUnknown ? " may no longer be on the pedal" : " is no longer on the pedal") +
                       ": the program keeps it in cell " + device.getCellNumberText (cell) +
                       ", not stored. Save it to a file, or store it, before another patch is selected there.");
        }
    }

    // A selection of that cell, or a foot switch, would replace the program's copy with the pedal's patch.
    if (auto* files = device.getFileManager())
        for (auto cell : kept)
            lines.add (files->keepCellPatchInFileText (cell));

    if (lines.isEmpty())
        lines.add ("Every cell holds its own patch as before.");

    outcome.whereabouts = lines.joinIntoString ("\n");
    return outcome;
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

} // namespace dori
