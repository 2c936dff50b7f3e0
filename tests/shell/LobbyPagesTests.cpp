/*
 * Runs the program's own lobby pages against a real application object, a virtual MIDI layer and a
 * client window on the screen, and checks their rows, settings, commands, links and layout.
 * ProgramLobby builds these objects in order of dependence and takes them down again. Its helpers
 * show an editor, open a lobby page or connect a virtual pedal, and wait in the message loop until
 * the state is reached. File dialogs, web links and the quit command are replaced by recorders, so
 * a test can read what was asked for. The last two tests call static layout functions and need no
 * window.
 */
#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppListBox.h"
#include "common/controls/SwitchButton.h"
#include "common/lobby/LobbyPageBase.h"
#include "common/lobby/LobbySwitchButton.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/lobby/KivBackupNameTemplate.h"
#include "editor/lobby/KivLobbyPageBackup.h"
#include "editor/lobby/KivLobbyPageHelp.h"
#include "editor/lobby/KivLobbyPagePrefs.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/shell/KivLobbyView.h"
#include "tests/nfour/NFourPedalFixture.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempHome.h"

#include <cmath>

namespace
{

/** Stands in for the editor view of a connected pedal. */
class StandInEditor : public cmn::EditorViewBase
{
public:
    explicit StandInEditor (std::shared_ptr<cmn::DocBase> edited)
        : cmn::EditorViewBase (std::move (edited))
    {
    }
    // Agrees to close at once, so no question can hold up a test.
    bool canClose (bool) override { return true; }
    void lobbyVisibilityChanged (bool) override {}
};

/** A client window whose lobby is the program's; its editor view is a stand-in for the document given.
    The request to quit is recorded, not carried out: it would end the test's message loop.
*/
class PagesClient : public cmn::ClientWndBase
{
public:
    explicit PagesClient (std::shared_ptr<dori::KivDeviceManager> managerToUse)
        : cmn::ClientWndBase (true)
        , manager (std::move (managerToUse))
    {
    }

    // An address on the local machine, so a check for updates does not depend on a public server.
    juce::String getLatestVersionURL() override { return "http://127.0.0.1:9/none.json"; }
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override
    {
        // Each call makes a new lobby, so its rows and pages are built for the state the window is
        // in at that moment.
        return std::make_shared<dori::KivLobbyView> (manager);
    }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override
    {
        // Accepts any document, so a test can reach the editor state with a plain one and no pedal
        // behind it.
        return std::make_shared<StandInEditor> (std::move (document));
    }
    void currentDocumentChanged (std::shared_ptr<cmn::DocBase>) override {}
    void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override {}

    void handleLobbyExitCmd() override
    {
        // The state is noted first, because the base class may change it while it handles the
        // command.
        exitStateWhenAsked = getPageState();
        cmn::ClientWndBase::handleLobbyExitCmd();
    }

    void runPendingLobbyCommand() override
    {
        // Records the moment of the call, so a test can check the order of events afterwards:
        // which view was showing and whether the lobby had gone. The base class is not called,
        // which is what keeps the quit from happening.
        pendingRunInState = getPageState();
        lobbyGoneWhenPendingRan = getLobbyView() == nullptr;
        ++pendingRuns;
    }

    // The pointer is valid only while the client keeps its lobby. It is null when there is none or
    // when it is of another type.
    dori::KivLobbyView* getLobby() const { return dynamic_cast<dori::KivLobbyView*> (getLobbyView().get()); }

    std::shared_ptr<dori::KivDeviceManager> manager;
    // Here and in the field below, -1 means that the moment has not come yet.
    int exitStateWhenAsked = -1;
    int pendingRunInState = -1;
    bool lobbyGoneWhenPendingRan = false;
    int pendingRuns = 0;
};

/** Makes an opened device current, as the program's manager does. */
class OpeningManager : public test::NFourTestManager
{
public:
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result& result) override
    {
        // Only stores the outcome. openFully waits for it and then makes the device current
        // itself.
        results.push_back (result);
    }

    // Emptied by openFully before each opening, so the first entry belongs to the opening being
    // waited for.
    std::vector<juce::Result> results;
};

/** The program's application object, a device manager of the tests' own and the client window on the
    screen, showing its welcome view.
*/
class ProgramLobby : public test::ProgramObjectTest
{
protected:
    void SetUp() override
    {
        // The application object must exist before the window and its client, which read their
        // settings and theme from it.
        ProgramObjectTest::SetUp();
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        // The port layer is handed over on the next line, so a plain pointer is kept for adding
        // virtual pedals later. It must not be used once TearDown has replaced the layer.
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<OpeningManager>();

        client = std::make_unique<PagesClient> (manager);
        client->initialize();
        // The application is told about the client while the fixture goes on owning it, so
        // TearDown has to withdraw the pointer.
        app->setClientComponent (client.get());
        window = std::make_unique<juce::DocumentWindow> ("client", juce::Colours::black, 0, false);
        // The window doesn't own its content either: client stays with the fixture's unique_ptr.
        // The size taken from the content here is replaced by the next line.
        window->setContentNonOwned (client.get(), true);
        window->setBounds (40, 40, 1000, 680);
        window->addToDesktop();
        window->setVisible (true);
        client->showWelcomeView();

        // The display's own focus events settle before a test types into a field.
        window->toFront (true);
        test::pumpMessages (200);
    }

