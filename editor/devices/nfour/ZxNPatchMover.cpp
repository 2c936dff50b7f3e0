#include "editor/devices/nfour/ZxNPatchMover.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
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

juce::MemoryBlock bytesOf (const std::shared_ptr<KivRawPresetData>& raw)
{
    return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
}

juce::MemoryBlock bytesOf (const std::shared_ptr<ZxNPatchData>& patch)
{
    return bytesOf (patch != nullptr ? patch->getRawData() : nullptr);
}

constexpr const char* closedText = "The device was closed";
constexpr const char* unwritableText = "Unable to write Patch Data";
} // namespace

/** The outcome of a rotation: what stopped it, at which cell, and the user's account of which cell holds what. */
struct ZxNPatchMover::Outcome
{
    /** A patch that no cell of the pedal is known to hold. */
    struct Kept
    {
        int cell = -1;
        bool gone = false;       ///< no cell may hold it
        juce::MemoryBlock bytes; ///< the job's record of it
        juce::String fileLine;   ///< where its copy was written, or that it could not be
    };

    juce::Result result = juce::Result::ok();
    int failedCell = -1;

    /** What the pedal's cells hold, one sentence a cell, for the cells that changed or may have. */
    juce::StringArray cellLines;
    std::vector<Kept> kept;

    /** The pedal did not answer or the device was closed: it is closed as soon as the job is over. */
    bool silent = false;

    /** A patch the pedal no longer holds is kept in the program: the document is modified (message thread). */
    bool keptOffPedal = false;

    /** The account as the user reads it. On the message thread, where a device is closed: the program says it keeps a
        patch only where its copy of the cell still holds it, and only of a pedal that is still there.
    */
    juce::String account (ZxNDevice& device) const
    {
        const juce::ScopedLock sl (device.getLock());
        auto lines = cellLines;
        const bool programKeeps = ! silent && device.isDeviceOpen();

        for (const auto& patch : kept)
        {
            const auto number = device.getCellNumberText (patch.cell);
            auto line = "The patch of cell " + number +
                        (patch.gone ? " is no longer on the pedal" : " may no longer be on the pedal");

            if (programKeeps && bytesOf (device.getCellRawData (patch.cell)) == patch.bytes)
                line << ": the program keeps it in cell " << number
                     << ", not stored. Save it to a file, or store it, before another patch is selected there.";
            else
                line << ".";

            lines.add (line);
        }

        for (const auto& patch : kept)
            lines.add (patch.fileLine);

        if (lines.isEmpty())
            lines.add ("Every cell holds its own patch as before.");

        return lines.joinIntoString ("\n");
    }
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
        , job (d.holdJob())
        , targetCell (target)
        , sourceCell (source)
    {
    }

    void run() override
    {
        const auto d = device;

        if (d == nullptr)
            return;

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
        // The device lives until the account is given, and goes, if everybody else let go of it meanwhile, here on
        // the message thread.
        const auto d = std::move (device);

        if (d != nullptr)
        {
            if (outcome.keptOffPedal && d->isDeviceOpen())
                d->setModified (true);

            if (outcome.result.failed())
                showMessage ("Moving the patch stopped at cell " + d->getCellNumberText (outcome.failedCell) + ": " +
                             outcome.result.getErrorMessage() + "\n" + outcome.account (*d));
            else if (sourceCell < d->getCellCount() && d->isDeviceOpen())
                d->selectCell (sourceCell, false);

            d->broadcastDeviceChange();
        }

        // The job ends once its account is given (the message thread, where a device is closed).
        job.reset();
        delete this;
    }

private:
    /** Held for the whole job: a device the port scan closes and everybody else lets go of meanwhile must neither be
        freed under the worker nor take the account with it.
    */
    std::shared_ptr<ZxNDevice> device;
    std::shared_ptr<void> job;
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

        // Released last, once the holds are let go of and the user has the account.
        const auto job = device.holdJob();
        Outcome outcome;

        {
            const KivDevice::ScopedEditorMode hold (&device);
            outcome = rotate (device, { { current, cell }, { cell, current } }, {});
        }

        if (outcome.keptOffPedal)
            device.setModified (true);

