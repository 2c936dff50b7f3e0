#include "editor/devices/core/KivPatchExchange.h"

#include "common/app/AppBase.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRawPresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
constexpr int selections = 3;
constexpr int stepPauseMs = 50;

// How often a write's cell is asked for when it does not come back whole.
constexpr int readBacks = 3;
} // namespace

//==============================================================================
class KivPatchExchange::Worker : public juce::ThreadWithProgressWindow
{
public:
    Worker (std::shared_ptr<KivHrdwDevice> d, int current, int other)
        : juce::ThreadWithProgressWindow (getWindowTitle(), true, false, 10000, {}, nullptr)
        , device (std::move (d))
        , steps{ { current, other }, { other, current } }
    {
        const juce::ScopedLock sl (device->getLock());

        for (int cell : { current, other })
        {
            const auto& raw = device->getCellRawData (cell);
            originals[cell] = raw != nullptr ? KivRawPresetData::clone (*raw) : nullptr;
            descriptions[cell] = device->getCellDescription (cell);
            holds[cell] = cell;
        }
    }

    bool isReady() const
    {
        for (const auto& [cell, patch] : originals)
            if (patch == nullptr || patch->isEmpty())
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

        // A cell the pedal went to while a write was on its way gets its own patch back first: the guitarist took the
        // pedal there, and it is likely still there.
        for (size_t i = 0; i < crossedInto.size() && ! silent; ++i)
            write (crossedInto[i], crossedInto[i]);

        // Undone from the last write back: each cell written gets its own patch again, once the pedal is on it.
        for (auto k = (int)juce::jmin (done, steps.size() - 1); k >= 0 && ! silent; --k)
        {
            const auto cell = steps[(size_t)k].cell;

            if (holds[cell] != cell)
                write (cell, cell);
        }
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

    /** Selects the cell until the program has taken the pedal's report of it and the pedal, asked, names it. */
    KivDevice::PedalsWord waitUntilOn (int cell)
    {
        for (int attempt = 0; attempt < selections && ! silent; ++attempt)
        {
            if (device->getCurrentCell() != cell)
            {
                device->selectCell (cell, true);
                const auto asked = juce::Time::getMillisecondCounter();

                while (device->getCurrentCell() != cell &&
                       juce::Time::getMillisecondCounter() - asked < (juce::uint32)selectionWaitMs)
                    juce::Thread::sleep (5);

                if (device->getCurrentCell() != cell)
                {
                    // The selection or its report went missing: the pedal says where it is, and is asked again.
                    device->requestCurrentCellNumber (true);
                    juce::Thread::sleep (5 * stepPauseMs);
                    continue;
                }
            }

            auto word = device->awaitPedalsWord (cell, false, 0, {});

            if (! word.answered)
            {
                silent = true;
                because ("the pedal does not answer");
                return {};
            }

            if (word.cellNow == cell)
                return word;

            // Elsewhere: the program takes the report of that cell first.
            juce::Thread::sleep (stepPauseMs);
        }

        because ("the pedal did not go to cell " + device->getCellNumberText (cell));
        return {};
    }

    /** The patch of cell from into cell, once the pedal is on it; true when the pedal confirms it took it there. */
    bool write (int cell, int from)
    {
        const auto on = waitUntilOn (cell);

        if (! on.answered)
            return false;

        const auto& patch = originals[from];

        // The description goes with the patch: the editor takes its saved copy of the cell it shows as the pedal's
        // reply comes, and a copy with the other patch's description would be "changed", and a discard put it back.
        {
            const juce::ScopedLock sl (device->getLock());
            device->setCellDescription (cell, descriptions[from]);
        }

        device->sendPatchData (true, KivRawPresetData::clone (*patch));
        device->storeCurrentCell (true);

        // Asked after the write: the pedal answers in order, so its answer tells where the write went. A cell that
        // did not come back whole proves nothing of the write, and is asked for again.
        auto landed = device->awaitPedalsWord (cell, true, on.point, {});

        for (int ask = 1; ask < readBacks && landed.answered && landed.held == nullptr; ++ask)
            landed = device->awaitPedalsWord (cell, true, on.point, {});

        if (landed.stayedOn (cell) && same (landed.held, patch))
        {
            holds[cell] = from;
            return true;
        }

        if (! landed.answered)
        {
            silent = true;
            because ("the pedal does not answer");
        }
        else if (! landed.stayedOn (cell))
        {
            because ("the pedal went to another cell while a patch was on its way");
        }
        else if (landed.held == nullptr)
        {
            because ("the pedal did not send back the patch of cell " + device->getCellNumberText (cell));
        }
        else
        {
            because ("the pedal did not take the patch written into cell " + device->getCellNumberText (cell));
        }

        holds[cell] = same (landed.held, patch) ? from : same (landed.held, originals[cell]) ? cell : -1;

        // A cell the pedal went to meanwhile may hold the write: the program keeps its own patch, to put it back.
        for (auto reported : landed.reported)
        {
            if (reported == cell || reported < 0 || reported >= device->getCellCount() || holds.count (reported) != 0)
                continue;

            const juce::ScopedLock sl (device->getLock());
            const auto& raw = device->getCellRawData (reported);

            if (raw == nullptr || raw->isEmpty())
                continue;

            crossedInto.push_back (reported);
            originals[reported] = KivRawPresetData::clone (*raw);
            descriptions[reported] = device->getCellDescription (reported);
            holds[reported] = -1;
        }

        return false;
    }

    /** What stopped the swap: the first thing that did. */
    void because (const juce::String& text)
    {
        if (reason.isEmpty())
            reason = text;
    }

    /** On the message thread: the program's cells take what the pedal holds, and the guitarist learns of a swap
        that stopped.
    */
    void finish()
    {
        const auto& first = steps.front();
        juce::StringArray lines;
        bool keptOffPedal = false;
        std::vector<int> kept;

        {
            const juce::ScopedLock sl (device->getLock());
            std::set<int> held;

            for (const auto& [cell, holder] : holds)
                held.insert (holder);

            for (const auto& [cell, holder] : holds)
            {
                if (holder >= 0)
                {
                    device->setCellRawData (cell, KivRawPresetData::clone (*originals[holder]));
                    device->setCellDescription (cell, descriptions[holder]);
                }
                else
                {
                    // What the cell holds is asked for below; its description stays its own, as before the swap.
                    device->setCellDescription (cell, descriptions[cell]);
                }

                if (failedCell < 0)
                    continue;

                if (holder >= 0 && holder != cell)
                    lines.add ("Cell " + device->getCellNumberText (cell) + " now holds the patch of cell " +
                               device->getCellNumberText (holder) + ".");
            }

            // A patch no cell of the pedal is known to hold stays in the program, in its own cell.
            for (const auto& [cell, patch] : originals)
            {
                if (failedCell < 0 || held.count (cell) != 0)
                    continue;

                device->setCellRawData (cell, KivRawPresetData::clone (*patch));
                device->setCellDescription (cell, descriptions[cell]);
                keptOffPedal = true;
                kept.push_back (cell);
                lines.add ("The patch of cell " + device->getCellNumberText (cell) +
                           (holds[cell] < 0 ? " may no longer be on the pedal" : " is no longer on the pedal") +
                           ": the editor keeps it in cell " + device->getCellNumberText (cell) +
                           ", not stored. Save it to a file, or write it there again, before another patch is "
                           "selected there.");
            }
        }

        // A selection of that cell, or a foot switch, would replace the program's copy with the pedal's patch.
        if (auto* files = device->getFileManager())
            for (auto cell : kept)
                lines.add (files->keepCellPatchInFileText (cell));

        // What the pedal holds where a write may have gone, unless the program keeps that cell's own patch: the
        // reply gives the copy the pedal's patch.
        for (const auto& [cell, holder] : holds)
        {
            if (holder >= 0 || originals.count (cell) == 0)
                continue;

            bool ownKept = true;

            for (const auto& [other, otherHolder] : holds)
                ownKept = ownKept && otherHolder != cell;

            if (! ownKept)
            {
                device->askPedalsWord (cell, true, 0);
                lines.add ("What cell " + device->getCellNumberText (cell) +
                           " holds is not known: it shows what the pedal gives back for it.");
            }
        }

        device->endExchange();

        if (keptOffPedal)
            device->setModified (true);

        if (failedCell >= 0)
        {
            if (lines.isEmpty())
                lines.add ("Both cells keep their own patches.");

            show ("Unable to exchange the patches of cells " + device->getCellNumberText (first.cell) + " and " +
                  device->getCellNumberText (first.from) + ": " + reason + ".\n" + lines.joinIntoString ("\n"));
        }

        device->sendChangeMessage();
    }

    std::shared_ptr<KivHrdwDevice> device;
    const std::vector<Step> steps;
    std::map<int, std::shared_ptr<KivRawPresetData>> originals;
    std::map<int, juce::String> descriptions;

    // Written by the worker, read by the completion after it ended. Which cell's patch each cell of the pedal holds;
    // -1 where a write may or may not have been taken.
    std::map<int, int> holds;
    std::vector<int> crossedInto;
    int failedCell = -1;
    bool silent = false;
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