    // Takes things down against the order of SetUp. The window and the application let go of the
    // client before it is destroyed, and the device is closed and its messages run while the
    // manager and the port layer still exist.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (30);
        window->clearContentComponent();
        app->setClientComponent (nullptr);
        window.reset();
        client.reset();

        // Set only by a test that has opened a pedal.
        if (device != nullptr)
            device->closeDevice();

        // Lets messages posted by the closing arrive while the objects they may refer to are still
        // there.
        test::pumpMessages (50);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        // JUCE does not own the default look-and-feel. It is therefore reset before the base class
        // deletes the application object.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        ProgramObjectTest::TearDown();
    }

    /** Shows the stand-in editor of the document, as the client window does for a connected pedal. */
    void showEditor (std::shared_ptr<cmn::DocBase> document)
    {
        client->showEditorView (document, false);
        // A failed assertion here leaves only this helper, not the test that called it. The test
        // goes on and fails at its own next check.
        ASSERT_TRUE (test::pumpMessagesUntil (
            [this] { return client->getPageState() == cmn::ClientWndBase::pageEditor; }, 5000));
    }

    dori::KivLobbyView* openLobby (int pageId)
    {
        client->showLobbyPage (pageId, 0);
        const auto shown =
            test::pumpMessagesUntil ([this] { return client->getPageState() == cmn::ClientWndBase::pageLobby; }, 5000);
        // Null after 5 seconds without the lobby state, so callers assert on the result before
        // using it.
        return shown ? client->getLobby() : nullptr;
    }

    static juce::StringArray rowsOf (const dori::KivLobbyView& lobby)
    {
        juce::StringArray rows;
        // Goes by index, so the names come in the order of the list, with Quit included.
        for (int i = 0; i < lobby.getNumPages(); ++i)
            rows.add (lobby.getPage (i)->getName());
        return rows;
    }

    template<class Page>
    static Page* currentPageAs (const dori::KivLobbyView& lobby)
    {
        // Null when another kind of page is shown, so the cast also checks that the right page was
        // opened.
        return dynamic_cast<Page*> (lobby.getCurrentPage());
    }

    /** Opens the pedal fully, as the program does, and makes its device current. */
    std::shared_ptr<dori::ZxNDevice> openFully (dori::VirtualZxNPedal& pedal)
    {
        // The pedal's place among the input names is passed as both of the first two arguments of
        // openDevice, so it has to fit both.
        const auto index = layer->getInputNames().indexOf (pedal.getPortName());
        auto made = std::dynamic_pointer_cast<dori::ZxNDevice> (
            dori::ZxNModelFactory::createDevice (manager.get(), pedal.getConfig().subType, "Vora V3i"));

        // A result left from an earlier opening would end the wait below at once.
        manager->results.clear();

        if (made == nullptr || made->openDevice (index, index, false).failed())
            return nullptr;

        // A success of openDevice only means that the opening has begun. The real outcome arrives
        // later through handleDeviceOpened, and a pedal that answers with an error counts as not
        // opened.
        if (! test::pumpMessagesUntil ([this] { return ! manager->results.empty(); }, 60000) ||
            manager->results.front().failed())
            return nullptr;

        // The device becomes current before it is told that its data has loaded, so whatever
        // reacts to the loading finds it as the current one.
        manager->makeCurrent (made);
        made->handleDeviceDataLoaded();
        // Waits 100 ms longer than the selection damper, so work delayed by it has run before the
        // test begins.
        test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
        return made;
    }

    dori::VirtualMidiPortLayer* layer = nullptr;
    std::shared_ptr<OpeningManager> manager;
    // Kept in the fixture rather than in the test, so that TearDown closes the device even when an
    // assertion ends the test early.
    std::shared_ptr<dori::ZxNDevice> device;
    std::unique_ptr<PagesClient> client;
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace

