#include "editor/devices/core/KivPatchExchange.h"

#include "common/app/AppBase.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <set>
#include <vector>

namespace dori
{

namespace
{
KivPatchExchange::MessageSeam& messageSeam()
{
    static KivPatchExchange::MessageSeam seam;
    return seam;
}

void show (const juce::String& text)
{
    if (auto& seam = messageSeam())
    {
        seam (text);
        return;
    }

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showErrorMessage (juce::Result::fail (text));
}

bool same (const std::shared_ptr<KivRawPresetData>& a, const std::shared_ptr<KivRawPresetData>& b)
{
    return a != nullptr && b != nullptr && *a == *b;
}

// How long the program waits for the pedal's report of a cell it selected before it asks again, and how often.
constexpr int selectionWaitMs = 1000;
// How long a report that came in time may wait for the message thread to take it.
constexpr int reportTakenWaitMs = 30000;
constexpr int selections = 3;
constexpr int stepPauseMs = 50;

// How often a write's cell is asked for when it does not come back whole.
constexpr int readBacks = 3;
} // namespace

//==============================================================================
class KivPatchExchange::Worker : public cmn::ProgressWindowThread
{
public:
    Worker (std::shared_ptr<KivHrdwDevice> d, int current, int other)
        : cmn::ProgressWindowThread (getWindowTitle(), true, false)
        , device (std::move (d))
        , job (device->holdJob())
        , steps{ { current, other }, { other, current } }
    {
        // Every cell a write may reach, one the guitarist switches to included: what the swap puts back, and what it
        // keeps in a file, comes from these records, since a device closed under the swap empties its copies.
        const juce::ScopedLock sl (device->getLock());
        records.resize ((size_t)juce::jmax (0, device->getCellCount()));

        for (int cell = 0; cell < (int)records.size(); ++cell)
            records[(size_t)cell].readFromDevice (device.get(), cell);

        for (int cell : { current, other })
            know (cell, cell);
    }

    bool isReady() const
    {
        for (const auto& step : steps)
            if (! holdsPatch (step.cell))
                return false;

        return true;
    }

    void run() override
    {
        size_t done = 0;

        for (; done < steps.size(); ++done)
        {
            setProgress ((double)done / (double)steps.size());

            if (! write (steps[done].cell, steps[done].from))
                break;
        }

        if (done == steps.size())
            return;

        failedCell = steps[done].cell;
        putBackWhatItCan (done);
        keepInFiles();
    }

    void threadComplete (bool) override
    {
        finish();
        delete this;
    }

private:
    struct Step
    {
        int cell;
        int from;
    };

    /** After the write of step done failed: each cell written gets its own patch back, where the pedal lets it. */
    void putBackWhatItCan (size_t done)
    {
        // A cell the pedal went to while a write was on its way gets its own patch back first: the guitarist took the
        // pedal there, and it is likely still there.
        for (size_t i = 0; i < crossedInto.size() && ! ended(); ++i)
            write (crossedInto[i], crossedInto[i]);

        // Undone from the last write back: each cell written gets its own patch again, once the pedal is on it.
        for (auto k = (int)juce::jmin (done, steps.size() - 1); k >= 0 && ! ended(); --k)
        {
            const auto cell = steps[(size_t)k].cell;

            if (holds[cell] != cell)
                write (cell, cell);
        }
    }

    /** The cells whose own patch no cell of the pedal is known to hold, once the swap has stopped. */
    std::vector<int> cellsOffThePedal() const
    {
        std::set<int> held;

        for (const auto& [cell, holder] : holds)
            if (holder >= 0)
                held.insert (holder);

        std::vector<int> off;

        for (const auto& [cell, holder] : holds)
            if (failedCell >= 0 && held.count (cell) == 0)
                off.push_back (cell);

        return off;
    }

    /** On the worker, once nothing more is written: each patch off the pedal goes into a file of its own, from the
        swap's record. A file is synced to the disk as it is written, which takes longer than the message thread may
        be held; the account, given there once the worker has ended, names the files written here.
    */
    void keepInFiles()
    {
        if (auto* files = device->getFileManager())
            for (auto cell : cellsOffThePedal())
                fileLines[cell] = files->keepPatchInFileText (records[(size_t)cell]);
    }

    const std::shared_ptr<KivRawPresetData>& patchOf (int cell) const { return records[(size_t)cell].getRawData(); }

    bool holdsPatch (int cell) const
    {
        return juce::isPositiveAndBelow (cell, (int)records.size()) && patchOf (cell) != nullptr &&
               ! patchOf (cell)->isEmpty();
    }

