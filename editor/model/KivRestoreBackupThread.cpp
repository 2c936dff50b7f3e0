#include "editor/model/KivRestoreBackupThread.h"

#include "common/app/AppBase.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
KivRestoreBackupThread::MessageSeam& messageSeam()
{
    static KivRestoreBackupThread::MessageSeam seam;
    return seam;
}

void show (bool isError, const juce::String& text)
{
    if (auto& seam = messageSeam())
    {
        seam (isError, text);
        return;
    }

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
    {
        if (isError)
            app->showErrorMessage (juce::Result::fail (text));
        else
            app->showMessage (text);
    }
}

// The n and FOUR pedals take their messages ten times faster than the classic ones.
constexpr juce::uint8 fastFamilyId = 0x6E;

// How long the program is given to take the pedal's report of a cell, as the wait for a selection gives it.
constexpr int selectionWaitMs = 1000;
} // namespace

//==============================================================================
KivRestoreBackupThread::KivRestoreBackupThread (KivDevice* deviceToRestore, const PresetList& patchesToWrite,
                                                const cmn::FileURL& backupLocation,
                                                std::unique_ptr<juce::Component>& slot)
    : cmn::ProgressWindowThread (getWindowTitle (deviceToRestore->getDeviceName()), true, true)
    , device (deviceToRestore)
    , deviceKeeper (std::static_pointer_cast<KivDevice> (deviceToRestore->weak_from_this().lock()))
    , patches (patchesToWrite)
    , location (backupLocation)
    , contextSlot (slot)
    , fastFamily (deviceToRestore->getDeviceId() == fastFamilyId)
    , cellCount (deviceToRestore->getCellCount())
    , job (deviceToRestore->holdJob())
{
    device->setRestoring (true);
    device->beginBackupRestore();
    addListener (this);
}

KivRestoreBackupThread::~KivRestoreBackupThread()
{
    removeListener (this);
    device->setRestoring (false);
    device->endBackupRestore();

    // The account has been given: from here on the device's own checks may find a pedal that is still silent.
    job.reset();

    // The editor view's component re-selects, as it goes, the cell that was current before the restore.
    contextSlot.reset();
}

void KivRestoreBackupThread::launch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    launchThread (juce::Thread::Priority::normal);
}

void KivRestoreBackupThread::setMessageSeam (MessageSeam seam)
{
    messageSeam() = std::move (seam);
}

juce::String KivRestoreBackupThread::getWindowTitle (const juce::String& deviceName)
{
    return juce::String ("Restoring \"_DEV_\" backup...").replace ("_DEV_", deviceName);
}

juce::String KivRestoreBackupThread::getCancelledText (const juce::String& deviceName)
{
    return juce::String ("Reading \"_DEVICE_\": canceled by user").replace ("_DEVICE_", deviceName);
}

juce::String KivRestoreBackupThread::getWrittenText (int written, int total, int inDoubt)
{
    // "1 of 100 cells was written": the noun counts the pedal's cells, the verb the cells written.
    const auto others = juce::jmax (0, total - written - inDoubt);
    return juce::String (written) + " of " + juce::String (total) + (total == 1 ? " cell " : " cells ") +
           (written == 1 ? "was" : "were") + " written; the other " + juce::String (others) +
           (others == 1 ? " keeps its" : " keep their") + " former patch" + (others == 1 ? "." : "es.");
}

juce::String KivRestoreBackupThread::getCompletedText (const cmn::FileURL& backupLocation)
{
    return juce::String ("The backup \"_FILE_NAME_\" is successfully restored.")
        .replace ("_FILE_NAME_", backupLocation.getFileNameWithoutExtension());
}

juce::String KivRestoreBackupThread::getRefusedText (const juce::String& deviceName, const juce::String& cell)
{
    return juce::String ("Restoring \"_DEVICE_\" stopped: the pedal did not take cell _CELL_ (it refused it or does "
                         "not answer). That cell and the ones after it keep their patches.")
        .replace ("_DEVICE_", deviceName)
        .replace ("_CELL_", cell);
}

juce::String KivRestoreBackupThread::getUnansweredText (const juce::String& deviceName, const juce::String& cell)
{
    return juce::String ("Restoring \"_DEVICE_\" stopped: the pedal did not answer the store of cell _CELL_. The cells "
                         "after it keep their patches.")
        .replace ("_DEVICE_", deviceName)
        .replace ("_CELL_", cell);
}

