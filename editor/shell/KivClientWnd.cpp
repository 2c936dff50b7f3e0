/*
 * Runs a client window: it publishes the commands, carries them out and switches between the
 * welcome page and the pedal's editor. A command goes from the static table through perform(),
 * which may end a sound check first, to a handler that acts on the window or its editor. Device
 * manager callbacks drive the page switches, and currentDocumentChanged() keeps shownDevice in
 * step with them. Each page change leads to pageShown(), which makes at most one offer: effect
 * updates, the quick-start wizard or a first backup. initialize() must run before the window takes
 * part in any of this, and the destructor undoes its registrations before the pedal is closed.
 */
#include "editor/shell/KivClientWnd.h"

#include "common/base/UrlOpener.h"
#include "common/controls/CallOutDialog.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/online/KivForumManager.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_panels/KivUpdateEffectsComp.h"
#include "editor/quick_start/KivQuickStartWizard.h"
#include "editor/shell/KivHrdwWelcomeView.h"
#include "editor/shell/KivLobbyView.h"

#include <unordered_map>

namespace dori
{

namespace
{
// How long initialize() waits before it starts the device scan itself, if nothing else has by
// then.
constexpr int ownStartDelayMs = 2000;
// The pause between two looks at whether the wizard on screen has been closed.
constexpr int offerRetryMs = 500;
constexpr int mainWindowIconResource = 68;
// Used unless the environment gives another address, see getLatestVersionURL().
constexpr auto defaultUpdateURL = "https://updates.corvane.example/corvane_dori.json";
constexpr auto general = "General";
constexpr auto preset = "Preset";

// One command as getCommandInfo() reports it; what the command does is held apart in
// commandHandlers() under the same id.
struct CommandRow
{
    // Must be unique: findRow() stops at the first match.
    int id;
    const char* category;
    const char* shortName;
    const char* description;
    // Keeps the command out of the key mapping editor; it can still be invoked and may still have
    // a default key.
    bool hidden;
    // Zero means no default key, and the modifiers are then ignored.
    int keyCode;
    int modifiers;
};

// JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// The order is the registration order, which also decides which of two mappings of one key wins.
const std::vector<CommandRow>& commandTable()
{
    using K = juce::KeyPress;
    // A new command needs a row here and an entry in commandHandlers(). F5 is the default key of
    // both 10008 and 10009; 10008 stands first and so takes the key.
    static const std::vector<CommandRow> rows{
        { 10100, preset, "InitOnStartup", "", true, 0, 0 },
        { 10000, general, "Editor", "Device patch editor mode", true, 0, 0 },
        { 10001, general, "Online", "Online patches browser", true, 0, 0 },
        { 10002, general, "Create a device backup", "", false, 'b', ctrl },
        { 10003, general, "Restore a device backup", "", false, 'r', ctrl },
        { 10004, general, "Device tuner on/off", "", false, 't', ctrl },
        { 10005, general, "Tap tempo", "", true, 0, 0 },
        { 10006, general, "Back", "", true, K::leftKey, alt },
        { 10007, general, "Forward", "", true, K::rightKey, alt },
        { 10008, general, "Refresh", "", true, K::F5Key, 0 },
        { 10009, general, "Patch list", "", true, K::F5Key, 0 },
        { 10010, general, "Eject Device", "", false, 'j', ctrl },
        { 10011, general, "Rescan devices", "", false, 'd', ctrl },
        { 10012, general, "Options", "", false, K::F2Key, 0 },
        { 10013, general, "Audio devices", "", false, 0, 0 },
        { 10014, general, "Help", "", false, K::F1Key, 0 },
        { 10015, preset, "Import the patch data from a file", "", false, 'i', ctrl },
        { 10016, preset, "Export the patch data to a file", "", false, 'e', ctrl },
        { 10017, preset, "Share the patch online", "", true, 0, 0 },
        { 10037, preset, "Shared patches repository", "", true, 0, 0 },
        { 10038, preset, "Install downloaded patch", "", true, 0, 0 },
        { 10019, preset, "Cut the patch data and put it on the Clipboard", "", false, 'x', ctrl },
        { 10020, preset, "Copy the patch data and put it on the Clipboard", "", false, 'c', ctrl },
        { 10021, preset, "Paste the contents of the Clipboard", "", false, 'v', ctrl },
        { 10022, preset, "Clear current patch", "", false, K::deleteKey, 0 },
        { 10023, preset, "Append an effect", "", true, 0, 0 },
        { 10024, preset, "Remove the effect", "", true, 0, 0 },
        { 10025, preset, "Expression pedal assignment", "Setup of the expression pedal parameters", true, 0, 0 },
        { 10026, preset, "Selected effect options", "", true, 0, 0 },
        { 10027, preset, "Revert changes", "", false, 'z', ctrl },
        { 10028, preset, "Apply changes", "", false, 'a', ctrl },
        { 10029, preset, "Next patch", "", false, K::downKey, 0 },
        { 10030, preset, "Prev patch", "", false, K::upKey, 0 },
        { 10039, general, "Check for updates", "", true, 0, 0 },
        { 10040, general, "Corvane Community Forum", "", true, 0, 0 },
        { 10041, general, "Show quick start wizard", "", true, 0, 0 },
        { 10042, general, "Show online guide wizard", "", true, 0, 0 },
        { 10043, general, "Show devices scan log", "", true, 0, 0 },
        { 10044, general, "Show drums popup", "", true, 0, 0 },
        { 10045, general, "Save a current effects set as a preset", "", true, 0, 0 },
        { 10101, general, "Effect drag started", "", true, 0, 0 },
        { 10102, general, "Effect drag ended", "", true, 0, 0 },
    };
    return rows;
}

/** Commands that neither read nor write the cells' copies: a sound check of the online browser goes on through
    them. Every other command ends it first, so that a backup, an export, a copy or a share takes what the pedal
    stores and not the patch on trial; a command added later ends it too unless it is listed here.
*/
bool leavesCellsAlone (juce::CommandID id)
{
    using C = KivClientWnd;

    // Decides by id alone, so the answer is the same whatever view is shown.
    switch (id)
    {
        case C::initOnStartupCmd:
        case C::onlineModeCmd:
        case C::tunerCmd:
        case C::tapTempoCmd:
        // A forum page's start ends a sound check itself.
        case C::browserBackCmd:
        case C::browserForwardCmd:
        case C::browserRefreshCmd:
        case C::browserPatchListCmd:
        case C::optionsCmd:
        case C::audioDevicesCmd:
        case C::helpCmd:
        case C::checkForUpdatesCmd:
        case C::forumCmd:
        case C::quickStartCmd:
        case C::onlineGuideCmd:
        case C::scanLogCmd:
        case C::drumsPopupCmd:
        case C::effectDragStartedCmd:
        case C::effectDragEndedCmd:
            return true;

        // Editor mode, eject and rescan also land here, so they end a sound check like the patch
        // commands do.
        default:
            return false;
    }
}

// Tells this window's own commands from those of the base: null means the base has to answer. The
// pointer stays valid because the table is a constant static.
const CommandRow* findRow (juce::CommandID id)
{
    for (const auto& row : commandTable())
        if (row.id == id)
            return &row;

    return nullptr;
}

// One launcher for all windows, returned by reference so that setWizardLauncher() can replace it.
// It starts as the real wizard.
KivClientWnd::WizardLauncher& wizardLauncher()
{
    static KivClientWnd::WizardLauncher launcher = &KivClientWnd::launchQuickStartWizard;
    return launcher;
}

using CommandHandler = std::function<void (KivClientWnd&)>;

/** A command of the view shown: without a pedal editor shown it does nothing. */
template<typename Action>
CommandHandler onCurrentEditor (Action action)
{
    // The view is looked up when the command runs, not when the handler is made, as the handlers
    // are built once and serve every window. The shared pointer keeps the editor alive until the
    // action returns, even if the action changes the page.
    return [action] (KivClientWnd& client)
    {
        if (const auto current = client.getCurrentEditorManager())
            action (*current);
    };
}

/** A command of the pedal editor, whether it is the view shown or not: without one it does nothing. */
template<typename Action>
CommandHandler onEditorView (Action action)
{
    // Uses the editor view instead of the current view, so a backup can be started while another
    // page covers the editor.
    return [action] (KivClientWnd& client)
    {
        if (const auto editor = client.getEditorManager())
            action (*editor);
    };
}

/** What each command of the command table does. */
const std::unordered_map<juce::CommandID, CommandHandler>& commandHandlers()
{
    using C = KivClientWnd;
    using E = KivEditorManager;
    // Looked up by id only; the order here has no effect, unlike that of the command table.
    static const std::unordered_map<juce::CommandID, CommandHandler> handlers{
        { C::initOnStartupCmd, [] (C& c) { c.initOnStartupSteps(); } },
        { C::editorModeCmd, onCurrentEditor (
                                [] (E& e)
                                {
                                    // Asking for the mode already shown is ignored, so the editor
                                    // is not set up again.
                                    if (e.getEditorMode() != E::patchEditorMode)
                                        e.setEditorMode (E::patchEditorMode, true);
                                }) },
        { C::onlineModeCmd, [] (C& c) { c.showOnlineBrowser(); } },
        { C::createBackupCmd, onEditorView ([] (E& e) { e.createDeviceBackup(); }) },
        { C::restoreBackupCmd, onEditorView ([] (E& e) { e.handleRestoreBackup (cmn::FileURL()); }) },
        { C::tunerCmd, onCurrentEditor ([] (E& e) { e.toggleDeviceTuner (nullptr); }) },
        { C::tapTempoCmd, onCurrentEditor (
                              [] (E& e)
                              {
                                  // The same condition as in closeDevicePopups(): tap tempo is
                                  // left alone in online mode.
                                  if (e.getEditorMode() != E::onlineMode)
                                      e.toggleTapTempo (nullptr);
                              }) },
        { C::browserBackCmd, onCurrentEditor ([] (E& e) { e.browserBack(); }) },
        { C::browserForwardCmd, onCurrentEditor ([] (E& e) { e.browserForward(); }) },
        { C::browserRefreshCmd, onCurrentEditor ([] (E& e) { e.browserRefresh(); }) },
        { C::browserPatchListCmd, onCurrentEditor ([] (E& e) { e.browserShowPatchList(); }) },
        { C::ejectDeviceCmd, [] (C& c) { c.ejectDevice(); } },
        { C::rescanDevicesCmd, [] (C& c) { c.rescanDevices(); } },
        { C::optionsCmd, [] (C& c) { c.showLobbyPage (0, 0); } },
        { C::audioDevicesCmd, [] (C& c) { c.showLobbyPage (1, 0); } },
        { C::helpCmd, [] (C& c) { c.showLobbyPage (5, 0); } },
        { C::importPatchCmd, onCurrentEditor ([] (E& e) { e.importPatch(); }) },
        { C::exportPatchCmd, onCurrentEditor ([] (E& e) { e.exportCurrentPatch(); }) },
        { C::sharePatchCmd,
          [] (C& c)
          {
              // Either pointer may be null, and the command then does nothing.
              if (auto* manager = c.getDeviceManager(); manager != nullptr && manager->getForumManager() != nullptr)
                  manager->getForumManager()->shareCurrentPatch();
          } },
        { C::sharedPatchesCmd, [] (C& c) { c.showSharedPatches(); } },
        { C::installDownloadedPatchCmd, [] (C& c) { c.installDownloadedPatch(); } },
        { C::cutPatchCmd, onCurrentEditor ([] (E& e) { e.cutPatch(); }) },
        { C::copyPatchCmd, onCurrentEditor ([] (E& e) { e.copyPatch(); }) },
        { C::pastePatchCmd, onCurrentEditor ([] (E& e) { e.pastePatch(); }) },
        { C::clearPatchCmd, onCurrentEditor ([] (E& e) { e.clearCurrentPatch(); }) },
        { C::appendEffectCmd, onCurrentEditor ([] (E& e) { e.showAppendEffectMenu(); }) },
        { C::removeEffectCmd, onCurrentEditor ([] (E& e) { e.removeSelectedEffect(); }) },
        { C::pedalAssignmentCmd, onCurrentEditor ([] (E& e) { e.showPedalAssignment(); }) },
        { C::effectOptionsCmd, onCurrentEditor ([] (E& e) { e.showSelectedEffectMenu(); }) },
        { C::revertChangesCmd, onCurrentEditor ([] (E& e) { e.discardChanges(); }) },
        { C::applyChangesCmd, onCurrentEditor ([] (E& e) { e.applyChanges(); }) },
        { C::nextPatchCmd, onCurrentEditor ([] (E& e) { e.selectNextPatch(); }) },
        { C::prevPatchCmd, onCurrentEditor ([] (E& e) { e.selectPreviousPatch(); }) },
        { C::checkForUpdatesCmd, [] (C& c) { c.checkForUpdates (true); } },
        { C::forumCmd, [] (C& c) { c.openForum(); } },
        { C::quickStartCmd, [] (C& c) { c.showQuickStartWizard ({}, false); } },
        { C::onlineGuideCmd,
          [] (C& c)
          {
              // Follows the same path as showOnlineGuideWizard (false): a user who asked not to
              // see the guide again gets nothing from this command.
              auto* adapter = KivMain::getAppAdapter();

              if (adapter != nullptr && ! adapter->getDontShowOnlineGuide())
              {
                  adapter->setOnlineGuideShownThisRun (true);
                  // 1 is the wizard's onlineKind, 0 its editorKind.
                  wizardLauncher() (c, 1, {});
              }
          } },
        { C::scanLogCmd, [] (C& c) { c.showDevicesScanLog(); } },
        { C::drumsPopupCmd, [] (C& c) { c.toggleDrumsPopup(); } },
        { C::saveEffectsSetCmd, [] (C& c) { c.saveEffectsSetAsPreset(); } },
        { C::effectDragStartedCmd, onCurrentEditor ([] (E& e) { e.effectDragStarted(); }) },
        { C::effectDragEndedCmd, onCurrentEditor ([] (E& e) { e.effectDragEnded(); }) },
    };
    return handlers;
}
} // namespace

// Replaces the launcher for all windows. An empty function brings back the real wizard, so the
// stored launcher can be called without a check.
void KivClientWnd::setWizardLauncher (WizardLauncher launcher)
{
    wizardLauncher() = launcher ? std::move (launcher) : WizardLauncher (&KivClientWnd::launchQuickStartWizard);
}

void KivClientWnd::launchQuickStartWizard (KivClientWnd& client, int kind, std::function<void()> onClose)
{
    KivQuickStartWizard::showWizard (kind, &client, std::move (onClose));
}

// Only stores its arguments; commands, listeners and the start timer are set up by initialize().
KivClientWnd::KivClientWnd (KivHrdwDeviceManager* manager, bool isMainClient)
    : cmn::ClientWndBase (isMainClient)
    , deviceManager (manager)
    , mainClient (isMainClient)
{
}

// Listeners go first, so that closing the pedal further down does not call back into a window that
// is being destroyed.
KivClientWnd::~KivClientWnd()
{
    // May be null at shutdown, so each use below checks it.
    auto* adapter = KivMain::getAppAdapter();

    if (mainClient && adapter != nullptr)
        if (auto* mappings = adapter->getCommandManager()->getKeyMappings())
            removeKeyListener (mappings);

    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    // An open cell selector can outlive this window and would otherwise report the user's choice
    // to it.
    if (auto* selector = cellSelector.get())
        selector->removeListener (this);

    // Needs shownDevice and the editor, so it runs before the pedal is closed and the pointer is
    // dropped.
    closeDevicePopups();

    // The pedal and the key mappings are left to the main window; closing a secondary window must
    // not disconnect the pedal.
    if (mainClient)
    {
        if (deviceManager != nullptr)
            deviceManager->closeDevice();

        if (adapter != nullptr)
            adapter->saveKeyMappings();
    }

    shownDevice.reset();
}

// Gives false, with none of this class's registrations made, when the base cannot initialise. The
// order below matters: commands, then key mappings, then the first page, then the device
// callbacks.
bool KivClientWnd::initialize()
{
    if (! cmn::ClientWndBase::initialize())
        return false;

    windowIconResource = mainWindowIconResource;
    // Promises JUCE that the window paints its whole area, so nothing behind it is drawn.
    setOpaque (true);
    shownDevice.reset();

    auto* adapter = KivMain::getAppAdapter();
    auto* commandManager = adapter->getCommandManager();
    // Makes the manager call getAllCommands() and getCommandInfo(), which is where the default
    // keys come from; the user's mappings are restored after that.
    commandManager->registerAllCommandsForTarget (this);

    if (mainClient)
        if (auto* mappings = commandManager->getKeyMappings())
        {
            adapter->restoreKeyMappings (*mappings);
            // The destructor removes this listener under the same mainClient condition.
            addKeyListener (mappings);
        }

    showWelcomeView();

    // Added after the welcome page is up, so a device callback finds a page to switch from.
    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    // The delayed call may come after the window is gone; the pointer is null then.
    juce::Component::SafePointer<KivClientWnd> self (this);
    juce::Timer::callAfterDelay (ownStartDelayMs,
                                 [self]
                                 {
                                     // A fallback: when the start-up command has already begun the
                                     // scan, there is nothing left to do.
                                     if (self != nullptr && self->deviceManager != nullptr &&
                                         ! self->deviceManager->isStarted())
                                         self->initOnStartupSteps();
                                 });
    return true;
}

//==============================================================================
juce::ApplicationCommandTarget* KivClientWnd::getNextCommandTarget()
{
    // A secondary window ends the search for a command's target, so what it cannot handle does not
    // travel further.
    return mainClient ? cmn::ClientWndBase::getNextCommandTarget() : nullptr;
}

// Adds only this class's own rows, in table order.
void KivClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : commandTable())
        commands.add (row.id);
}