    juce::String numberOf (int cell) const { return device->getCellNumberText (cell); }

    /** The cell is known to hold the patch of holder (-1: a patch the swap did not take). */
    void know (int cell, int holder)
    {
        holds[cell] = holder;
        mayHold[cell] = { holder };
    }

    /** A write of from's patch into the cell went unanswered: it may hold that, or what it held before. */
    void mayAlsoHold (int cell, int from)
    {
        auto& patches = mayHold[cell];
        patches.insert (from);
        holds[cell] = patches.size() == 1 ? *patches.begin() : -1;
    }

    /** Whose patch the pedal sent back for the cell: the one written, the one it held, its own, or another's. */
    int whoseIs (const std::shared_ptr<KivRawPresetData>& patch, int cell, int from) const
    {
        std::vector<int> candidates{ from, holds.at (cell), cell };

        for (const auto& [other, holder] : holds)
            candidates.push_back (other);

        for (auto candidate : candidates)
            if (holdsPatch (candidate) && same (patch, patchOf (candidate)))
                return candidate;

        return -1;
    }

    /** Nothing more is written: the pedal is gone, the device was closed, or the swap was asked to stop. */
    bool ended() const { return silent || stopped; }

    /** A wait ended without the pedal's answer: the pedal is gone, the device was closed, or the swap was asked to
        stop (a quit, the closing of the program's dialogs), which the window waits for without holding the message
        thread: what the swap holds is then kept as it is when the pedal is lost, nothing is put back.
    */
    void lose()
    {
        if (! device->isDeviceOpen())
        {
            silent = true;
            because ("the pedal was closed");
        }
        else if (threadShouldExit())
        {
            stopped = true;
            because ("the exchange was stopped before its end");
        }
        else
        {
            silent = true;
            because ("the pedal does not answer");
        }
    }

    std::function<bool()> stopAsked() const
    {
        return [this] { return threadShouldExit(); };
    }

    /** Selects the cell until the program has taken the pedal's report of it and the pedal, asked, names it. */
    KivDevice::PedalsWord waitUntilOn (int cell)
    {
        for (int attempt = 0; attempt < selections && ! ended(); ++attempt)
        {
            if (! device->isDeviceOpen() || threadShouldExit())
            {
                lose();
                return {};
            }

            if (device->getCurrentCell() != cell)
            {
                device->selectCell (cell, true);
                const auto asked = juce::Time::getMillisecondCounter();

                // The wait bounds the pedal's silence, not the message thread's lag: a report that came waits its
                // turn there on a loaded machine.
                const auto waiting = [&]
                {
                    const auto waited = juce::Time::getMillisecondCounter() - asked;
                    return waited < (juce::uint32)selectionWaitMs ||
                           (waited < (juce::uint32)reportTakenWaitMs && device->hasReportNotTaken());
                };

                while (device->getCurrentCell() != cell && device->isDeviceOpen() && ! threadShouldExit() && waiting())
                    wait (5);

                if (device->getCurrentCell() != cell)
                {
                    // The selection or its report went missing: the pedal says where it is, and is asked again.
                    device->requestCurrentCellNumber (true);
                    pause (5 * stepPauseMs);
                    continue;
                }
            }

            auto word = device->awaitPedalsWord (cell, false, 0, stopAsked());

            if (! word.answered)
            {
                lose();
                return {};
            }

            if (word.cellNow == cell)
                return word;

            // Elsewhere: the program takes the report of that cell first.
            pause (stepPauseMs);
        }

        if (! ended() && threadShouldExit())
            lose();
        else if (! ended())
            because ("the pedal did not go to cell " + numberOf (cell));

        return {};
    }

