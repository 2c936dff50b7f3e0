#include "editor/patch_editor/KivEditorPatchCommands.h"

#include "common/app/AppBase.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPatchTextFormatter.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"

#include <cstring>

namespace dori
{

//==============================================================================
/** Handed to the file manager with a restore, which deletes it when the restore has ended, failed or was
    refused; a view gone meanwhile is left alone.
*/
class KivEditorPatchCommands::RestoreBackupContext : public juce::Component
{
public:
    RestoreBackupContext (KivEditorManager& owner, int cellBefore)
        : view (&owner)
        , cell (cellBefore)
    {
    }

    ~RestoreBackupContext() override
    {
        if (auto* owner = dynamic_cast<KivEditorManager*> (view.get()))
            owner->getPatchCommands().finishRestore (
                cell, (bool)getProperties()[juce::Identifier (KivFileManager::restoreStartedProperty)]);
    }

private:
    juce::WeakReference<juce::Component> view;
    const int cell;
};

//==============================================================================
KivEditorPatchCommands::KivEditorPatchCommands (KivEditorManager& owner)
    : view (owner)
{
}

void KivEditorPatchCommands::refreshListButtons()
{
    if (auto* list = view.getListEditor())
        list->refreshButtonStates();
}

bool KivEditorPatchCommands::copyCurrentPatch()
{
    const auto& device = view.device;

    if (device == nullptr)
        return false;

    const auto hadCopy = hasCopiedPatch();
    juce::String text;

    {
        const juce::ScopedLock sl (device->getLock());
        const auto cell = device->getCurrentCell();
        const auto& bytes = device->getCellRawData (cell);

        if (bytes == nullptr || bytes->isEmpty())
            return false;

        // A copy of its own: the family's codecs rewrite a cell's bytes in place.
        clipboardData = KivRawPresetData::clone (*bytes);
        clipboardName = device->getCellName (cell);
        clipboardDescription = device->getCellDescription (cell);
        text = formatPatchAsText (cell);
    }

    juce::SystemClipboard::copyTextToClipboard (text);

    // Paste becomes available now, in the menus and on the toolbars, not at their next look at the commands.
    if (! hadCopy)
        if (auto* adapter = KivMain::findAppAdapter())
            if (auto* commands = adapter->getCommandManager())
                commands->commandStatusChanged();

    return true;
}

bool KivEditorPatchCommands::copyPatch()
{
    if (view.device == nullptr || ! view.device->isCurrentCellValid() || ! copyCurrentPatch())
        return false;

    refreshListButtons();
    return true;
}

bool KivEditorPatchCommands::cutPatch()
{
    if (view.device == nullptr || ! view.device->isCurrentCellValid() || ! copyCurrentPatch())
        return false;

    clearCurrentPatch();
    refreshListButtons();
    return true;
}

bool KivEditorPatchCommands::pastePatch()
{
    if (view.device == nullptr || ! view.device->isCurrentCellValid() || clipboardData == nullptr)
        return false;

    if (! writePatchDataToCurrentCell (clipboardData, clipboardDescription))
        return false;

    view.setModified (true);
    return true;
}

bool KivEditorPatchCommands::clearCurrentPatch()
{
    const auto& device = view.device;

    if (device == nullptr || ! device->isCurrentCellValid())
        return true;

    // The empty patch of a model is its catalogue's default patch; a model the catalogue has none for answers an
    // empty pointer or one without bytes, and the cell is left as it is.
    if (const auto& catalogue = device->getEffectFactory())
        if (writePatchDataToCurrentCell (catalogue->createDefaultPatch (device->getDeviceId()), {}))
            view.setModified (true);

    return true;
}

juce::String KivEditorPatchCommands::formatPatchAsText (int cell) const
{
    return view.device != nullptr ? KivPatchTextFormatter::formatPatchAsText (*view.device, cell) : juce::String();
}

bool KivEditorPatchCommands::writePatchDataToCurrentCell (const std::shared_ptr<KivRawPresetData>& bytes,
                                                          const juce::String& description)
{
    const auto& device = view.device;

    // A patch without bytes is no patch: stored, it would end up in the next backup as an unreadable cell.
    if (device == nullptr || ! device->isDeviceOpen() || bytes == nullptr || bytes->isEmpty())
        return false;

    // The pedal may have reported its new cell before the device's change message reached the view: the panels
    // and the saved copy catch up first, so that the write counts as an edit of the cell it goes to.
    if (view.canReload() && device->getCurrentCell() != view.shownCell)
        view.reloadFromDevice();

    {
        const juce::ScopedLock sl (device->getLock());
        const auto cell = device->getCurrentCell();

        if (! view.isValidCell (cell))
            return false;

        // The cell gets a copy of its own (the codecs rewrite a cell's bytes in place, and the clipboard keeps
        // what was copied), and the model holds it before the send, which not every family does by itself.
        auto written = KivRawPresetData::clone (*bytes);
        device->setCellRawData (cell, written);
        device->setCellDescription (cell, description);

        // Through the edit damper, as every edit goes: nothing here waits for the pedal.
        device->sendPatchData (false, written);
    }

    // The panels show the written patch; the reload sends nothing.
    if (view.canReload())
        view.reloadFromDevice();

    return true;
}

void KivEditorPatchCommands::importPatch()
{
    const auto& device = view.device;

    if (device == nullptr || ! device->isDeviceOpen())
        return;

    // The file goes to the row the user picked. A row picked but not yet reported by the pedal has already been
    // asked about leaving the shown patch, and the pedal is still on the cell being left: an import into the
    // pedal's current cell stored the file there and asked a second time (a local file waits for the report as a
    // dropped one does).
    const auto picked = view.listEditor != nullptr ? view.listEditor->getSelectedCell() : -1;
    int here = -1;

    {
        const juce::ScopedLock sl (device->getLock());
        here = view.shownCell == device->getCurrentCell() ? view.shownCell : -1;
    }

    const auto elsewhere = view.isValidCell (picked) && picked != here;

    if (! elsewhere && ! view.canClose (false))
        return;

    auto* files = device->getFileManager();

    if (files == nullptr)
        return;

    if (! elsewhere)
    {
        files->importCurrentPatchFromFile();
        return;
    }

    juce::Component::SafePointer<KivEditorManager> target (&view);
    files->importCurrentPatchFromFile (
        [target, picked] (const cmn::FileURL& location)
        {
            if (target == nullptr)
                return;

            if (location.isLocalFile())
                target->importFileToCell (location.getLocalFile().getFullPathName(), picked);
            else if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
                app->showWarningMessage (
                    juce::Result::fail ("\"" + location.getFileName() +
                                        "\" was not imported: the row picked is not yet the pedal's cell."));
        });
}

void KivEditorPatchCommands::exportCurrentPatch()
{
    const auto& device = view.device;

    if (device == nullptr || ! device->isDeviceOpen())
        return;

    if (auto* files = device->getFileManager())
        files->exportCurrentPatchToFile();
}

void KivEditorPatchCommands::selectNeighbour (bool next)
{
    const auto& device = view.device;

    // The shown patch is left first, at the ends of the list too, as it is for any other way away from it.
    if (device == nullptr || ! device->isDeviceOpen() || ! view.canClose (false))
        return;

    const auto current = device->getCurrentCell();

    if (next)
        device->selectNextCell (current);
    else
        device->selectPreviousCell (current);
}

void KivEditorPatchCommands::selectNextPatch()
{
    selectNeighbour (true);
}

void KivEditorPatchCommands::selectPreviousPatch()
{
    selectNeighbour (false);
}

void KivEditorPatchCommands::movePatch (int a, int b)
{
    const auto& device = view.device;

    // The family moves the current cell's patch: a row that is not the current cell would carry another patch.
    if (a != b && device != nullptr && device->isDeviceOpen() && a == device->getCurrentCell() && view.isValidCell (b))
        device->insertCellToCurrentCellPos (b);
}

void KivEditorPatchCommands::renamePatch (const juce::String& name, int cell)
{
    const auto& device = view.device;
    auto* info = view.getInfoEditor();

    if (device == nullptr || ! view.isValidCell (cell))
        return;

    // The name field's rules: a character the pedal cannot show, or an overlong name, is unsafe in its patch data.
    const auto fitted = info != nullptr ? info->fitName (name) : name.trim();

    // Nothing for the name the cell has, nor for a name of nothing but characters the pedal lacks.
    if (fitted == device->getCellName (cell).trim() || (fitted.isEmpty() && name.trim().isNotEmpty()))
        return;

    // Only the patch the pedal plays can take a new name: the pedal writes into its current cell alone, and a name
    // given to another row would be shown without ever reaching the pedal's memory. That row keeps its name.
    if (cell == device->getCurrentCell() && cell == view.getShownCell() && info != nullptr)
        info->setName (fitted, true);

    if (auto* list = view.getListEditor())
        list->repaint();
}

void KivEditorPatchCommands::selectPatchRow (int row)
{
    if (auto* list = view.getListEditor())
        list->setSelectedCell (row, true);
}

//==============================================================================
void KivEditorPatchCommands::createDeviceBackup()
{
    const auto& device = view.device;

    if (device == nullptr || ! device->isDeviceOpen())
        return;

    // A pedal that holds an edit in its edit memory until a store keeps the stored patch in the cell meanwhile, and
    // the backup is of what the cells keep: the program's copy of the shown cell holds the edit. It is saved or
    // discarded first, as before an import.
    if (! device->keepsEveryPatchWrite() && (! view.canClose (false) || ! device->isDeviceOpen()))
        return;

    if (auto* files = device->getFileManager())
        files->createDeviceBackup();
}

void KivEditorPatchCommands::handleRestoreBackup (const cmn::FileURL& location)
{
    const auto& device = view.device;
    auto* files = device != nullptr && device->isDeviceOpen() ? device->getFileManager() : nullptr;

    if (files == nullptr)
        return;

    int cell = -1;

    {
        const juce::ScopedLock sl (device->getLock());
        cell = device->getCurrentCell();
    }

    editBeforeRestore.reset();
    editedCellBeforeRestore = -1;

    {
        const juce::ScopedLock sl (device->getLock());

        if (view.modified && ! device->keepsEveryPatchWrite() && view.savedCell == view.shownCell &&
            view.isValidCell (view.savedCell))
            if (const auto& edit = device->getCellRawData (view.savedCell); edit != nullptr)
            {
                editBeforeRestore = KivRawPresetData::clone (*edit);
                editedCellBeforeRestore = view.savedCell;
            }
    }

    auto* context = new RestoreBackupContext (view, cell);
    view.restoring = true;
    files->restoreDeviceBackup (context, location);
}

void KivEditorPatchCommands::finishRestore (int cell, bool started)
{
    if (! started)
    {
        // Nothing reached the pedal: its cells hold what they held, and an unsaved edit is still unsaved, with the
        // saved copy its cell keeps. Taken afresh, the copy would count the edit as saved, which an n/FOUR pedal
        // holds only in its edit memory until a store, and Revert could no longer bring the cell's patch back.
        view.restoring = false;
        bool elsewhere = false;

        if (const auto& device = view.device)
        {
            const juce::ScopedLock sl (device->getLock());
            elsewhere = device->getCurrentCell() != view.shownCell;
        }

        // The pedal went to another cell by itself while the question was open: the view takes it now.
        if (elsewhere && view.canReload())
            view.reloadFromDevice();

        return;
    }

    // A cell the restore did not reach still holds the unsaved edit in the program's copy, which the pedal dropped as
    // the restore took it off the cell: the copy gets the cell's stored patch back, as when the pedal leaves a cell.
    if (const auto& device = view.device; device != nullptr && editBeforeRestore != nullptr)
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& now = device->getCellRawData (editedCellBeforeRestore);

        if (editedCellBeforeRestore == view.savedCell && now != nullptr && now->size() == editBeforeRestore->size() &&
            std::memcmp (now->getRawDataPointer(), editBeforeRestore->getRawDataPointer(), (size_t)now->size()) == 0)
            view.restoreSnapshotToDevice();
    }