void KivClientWnd::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* row = findRow (id);

    // Not in the table, so the base describes it.
    if (row == nullptr)
    {
        cmn::ClientWndBase::getCommandInfo (id, info);
        return;
    }

    // The flags start at 0 here, so the hidden flag has to be added after this call.
    info.setInfo (row->shortName, row->description, row->category, 0);

    if (row->keyCode != 0)
        info.addDefaultKeypress (row->keyCode, juce::ModifierKeys (row->modifiers));

    if (row->hidden)
        info.flags |= juce::ApplicationCommandInfo::hiddenFromKeyEditor;

    // Paste is enabled only while the editor holds a copied patch. JUCE caches this answer in
    // menus and buttons, which is why perform() reports a status change after copy and cut.
    if (id == pastePatchCmd)
        info.setActive (hasCopiedPatch());
}

// Ends a sound check where needed, runs the handler, then refreshes the state of paste.
bool KivClientWnd::perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation)
{
    const auto id = invocation.commandID;

    if (findRow (id) == nullptr)
        return cmn::ClientWndBase::perform (invocation);

    // Has to come before the handler, which may read the cells straight away. The editor is looked
    // up even when another page covers it.
    if (! leavesCellsAlone (id))
        if (const auto editor = getEditorManager())
            editor->endSoundCheck();

    const auto& handlers = commandHandlers();

    // An id with a row but no handler is accepted and does nothing.
    if (const auto handler = handlers.find (id); handler != handlers.end())
        handler->second (*this);

    // Paste's state follows the copied patch; the menus and keys ask again.
    if (id == copyPatchCmd || id == cutPatchCmd)
        if (auto* adapter = KivMain::getAppAdapter())
            adapter->getCommandManager()->commandStatusChanged();

    // True means the command was dealt with here, also when its handler found no editor or pedal
    // to act on.
    return true;
}