    /** The patch of cell from into cell, once the pedal is on it; true when the pedal confirms it took it there. */
    bool write (int cell, int from)
    {
        const auto on = waitUntilOn (cell);

        if (! on.answered)
            return false;

        const auto& patch = patchOf (from);

        // The description goes with the patch: the editor takes its saved copy of the cell it shows as the pedal's
        // reply comes, and a copy with the other patch's description would be "changed", and a discard put it back.
        {
            const juce::ScopedLock sl (device->getLock());
            device->setCellDescription (cell, records[(size_t)from].getDescription());
        }

        device->sendPatchData (true, KivRawPresetData::clone (*patch));
        device->storeCurrentCell (true);

        // Asked after the write: the pedal answers in order, so its answer tells where the write went. A cell that
        // did not come back whole proves nothing of the write, and is asked for again.
        auto landed = device->awaitPedalsWord (cell, true, on.point, stopAsked());

        for (int ask = 1; ask < readBacks && landed.answered && landed.held == nullptr; ++ask)
            landed = device->awaitPedalsWord (cell, true, on.point, stopAsked());

        if (landed.stayedOn (cell) && same (landed.held, patch))
        {
            know (cell, from);
            return true;
        }

        if (! landed.answered)
            lose();
        else if (! landed.stayedOn (cell))
            because ("the pedal went to another cell while a patch was on its way");
        else if (landed.held == nullptr)
            because ("the pedal did not send back the patch of cell " + numberOf (cell));
        else
            because ("the pedal did not take the patch written into cell " + numberOf (cell));

        // What the pedal sent back for the cell is what it holds; without it, the cell holds the write or what it
        // held before.
        if (landed.held != nullptr)
            know (cell, whoseIs (landed.held, cell, from));
        else
            mayAlsoHold (cell, from);

        // A cell the pedal went to meanwhile may hold the write: its own patch is put back there, or kept. Without an
        // answer to say so, the reports of a switch that came before the pedal fell silent do.
        auto wentTo = landed.reported;

        for (int other = 0; ! landed.answered && other < (int)records.size(); ++other)
            if (device->getPedalsWordPoint (other, on.point) != 0)
                wentTo.push_back (other);

        for (auto reported : wentTo)
        {
            if (reported == cell || ! holdsPatch (reported))
                continue;

            // Either cell of the swap as well: what it was known to hold may have been written over.
            if (holds.count (reported) == 0)
                know (reported, reported);

            mayAlsoHold (reported, from);

            if (holds[reported] != reported &&
                std::find (crossedInto.begin(), crossedInto.end(), reported) == crossedInto.end())
                crossedInto.push_back (reported);
        }

        return false;
    }

    /** A pause of the worker that a request to stop ends at once. */
    void pause (int milliseconds)
    {
        if (! threadShouldExit())
            wait (milliseconds);
    }

    /** What stopped the swap: the first thing that did. */
    void because (const juce::String& text)
    {
        if (reason.isEmpty())
            reason = text;
    }

    /** "its own patch or the patch of cell 5": what a cell whose write went unanswered may hold. */
    juce::String choicesOf (int cell) const
    {
        juce::StringArray choices;
        const auto& patches = mayHold.at (cell);

        if (patches.count (cell) != 0)
            choices.add ("its own patch");

        for (auto patch : patches)
            if (patch >= 0 && patch != cell)
                choices.add ("the patch of cell " + numberOf (patch));

        return choices.joinIntoString (" or ");
    }