juce::String KivRestoreBackupThread::getCrossedText (const juce::String& deviceName, const juce::String& cell,
                                                     const juce::StringArray& others)
{
    auto all = others;
    all.insert (0, cell);
    return juce::String (
               "Restoring \"_DEVICE_\" stopped: the pedal went to cell _OTHERS_ while the record of cell "
               "_CELL_ was on its way, and may have saved it there. Cells _ALL_ show what the pedal holds "
               "now: check them, or restore the backup again. The other cells after _CELL_ keep their patches.")
        .replace ("_DEVICE_", deviceName)
        .replace ("_OTHERS_", others.joinIntoString (", then "))
        .replace ("_ALL_", all.joinIntoString (", "))
        .replace ("_CELL_", cell);
}

juce::String KivRestoreBackupThread::getUnconfirmedText (const juce::String& cell)
{
    return juce::String ("Cell _CELL_ may hold its record or its former patch: the pedal did not confirm which.")
        .replace ("_CELL_", cell);
}

juce::String KivRestoreBackupThread::getWentToText (const juce::String& cell, const juce::String& recordCell)
{
    return juce::String ("The pedal went to cell _CELL_ while the record of cell _RECORD_ was on its way: cell _CELL_ "
                         "may hold that record or what it held before.")
        .replace ("_CELL_", cell)
        .replace ("_RECORD_", recordCell);
}

juce::String KivRestoreBackupThread::getSilenceText (const juce::String& deviceName)
{
    // Past tense: the pedal may answer again by the time the guitarist reads it. Which cells keep their patches the
    // count under it says: a cell named there in doubt may be the first one not restored, or come after it.
    return juce::String ("Restoring \"_DEVICE_\" stopped: the pedal did not answer.").replace ("_DEVICE_", deviceName);
}

juce::String KivRestoreBackupThread::getClosedText (const juce::String& deviceName)
{
    return juce::String ("Restoring \"_DEVICE_\" stopped: the connection to the pedal was closed.")
        .replace ("_DEVICE_", deviceName);
}

//==============================================================================
void KivRestoreBackupThread::pause (int milliseconds)
{
    if (! threadShouldExit())
        wait (milliseconds);
}

void KivRestoreBackupThread::exitSignalSent()
{
    // A cancel or a quit waits for the restore to end: a pause must not outlast it.
    notify();
}

bool KivRestoreBackupThread::waitForCell (int cell, int stepPause)
{
    const int checkPause = stepPause / 2;
    int waited = 0;
    int retries = 0;

    while (device->getCurrentCell() != cell)
    {
        pause (checkPause);

        if (threadShouldExit())
            return false;

        if (isClosedUnder())
        {
            failed = true;
            return false;
        }

        waited += checkPause;

        if (waited > 1000)
        {
            // A pedal that answers neither the selection nor the question for its cell has gone silent:
            // waiting on would only keep the user from learning it.
            if (retries == maxWaitRetries)
            {
                failed = true;
                return false;
            }

            ++retries;
            device->requestCurrentCellNumber (true);
            pause (5 * stepPause);
            device->selectCell (cell, true);
            waited = 0;
        }
    }

    return true;
}

KivDevice::PedalsWord KivRestoreBackupThread::waitUntilOnCell (int cell, int stepPause)
{
    // The program's current cell is only what the pedal last reported that the program has taken: a foot switch may
    // be on its way. Nothing is written before the pedal itself, asked now, names the cell.
    for (int attempt = 0; attempt <= maxWaitRetries; ++attempt)
    {
        const auto selected = device->getCurrentCell() != cell;
        const auto since = device->getPedalsWordPoint();

        if (selected)
        {
            device->selectCell (cell, true);
            pause (stepPause);
        }

        if (! waitForCell (cell, stepPause))
            return {};

        // The pedal reported the cell after the selection went out: its word is in. Every report after that one counts
        // when the write is judged; one of another cell not taken yet by the program counts too.
        if (selected && since != 0)
        {
            if (const auto point = device->getPedalsWordPoint (cell, since); point != 0)
            {
                KivDevice::PedalsWord word;
                word.answered = true;
                word.cellNow = cell;
                word.point = point;
                return word;
            }
        }

        auto word = device->awaitPedalsWord (cell, false, 0, shouldStop);

        if (! word.answered)
        {
            if (! threadShouldExit())
                failed = true;

            return {};
        }

        if (word.cellNow == cell)
            return word;

        // Elsewhere: the program takes the report of that cell first, as long as a selection is given, and then selects
        // this one again.
        for (int waited = 0; waited < selectionWaitMs && device->getCurrentCell() == cell && ! threadShouldExit();
             waited += stepPause / 2)
            pause (stepPause / 2);
    }

    refusedCell = cell;
    return {};
}