//==============================================================================
juce::String KivClientWnd::getLatestVersionURL()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("CORVANE_UPDATE_URL", {});
    // A variable that is set but empty counts as unset.
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (defaultUpdateURL);
}

std::shared_ptr<cmn::ILobbyView> KivClientWnd::createLobbyView()
{
    // The options pages can be opened without a device manager, so the view is made with null
    // instead of not at all.
    if (deviceManager == nullptr)
        return std::make_shared<KivLobbyView> (nullptr);

    // Joins the ownership the manager already has. A new shared pointer made from the raw one
    // would be a second owner and delete the manager twice. If no shared pointer owns the manager,
    // the view gets null.
    return std::make_shared<KivLobbyView> (
        std::static_pointer_cast<KivHrdwDeviceManager> (deviceManager->weak_from_this().lock()));
}

std::shared_ptr<cmn::ViewBase> KivClientWnd::createWelcomeView()
{
    if (deviceManager == nullptr)
        return std::make_shared<KivHrdwWelcomeView> (nullptr);

    // Shares the existing ownership, as in createLobbyView().
    return std::make_shared<KivHrdwWelcomeView> (
        std::static_pointer_cast<KivHrdwDeviceManager> (deviceManager->weak_from_this().lock()));
}

// Only a pedal has an editor here; for any other document, or none, the result is null.
std::shared_ptr<cmn::EditorViewBase> KivClientWnd::createEditorView (std::shared_ptr<cmn::DocBase> document)
{
    if (auto device = std::dynamic_pointer_cast<KivDevice> (document))
        return std::make_shared<KivEditorManager> (deviceManager, device);

    return nullptr;
}