        if (outcome.result.failed())
        {
            // The program stays on the cell it was on: nothing was exchanged.
            showMessage ("Unable to exchange the patches: " + outcome.result.getErrorMessage() + "\n" +
                         outcome.account (device));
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
    // that is the patch the user sees there and expects to find again. The records are the job's own: what is
    // written, compared and rescued comes from them, whatever happens to the device's copies meanwhile.
    std::map<int, std::shared_ptr<ZxNPatchData>> originals;
    std::map<int, KivPresetInfo> records;

    {
        const juce::ScopedLock sl (device.getLock());

        for (const auto& step : steps)
        {
            originals[step.cell] = device.getCellPatchData (step.cell);
            records[step.cell].readFromDevice (&device, step.cell);
        }
    }

    // Which cells' patches each cell of the pedal may hold: one where it is known, two or more where a write went
    // unanswered (the patch written, or the one before), -1 for a patch read back that is none of the rotation's.
    std::map<int, std::set<int>> holds;

    for (const auto& [cell, record] : records)
    {
        holds[cell] = { cell };

        // A patch the program does not have would be written over on the pedal and kept nowhere.
        if (outcome.result.wasOk() && bytesOf (record.getRawData()).isEmpty())
        {
            outcome.result = juce::Result::fail (unwritableText);
            outcome.failedCell = cell;
        }
    }

    if (outcome.result.failed())
        return outcome;

    bool& silent = outcome.silent;

    const auto write = [&] (int cell, int from)
    {
        // Nothing goes to a device closed meanwhile, and nothing is waited for.
        if (! device.isDeviceOpen())
        {
            silent = true;
            return juce::Result::fail (closedText);
        }

        const auto result = device.writeCellPatchData (cell, *records[from].getRawData());

        if (result.wasOk())
        {
            holds[cell] = { from };
        }
        else if (! ZxNExchange::isRefusal (result))
        {
            // Its answer never came, or made no sense: the pedal may have taken it. A pedal that no longer listens
            // gets nothing more to wait for.
            holds[cell].insert (from);
            silent = ! device.stillAnswers();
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
        // Every patch is where it was sent: the program's cells take them, each patch to one cell, unless the device
        // was closed meanwhile and has no cells any more.
        const juce::ScopedLock sl (device.getLock());

        if (device.isDeviceOpen())
        {
            for (const auto& step : steps)
            {
                device.setCellPatchData (step.cell, originals[step.from]);
                device.notePatchMovedInto (step.cell);
            }
        }

        return outcome;
    }

    outcome.failedCell = done < steps.size() ? steps[done].cell : -1;

    // Undone from the last write back: each write put back returns its cell's own patch, and one that the pedal
    // refuses leaves only that cell's patch off the pedal.
    for (auto k = (int)juce::jmin (done, steps.size() - 1); k >= 0 && ! silent; --k)
    {
        const auto cell = steps[(size_t)k].cell;

        if (holds[cell] != std::set<int>{ cell })
            write (cell, cell);
    }

    // A cell whose write went unanswered is read back, when the pedal answers at all.
    std::set<int> readBack;

    for (auto& [cell, options] : holds)
    {
        if (options.size() < 2 || silent)
            continue;

        if (device.readCellPatchData (cell).failed())
        {
            silent = ! device.stillAnswers();
            continue;
        }

        juce::MemoryBlock now;

        {
            const juce::ScopedLock sl (device.getLock());
            now = bytesOf (device.getCellRawData (cell));
        }

        // Closed since: the device's copy is gone, and with it what the pedal gave back.
        if (now.isEmpty())
            continue;

        readBack.insert (cell);
        options = { -1 };

        for (const auto& [from, record] : records)
            if (now == bytesOf (record.getRawData()))
                options = { from };
    }

    const auto known = [&holds] (int patch)
    {
        for (const auto& [cell, options] : holds)
            if (options == std::set<int>{ patch })
                return true;

        return false;
    };

    const auto possible = [&holds] (int patch)
    {
        for (const auto& [cell, options] : holds)
            if (options.count (patch) != 0)
                return true;

        return false;
    };

    {
        const juce::ScopedLock sl (device.getLock());

        // A device closed under the job has no cells to give anything to.
        const bool open = device.isDeviceOpen();

        for (const auto& [cell, options] : holds)
        {
            const auto number = device.getCellNumberText (cell);
            const auto holder = *options.begin();

            if (options.size() == 1 && holder >= 0 && holder != cell)
            {
                // A cell read back already shows what the pedal holds; the others are given it, each a copy of its
                // own, since a patch may now be in two cells.
                if (open && readBack.count (cell) == 0)
                    device.createCellPatchData (cell, KivRawPresetData::clone (*records[holder].getRawData()));

                if (open)
                    device.notePatchMovedInto (cell);

                outcome.cellLines.add ("Cell " + number + " now holds the patch of cell " +
                                       device.getCellNumberText (holder) + ".");
            }
            else if (options.size() == 1 && holder < 0)
            {
                if (open)
                    device.notePatchMovedInto (cell);

                outcome.cellLines.add ("Cell " + number + " holds the patch the pedal gave back for it.");
            }
            else if (options.size() > 1)
            {
                juce::StringArray choices;

                if (options.count (cell) != 0)
                    choices.add ("its own patch");

                for (auto from : options)
                    if (from != cell)
                        choices.add ("the patch of cell " + device.getCellNumberText (from));

                outcome.cellLines.add ("Cell " + number + " may hold " + choices.joinIntoString (" or ") +
                                       ": the pedal did not answer.");
            }
        }

        for (const auto& [cell, record] : records)
        {
            if (known (cell))
                continue;

            // Off the pedal, or perhaps overwritten: the job's record is all there is of it for sure. While the
            // device is open the program's copy of its own cell keeps it too.
            if (open)
            {
                device.setCellPatchData (cell, originals[cell]);
                outcome.keptOffPedal = true;
            }

            outcome.kept.push_back ({ cell, ! possible (cell), bytesOf (record.getRawData()), {} });
        }
    }

    // A selection of that cell, or a foot switch, would replace the program's copy with the pedal's patch, and a
    // device closed as lost has no copy at all: each such patch goes into a file of its own, from the job's record.
    for (auto& patch : outcome.kept)
    {
        if (auto* files = device.getFileManager())
            patch.fileLine = files->keepPatchInFileText (records[patch.cell]);
        else
            patch.fileLine =
                "The patch of cell " + device.getCellNumberText (patch.cell) + " could not be written to a file.";
    }

    return outcome;
}

} // namespace dori
