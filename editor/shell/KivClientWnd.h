#pragma once

#include "common/app/ClientWndBase.h"
#include "common/base/FileURL.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/toolbars/KivCellSelector.h"

#include <functional>

namespace dori
{

class KivDevice;
class KivEditorManager;

/** The program's client window: the welcome view, the editor of the current pedal and the lobby, the
    start-up steps, what follows a page change, and the target of all the program's commands.
*/
class KivClientWnd
    : public cmn::ClientWndBase
    , public KivDeviceManager::Listener
    , public juce::ChangeBroadcaster
    , public KivCellSelector::Listener
{
public:
    enum CommandIDs
    {
        editorModeCmd = 10000,
        onlineModeCmd = 10001,
        createBackupCmd = 10002,
        restoreBackupCmd = 10003,
        tunerCmd = 10004,
        tapTempoCmd = 10005,
        browserBackCmd = 10006,
        browserForwardCmd = 10007,
        browserRefreshCmd = 10008,
        browserPatchListCmd = 10009,
        ejectDeviceCmd = 10010,
        rescanDevicesCmd = 10011,
        optionsCmd = 10012,
        audioDevicesCmd = 10013,
        helpCmd = 10014,
        importPatchCmd = 10015,
        exportPatchCmd = 10016,
        sharePatchCmd = 10017,
        cutPatchCmd = 10019,
        copyPatchCmd = 10020,
        pastePatchCmd = 10021,
        clearPatchCmd = 10022,
        appendEffectCmd = 10023,
        removeEffectCmd = 10024,
        pedalAssignmentCmd = 10025,
        effectOptionsCmd = 10026,
        revertChangesCmd = 10027,
        applyChangesCmd = 10028,
        nextPatchCmd = 10029,
        prevPatchCmd = 10030,
        sharedPatchesCmd = 10037,
        installDownloadedPatchCmd = 10038,
        checkForUpdatesCmd = 10039,
        forumCmd = 10040,
        quickStartCmd = 10041,
        onlineGuideCmd = 10042,
        scanLogCmd = 10043,
        drumsPopupCmd = 10044,
        saveEffectsSetCmd = 10045,
        initOnStartupCmd = 10100,
        effectDragStartedCmd = 10101,
        effectDragEndedCmd = 10102,

        showScanLog = scanLogCmd,
        initOnStartup = initOnStartupCmd
    };

    /** Shows a quick-start wizard (kind 0 the editor's, 1 the online guide) over the client window and runs
        onClose when it goes; tests replace it to see which wizard was offered without showing one.
    */
    using WizardLauncher = std::function<void (KivClientWnd&, int kind, std::function<void()> onClose)>;
    static void setWizardLauncher (WizardLauncher launcher);

    /** The default launcher: the program's quick-start wizard. */
    static void launchQuickStartWizard (KivClientWnd& client, int kind, std::function<void()> onClose);

    KivClientWnd (KivHrdwDeviceManager* deviceManager, bool isMainClient);
    ~KivClientWnd() override;

    bool initialize() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override;

    juce::String getLatestVersionURL() override;
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override;
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override;
    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override;
    void currentDocumentChanged (std::shared_ptr<cmn::DocBase> document) override;
    void currentViewChanged (std::shared_ptr<cmn::ViewBase> view) override;
    void pageShown() override;

    void deviceOpened() override;
    void deviceClosing() override;
    void deviceClosed() override;

    //==============================================================================
    KivHrdwDeviceManager* getDeviceManager() const { return deviceManager; }
    const std::shared_ptr<KivDevice>& getShownDevice() const { return shownDevice; }
    bool isMainClientWindow() const { return mainClient; }

    /** The editor view, and the current view, when they are the pedal editor; null otherwise. */
    std::shared_ptr<KivEditorManager> getEditorManager() const;
    std::shared_ptr<KivEditorManager> getCurrentEditorManager() const;

    bool isEditorModeShown() const;
    bool isOnlineModeShown() const;
    bool isEditingDevice() const;
    bool hasCopiedPatch() const;
    bool canCloseCurrentDevice (bool noCancel);
    void restoreBackupFromFile (const cmn::FileURL& location);
    void rescanDevices();
    void ejectDevice();
    void initOnStartupSteps();
    void checkForUpdates (bool userInitiated);
    void showOnlineBrowser();
    void showSharedPatches();
    void installDownloadedPatch();
    void openForum();
    void showDevicesScanLog();
    void toggleDrumsPopup();
    void closeDevicePopups();
    void saveEffectsSetAsPreset();

    /** For command 10045: a cell of 0 or more receives the edited effects set; -1 does nothing. */
    void userChooseByCellSelector (int cell, int contextId) override;

    /** The open selector of command 10045; null when none is open. */
    KivCellSelector* getCellSelector() const { return cellSelector.get(); }
    void showQuickStartWizard (std::function<void()> onClose, bool force);
    void showOnlineGuideWizard (bool force);
    void showDocument (const std::shared_ptr<KivDevice>& device);

    static constexpr const char* cellSelectorTitle = "Select a preset cell to save FX set";

    /** The title and text of the first-backup question. */
    static constexpr const char* backupQuestionTitle = "Pedal backup";
    static constexpr const char* backupQuestionText =
        "You don't have any backups yet. Want to make the backup right now?";

private:
    void askForFirstBackup();

    KivHrdwDeviceManager* deviceManager;
    std::shared_ptr<KivDevice> shownDevice;
    const bool mainClient;
    int pageChanges = 0;
    int servedPageChanges = 0;
    bool startingUp = false;

    // The call-out owns the selector and may close first.
    juce::WeakReference<KivCellSelector> cellSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivClientWnd)
};

} // namespace dori