// Keeps shownDevice equal to the document on screen. The rest of the class reads it to know
// whether a pedal is shown.
void KivClientWnd::currentDocumentChanged (std::shared_ptr<cmn::DocBase> document)
{
    if (document != nullptr && document == shownDevice)
        return;

    // A null document, or one that is not a pedal, clears the pointer.
    shownDevice = std::dynamic_pointer_cast<KivDevice> (document);
}

void KivClientWnd::currentViewChanged (std::shared_ptr<cmn::ViewBase>)
{
    // JUCE delivers this later from the message loop, so listeners see the window after the change
    // is complete.
    sendChangeMessage();

    // The base offers pageShown only after the first editor view; the offers that follow a page change are
    // due after every change, so each change posts its own call, and the base's extra call finds it served.
    const auto change = ++pageChanges;
    juce::Component::SafePointer<KivClientWnd> self (this);
    juce::MessageManager::callAsync (
        [self, change]
        {
            // Two quick changes post calls with 1 and 2. The first finds 0 served, runs
            // pageShown() and sets the served count to 2; the second finds 2 < 2 false and does
            // nothing.
            if (self != nullptr && self->servedPageChanges < change)
                self->pageShown();
        });
}

// Makes the offers due after a page change, in order of urgency, and stops at the first one that
// applies. The others wait for a later page change.
void KivClientWnd::pageShown()
{
    cmn::ClientWndBase::pageShown();

    // No page change is waiting, so a repeated call must not bring up a second offer.
    if (servedPageChanges == pageChanges)
        return;

    // The wizard stays on top until the user closes it; what the page offers waits for that.
    if (mainClient && cmn::QuickStartWizard::getCurrent() != nullptr)
    {
        // The page change is not yet marked as served, so the call after 500 ms passes the check
        // above and tries again, as often as the wizard is still open.
        juce::Component::SafePointer<KivClientWnd> self (this);
        juce::Timer::callAfterDelay (offerRetryMs,
                                     [self]
                                     {
                                         if (self != nullptr)
                                             self->pageShown();
                                     });
        return;
    }

    // Set before any dialog opens and covers all changes so far, so several quick page changes
    // lead to one round of offers.
    servedPageChanges = pageChanges;
    auto* adapter = KivMain::getAppAdapter();

    // Secondary windows offer only the wizard; showQuickStartWizard() itself respects the user's
    // wish not to see it.
    if (! mainClient)
    {
        showQuickStartWizard ({}, false);
        return;
    }

    if (adapter == nullptr)
        return;

    // Effect updates come before the wizard and the backup question.
    if (shownDevice != nullptr)
        if (auto& catalogue = shownDevice->getEffectFactory(); catalogue != nullptr && catalogue->hasEffectUpdates())
        {
            KivUpdateEffectsComp::show (shownDevice.get());
            return;
        }

    // showQuickStartWizard() tests this too, but the test is needed here so that the backup
    // question gets its turn once the wizard is turned off.
    if (! adapter->getDontShowQuickStart())
    {
        showQuickStartWizard ({}, false);
        return;
    }

    // Only a pedal's editor can make the backup that the question offers; elsewhere it would ask in vain.
    if (! adapter->getHaveAnyBackup() && isEditingDevice())
        askForFirstBackup();
}

