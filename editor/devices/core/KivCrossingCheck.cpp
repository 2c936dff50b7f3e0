#include "editor/devices/core/KivCrossingCheck.h"

#include "common/app/AppBase.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <set>

namespace dori
{

namespace
{
int elapsed (juce::uint32 later, juce::uint32 earlier)
{
    return (int)(juce::int32) (later - earlier);
}

bool same (const std::shared_ptr<KivRawPresetData>& a, const std::shared_ptr<KivRawPresetData>& b)
{
    return a != nullptr && b != nullptr && *a == *b;
}
} // namespace

KivCrossingCheck::KivCrossingCheck (KivHrdwDevice& d)
    : device (d)
{
}

KivCrossingCheck::~KivCrossingCheck() = default;

//==============================================================================
void KivCrossingCheck::pedalSwitched (int cellLeft, int cellNow, bool writesDropped)
{
    // Judged as the report is taken, not as it arrives: a write sent in between crossed the switch as well.
    const auto sent = device.getPatchWritesSent();
    const bool ownWrites = sent != writesAtLastReport || writesDropped;
    const bool unverified = sent != writesChecked;
    writesAtLastReport = sent;

    if (ownWrites)
        lastEditedCell = cellLeft;

    // Dropped writes never reached the cell left: its copy becomes what the pedal kept.
    if (! isRunning() && ! unverified && ! writesDropped)
        return;

    std::set<int> toAsk;

    // A repair not written yet: the cell keeps the edit its read showed, and is judged again as a cell left.
    if (repair.cell >= 0)
    {
        auto state = repair.state;
        state.awaited = 0;
        cells[repair.cell] = state;
        toAsk.insert (repair.cell);
        repair = {};
    }

    // What reached the cell left of the program's own writes is what the pedal kept of them. A cell whose repair
    // went out is left with the same doubt it had: the write may have landed in the cell the pedal went to.
    if (cellLeft >= 0 && cellLeft < device.getCellCount() && (ownWrites || cells.count (cellLeft) != 0))
    {
        cells[cellLeft].ownWrites |= ownWrites;
        toAsk.insert (cellLeft);
    }

    if (unverified && cellNow >= 0 && cellNow < device.getCellCount())
    {
        reach (cellNow, lastEditedCell);
        toAsk.insert (cellNow);
    }

    for (auto cell : toAsk)
        ask (cell);
}

void KivCrossingCheck::reach (int cell, int editedCell)
{
    auto& state = cells[cell];

    // The cell the writes were meant for takes them as its own; any other keeps what it held when first reached.
    if (state.expected == nullptr && cell != editedCell)
    {
        state.expected = copyOf (cell);
        state.editedCell = editedCell;

        // The program's copy may be the only one left of what the cell held: the check keeps it in its own hands.
        state.own = recordOf (cell);
        state.editName = device.getCellName (editedCell).trim();
    }
}

void KivCrossingCheck::ask (int cell)
{
    auto& state = cells[cell];
    ++state.awaited;
    state.asks = 0;
    read (cell, state, KivClock::getMillisecondCounter());
}

void KivCrossingCheck::read (int cell, Cell& state, juce::uint32 now)
{
    ++state.asks;
    state.askedAt = now;

    // Counted before the request goes: every write counted is taken by the pedal before it answers.
    writesAtLastAsk = device.getPatchWritesSent();
    state.writesAtRead = writesAtLastAsk;
    auto& debt = owed[cell];
    ++debt.first;
    debt.second = now;

    device.handleCellDataRequest (cell, true);
}

void KivCrossingCheck::pedalStaysOn (int cell)
{
    if (repair.cell < 0 || repair.cell != cell)
        return;

    // The pedal is on it, having answered everything asked before: the program's copy goes out, and the cell is read
    // again, since a further press may have taken the pedal elsewhere before the write arrived.
    auto state = repair.state;
    repair = {};

    // The edit of another cell that the pedal saved here is written over: it is kept first, as the pedal held it.
    if (tookEdit (cell, state) && ! state.editKept)
    {
        KivPresetInfo edit;
        edit.assign (&device, cell, state.editName, {}, state.held);
        tell (editOf (state.editedCell) + " reached " + device.getDisplayName() +
              " after a foot switch, and the pedal saved it into patch " + device.getCellNumberText (cell) +
              ". The editor writes back what patch " + device.getCellNumberText (cell) + " held before. " +
              keepInFile (edit, "The edit"));
        state.editKept = true;
    }

    // What goes out is the program's copy, which may then be the pedal's no longer if the write does not land.
    if (state.own == nullptr)
        state.own = recordOf (cell);

    const auto writesBefore = device.getPatchWritesSent();
    device.sendPatchData (true, nullptr);
    state.wroteBack = state.wroteBack || device.getPatchWritesSent() != writesBefore;

    // A cell not reached by another cell's edit gets its own edit written back.
    if (state.expected == nullptr)
        state.editedCell = cell;

    state.expected = copyOf (cell);
    state.ownWrites = true;
    state.awaited = 0;
    state.held = nullptr;
    cells[cell] = state;
    ask (cell);
}

bool KivCrossingCheck::takeCellReply (int cell, const std::shared_ptr<KivRawPresetData>& patch)
{
    const auto now = KivClock::getMillisecondCounter();

    for (auto it = owed.begin(); it != owed.end();)
        it = elapsed (now, it->second.second) >= KivHrdwDevice::silenceLimitMs ? owed.erase (it) : std::next (it);

    bool wasOwed = false;

    if (auto debt = owed.find (cell); debt != owed.end())
    {
        wasOwed = true;

        if (--debt->second.first <= 0)
            owed.erase (debt);
    }

    const auto found = cells.find (cell);

    // An answer to a check that ended says what the cell held then, which a restore or an edit may have changed.
    if (found == cells.end())
        return wasOwed;

    auto& state = found->second;
    state.held = patch;
    state.awaited = juce::jmax (0, state.awaited - 1);

    if (std::all_of (cells.begin(), cells.end(), [] (const auto& entry) { return entry.second.awaited == 0; }))
        judge();

    return true;
}

bool KivCrossingCheck::tookEdit (int cell, const Cell& state) const
{
    // A cell whose own edit the check wrote back holds no other cell's edit, whatever its read shows.
    if (state.expected == nullptr || state.editedCell == cell || same (state.held, state.expected))
        return false;

    // The program's own writes of it reached it, and they replaced whatever was there.
    return ! (state.ownWrites && same (state.held, copyOf (cell)));
}

void KivCrossingCheck::judge()
{
    const auto current = device.getCurrentCell();
    const auto sent = device.getPatchWritesSent();
    auto judged = std::move (cells);
    cells.clear();

    for (auto& [cell, state] : judged)
    {
        if (state.held == nullptr)
            continue;

        if (cell == current)
        {
            if (same (state.held, copyOf (cell)))
                continue;

            // Writes of the program's own went out after the read: what they left is read again.
            if (sent != writesAtLastAsk)
            {
                state.awaited = 0;
                cells[cell] = state;
                ask (cell);
                continue;
            }

            // A pedal that keeps refusing the write keeps its patch, and the guitarist learns of it.
            if (++state.repairs > asksPerCell)
            {
                keepWhatThePedalHolds (cell, state);
                continue;
            }

            // Written only once the pedal has said that it is there.
            repair.cell = cell;
            repair.state = state;
            repair.asks = 1;
            repair.askedAt = KivClock::getMillisecondCounter();
            device.requestCurrentCellNumber (true);
            continue;
        }

        keepWhatThePedalHolds (cell, state);
    }

    finishIfDone();
}

void KivCrossingCheck::finishIfDone()
{
    if (! isRunning())
        writesChecked = writesAtLastAsk;
}

void KivCrossingCheck::tick (juce::uint32 now)
{
    bool gaveUp = false;

    for (auto it = cells.begin(); it != cells.end();)
    {
        auto& [cell, state] = *it;

        if (state.awaited == 0 || elapsed (now, state.askedAt) < retryMs)
        {
            ++it;
            continue;
        }

        if (state.asks >= asksPerCell)
        {
            // Nothing is written into a cell not read, and the guitarist learns which it is.
            tellOfDoubt (
                cell,
                { state.expected == nullptr && state.ownWrites ? cell : state.editedCell, state.wroteBack, state.own },
                Doubt::unread);
            it = cells.erase (it);
            gaveUp = true;
            continue;
        }

        read (cell, state, now);
        ++it;
    }

    if (repair.cell >= 0 && elapsed (now, repair.askedAt) >= retryMs)
    {
        if (repair.asks >= asksPerCell)
        {
            giveUpRepair();
        }
        else
        {
            ++repair.asks;
            repair.askedAt = now;
            device.requestCurrentCellNumber (true);
        }
    }

    if (gaveUp && ! cells.empty() &&
        std::all_of (cells.begin(), cells.end(), [] (const auto& entry) { return entry.second.awaited == 0; }))
        judge();
    else
        finishIfDone();
}

void KivCrossingCheck::giveUpRepair()
{
    // The pedal never said it was on the cell: it keeps what it holds, and so does the program's copy.
    const auto cell = repair.cell;
    const auto state = repair.state;
    repair = {};
    keepWhatThePedalHolds (cell, state);
}

void KivCrossingCheck::keepWhatThePedalHolds (int cell, const Cell& state)
{
    // Judged before the copy changes: a cell that the program's own writes reached holds its copy.
    const bool took = tookEdit (cell, state);

    // An edit of the cell that did not reach it before the switch: the copy goes back to what the pedal kept, and
    // the guitarist learns that the edit is gone.
    const bool lost = ! took && state.ownWrites && state.held != nullptr && ! same (state.held, copyOf (cell));

    // What the cell held before the edit reached it is off the pedal, and its copy is about to go.
    const auto kept =
        took && state.own != nullptr ? keepInFile (*state.own, "The patch it held before") : juce::String();
    setCopy (cell, state.held);

    if (took)
        tellOfCrossedEdit (state.editedCell, cell, kept);
    else if (lost)
        tellOfLostEdit (cell);
}

//==============================================================================
std::map<int, KivCrossingCheck::InDoubt> KivCrossingCheck::endWithCellsInDoubt (std::set<int>& settled)
{
    std::map<int, InDoubt> doubt;
    const auto sent = device.getPatchWritesSent();

    // Read after every write that went out: whatever those writes did to the cell, its read shows.
    const auto readAfterEveryWrite = [&settled, sent] (int cell, const Cell& state)
    {
        if (state.writesAtRead == sent)
            settled.insert (cell);
    };

    if (repair.cell >= 0)
    {
        readAfterEveryWrite (repair.cell, repair.state);
        giveUpRepair();
    }

    for (const auto& [cell, state] : cells)
    {
        if (state.held != nullptr && state.awaited == 0)
        {
            readAfterEveryWrite (cell, state);
            keepWhatThePedalHolds (cell, state);
        }
        else if (state.expected != nullptr)
            doubt[cell] = { state.editedCell, state.wroteBack, state.own };
        else if (state.ownWrites)
            doubt[cell] = { cell, state.wroteBack, nullptr }; // its own edit may not have reached it
    }

    cells.clear();
    writesChecked = writesAtLastReport = writesAtLastAsk = device.getPatchWritesSent();
    return doubt;
}

std::map<int, KivCrossingCheck::InDoubt> KivCrossingCheck::endWithCellsInDoubt (const std::vector<int>& reportsNotTaken)
{
    const auto sent = device.getPatchWritesSent();
    const bool unverified = sent != writesChecked;
    const auto writer = sent != writesAtLastReport ? device.getCurrentCell() : lastEditedCell;
    std::set<int> settled;
    auto doubt = endWithCellsInDoubt (settled);

    // Where the pedal went that the program has not learnt yet: a write not seen to land may be there, and then it is
    // not in the cell it was meant for. A cell the check read after every write shows what landed there, and was told.
    if (unverified)
    {
        for (auto cell : reportsNotTaken)
        {
            if (cell != writer && cell >= 0 && cell < device.getCellCount())
            {
                if (settled.count (cell) == 0 && doubt.count (cell) == 0)
                    doubt[cell] = { writer, false, recordOf (cell) };

                if (writer >= 0 && writer < device.getCellCount() && settled.count (writer) == 0)
                    doubt.emplace (writer, InDoubt{ writer, false, nullptr });
            }
        }
    }

    return doubt;
}

void KivCrossingCheck::pedalClosing (const std::vector<int>& reportsNotTaken)
{
    for (const auto& [cell, doubt] : endWithCellsInDoubt (reportsNotTaken))
        tellOfDoubt (cell, doubt, Doubt::closing);

    owed.clear();
}

void KivCrossingCheck::restoreBegins (const std::vector<int>& reportsNotTaken, Writer writer)
{
    auto doubt = endWithCellsInDoubt (reportsNotTaken);
    questionAtRestore = device.getLastPedalsWordQuestion();
    const juce::ScopedLock sl (restoreLock);
    doubtDuringRestore = std::move (doubt);
    restoreWriter = writer;
}

void KivCrossingCheck::restoreWrote (int cell)
{
    const juce::ScopedLock sl (restoreLock);
    doubtDuringRestore.erase (cell);
}

void KivCrossingCheck::restoreEnded()
{
    std::map<int, InDoubt> doubt;
    auto writer = Writer::restore;

    {
        const juce::ScopedLock sl (restoreLock);
        doubt.swap (doubtDuringRestore);
        writer = restoreWriter;
    }

    for (const auto& [cell, inDoubt] : doubt)
        tellOfDoubt (cell, inDoubt, writer == Writer::restore ? Doubt::restore : Doubt::exchange);

    // The pedal answered a read asked after every read of the check: it answers in order, so what it still owed the
    // check has come, or never will. The reads a restore or a swap asks at its end, which the guitarist is told show
    // what the pedal holds, are answered with it; a debt left standing would drop them as the check's.
    if (device.hasPedalAnsweredReadAfter (questionAtRestore))
        owed.clear();

    // The restore waited for each cell before writing it: its writes landed where they were meant.
    writesChecked = writesAtLastReport = writesAtLastAsk = device.getPatchWritesSent();
}

void KivCrossingCheck::readingBegins()
{
    // The reading takes every cell as the pedal holds it: nothing of a check is left to learn.
    cells.clear();
    repair = {};
    writesChecked = writesAtLastReport = writesAtLastAsk = device.getPatchWritesSent();
}

//==============================================================================
juce::String KivCrossingCheck::editOf (int editedCell) const
{
    return editedCell >= 0 ? "An edit of patch " + device.getCellNumberText (editedCell) : juce::String ("An edit");
}

std::shared_ptr<KivPresetInfo> KivCrossingCheck::recordOf (int cell) const
{
    auto record = std::make_shared<KivPresetInfo>();
    record->readFromDevice (&device, cell);
    const auto& bytes = record->getRawData();
    return bytes != nullptr && ! bytes->isEmpty() ? record : nullptr;
}

juce::String KivCrossingCheck::keepInFile (const KivPresetInfo& record, const juce::String& what)
{
    auto* files = device.getFileManager();
    const auto file = files != nullptr ? files->keepPatchInFile (record) : juce::File();
    const auto name = record.getName().trim();

    if (file == juce::File())
        return what + ", \"" + name + "\", could not be written to a file.";

    return what + ", \"" + name + "\", is kept in the file \"" + file.getFullPathName() + "\".";
}

std::shared_ptr<KivRawPresetData> KivCrossingCheck::copyOf (int cell) const
{
    const juce::ScopedLock sl (device.getLock());
    const auto& copy = device.getCellRawData (cell);
    return copy != nullptr ? KivRawPresetData::clone (*copy) : nullptr;
}

void KivCrossingCheck::setCopy (int cell, const std::shared_ptr<KivRawPresetData>& held)
{
    if (held == nullptr)
        return;

    bool changed = false;

    {
        const juce::ScopedLock sl (device.getLock());
        const auto& copy = device.getCellRawData (cell);
        changed = copy == nullptr || *copy != *held;

        if (changed)
            device.setCellRawData (cell, held);
    }

    if (changed)
        device.sendChangeMessage();
}

void KivCrossingCheck::tell (const juce::String& text)
{
    account.add (text);

    while (account.size() > accountKept)
        account.remove (0);

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showMessage (text);
}

void KivCrossingCheck::tellOfCrossedEdit (int editedCell, int cell, const juce::String& kept)
{
    cellsTold.add (cell);

    // Only the cell read is shown as the pedal holds it: the edited one may not have been read yet, or ever.
    const auto number = device.getCellNumberText (cell);
    const auto pedalKept = editedCell >= 0
                               ? " Patch " + device.getCellNumberText (editedCell) + " is as the pedal kept it."
                               : juce::String();
    const auto text = editOf (editedCell) + " reached " + device.getDisplayName() +
                      " after a foot switch, and the pedal saved it into patch " + number + ", which now holds \"" +
                      device.getCellName (cell).trim() + "\"." + pedalKept + " The editor shows patch " + number +
                      " as the pedal holds it.";

    tell (kept.isEmpty() ? text : text + " " + kept);
}

void KivCrossingCheck::tellOfLostEdit (int cell)
{
    cellsThatLostEdits.add (cell);

    const auto number = device.getCellNumberText (cell);
    const auto text = "An edit of patch " + number + " did not reach " + device.getDisplayName() +
                      " before a foot switch, and the pedal kept patch " + number + " without it: it holds \"" +
                      device.getCellName (cell).trim() + "\". The editor shows it as the pedal holds it.";

    tell (text);
}

void KivCrossingCheck::tellOfDoubt (int cell, InDoubt doubt, Doubt why)
{
    cellsInDoubt.add (cell);

    const auto editedCell = doubt.editedCell;
    const auto number = device.getCellNumberText (cell);
    const auto edit = editOf (editedCell);
    const juce::String reason = why == Doubt::unread    ? "the pedal did not answer when the editor asked for it"
                                : why == Doubt::closing ? "the pedal was closed before the editor could read it"
                                : why == Doubt::restore ? "a restore began before the editor could read it"
                                                        : "a swap of two patches began before the editor could read it";

    // A cell the check wrote its copy into holds that copy if the write landed there, and what the check read in it if
    // it did not (a further press may have taken it elsewhere, the pedal may have refused it or gone): both are named.
    // The copy may be gone from the pedal, and the program's goes with a closing or the next selection of the cell: it
    // is kept in a file.
    if (doubt.wroteBack)
    {
        const auto kept = doubt.own != nullptr ? " " + keepInFile (*doubt.own, "The editor's copy") : juce::String();
        tell ("Patch " + number + " of " + device.getDisplayName() + " did not hold what the editor had for it after " +
              "a foot switch, and the editor wrote its copy into it again once the pedal said it was on it, but " +
              reason + ". Patch " + number + " may hold the editor's copy or what the pedal held there after the " +
              "foot switch: check it on the pedal." + kept);
        return;
    }

    // So may the patch the cell held before another cell's edit may have reached it.
    const auto kept = doubt.own != nullptr ? " " + keepInFile (*doubt.own, "The patch it held before") : juce::String();

    const auto text = editedCell == cell
                          ? "An edit of patch " + number + " may not have reached " + device.getDisplayName() +
                                " before a foot switch, but " + reason + ". Nothing more was written into patch " +
                                number + ": check it on the pedal."
                          : edit + " may have reached " + device.getDisplayName() + " after a foot switch, and the " +
                                "pedal may have saved it into patch " + number + ", but " + reason + ". The editor " +
                                "wrote nothing into patch " + number + " to set it right: check it on the pedal.";

    tell (text + kept);
}

} // namespace dori