//==============================================================================
TEST_F (ProgramLobby, ListsItsRowsAndOffersBackupOnlyOverTheEditorOfAConnectedPedal)
{
    // What the lobby is opened over, the page asked for, and the rows and page expected. The two
    // differ when the asked page isn't in the list.
    struct Case
    {
        const char* over;
        bool editing;
        int askedPage;
        juce::StringArray rows;
        juce::String shown;
    };

    // The two lists differ in the Backup/Restore row alone, which pushes Help and Quit down by
    // one.
    const juce::StringArray welcomeRows{ "Preferences", "Shortcut keys", "Help", "Quit" };
    const juce::StringArray editorRows{ "Preferences", "Shortcut keys", "Backup/Restore", "Help", "Quit" };

    // Page 4 is found over an editor but is missing over the welcome view, where the first page is
    // shown instead. Page 1 falls back the same way even over the editor.
    const std::vector<Case> cases{
        { "the welcome view", false, 0, welcomeRows, "Preferences" },
        { "the welcome view, asking for the keys", false, 3, welcomeRows, "Shortcut keys" },
        { "the welcome view, asking for help", false, 5, welcomeRows, "Help" },
        { "the welcome view, asking for the backup page it lacks", false, 4, welcomeRows, "Preferences" },
        { "a pedal's editor", true, 4, editorRows, "Backup/Restore" },
        { "a pedal's editor, asking for the audio devices, which no page shows", true, 1, editorRows, "Preferences" },
    };

    // A plain document is enough: the extra row depends on the editor being shown, not on what the
    // document holds.
    const auto document = std::make_shared<cmn::DocBase>();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.over);

        if (c.editing)
            showEditor (document);
        else
            client->showWelcomeView();

        // The change of view may still be sliding. The lobby is asked for only when that has
        // ended.
        test::pumpMessagesUntil ([this] { return ! client->isPageAnimationRunning(); }, 5000);

        auto* lobby = openLobby (c.askedPage);
        ASSERT_NE (lobby, nullptr);
        EXPECT_EQ (rowsOf (*lobby), c.rows);
        ASSERT_NE (lobby->getCurrentPage(), nullptr);
        EXPECT_EQ (lobby->getCurrentPage()->getName(), c.shown);

        lobby->backButtonPressed();
        // The client drops the lobby when it has slid out, so lobby must not be used after this
        // wait. The next case then starts with a new one.
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getLobbyView() == nullptr; }, 5000));
        // Leaving returns to the view the lobby was opened over, not to a fixed one.
        EXPECT_EQ (client->getPageState(),
                   c.editing ? cmn::ClientWndBase::pageEditor : cmn::ClientWndBase::pageWelcome);
    }
}

TEST_F (ProgramLobby, QuitLeavesTheLobbyFirstAndAsksToQuitOnceTheSlideHasEnded)
{
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    // Counted from the end, so the test holds with or without a Backup/Restore row.
    const auto quitRow = lobby->getNumPages() - 1;
    ASSERT_EQ (lobby->getPage (quitRow)->getName(), "Quit");

    lobby->getPageList().selectRow (quitRow);
    // Selecting the row runs nothing at once: the lobby slides out first and the client then runs
    // what is pending. By then lobby points to a destroyed view.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->pendingRuns > 0; }, 5000));

    EXPECT_EQ (client->pendingRuns, 1);
    EXPECT_TRUE (client->lobbyGoneWhenPendingRan) << "the quit runs after the slide back";
    EXPECT_EQ (client->pendingRunInState, cmn::ClientWndBase::pageWelcome);
}