// Shows the question without blocking; the answer arrives in the callback, possibly after the
// window has closed.
void KivClientWnd::askForFirstBackup()
{
    juce::Component::SafePointer<KivClientWnd> self (this);

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, backupQuestionTitle, backupQuestionText,
                                        "OK", "Cancel", this,
                                        juce::ModalCallbackFunction::create (
                                            [self] (int result)
                                            {
                                                if (self == nullptr)
                                                    return;

                                                // JUCE reports 0 for Cancel and 1 for OK.
                                                if (result != 0)
                                                {
                                                    // As the command, which ends a sound check first.
                                                    self->invokeDirectly (createBackupCmd, false);
                                                }
                                                else if (auto* adapter = KivMain::getAppAdapter())
                                                {
                                                    // Declining makes no backup; it only sets the flag
                                                    // that pageShown() tests, so the question does not
                                                    // come back.
                                                    adapter->setHaveAnyBackup (true);
                                                }
                                            }));
}

//==============================================================================
void KivClientWnd::deviceOpened()
{
    if (deviceManager == nullptr)
        return;

    const auto current = deviceManager->getCurrentDevice();

    // The pedal is on screen already, and switching again would rebuild its editor.
    if (current != nullptr && current == shownDevice)
        return;

    // The callback can find no current device; the welcome page is shown then.
    if (current != nullptr)
        switchToPage (pageEditor, current, true, 0, 0);
    else
        switchToPage (pageWelcome, nullptr, true, 0, 0);
}

