#pragma once

#include "common/app/EditorViewBase.h"
#include "common/base/FileURL.h"
#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"

#include <functional>
#include <memory>

namespace dori
{

class KivEditorToolbar;
class KivOnlineBrowser;
class KivPresetInfo;
class KivRawPresetData;

/** The editor view of one opened pedal: for now the current patch's cell and name, the patch, backup and
    device commands, and the online browser in its second mode. The patch list, chain and parameter panels
    come later and take the centre.

    It keeps a saved copy of the current cell's patch; Paste, Clear and Cut change the cell on the pedal and
    mark the patch modified until it is applied or reverted, and any step that would drop the patch asks first.
*/
class KivEditorManager
    : public cmn::EditorViewBase
    , public KivDeviceManager::Listener
    , public KivDevice::IDeviceMemoryHandler
{
public:
    enum Mode
    {
        patchEditorMode = 0,
        onlineMode = 1
    };

    /** The answers of the save question: save, do not save, cancel. */
    enum SaveAnswer
    {
        saveAnswerCancel = 0,
        saveAnswerSave = 1,
        saveAnswerDiscard = 2
    };

    /** Answers the save question instead of a modal box (tests); an empty one restores the box. */
    using SaveQuestionSeam = std::function<int (const juce::String& question, bool withCancel)>;
    static void setSaveQuestionSeam (SaveQuestionSeam seam);

    /** Lets the panels below find the view they are in (KivBaseEditor::findEditorManager). */
    static void install();

    KivEditorManager (KivDeviceManager* deviceManager, const std::shared_ptr<KivDevice>& device);
    ~KivEditorManager() override;

    const std::shared_ptr<KivDevice>& getDevice() const { return device; }
    int getEditorMode() const { return mode; }
    void setEditorMode (int newMode, bool animate);

    /** Online mode ends the browser's sound check and lets go; otherwise a modified patch is asked about. */
    bool canClose (bool noCancel) override;
    void lobbyVisibilityChanged (bool) override {}

    /** Asks whether to save the modified patch; false only when the user cancelled. */
    bool askToSaveChanges (bool noCancel);

    bool isModified() const { return modified; }
    bool hasCopiedPatch() const { return copiedPatch != nullptr; }

    void applyChanges();
    void discardChanges (bool resendToDevice);
    void copyPatch();
    void cutPatch();
    void pastePatch();
    void clearCurrentPatch();
    void importPatch();
    void exportCurrentPatch();
    void selectNextPatch();
    void selectPreviousPatch();

    // The chain panels are not here yet; their commands find nothing to act on.
    void showAppendEffectMenu() {}
    void removeSelectedEffect() {}
    void showSelectedEffectMenu() {}
    void showPedalAssignment() {}
    void effectDragStarted() {}
    void effectDragEnded() {}

    void toggleDeviceTuner (juce::Component* anchor);
    void toggleTapTempo (juce::Component* anchor);

    void createDeviceBackup();
    void handleRestoreBackup (const cmn::FileURL& location);

    void browserBack();
    void browserForward();
    void browserRefresh();
    void browserShowPatchList();
    KivOnlineBrowser* getOnlineBrowser() const { return onlineBrowser.get(); }

    void installPatchToCell (int cell, std::shared_ptr<KivPresetInfo> patch);
    void retargetEditsToCell (int cell);

    /** What the centre shows: the current cell's label and its patch's name. */
    juce::String getCellText() const;
    juce::String getPatchNameText() const;

    /** The toolbar along the view's top edge, made with the view. */
    KivEditorToolbar* getToolbar() const { return toolbar.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    void currentCellChanged() override;
    void patchChangedOnDevice() override;
    void memoryOperationFinished (bool cancelled, const juce::Result& result) override;

private:
    void takeSavedCopy();
    void writeToCurrentCell (const std::shared_ptr<KivRawPresetData>& data, const juce::String& description);
    void selectNeighbour (int step);
    void setModified (bool shouldBeModified);
    void writePendingInstall();

    KivDeviceManager* deviceManager;
    std::shared_ptr<KivDevice> device;
    int mode = patchEditorMode;
    bool modified = false;
    std::shared_ptr<KivRawPresetData> savedCopy;
    juce::String savedDescription;
    std::shared_ptr<KivRawPresetData> copiedPatch;
    juce::String copiedDescription;
    int pendingInstallCell = -1;
    std::shared_ptr<KivPresetInfo> pendingInstallPatch;
    std::unique_ptr<KivOnlineBrowser> onlineBrowser;
    std::unique_ptr<KivEditorToolbar> toolbar;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivEditorManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEditorManager)
};

} // namespace dori
