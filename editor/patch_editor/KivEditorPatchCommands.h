#pragma once

#include "common/base/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEditorManager;
class KivRawPresetData;

/** The patch commands of one editor view: the view's own clipboard with cut, copy, paste and clear, the text
    listing copy puts on the system clipboard, import and export, the next and previous patch, moving and
    renaming patches from the patch list, backup and restore, and the edited set saved into another cell.

    A patch written into the current cell is an edit like any other: it goes to the pedal through the edit
    damper, and the view counts it as a change that Apply keeps and Revert takes back. The view owns its
    commands and outlives them.
*/
class KivEditorPatchCommands
{
public:
    explicit KivEditorPatchCommands (KivEditorManager& view);

    bool hasCopiedPatch() const { return clipboardData != nullptr; }

    /** Fills the clipboard from the current cell and puts its text listing on the system clipboard. False, and
        the clipboard as it was, for a cell without bytes: a cut must not clear what was never copied.
    */
    bool copyCurrentPatch();

    /** Each false without a valid current cell; paste also without a copied patch. */
    bool copyPatch();
    bool cutPatch();
    bool pastePatch();
    bool clearCurrentPatch();

    /** The plain-text listing of a cell's patch, as copy puts it on the system clipboard. */
    juce::String formatPatchAsText (int cell) const;

    /** Writes the bytes and the description into the current cell and sends them through the edit damper;
        false (nothing written) without an open device, a valid current cell or bytes.
    */
    bool writePatchDataToCurrentCell (const std::shared_ptr<KivRawPresetData>& bytes, const juce::String& description);

    void importPatch();
    void exportCurrentPatch();
    void selectNextPatch();
    void selectPreviousPatch();

    void movePatch (int a, int b);
    void renamePatch (const juce::String& name, int cell);
    void selectPatchRow (int row);

    void createDeviceBackup();
    void handleRestoreBackup (const cmn::FileURL& location);

    /** The edited set saved into another cell ("save as"): for the shown cell true, where an Apply stores it; for
        another the view's retargeter takes the edits there once the pedal reports it (false: no Apply is wanted).
    */
    bool retargetEditsToCell (int cell);
    /** Takes the shown cell to the pending retarget: at its target the edits are written and stored there. */
    void finishRetarget();
    /** Waits, behind a window with a cancel button and for no longer than a pedal takes to answer a selection, until
        edits on their way to another cell have been stored there; true at once without such edits. False, with the
        user told and nothing sent, when they were not: the pedal did not report that cell in time or went
        elsewhere first.
    */
    bool settleRetarget();

private:
    class RestoreBackupContext;

    void selectNeighbour (bool next);
    void refreshListButtons();

    /** The end of a restore, however it ended: the view takes the cell that was current again. A restore given up
        before it started leaves the view, its saved copy and an unsaved edit as they were.
    */
    void finishRestore (int cell, bool started);

    KivEditorManager& view;
    juce::String clipboardName;
    std::shared_ptr<KivRawPresetData> clipboardData;
    juce::String clipboardDescription;

    // An unsaved edit held in an n/FOUR pedal's edit memory when a restore began, with the cell it was made in: the
    // pedal drops it as the restore takes it off that cell.
    std::shared_ptr<KivRawPresetData> editBeforeRestore;
    int editedCellBeforeRestore = -1;

    JUCE_DECLARE_NON_COPYABLE (KivEditorPatchCommands)
};

} // namespace dori