void KivClientWnd::deviceClosing()
{
    // The pedal is still connected: its editor's unsaved edit can still be stored, or its cell given its stored patch
    // back. The close follows whatever the answer.
    canCloseCurrentDevice (true);
}

void KivClientWnd::deviceClosed()
{
    // The forum session belongs to the pedal's connection and ends with it, whatever page is
    // shown.
    if (deviceManager != nullptr)
        if (auto* forum = deviceManager->getForumManager())
            forum->endSession();

    // With no pedal on screen the page stays as it is.
    if (shownDevice != nullptr)
        switchToPage (pageWelcome, nullptr, true, 0, 0);
}

//==============================================================================
std::shared_ptr<KivEditorManager> KivClientWnd::getEditorManager() const
{
    // The editor view, even while another page covers it; null when there is none or it is not a
    // pedal editor.
    return std::dynamic_pointer_cast<KivEditorManager> (getEditorView());
}

// Null unless the pedal editor is the view in front. Commands that act on what the user sees use
// this one.
std::shared_ptr<KivEditorManager> KivClientWnd::getCurrentEditorManager() const
{
    return std::dynamic_pointer_cast<KivEditorManager> (getCurrentView());
}

// Reports the mode of the editor view, which need not be the view in front.
bool KivClientWnd::isEditorModeShown() const
{
    const auto editor = getEditorManager();
    return editor != nullptr && editor->getEditorMode() == KivEditorManager::patchEditorMode;
}

bool KivClientWnd::isOnlineModeShown() const
{
    const auto editor = getEditorManager();
    return editor != nullptr && editor->getEditorMode() == KivEditorManager::onlineMode;
}

// All three are needed: the page state may be the editor's while the pedal or its editor view is
// gone.
bool KivClientWnd::isEditingDevice() const
{
    return shownDevice != nullptr && getPageState() == pageEditor && getEditorManager() != nullptr;
}

bool KivClientWnd::hasCopiedPatch() const
{
    const auto editor = getEditorManager();
    return editor != nullptr && editor->hasCopiedPatch();
}

// Tells whether the pedal may be left. Without an open device there is nothing to store, so the
// answer is yes and no question is asked.
bool KivClientWnd::canCloseCurrentDevice (bool noCancel)
{
    if (shownDevice == nullptr || ! shownDevice->isDeviceOpen())
        return true;

    const auto editor = getEditorView();
    // The editor decides, and noCancel is passed on to it; with no editor nothing can object.
    return editor == nullptr || editor->canClose (noCancel);
}

void KivClientWnd::restoreBackupFromFile (const cmn::FileURL& location)
{
    if (auto editor = getEditorManager())
        editor->handleRestoreBackup (location);
}

void KivClientWnd::rescanDevices()
{
    if (auto editor = getEditorView())
    {
        // A refusal stops the rescan before anything has changed.
        if (! editor->canClose (false))
            return;

        // The editor is left before the scan, which may end up with another pedal or none.
        switchToPage (pageWelcome, nullptr, false, 0, 0);
    }

    // The message is shown only when the refresh reports failure, not when there is no manager.
    if (deviceManager != nullptr && ! deviceManager->refreshDeviceList())
        if (auto* app = KivMain::getInstanceWithoutCreating())
            app->showMessageSplash ("No supported devices found!", 3000, 1.5f);
}

void KivClientWnd::ejectDevice()
{
    const auto editor = getEditorView();

    // Nothing to eject without an editor, and a refusal keeps the pedal connected.
    if (editor == nullptr || ! editor->canClose (false))
        return;

    // The popups are switched off through the pedal, so this has to happen while it is still open.
    closeDevicePopups();

    // The page switch is not made here but in deviceClosed().
    if (deviceManager != nullptr)
        deviceManager->closeDevice();
}