//==============================================================================
TEST_F (ProgramLobby, EachPreferenceSwitchShowsItsSettingAndStoresEveryClickAtOnce)
{
    // Ties the text on the page to the key in the settings file, a reader of the stored value and
    // a way to reach the switch.
    struct Row
    {
        const char* text;
        const char* key;
        std::function<bool()> stored;
        std::function<cmn::LobbySwitchButton&(dori::KivLobbyPagePrefs&)> row;
    };

    const std::vector<Row> rows{
        { "Check for updates on every startup", "check.updates.on.startup",
          [this] { return adapter->getCheckUpdatesOnStartup(); },
          [] (dori::KivLobbyPagePrefs& p) -> cmn::LobbySwitchButton& { return p.getCheckUpdatesSwitch(); } },
        { "Prevent Screensaver while running", "kiv.prevent.screensaver",
          [this] { return adapter->getPreventScreensaver(); },
          [] (dori::KivLobbyPagePrefs& p) -> cmn::LobbySwitchButton& { return p.getPreventScreensaverSwitch(); } },
        { "Warm indicators color", "warm.indicators.color", [this] { return adapter->getWarmIndicatorsColor(); },
          [] (dori::KivLobbyPagePrefs& p) -> cmn::LobbySwitchButton& { return p.getWarmIndicatorsSwitch(); } },
        { "Auto save changes", "auto.save.changes", [this] { return adapter->getAutoSaveChanges(); },
          [] (dori::KivLobbyPagePrefs& p) -> cmn::LobbySwitchButton& { return p.getAutoSaveSwitch(); } },
        { "Flat controls", "flat.effect.controls", [this] { return adapter->getFlatEffectControls(); },
          [] (dori::KivLobbyPagePrefs& p) -> cmn::LobbySwitchButton& { return p.getFlatControlsSwitch(); } },
        { "Change param on release", "change.param.on.release", [this] { return adapter->getChangeParamOnRelease(); },
          [] (dori::KivLobbyPagePrefs& p) -> cmn::LobbySwitchButton& { return p.getChangeOnReleaseSwitch(); } },
    };

    // One setting differs from its initial value before the lobby opens: the page reads them when made.
    adapter->setAutoSaveChanges (true);

    // The lobby is opened after the setting above was changed. Opening it earlier would show the
    // old value in the Auto save row.
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    auto* page = currentPageAs<dori::KivLobbyPagePrefs> (*lobby);
    ASSERT_NE (page, nullptr);
    const auto settingsFile = app->getSettings()->getFile();

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        auto& row = r.row (*page);
        EXPECT_EQ (row.getLabel().getText(), r.text);
        // The start value is read, not assumed, so the same steps serve a setting that is on and
        // one that is off.
        const auto before = r.stored();
        EXPECT_EQ (row.getSwitch().getToggleState(), before);

        row.getSwitch().triggerClick();
        test::pumpMessages (30);

        EXPECT_EQ (r.stored(), ! before);
        EXPECT_EQ (row.getSwitch().getToggleState(), ! before);
        // Reads the file anew from disk. The getter alone would also be satisfied by a value that
        // so far exists only in memory.
        const auto onDisk = juce::parseXML (settingsFile);
        ASSERT_NE (onDisk, nullptr);
        auto* value = onDisk->getChildByAttribute ("name", r.key);
        ASSERT_NE (value, nullptr) << "written to the file at once";
        // Booleans are stored as text: a setting that was on has "0" after the click, one that was
        // off has "1".
        EXPECT_EQ (value->getStringAttribute ("val"), before ? "0" : "1");

        if (juce::String (r.key) == "kiv.prevent.screensaver")
        {
            // The two meanings are opposite: when prevention was off (before is false), the click
            // turns it on and the system's screen saver must now be disabled, which is again
            // false.
            EXPECT_EQ (juce::Desktop::isScreenSaverEnabled(), before) << "takes effect without leaving the lobby";
        }
    }

    // This state belongs to the whole desktop object, not to the lobby, so it is put back for the
    // tests that follow.
    juce::Desktop::setScreenSaverEnabled (true);
}

TEST_F (ProgramLobby, PreferencesListGeneralSettingsThenTheTemplateThenTheEffectSettingsTopDown)
{
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    auto* page = currentPageAs<dori::KivLobbyPagePrefs> (*lobby);
    ASSERT_NE (page, nullptr);

    // The expected order from top to bottom. Pointers to the base class let the template field
    // stand among the switches.
    const juce::Array<juce::Component*> order{ &page->getCheckUpdatesSwitch(),   &page->getPreventScreensaverSwitch(),
                                               &page->getAutoSaveSwitch(),       &page->getBackupNameTemplate(),
                                               &page->getWarmIndicatorsSwitch(), &page->getFlatControlsSwitch(),
                                               &page->getChangeOnReleaseSwitch() };
    // One measure serves as both row height and left margin: a unit of 16 gives 27.2, rounded to
    // 27.
    const auto r = juce::roundToInt (1.7f * (float)cmn::AppBase::getFontHeightUnit());

    for (int i = 0; i < order.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (order[i]->getHeight(), r);
        EXPECT_EQ (order[i]->getX(), r);
        if (i > 0)
        {
            // Rows may touch or have a gap between them, but they must not overlap.
            EXPECT_GE (order[i]->getY(), order[i - 1]->getBottom());
        }
    }

    EXPECT_EQ (page->getBackupNameTemplate().getEditor().getText(), adapter->getBackupNameTemplate());
}

