#pragma once

#include "common/app/EditorViewBase.h"
#include "common/base/FileURL.h"
#include "common/panels/BaseDockingPanel.h"
#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/patch_editor/KivEditorEffectCommands.h"
#include "editor/patch_editor/KivEditorPatchCommands.h"
#include "editor/patch_panels/KivEditsRetargeter.h"
#include "editor/toolbars/KivEditorToolbar.h"

#include <atomic>
#include <functional>
#include <memory>

namespace dori
{

class KivLeftSideBar;
class KivOnlineBrowser;
class KivPresetEffectsEditor;
class KivPresetInfo;
class KivPresetInfoEditor;
class KivPresetListEditor;
class KivPresetVolumeEditor;
class KivRawPresetData;
class KivRightSideBar;

/** The editor view of one opened pedal, and the only part of the program that writes edits to it.

    Its panels (patch information, patch list, effects page, patch volume) never touch the pedal: a panel the
    user changed sends a change message, and the view writes the change under the device lock and marks the
    shown patch modified. The panels follow the pedal: every change message of the device reloads its current
    cell into them, and picking a row only asks the pedal to select that cell.

    The view keeps a saved copy of the shown patch, so that Apply stores the edits and Revert puts the copy
    back; leaving a changed patch asks first. In its second mode the online browser slides in over the view.
*/
class KivEditorManager
    : public cmn::EditorViewBase
    , public cmn::BaseDockingPanel::Listener
    , public KivFileManager::Listener
    , public KivDevice::IDeviceMemoryHandler
{
public:
    enum Mode
    {
        patchEditorMode = 0,
        onlineMode = 1
    };

    /** The results of the save prompt: its buttons in order, and 0 when it was closed some other way. */
    enum SaveAnswer
    {
        saveAnswerClosed = 0,
        saveAnswerSave = 1,
        saveAnswerDiscard = 2,
        saveAnswerCancel = 3
    };

    static constexpr int slideMilliseconds = 300;
    static constexpr int floatingWidthLimit = 720;
    /** How long a file dropped on another row, or a patch from the online browser loaded into another cell, waits for
        the pedal to report that cell: far longer than a pedal takes to answer on a loaded machine, far shorter than a
        guitarist takes to come back to the cell.
    */
    static constexpr int importSelectionWaitMs = 10000;

    /** What the save prompt asks and what its toggle holds; a seam answering it sets autoSave as the user would. */
    struct SaveQuestion
    {
        juce::String message;
        juce::String cellLabel;
        bool withCancel = true;
        bool autoSave = false;
    };

    /** Answers the save prompt instead of the modal box (tests); an empty one restores the box. */
    using SaveQuestionSeam = std::function<int (SaveQuestion& question)>;
    static void setSaveQuestionSeam (SaveQuestionSeam seam);

    /** Lets the panels below find the view they are in (KivBaseEditor::findEditorManager). */
    static void install();

    KivEditorManager (KivDeviceManager* deviceManager, const std::shared_ptr<KivDevice>& device);
    ~KivEditorManager() override;

    const std::shared_ptr<KivDevice>& getDevice() const { return device; }

    //==============================================================================
    // Modes
    int getEditorMode() const { return mode; }
    int getPendingMode() const { return pendingMode; }
    void setEditorMode (int newMode, bool animate);
    void finishModeSwitch();
    bool isSwitchingMode() const;
    void collapseFloatingSideBars();
    void lobbyVisibilityChanged (bool lobbyShown) override;

    //==============================================================================
    // The edit road
    void readPatch (int cell, juce::String& numberText, juce::String& name, juce::String& description,
                    KivEffectInfoSet& effects, int& selectedEffect);
    void reloadFromDevice();
    void handleEditorChange (juce::ChangeBroadcaster* source);
    bool isCurrentPatchModified();
    bool hasUnsavedChanges();
    void updateModifiedState();
    bool restoreSnapshotToDevice();
    void takePatchSnapshot();

    /** Stores the shown patch in the pedal; false (and still modified) when the pedal did not keep it. */
    bool applyChanges();
    void discardChanges();

    /** The save prompt; false when the user cancelled or the patch could not be stored. */
    bool askToSaveChanges (bool noCancel);
    bool canClose (bool noCancel) override;

    /** Aims the edits at the cell: true for the shown cell, where an Apply stores them; for another cell the
        edits are written and stored there once the pedal reports it (false: no Apply is wanted).
    */
    bool retargetEditsToCell (int cell);
    /** Loads a patch into the cell's edit memory: at once into the shown cell; into another once the pedal reports it,
        which it must do within importSelectionWaitMs and before any other cell, or the patch is dropped and the user
        told when the pedal reports a cell.
    */
    void installPatchToCell (int cell, std::shared_ptr<KivPresetInfo> patch);
    /** Imports a patch file into the cell: at once into the shown cell; into another once the pedal reports it,
        which it must do within importSelectionWaitMs and before any other cell, or the file is dropped and the
        user told.
    */
    void importFileToCell (const juce::String& path, int cell);

    bool isModified() const { return modified; }
    /** Whether edits wait for the pedal's report of another cell, to be stored there (retargetEditsToCell). */
    bool isRetargetingEdits() const { return retargeter.isPending(); }
    int getShownCell() const { return shownCell; }
    int getSavedCell() const { return savedCell; }
    const juce::String& getSavedName() const { return savedName; }

    //==============================================================================
    // Patch commands. A patch written into the current cell is an edit of the shown patch: it goes through the
    // edit damper, and Apply keeps it or Revert takes it back.
    bool hasCopiedPatch() const { return patchCommands.hasCopiedPatch(); }
    void copyCurrentPatch() { patchCommands.copyCurrentPatch(); }
    bool copyPatch() { return patchCommands.copyPatch(); }
    bool cutPatch() { return patchCommands.cutPatch(); }
    bool pastePatch() { return patchCommands.pastePatch(); }
    bool clearCurrentPatch() { return patchCommands.clearCurrentPatch(); }
    juce::String formatPatchAsText (int cell) const { return patchCommands.formatPatchAsText (cell); }
    bool writePatchDataToCurrentCell (const std::shared_ptr<KivRawPresetData>& bytes, const juce::String& description)
    {
        return patchCommands.writePatchDataToCurrentCell (bytes, description);
    }
    void importPatch() { patchCommands.importPatch(); }
    void exportCurrentPatch() { patchCommands.exportCurrentPatch(); }
    void selectNextPatch() { patchCommands.selectNextPatch(); }
    void selectPreviousPatch() { patchCommands.selectPreviousPatch(); }

    /** The patch list's row drag of the current cell a onto row b: its patch goes to cell b, the cells between
        shift (the classic families exchange the two). Nothing for a equal to b or a not the current cell.
    */
    void movePatch (int a, int b) { patchCommands.movePatch (a, b); }

    /** The patch list's rename in place, with the name field's rules: the current cell's name takes the edit road
        (sent, marked modified); another cell's is refused, since nothing would carry it to the pedal.
    */
    void renamePatch (const juce::String& name, int cell) { patchCommands.renamePatch (name, cell); }

    /** Selects the row in the patch list with its change message, as a click on the row does. */
    void selectPatchRow (int row) { patchCommands.selectPatchRow (row); }

    void createDeviceBackup() { patchCommands.createDeviceBackup(); }
    void handleRestoreBackup (const cmn::FileURL& location) { patchCommands.handleRestoreBackup (location); }
    KivEditorPatchCommands& getPatchCommands() { return patchCommands; }

    //==============================================================================
    // Effect commands. They never write to the pedal: they change what the effects page shows and let the page
    // send its change message, so every edit takes the patch's one edit road.
    void showAppendEffectMenu() { effectCommands.showAppendEffectMenu(); }
    void appendEffect (int effectId) { effectCommands.appendEffect (effectId); }
    void removeSelectedEffect() { effectCommands.removeSelectedEffect(); }
    void resetSelectedEffect() { effectCommands.resetSelectedEffect(); }
    void replaceSelectedEffect (int effectId) { effectCommands.replaceSelectedEffect (effectId); }
    void showSelectedEffectMenu() { effectCommands.showSelectedEffectMenu(); }
    bool showPedalAssignment() { return effectCommands.showPedalAssignment(); }
    void showEffectMenu (const std::shared_ptr<KivEffectInfo>& info) { effectCommands.showEffectMenu (info); }
    void showEffectProperties (const std::shared_ptr<KivEffectInfo>& info, const juce::Rectangle<int>& targetArea)
    {
        effectCommands.showEffectProperties (info, targetArea);
    }
    void showEffectPropertiesOf (juce::Component* tile) { effectCommands.showEffectPropertiesOf (tile); }
    void setEffectInstalled (int effectId, bool install) { effectCommands.setEffectInstalled (effectId, install); }
    void toggleFavoriteEffect (int effectId) { effectCommands.toggleFavoriteEffect (effectId); }
    void effectDragStarted() { effectCommands.effectDragStarted(); }
    void effectDragEnded() { effectCommands.effectDragEnded(); }
    KivEditorEffectCommands& getEffectCommands() { return effectCommands; }

    /** The menus' answers. A menu outlives nothing: once the view is gone its answer is dropped. */
    static void appendEffectMenuCallback (int result, KivEditorManager* view);
    static void effectMenuCallback (int result, KivEditorManager* view);

    void toggleDeviceTuner (juce::Component* anchor);
    void toggleTapTempo (juce::Component* anchor);

    void browserBack();
    void browserForward();
    void browserRefresh();
    void browserShowPatchList();

    //==============================================================================
    /** The current cell's label and its patch's name, as the pedal holds them. */
    juce::String getCellText() const;
    juce::String getPatchNameText() const;

    KivEditorToolbar* getToolbar() { return &toolbar; }
    KivOnlineBrowser* getOnlineBrowser() const { return onlineBrowser.get(); }

    /** Puts the saved patch back when the online browser runs a sound check: the cells' copies then hold what
        the pedal stores, for whatever reads or writes them next.
    */
    void endSoundCheck();
    KivPresetInfoEditor* getInfoEditor() const { return infoEditor.get(); }
    KivPresetListEditor* getListEditor() const { return listEditor.get(); }
    KivPresetEffectsEditor* getEffectsEditor() const { return effectsEditor.get(); }
    KivPresetVolumeEditor* getVolumeEditor() const { return volumeEditor.get(); }
    KivLeftSideBar* getLeftSideBar() const { return leftSideBar.get(); }
    KivRightSideBar* getRightSideBar() const { return rightSideBar.get(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void patchImported() override;
    void dockingPanelBoundsChanging (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds,
                                     bool animate) override;
    void memoryOperationFinished (bool cancelled, const juce::Result& result) override;

private:
    friend class KivEditorPatchCommands;

    void setModified (bool value);
    void notifyClientWindow();
    void applyOverlapRule (cmn::BaseDockingPanel* changing, int newWidth);
    void takeSavedCopy (int cell, const juce::String& numberText, const juce::String& name,
                        const juce::String& description, const KivEffectInfoSet& effects, int selectedEffect);
    void snapshotCell (int cell);
    /** Whether the saved copy is still of the patch its cell holds: a move or a swap may have put another there. */
    bool isSavedCopyOfItsCell() const;
    /** Drops the saved copy and the shown cell: the next reload takes both afresh from the pedal's current cell. */
    void forgetSavedCopy();
    void dropPendingImport (const juce::String& reason);
    void dropPendingInstall (const juce::String& reason);
    bool isValidCell (int cell) const;
    bool canReload() const;
    /** Takes the panels' edits whose messages to the view are still waiting, into the shown cell's copy. */
    void takePanelEditsNow();
    void fillFromPanels (KivEffectInfoSet& effects, int& selectedEffect);
    /** Whether the cell's patch holds the effects of the sent set, in its order. */
    bool keepsChainOf (int cell, const KivEffectInfoSet& sent);
    void leaveOldCellAsThePedalHoldsIt (int newCell);

    KivDeviceManager* deviceManager;
    std::shared_ptr<KivDevice> device;
    KivEditorEffectCommands effectCommands{ *this };
    KivEditorPatchCommands patchCommands{ *this };
    KivEditorToolbar toolbar;
    int mode = patchEditorMode;
    int pendingMode = patchEditorMode;
    juce::ComponentAnimator animator;
    std::shared_ptr<KivLeftSideBar> leftSideBar;
    std::shared_ptr<KivRightSideBar> rightSideBar;
    juce::Rectangle<int> lastLayoutArea;
    bool layoutInProgress = false;
    std::shared_ptr<KivPresetInfoEditor> infoEditor;
    std::shared_ptr<KivPresetListEditor> listEditor;
    std::shared_ptr<KivPresetEffectsEditor> effectsEditor;
    std::shared_ptr<KivPresetVolumeEditor> volumeEditor;
    std::shared_ptr<KivOnlineBrowser> onlineBrowser;

    int shownCell = -1;
    bool modified = false;
    bool restoring = false;

    int savedCell = -1;
    juce::String savedNumberText, savedName, savedDescription;
    KivEffectInfoSet savedEffects;
    int savedSelectedEffect = -1;
    bool storing = false;          // an Apply's store is waiting on the pedal (applyChanges)
    bool reloadAfterStore = false; // a reload asked for meanwhile, done once it has ended
    int savedPatchesMovedInto = 0; // the device's count for the saved cell when the copy was taken

    // The saved patch as the pedal held it: Revert puts these bytes back, so that a family whose encoding does
    // not carry every bit through its effect set still gets its own patch back unchanged.
    std::shared_ptr<KivRawPresetData> savedRawData;

    juce::String pendingImportPath;
    int pendingImportCell = -1;
    int pendingImportSerial = 0;
    int pendingInstallCell = -1;
    juce::uint32 pendingInstallAt = 0; ///< when the patch began to wait for its cell (real milliseconds)
    std::shared_ptr<KivPresetInfo> pendingInstallPatch;
    KivEditsRetargeter retargeter;
    std::shared_ptr<juce::WaitableEvent> retargetEnded; // set while a close waits for the retarget (settleRetarget)
    bool suppressNextSnapshot = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivEditorManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEditorManager)
};

} // namespace dori