void KivClientWnd::initOnStartupSteps()
{
    // The start-up timers post this command more than once, and a post may arrive after the scan has started (or
    // while a step here runs a message loop): one start-up per run, or the user would be told of updates twice. The
    // update check returns at once; the scan it starts below waits on the idle flag until the check has ended.
    if (startingUp || (deviceManager != nullptr && deviceManager->isStarted()))
        return;

    // Goes back to its earlier value on every way out. It blocks a second start-up only while this
    // one runs; after that isStarted() does.
    const juce::ScopedValueSetter<bool> starting (startingUp, true);

    // Passes false because the check was not asked for by the user.
    if (auto* adapter = KivMain::getAppAdapter(); adapter != nullptr && adapter->getCheckUpdatesOnStartup())
        checkForUpdates (false);

    // Must follow the check, which lowers the idle flag that the scan waits on.
    if (deviceManager != nullptr)
        deviceManager->startScanning();
}

void KivClientWnd::checkForUpdates (bool userInitiated)
{
    auto* adapter = KivMain::getAppAdapter();

    // A request while a check runs joins it, whose end puts the idle flag back.
    if (adapter == nullptr || isCheckingForLatestVersion())
    {
        // No end callback is given: this call did not lower the idle flag, so it must not raise
        // it.
        checkForLatestVersion (userInitiated);
        return;
    }

    // The port scan waits while the check runs: both would otherwise wait on the network and the ports at once. The
    // check ends on a later message, or with this window: a box shown meanwhile keeps the flag down until it closes.
    const auto wasIdle = adapter->getAppIdleFlag();
    // Lowered before the check starts, so the scan cannot slip in between.
    adapter->setAppIdle (false);
    checkForLatestVersion (userInitiated,
                           [wasIdle]
                           {
                               // Captures only the old flag and looks the adapter up afresh,
                               // because the application may be shutting down. If the flag was up
                               // before, it goes up again only at a busy count of 0; with 1 it
                               // stays down.
                               if (auto* endAdapter = KivMain::findAppAdapter(); endAdapter != nullptr && wasIdle)
                                   endAdapter->setAppIdle (endAdapter->getBusyCount() == 0);
                           });
}

void KivClientWnd::showOnlineBrowser()
{
    const auto current = getCurrentEditorManager();

    // Already online, the patch is not left: nothing to ask about.
    if (current != nullptr && current->getEditorMode() == KivEditorManager::onlineMode)
        return;

    // Going online leaves the patch being edited, so the editor is asked first and the user can
    // refuse.
    if (shownDevice != nullptr && shownDevice->isDeviceOpen())
        if (auto editor = getEditorView(); editor != nullptr && ! editor->canClose (false))
            return;

    // The forum manager does the switch, and only from a pedal editor in front.
    if (current != nullptr && deviceManager != nullptr)
        if (auto* forum = deviceManager->getForumManager())
            forum->showOnlinePatches();
}

void KivClientWnd::showSharedPatches()
{
    const auto current = getCurrentEditorManager();

    if (current == nullptr)
        return;

    // Comes before the mode change because closeDevicePopups() leaves tap tempo and drums alone
    // once the editor is online.
    closeDevicePopups();

    // Without a connected pedal there is no traffic to pause, so the mode is changed directly.
    if (deviceManager == nullptr || deviceManager->getCurrentDevice() == nullptr)
    {
        current->setEditorMode (KivEditorManager::onlineMode, true);
        return;
    }

    // The keepalive and silence checks stand still while the browser is built.
    const auto busy = deviceManager->getCurrentDevice()->holdBusyState();
    // The busy state is held until this function returns, so it covers the whole switch.
    current->setEditorMode (KivEditorManager::onlineMode, true);
}

// Second half of a download: the forum manager has stored the patch and its target cell, and this
// puts them into the editor.
void KivClientWnd::installDownloadedPatch()
{
    const auto editor = getEditorManager();
    auto* forum = deviceManager != nullptr ? deviceManager->getForumManager() : nullptr;

    // Without pedal, editor or forum there is nowhere to install to, and the pending patch is left
    // untouched.
    if (shownDevice == nullptr || editor == nullptr || forum == nullptr)
    {
        switchToPage (pageWelcome, nullptr, true, 0, 0);
        return;
    }

    // Both are copied out and then cleared before the install, so that running the command again
    // does not install the same patch twice.
    const auto cell = forum->getPendingCell();
    const auto patch = forum->getPendingPatch();
    forum->setPendingCell (-1);
    forum->setPendingPatch ({});
    // The editor leaves online mode first, so the patch is installed with the patch editor
    // showing.
    editor->setEditorMode (KivEditorManager::patchEditorMode, true);
    editor->installPatchToCell (cell, patch);
}

void KivClientWnd::openForum()
{
    cmn::UrlOpener::open (juce::URL (KivForumManager::getForumURL()));
}