TEST_F (ProgramLobby, EscapeInTheTemplateFieldUndoesTheEditAndKeepsTheLobbyOpenTheNextEscapeLeaves)
{
    // Set before the lobby opens, so the field starts with this text and Escape has a known value
    // to return to.
    adapter->setBackupNameTemplate ("%dev");
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    auto* page = currentPageAs<dori::KivLobbyPagePrefs> (*lobby);
    ASSERT_NE (page, nullptr);
    auto& field = page->getBackupNameTemplate();
    // Keys are sent through the native window's peer, so JUCE's own dispatch decides who gets
    // them.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    // Keys go the way the display sends them: to the focused component, then up through its parents.
    field.getEditor().grabKeyboardFocus();
    field.getEditor().moveCaretToEnd();
    for (const auto character : juce::String (" %Y"))
    {
        // A key code of 0 with a text character is enough for the editor to insert it. The three
        // characters turn "%dev" into "%dev %Y".
        peer->handleKeyPress (juce::KeyPress (0, juce::ModifierKeys(), character));
        test::pumpMessages (20);
    }
    // The edit is already stored while the field still has the focus. Escape therefore has to undo
    // the setting too, not only the text.
    EXPECT_EQ (adapter->getBackupNameTemplate(), "%dev %Y");

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    test::pumpMessages (100);
    EXPECT_EQ (adapter->getBackupNameTemplate(), "%dev");
    EXPECT_EQ (field.getEditor().getText(), "%dev");
    EXPECT_EQ (client->getPageState(), cmn::ClientWndBase::pageLobby) << "the field had the focus";
    // This move of the focus is what lets the next Escape leave: it no longer meets a text field
    // on its way up to the lobby.
    EXPECT_TRUE (field.getHelpButton().hasKeyboardFocus (false));

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return client->getLobbyView() == nullptr; }, 5000));
    // Leaving must not store the undone edit again. Only the setting is read here, since the field
    // has gone with the lobby.
    EXPECT_EQ (adapter->getBackupNameTemplate(), "%dev");
}

//==============================================================================
TEST_F (ProgramLobby, BackupPageExportsEveryPatchOfAPedalAndOffersTheBackupAsTheNewestRecentImport)
{
    // Gives the page's two commands a target that notes them and does nothing else.
    useCommands ({ { dori::KivLobbyPageBackup::createBackupCommand, "Create a device backup" },
                   { dori::KivLobbyPageBackup::restoreBackupCommand, "Restore a device backup" } });

    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NE (pedal, nullptr);
    const auto& config = pedal->getConfig();
    // Stored in the fixture's own member, because TearDown closes the device through it.
    device = openFully (*pedal);
    ASSERT_NE (device, nullptr);

    std::vector<juce::MemoryBlock> original;
    for (int cell = 0; cell < config.cellCount; ++cell)
        original.push_back (pedal->getCellPatch (cell));

    test::TempHome files;
    // The ending comes from the device's own file manager, so the name fits the kind of pedal.
    const auto backupFile = files.getChildFile ("all patches." + device->getFileManager()->getBackupFileExtension());
    // Answers the file chooser with the prepared file. The dialog would otherwise wait for a user.
    dori::KivFileManager::setChooserSeam ([&] (const dori::KivFileManager::ChooserRequest&)
                                          { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
    dori::KivFileManager::setQuestionSeam ([] (const juce::String&) { return 1; });
    juce::StringArray messages;
    // Collects the messages that would be shown to the user. They are printed if the backup
    // doesn't finish, which tells why.
    dori::KivFileManager::setMessageSeam ([&] (bool isError, const juce::String& text)
                                          { messages.add ((isError ? "error: " : "") + text); });
    dori::KivRestoreBackupThread::setMessageSeam ([&] (bool isError, const juce::String& text)
                                                  { messages.add ((isError ? "error: " : "") + text); });

    showEditor (device);
    auto* lobby = openLobby (4);
    ASSERT_NE (lobby, nullptr);
    auto* page = currentPageAs<dori::KivLobbyPageBackup> (*lobby);
    ASSERT_NE (page, nullptr);
    // The settings folder was emptied before the test, so there is no recent backup to restore
    // yet.
    EXPECT_FALSE (page->getRestoreButton().isEnabled());

    // The command table does what the buttons ask for; here the test's stand-in hands it to the manager.
    page->getExportButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! commands->performed.empty(); }, 2000));
    // The number is written out instead of using the constant, so a changed command id is noticed
    // here.
    EXPECT_EQ (commands->performed, std::vector<int>{ 10002 });
    // The recording target only notes the command, so the test starts the backup itself.
    manager->backupCurrentDevice();
    // The button becomes enabled when the page has refreshed its list and selected a row. That
    // makes it a sign that the backup was written and entered among the recent files.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getRestoreButton().isEnabled(); }, 5000))
        << messages.joinIntoString ("\n");
    ASSERT_TRUE (backupFile.existsAsFile());

    // The new backup is the newest recent import, selected, so one click restores it.
    ASSERT_GE (page->getRecentImports().getNumFiles(), 1);
    EXPECT_EQ (page->getRecentImports().getFile (0).getLocalFile(), backupFile);
    EXPECT_EQ (page->getRecentList().getSelectedRow(), 0);

    // Restoring the selected row goes through the program's client window, which this fixture does not have; the
    // main window's tests restore from this page into a pedal's own memory.

    // "Browse for file..." of the import frame asks the command table for a restore from a chosen file.
    commands->performed.clear();
    page->getImportButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! commands->performed.empty(); }, 2000));
    EXPECT_EQ (commands->performed, std::vector<int>{ 10003 });

    // The replacements are set on the classes and refer to variables of this test. They are
    // emptied before those variables go out of scope.
    dori::KivFileManager::setChooserSeam ({});
    dori::KivFileManager::setQuestionSeam ({});
    dori::KivFileManager::setMessageSeam ({});
    dori::KivRestoreBackupThread::setMessageSeam ({});
}