    /** On the message thread: the program's cells take what the pedal holds, and the guitarist learns of a swap
        that stopped: what is known of each cell, and where each patch the swap took off the pedal is now.
    */
    void finish()
    {
        const auto& first = steps.front();

        // Only a pedal that still answers has the program's copies for long: a silent one's device is closed as lost
        // once the swap has ended, and a closed one keeps none.
        // A swap asked to stop claims no more than one whose pedal is lost: it did not wait to see what it holds.
        const bool answering = device->isDeviceOpen() && ! silent && ! stopped;

        std::set<int> held, maybe;

        for (const auto& [cell, holder] : holds)
        {
            if (holder >= 0)
                held.insert (holder);
            else
                maybe.insert (mayHold[cell].begin(), mayHold[cell].end());
        }

        juce::StringArray lines;
        std::vector<int> kept, asked;

        {
            const juce::ScopedLock sl (device->getLock());

            for (const auto& [cell, holder] : holds)
            {
                if (holder >= 0)
                {
                    device->setCellRawData (cell, KivRawPresetData::clone (*patchOf (holder)));
                    device->setCellDescription (cell, records[(size_t)holder].getDescription());

                    // The editor may have taken its saved copy of the cell while the swap ran: that copy is of the
                    // patch now in the other cell, and a discard would write it back over the one the swap put here.
                    if (holder != cell)
                        device->notePatchMovedInto (cell);
                }
                else
                {
                    // What the cell holds is asked for below; its description stays its own, as before the swap.
                    device->setCellDescription (cell, records[(size_t)cell].getDescription());
                }

                if (failedCell < 0)
                    continue;

                const auto unknownPatch = mayHold[cell].count (-1) != 0;

                if (holder >= 0 && holder != cell)
                {
                    lines.add ("Cell " + numberOf (cell) + " now holds the patch of cell " + numberOf (holder) + ".");
                }
                else if (holder < 0 && answering && (held.count (cell) != 0 || unknownPatch))
                {
                    // Its own patch is in another cell: the reply gives the copy the pedal's patch.
                    asked.push_back (cell);
                    lines.add ("What cell " + numberOf (cell) +
                               " holds is not known: it shows what the pedal gives back for it.");
                }
                else if (holder < 0 && unknownPatch)
                {
                    lines.add ("What cell " + numberOf (cell) + " holds is not known.");
                }
                else if (holder < 0)
                {
                    lines.add ("Cell " + numberOf (cell) + " may hold " + choicesOf (cell) + ".");
                }
            }

            // A patch no cell of the pedal is known to hold is kept in a file and, while the pedal answers, in the
            // program, in its own cell.
            for (const auto& [cell, holder] : holds)
            {
                if (failedCell < 0 || held.count (cell) != 0)
                    continue;

                kept.push_back (cell);
                const juce::String where =
                    maybe.count (cell) != 0 ? " may no longer be on the pedal" : " is no longer on the pedal";

                if (! answering)
                {
                    lines.add ("The patch of cell " + numberOf (cell) + where + ".");
                    continue;
                }

                device->setCellRawData (cell, KivRawPresetData::clone (*patchOf (cell)));
                device->setCellDescription (cell, records[(size_t)cell].getDescription());
                lines.add ("The patch of cell " + numberOf (cell) + where + ": the editor keeps it in cell " +
                           numberOf (cell) +
                           ", not stored. Save it to a file, or write it there again, before another patch is "
                           "selected there.");
            }
        }

        // Kept from the swap's own record: a selection of that cell, a foot switch or the device's closing would
        // replace or empty the program's copy.
        for (auto cell : kept)
            if (const auto line = fileLines.find (cell); line != fileLines.end())
                lines.add (line->second);

        for (auto cell : asked)
            device->askPedalsWord (cell, true, 0);

        // While the device of a swap asked to stop is open, each cell it did not see settled is still asked for: the
        // program's copy follows what the pedal holds, if it answers.
        for (const auto& [cell, holder] : holds)
            if (stopped && holder < 0 && device->isDeviceOpen())
                device->askPedalsWord (cell, true, 0);

        device->endExchange();

        if (answering && ! kept.empty())
            device->setModified (true);

        if (failedCell >= 0)
        {
            if (lines.isEmpty())
                lines.add ("Both cells keep their own patches.");

            show ("Unable to exchange the patches of cells " + numberOf (first.cell) + " and " + numberOf (first.from) +
                  ": " + reason + ".\n" + lines.joinIntoString ("\n"));
        }

        device->sendChangeMessage();
    }

    std::shared_ptr<KivHrdwDevice> device;

    // Held until the account is given: the device's own silence checks stand still meanwhile, so that the swap's
    // waits decide when the pedal is gone and the device is not closed before the guitarist learns what stands where.
    const std::shared_ptr<void> job;
    const std::vector<Step> steps;

    // Each cell as it was when the swap began, by cell number.
    std::vector<KivPresetInfo> records;

    // Written by the worker, read by the completion after it ended. Which cell's patch each cell of the pedal holds,
    // -1 where a write may or may not have been taken; and which it may hold then (-1: one the swap did not take).
    std::map<int, int> holds;
    std::map<int, std::set<int>> mayHold;
    std::vector<int> crossedInto;
    std::map<int, juce::String> fileLines;
    int failedCell = -1;
    bool silent = false;
    bool stopped = false;
    juce::String reason;
};

//==============================================================================
void KivPatchExchange::setMessageSeam (MessageSeam seam)
{
    messageSeam() = std::move (seam);
}

void KivPatchExchange::launch (KivHrdwDevice& device, int otherCell)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto current = device.getCurrentCell();
    auto owner = std::dynamic_pointer_cast<KivHrdwDevice> (device.weak_from_this().lock());

    if (owner == nullptr || device.isExchanging() || current == otherCell ||
        ! juce::isPositiveAndBelow (current, device.getCellCount()) ||
        ! juce::isPositiveAndBelow (otherCell, device.getCellCount()))
        return;

    const auto holdsPatch = [&device] (int cell)
    {
        const juce::ScopedLock sl (device.getLock());
        const auto& raw = device.getCellRawData (cell);
        return raw != nullptr && ! raw->isEmpty();
    };

    if (! holdsPatch (current) || ! holdsPatch (otherCell))
        return;

    // A check after a foot switch ends first: a cell it settles then takes what the pedal holds, as the guitarist is
    // told, and the swap takes its patches from the copies after that, not from the ones the check replaced.
    device.beginExchange();
    auto worker = std::make_unique<Worker> (std::move (owner), current, otherCell);

    if (! worker->isReady())
    {
        device.endExchange();
        return;
    }

    worker.release()->launchThread (juce::Thread::Priority::normal);
}

} // namespace dori