void KivClientWnd::showDevicesScanLog()
{
    // Trimmed so that a log of blanks or line breaks counts as empty and opens nothing.
    const auto text = deviceManager != nullptr ? deviceManager->getDiagnosticText().trim() : juce::String();

    if (text.isEmpty())
        return;

    // The log is the pedal's own words and port names: shown as plain text, never interpreted.
    auto* content = new juce::TextEditor();
    content->setMultiLine (true, true);
    content->setReadOnly (true);
    content->setCaretVisible (false);
    // The width must be set before the text, because the wrapping and so the text height depend on
    // it. The height of 100 is only provisional.
    content->setSize (460, 100);
    content->setText (text, false);
    // Fits the height to the text within 60 to 300: a text 20 high gives 36 and is raised to 60,
    // one of 200 gives 216, one of 400 gives 416 and is cut to 300.
    content->setSize (460, juce::jlimit (60, 300, content->getTextHeight() + 16));

    cmn::CallOutDialog::launch ("Checking device error", *content, getScreenBounds());
}

void KivClientWnd::toggleDrumsPopup()
{
    const auto current = getCurrentEditorManager();

    // The drums belong to the patch editor, so the command is ignored in online mode and without a
    // pedal.
    if (current == nullptr || current->getEditorMode() == KivEditorManager::onlineMode || shownDevice == nullptr)
        return;

    // The popup points at the chain's rhythm tile; without one (no chain yet, no rhythm in the patch) it is
    // centred.
    juce::Component* anchor = nullptr;

    // Both the effects page and its chain can be null; the anchor then stays null.
    if (auto* page = current->getEffectsEditor())
        if (auto* chain = page->getEffectsChain())
            anchor = chain->findItemByEffectId (KivEffectInfo::rhythmId);

    shownDevice->toggleRhythm (anchor);
}

// Switches off the tuner, tap tempo and drums of the shown pedal. The calls below are toggles, so
// each state is tested first; toggling one that is off would open it.
void KivClientWnd::closeDevicePopups()
{
    if (shownDevice == nullptr)
        return;

    const auto current = getCurrentEditorManager();

    if (shownDevice->isTunerOn() && current != nullptr)
        current->toggleDeviceTuner (nullptr);

    // Same rule as the tap tempo command: nothing in online mode.
    if (shownDevice->isTapTempoOn() && current != nullptr && current->getEditorMode() != KivEditorManager::onlineMode)
        current->toggleTapTempo (nullptr);

    // The conditions of toggleDrumsPopup() apply here too, so callers should run this while the
    // patch editor is still in front.
    if (shownDevice->isRhythmOn())
        toggleDrumsPopup();
}

void KivClientWnd::saveEffectsSetAsPreset()
{
    // Opening a second selector detaches the first, so that only the latest one can deliver a
    // choice.
    if (auto* open = cellSelector.get())
        open->removeListener (this);

    // The command id travels with the selector and comes back in userChooseByCellSelector(), which
    // uses it to recognise its own request.
    auto* selector = new KivCellSelector (deviceManager, saveEffectsSetCmd);
    selector->addListener (this);
    // Remembered so that the destructor or the next opening can remove the listener.
    cellSelector = selector;
    cmn::CallOutDialog::launch (cellSelectorTitle, selector, {});
}

void KivClientWnd::userChooseByCellSelector (int cell, int contextId)
{
    // Ignores answers meant for another request and a negative cell; cell 0 is a valid choice.
    if (contextId != saveEffectsSetCmd || cell < 0)
        return;

    // Applying without a moved set would store the edits into the cell shown, which the user did not choose.
    if (const auto editor = getEditorManager())
        if (editor->retargetEditsToCell (cell))
            editor->applyChanges();
}

// Shows the editing wizard, or runs onClose at once when it is not to be shown, so a caller that
// continues from the callback is not left waiting.
void KivClientWnd::showQuickStartWizard (std::function<void()> onClose, bool force)
{
    auto* adapter = KivMain::getAppAdapter();

    // Forcing overrides the user's wish not to see the wizard, but not a null adapter.
    if (adapter == nullptr || (adapter->getDontShowQuickStart() && ! force))
    {
        // Calling an empty std::function would throw.
        if (onClose)
            onClose();

        return;
    }

    // Set before the launch, so code reacting to the wizard already sees it as shown.
    adapter->setQuickStartShownThisRun (true);
    wizardLauncher() (*this, 0, std::move (onClose));
}

// Unlike showQuickStartWizard() it has no callback, so when the guide is turned off it simply
// returns.
void KivClientWnd::showOnlineGuideWizard (bool force)
{
    auto* adapter = KivMain::getAppAdapter();

    if (adapter == nullptr || (adapter->getDontShowOnlineGuide() && ! force))
        return;

    adapter->setOnlineGuideShownThisRun (true);
    wizardLauncher() (*this, 1, {});
}

// Brings up the pedal's editor, or the welcome page for null.
void KivClientWnd::showDocument (const std::shared_ptr<KivDevice>& device)
{
    // Also true when both are null, so the welcome page is not rebuilt for nothing.
    if (device == shownDevice)
        return;

    if (device != nullptr)
        switchToPage (pageEditor, device, true, 0, 0);
    else
        switchToPage (pageWelcome, nullptr, true, 0, 0);
}

} // namespace dori