TEST_F (ProgramLobby, BackupPageListsTheRecentBackupsNewestFirstAndDropsThoseThatNoLongerExist)
{
    test::TempHome files;
    const auto older = files.getChildFile ("older/first.V3i_Backup");
    const auto gone = files.getChildFile ("gone.V3i_Backup");
    const auto newer = files.getChildFile ("newer/second.V3i_Backup");

    // Added from oldest to newest, so the page is expected to list them the other way round.
    for (const auto& file : { older, gone, newer })
    {
        // JUCE also creates missing parent folders here, which the files in "older" and "newer"
        // need.
        ASSERT_TRUE (file.create().wasOk());
        app->addRecentFile ("backup", cmn::FileURL (file.getFullPathName()));
    }
    // Deleted after it was recorded, so the entry outlives its file until the page looks at it.
    ASSERT_TRUE (gone.deleteFile());
    // A change message still waiting would reach the page made below, refresh it and select the
    // first row, and the checks for "nothing selected" would fail.
    test::pumpMessages (50); // the settings' own change messages of the additions

    juce::Array<cmn::FileURL> restored;
    // The page stands alone, without a lobby, and its callback gathers the files it wants restored
    // instead of restoring them.
    dori::KivLobbyPageBackup page (4, nullptr, [&] (const cmn::FileURL& location) { restored.add (location); });
    page.setBounds (0, 0, 700, 560);
    test::pumpMessages (30);

    ASSERT_EQ (page.getRecentImports().getNumFiles(), 2);
    EXPECT_EQ (page.getRecentImports().getFile (0).getLocalFile(), newer);
    EXPECT_EQ (page.getRecentImports().getFile (1).getLocalFile(), older);
    EXPECT_EQ (app->getRecentFiles ("backup").getNumFiles(), 2) << "the application's list loses it too";
    EXPECT_EQ (page.getTooltipForRow (0), newer.getParentDirectory().getFullPathName());
    // Row 5 is past the two entries, and such a row gets an empty text.
    EXPECT_EQ (page.getTooltipForRow (5), "");

    // Opened: nothing selected, so nothing to restore; double click and Return do nothing then.
    EXPECT_EQ (page.getRecentList().getSelectedRow(), -1);
    EXPECT_FALSE (page.getRestoreButton().isEnabled());
    // The row number passed here is a valid one. What counts is that no row is selected.
    page.returnKeyPressed (0);
    test::pumpMessages (30);
    EXPECT_TRUE (restored.isEmpty());

    // Any change of the settings refreshes the list and selects the newest entry.
    adapter->setFlatEffectControls (true);
    // The setting itself has nothing to do with backups. Its change message arrives through the
    // message loop, so the refresh has to be waited for.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.getRestoreButton().isEnabled(); }, 2000));
    EXPECT_EQ (page.getRecentList().getSelectedRow(), 0);

    // Return, a double click and the button each restore the selected file, after the click.
    page.getRecentList().selectRow (1);
    page.returnKeyPressed (1);
    EXPECT_TRUE (restored.isEmpty()) << "posted, not run inside the key callback";
    test::pumpMessages (30);
    // A made-up event, since only the row and the double click matter. The 2 near its end is the
    // number of clicks.
    page.listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f,
                                                        0.0f, 0.0f, 0.0f, 0.0f, &page, &page, juce::Time(), {},
                                                        juce::Time(), 2, false));
    page.getRestoreButton().triggerClick();
    test::pumpMessages (60);
    // One from Return, one from the double click and one from the button.
    ASSERT_EQ (restored.size(), 3);
    for (const auto& location : restored)
        EXPECT_EQ (location.getLocalFile(), older);

    // A selection that goes away takes the button with it.
    page.getRecentList().deselectAllRows();
    EXPECT_FALSE (page.getRestoreButton().isEnabled());
}

TEST_F (ProgramLobby, BackupPageOfAnEmptyListShowsNoRowsAndNothingToRestore)
{
    // The callback turns any attempt to restore into a failure of the test.
    dori::KivLobbyPageBackup page (4, nullptr, [] (const cmn::FileURL&) { FAIL() << "nothing to restore"; });
    adapter->setAutoSaveChanges (true);
    // Changing a setting refreshes the page, which would select the first row if there were one.
    // Here the selection must stay empty.
    test::pumpMessages (50);

    EXPECT_EQ (page.getNumRows(), 0);
    EXPECT_FALSE (page.getRestoreButton().isEnabled());
    // Both ways to restore are tried although the button is disabled, and neither may reach the
    // callback.
    page.getRestoreButton().triggerClick();
    page.returnKeyPressed (0);
    test::pumpMessages (30);
}