    editBeforeRestore.reset();
    editedCellBeforeRestore = -1;

    // Every cell may have new contents: the saved copy is forgotten with its cell, and the next reload takes a fresh
    // one. Its cell forgotten too, the copy is never written back: an n/FOUR restore ends on its last cell, and the
    // reload that leaves it would put the emptied copy into the edited cell's data, where a report of that cell
    // arriving before its patch made it the saved patch (a Revert then stored an empty patch). An edit made before
    // the restore is gone with it.
    view.forgetSavedCopy();
    view.setModified (false);

    if (const auto& device = view.device)
    {
        const juce::ScopedLock sl (device->getLock());

        if (view.isValidCell (cell))
            device->selectCell (cell, false);
    }

    view.restoring = false;

    // The selection does nothing for the cell that is still current, and no report of a new cell comes: the view
    // reloads now. Left on no cell with its emptied copy, a later Revert would write that copy into the cell.
    // The reload sends nothing.
    if (view.canReload())
        view.reloadFromDevice();
}

//==============================================================================
bool KivEditorPatchCommands::retargetEditsToCell (int cell)
{
    // Another cell gets the edits written and stored once the pedal reports it; an Apply now would store them
    // into the cell being left, so only the shown cell asks for one.
    if (cell == view.shownCell)
        return true;

    if (view.device != nullptr)
        view.retargeter.begin (*view.device, view.shownCell, cell,
                               [this]
                               {
                                   // A pedal that keeps every write holds the edits in the cell they were made in, and
                                   // would keep them there as well as in the chosen cell: that cell gets its stored
                                   // patch back while the pedal is still on it. An n/FOUR pedal drops them as it
                                   // leaves.
                                   if (view.modified && view.device->keepsEveryPatchWrite() &&
                                       view.savedCell == view.shownCell && view.restoreSnapshotToDevice())
                                       view.device->sendPatchData (true, nullptr);
                               });

    return false;
}