void KivRestoreBackupThread::putBack (int cell, const std::shared_ptr<KivRawPresetData>& bytes,
                                      const juce::String& description)
{
    const juce::ScopedLock sl (device->getLock());

    if (bytes != nullptr)
        device->setCellRawData (cell, bytes);

    device->setCellDescription (cell, description);
}

void KivRestoreBackupThread::storeUnanswered (int cell, const KivPresetInfo& record,
                                              const juce::String& formerDescription)
{
    unansweredCell = cell;
    cellsInDoubt = { cell };

    // The copy holds the record, which the pedal may have taken: unless the pedal can tell, it stays so, and the copy
    // never claims the former patch for a cell that may have lost it. A cancelled restore asks nothing more.
    if (threadShouldExit() || ! device->readCellFromPedal (cell))
        return;

    std::shared_ptr<KivRawPresetData> held;

    {
        const juce::ScopedLock sl (device->getLock());
        held = device->getCellRawData (cell);
    }

    const auto isRecord = held != nullptr && record.getRawData() != nullptr && *held == *record.getRawData();
    putBack (cell, held, isRecord ? record.getDescription() : formerDescription);
}

void KivRestoreBackupThread::run()
{
    failed = false;
    refusedCell = -1;
    unansweredCell = -1;
    cellsWritten = 0;
    writtenCells.clear();
    crossedCells.clear();
    cellsInDoubt.clear();
    openAtStart = device->isDeviceOpen();
    closedUnder = false;

    const int stepPause = fastFamily ? 5 : 50;
    const auto count = (int)patches.size();

    {
        // The job, held since the restore began, keeps the device's busy state raised as well.
        const KivDevice::ScopedMemoryLock memoryLock (device);

        device->setEditorMode (true);

        std::unique_ptr<KivDevice::ScopedEditorMode> editorModeHold;

        if (fastFamily)
            editorModeHold = std::make_unique<KivDevice::ScopedEditorMode> (device);

        pause (fastFamily ? 10 : 100);

        for (int k = 0; k < count; ++k)
        {
            setProgress ((double)k / (double)count);

            if (threadShouldExit())
                break;

            // Closed under the restore, the device takes no more writes: what is known of each cell stands.
            if (isClosedUnder())
            {
                failed = true;
                break;
            }

            const auto& record = patches[(size_t)k];
            const auto cell = record != nullptr ? record->getIndex() : -1;

            if (cell >= 0 && cell < device->getCellCount())
            {
                const auto onCell = waitUntilOnCell (cell, stepPause);

                if (! onCell.answered)
                    break;

                // The program's copy must take the record for the pedal to be sent it; it goes back to what it was
                // if the pedal does not take it. A pedal that keeps every write saves the record into the cell it is
                // on as it arrives, so the copy and the write go together; the others load it into their edit memory
                // in an exchange, which may wait for the pedal as long as the program waits for any answer: the
                // device lock, which the message thread takes too, is not held across it.
                std::shared_ptr<KivRawPresetData> formerBytes;
                juce::String formerDescription;
                const auto writeKept = device->keepsEveryPatchWrite();

                {
                    const juce::ScopedLock sl (device->getLock());
                    formerBytes = device->getCellRawData (cell);
                    formerDescription = device->getCellDescription (cell);
                    device->setCellRawData (cell, record->getRawData());
                    device->setCellDescription (cell, record->getDescription());

                    if (writeKept)
                        device->sendPatchData (true, record->getRawData());
                }

                if (! writeKept)
                    device->sendPatchData (true, record->getRawData());

                // A cell once sent is finished even when the user cancels now: some pedals take the patch into
                // the cell as it arrives, others only with the store.
                pause (stepPause);

                // Only a cell the pedal took counts as written, so the message's count is what the pedal holds. A
                // refusal, or a store that never went out, leaves the cell as it was; an answer that never came leaves
                // it in doubt.
                const auto answer = device->storeCurrentCellAnswered (true);

                if (answer == KivDevice::StoreAnswer::notTaken)
                {
                    putBack (cell, formerBytes, formerDescription);
                    refusedCell = cell;
                    break;
                }

                if (answer == KivDevice::StoreAnswer::unanswered)
                {
                    storeUnanswered (cell, *record, formerDescription);
                    break;
                }

                // A pedal that saves every write into the cell it is on took the record where it was meant only when
                // it reported no other cell between its word that it was on this one and its answer after the write.
                // A cancel lets the answer of a pedal that answers come first, for a moment only: a cancel or a quit
                // waits for the restore to end.
                juce::uint32 cancelSeen = 0;
                const auto landed = device->awaitPedalsWord (cell, true, onCell.point,
                                                             [this, &cancelSeen]
                                                             {
                                                                 if (! threadShouldExit())
                                                                     return false;

                                                                 const auto now = juce::Time::getMillisecondCounter();

                                                                 if (cancelSeen == 0)
                                                                     cancelSeen = now;

                                                                 return now - cancelSeen >= (juce::uint32)cancelGraceMs;
                                                             });

                if (! landed.answered || ! landed.stayedOn (cell))
                {
                    juce::Array<int> doubt{ cell };

                    for (auto reported : landed.reported)
                        if (reported >= 0 && reported < device->getCellCount())
                            doubt.addIfNotAlreadyThere (reported);

                    // Without an answer, the reports of a switch that came before the pedal fell silent, or before the
                    // device was closed, still say where the record may have gone.
                    for (int other = 0; ! landed.answered && other < device->getCellCount(); ++other)
                        if (device->getPedalsWordPoint (other, onCell.point) != 0)
                            doubt.addIfNotAlreadyThere (other);

                    // Unanswered, the cell most likely holds the record, which went out while the pedal was on it;
                    // after a switch, what the program knew of it stands until its read shows what it holds.
                    if (landed.held == nullptr && landed.answered)
                        putBack (cell, formerBytes, formerDescription);
                    else if (landed.held != nullptr && *landed.held != *record->getRawData())
                        putBack (cell, landed.held, formerDescription);

                    if (landed.answered)
                        crossedCells = doubt;
                    else if (! threadShouldExit())
                        failed = true;

                    cellsInDoubt = doubt;
                    break;
                }

                if (landed.held != nullptr && *landed.held != *record->getRawData())
                {
                    // The pedal is on the cell and holds something else: it did not take the record.
                    putBack (cell, landed.held, formerDescription);
                    refusedCell = cell;
                    break;
                }

                writtenCells.add (cell);
                ++cellsWritten;
            }

            pause (stepPause);
        }

        // Released in reverse order of taking: editor-mode hold, memory lock.
        editorModeHold.reset();
    }

    closedUnder = isClosedUnder();
}