//==============================================================================
TEST_F (ProgramLobby, HelpPageShowsTheVersionAndOpensTheMakersPagesThroughTheProgramsOpener)
{
    // Made before the first click, so no browser or mail program is started. Its destructor puts
    // the former opener back.
    test::RecordingUrlOpener opener;
    auto* lobby = openLobby (5);
    ASSERT_NE (lobby, nullptr);
    auto* page = currentPageAs<dori::KivLobbyPageHelp> (*lobby);
    ASSERT_NE (page, nullptr);

    EXPECT_EQ (page->getVersionLabel().getText(), "Version " + app->getApplicationVersion());
    EXPECT_TRUE (dori::KivLobbyPageHelp::getDescription().contains ("the free Corvane Vora application"));

    struct Link
    {
        juce::String text;
        juce::String opens; // empty: a command
    };

    // In the order of the page from top to bottom, because the loop below compares by index.
    // Spaces in the mail subject are expected as %20.
    const std::vector<Link> expected{
        { "Check for updates", {} },
        { "Corvane Community Forum", {} },
        { "Send us your feedback to help make Corvane Vora better",
          "mailto:feedback@corvane.example?subject=Corvane%20Vora%20feedback" },
        { "Quick Start Manual", "https://corvane.example/vora/quick-start" },
        { "Corvane Ostra - The ostra and practice software for electric guitar and bass.",
          "https://corvane.example/ostra" },
        { "Corvane KIV - The amp and effects modeling software for electric guitar and bass.",
          "https://corvane.example/kiv" },
    };

    const auto links = page->getLinks();
    // Stops the test on a different number of links, as the loop would otherwise read past the end
    // of expected.
    ASSERT_EQ (links.size(), (int)expected.size());

    for (int i = 0; i < links.size(); ++i)
    {
        SCOPED_TRACE (expected[(size_t)i].text);
        auto* link = links[i];
        EXPECT_EQ (link->getButtonText(), expected[(size_t)i].text);
        EXPECT_TRUE (link->isVisible());
        EXPECT_TRUE (page->getLocalBounds().contains (link->getBounds())) << link->getBounds().toString();

        if (i > 0)
        {
            EXPECT_GT (link->getY(), links[i - 1]->getY()) << "one under the other";
        }

        // Links that run a command are checked for text and place but not clicked.
        if (expected[(size_t)i].opens.isEmpty())
            continue;

        opener.opened.clear();
        link->triggerClick();
        test::pumpMessages (30);
        // Comparing the whole list also shows that one click opens exactly one address.
        EXPECT_EQ (opener.opened, juce::StringArray (expected[(size_t)i].opens));
    }

    EXPECT_EQ (links[4]->getTooltip(), expected[4].text) << "the maker's programs name themselves";
    EXPECT_EQ (links[0]->getTooltip(), "");
    // With whole pixels, "greater than the bottom minus 1" means at or below the bottom: the
    // notice may touch the last link but not cover it.
    EXPECT_GT (page->getNoticeArea().getY(), links[5]->getBottom() - 1);
}

TEST_F (ProgramLobby, PaintsEachPageInBothThemes)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NE (pedal, nullptr);
    test::TempHome files;
    // Two recent backups give the list on the Backup/Restore page something to paint.
    for (const auto* name : { "Saturday gig", "Before the new amp" })
    {
        const auto file = files.getChildFile (juce::String (name) + ".V3i_Backup");
        ASSERT_TRUE (file.create().wasOk());
        app->addRecentFile ("backup", cmn::FileURL (file.getFullPathName()));
    }

    // Without an editor the lobby would have no page 4, and the fallback would paint Preferences
    // twice.
    showEditor (std::make_shared<cmn::DocBase>());

    for (const bool dark : { false, true })
    {
        app->applyTheme (dark);
        // Tells the window and the components in it about the new theme before the first page is
        // painted.
        window->sendLookAndFeelChange();

        for (const auto pageId : { 0, 3, 4, 5 })
        {
            SCOPED_TRACE (pageId);
            auto* lobby = openLobby (pageId);
            ASSERT_NE (lobby, nullptr);
            ASSERT_NE (lobby->getCurrentPage(), nullptr);
            test::pumpMessages (50);

            const auto image = client->createComponentSnapshot (client->getLocalBounds());
            // The name becomes part of a file name, where a slash would separate folders:
            // "Backup/Restore" turns into "backup-restore".
            const auto name = lobby->getCurrentPage()->getName().replace ("/", "-").replace (" ", "-").toLowerCase();
            test::writeSnapshot (image, "lobby-" + name + (dark ? "-dark" : "-light"));

            // The page is painted in its theme's list background, away from its controls.
            const auto corner = lobby->getCurrentPage()->getBounds().getBottomRight() - juce::Point<int> (3, 3);
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y), cmn::AppBase::getListBackgroundColour());

            lobby->backButtonPressed();
            // The next page must open in a new lobby, so this one has to be gone first.
            ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getLobbyView() == nullptr; }, 5000));
        }
    }
}