void KivEditorPatchCommands::finishRetarget()
{
    if (! view.retargeter.isPending())
        return;

    const auto arrived = view.retargeter.getTargetCell() == view.shownCell;

    if (view.retargeter.finish (*view.device, view.shownCell))
    {
        view.takePatchSnapshot();

        // The panels took the chosen cell's former patch when the pedal reported it; they show the edits it holds
        // now. A pedal that keeps every write sends no change message for their store.
        if (view.canReload())
        {
            view.shownCell = -1;
            view.reloadFromDevice();
        }
    }
    else if (arrived)
    {
        view.setModified (true); // the pedal refused to keep them: the edits are still only in its buffer
    }
}

bool KivEditorPatchCommands::settleRetarget()
{
    if (! view.retargeter.isPending() || view.device == nullptr)
        return true;

    // The wait's own message loop brought another road here: it does not wait a second time.
    if (view.retargetEnded != nullptr)
        return false;

    // The wait runs the message loop behind its window: this view and its device stay while it does, whatever
    // closes meanwhile.
    const auto self = view.weak_from_this().lock();
    const auto keep = view.device;
    const auto target = view.retargeter.getTargetCell();
    const auto number = keep->getCellNumberText (target);
    const auto ended = std::make_shared<juce::WaitableEvent> (true);
    view.retargetEnded = ended;

    // The pedal's report of the cell comes as a change message, which the window's message loop delivers: the
    // worker only waits for the view to have taken it, no longer than a pedal takes to answer a selection.
    cmn::ProgressWindowThread::runWork (
        "Saving patch \"" + number + "\"",
        [ended]
        {
            // The window's cancel asks the worker to stop: that wakes the wait as the view's report does.
            struct StopWaker : public juce::Thread::Listener
            {
                explicit StopWaker (juce::WaitableEvent& e)
                    : event (e)
                {
                }

                void exitSignalSent() override { event.signal(); }

                juce::WaitableEvent& event;
            };

            StopWaker waker (*ended);
            auto* const thread = juce::Thread::getCurrentThread();

            if (thread != nullptr)
                thread->addListener (&waker);

            const auto start = juce::Time::getMillisecondCounter();

            for (;;)
            {
                const auto waited = juce::Time::getMillisecondCounter() - start;

                if (juce::Thread::currentThreadShouldExit() ||
                    waited >= (juce::uint32)KivEditorManager::importSelectionWaitMs)
                    break;

                if (ended->wait ((double)((juce::uint32)KivEditorManager::importSelectionWaitMs - waited)))
                    break;
            }

            if (thread != nullptr)
                thread->removeListener (&waker);
        },
        0);

    view.retargetEnded.reset();

    juce::String reason;

    if (view.retargeter.isPending())
    {
        // Given up (no report in time, the pedal gone, or the window's cancel): the pedal may be on either cell, so
        // nothing more is sent. The cell left keeps its stored patch: an n/FOUR pedal holds the edits only in its
        // edit memory, and a pedal that keeps every write was given the stored patch back before it was asked to
        // leave, which the panels show again.
        view.retargeter.cancel();
        reason = keep->isDeviceOpen() ? "the pedal did not go to its cell" : "the pedal is no longer there";

        if (keep->keepsEveryPatchWrite())
        {
            view.setModified (false);

            if (view.canReload())
                view.reloadFromDevice();
        }
    }
    else if (view.shownCell != target)
    {
        reason = "the pedal went to another cell first";
    }

    if (reason.isEmpty())
        return true;

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showWarningMessage (
            juce::Result::fail ("The edited patch was not saved as patch \"" + number + "\": " + reason + "."));

    return false;
}

} // namespace dori