void KivRestoreBackupThread::threadComplete (bool userPressedCancel)
{
    // A cell in doubt that the restore had written before is counted once, among the written ones.
    int inDoubt = 0;

    for (auto cell : cellsInDoubt)
        inDoubt += writtenCells.contains (cell) ? 0 : 1;

    auto written = getWrittenText (cellsWritten.load(), cellCount, inDoubt);

    // The cells a record may have reached without the pedal's word are read again: their copies become what the
    // pedal holds.
    for (auto cell : cellsInDoubt)
        device->askPedalsWord (cell, true, 0);

    if (! cellsInDoubt.isEmpty() && crossedCells.isEmpty())
    {
        const auto recordCell = device->getCellNumberText (cellsInDoubt.getFirst());
        written << "\n" << getUnconfirmedText (recordCell);

        for (int i = 1; i < cellsInDoubt.size(); ++i)
            written << "\n" << getWentToText (device->getCellNumberText (cellsInDoubt[i]), recordCell);
    }

    if (! crossedCells.isEmpty())
    {
        juce::StringArray numbers;

        for (auto cell : crossedCells)
            numbers.add (device->getCellNumberText (cell));

        numbers.remove (0);
        show (true,
              getCrossedText (device->getDeviceName(), device->getCellNumberText (crossedCells.getFirst()), numbers) +
                  "\n" + written);
    }
    else if (refusedCell.load() >= 0)
        show (true, getRefusedText (device->getDeviceName(), device->getCellNumberText (refusedCell.load())) + "\n" +
                        written);
    else if (unansweredCell.load() >= 0)
        show (true, getUnansweredText (device->getDeviceName(), device->getCellNumberText (unansweredCell.load())) +
                        "\n" + written);
    else if (failed.load() && closedUnder)
        show (true, getClosedText (device->getDeviceName()) + "\n" + written);
    else if (failed.load())
        show (true, getSilenceText (device->getDeviceName()) + "\n" + written);
    else if (userPressedCancel)
        show (false, getCancelledText (device->getDeviceName()) + "\n" + written);
    else
        show (false, getCompletedText (location));

    delete this;
}

} // namespace dori