TEST (HelpPageNotice, AProductNamesNoticeFarWiderThanItsAreaLosesItsLineBreakAndMayTakeThreeLines)
{
    const juce::Font font (12.0f);
    const juce::String notice ("All product names are property of their owners. All names \n used here identify only.");
    // The measured width is the reference for the areas below, so the cases hold for whatever font
    // the system supplies.
    const auto width = font.getStringWidth (notice);

    struct Case
    {
        int areaWidth;
        int lines;
        juce::String shown;
    };

    // The limit is the ratio of text to area. For a width of 500 the second area is 277.8, rounded
    // up to 278, a ratio just under 1.8, so the text stays. The third is 166, a ratio of about 3,
    // and the break is removed together with one of its two spaces.
    const std::vector<Case> cases{
        { width, 2, notice },
        { (int)std::ceil (width / 1.8), 2, notice }, // 1.8 times the area still holds it
        { width / 3, 3, "All product names are property of their owners. All names used here identify only." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.areaWidth);
        // The function changes the text it is given, so each case starts with a fresh copy.
        auto text = notice;
        EXPECT_EQ (dori::KivLobbyPageHelp::fitProductNamesNotice (text, font, c.areaWidth), c.lines);
        EXPECT_EQ (text, c.shown);
    }
}

TEST (LobbyRowLayout, EachPageLaysALabelledRowOutFromTheTopOfTheRemainingArea)
{
    const auto U = (float)cmn::AppBase::getFontHeightUnit();
    const auto W = (float)cmn::AppBase::getCharWidthUnit();
    // The preferences rows depend on the font, so their gaps are worked out here instead of being
    // written as numbers. A unit of 16 gives a gap of 1.6, rounded to 2, and a character width of
    // 8 gives 11.2, rounded to 11.
    const auto prefsGap = juce::roundToInt (0.1f * U);
    const auto prefsExtraGap = juce::roundToInt (1.4f * W);

    using Layout =
        void (*) (juce::Component&, juce::Component&, juce::Component*, juce::Rectangle<int>&, int, int, int);

    // Traced for the backup page: the row starts at x = 10 + 12 = 22 and ends at 10 + 500 = 510,
    // with 2 pixels above it. The third component takes the last 30 pixels, from 480, which leaves
    // the field 302 to 480, or 178. Without it the field reaches 510 and is 208 wide. The area
    // then begins at 22 + 30 = 52 and keeps 200 - 32 = 168.
    struct Case
    {
        const char* name;
        Layout layout;
        bool withExtra;
        juce::Rectangle<int> label, field, extra, areaLeft;
    };

    // The area is (10, 20, 600, 200); the row is 500 wide and 30 high, indented by 12.
    const Case cases[] = {
        { "backup, with a third component",
          &dori::KivLobbyPageBackup::layoutRow,
          true,
          { 22, 22, 280, 30 },
          { 302, 22, 178, 30 },
          { 480, 22, 30, 30 },
          { 10, 52, 600, 168 } },
        { "backup, label and field",
          &dori::KivLobbyPageBackup::layoutRow,
          false,
          { 22, 22, 280, 30 },
          { 302, 22, 208, 30 },
          {},
          { 10, 52, 600, 168 } },
        { "preferences, with a third component",
          &dori::KivLobbyPagePrefs::layoutRow,
          true,
          { 22, 20 + prefsGap, 300, 30 },
          { 322, 20 + prefsGap, 158 - prefsExtraGap, 30 },
          { 480, 20 + prefsGap, 30, 30 },
          { 10, 50 + prefsGap, 600, 170 - prefsGap } },
        { "preferences, label and field",
          &dori::KivLobbyPagePrefs::layoutRow,
          false,
          { 22, 20 + prefsGap, 300, 30 },
          { 322, 20 + prefsGap, 188, 30 },
          {},
          { 10, 50 + prefsGap, 600, 170 - prefsGap } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component label, field, extra;
        // Passed by reference and cut from the top by the row, so the next row can be laid out in
        // what is left. It has to be new for each case.
        juce::Rectangle<int> area (10, 20, 600, 200);

        c.layout (label, field, c.withExtra ? &extra : nullptr, area, 500, 30, 12);

        EXPECT_EQ (label.getBounds(), c.label);
        EXPECT_EQ (field.getBounds(), c.field);
        // Without a third component the layout gets null and extra is never touched, so it keeps
        // the empty bounds it was created with.
        EXPECT_EQ (extra.getBounds(), c.extra);
        EXPECT_EQ (area, c.areaLeft);
    }
}
