/*
 * Drives the real client window through its life and checks what opening, running and destroying
 * it leave behind: stored key changes, screen-saver state, start-up scan, update check, dialogs
 * and menu entries. Most tests prepare settings or environment first, call openWindow(), pump
 * messages until the expected state appears, then destroy the window with window.reset(). That
 * order matters, because the window reads its inputs while opening and saves or gives back state
 * while closing. The settings, adapter and command manager outlive a window, so a test can inspect
 * them afterwards or carry them into the next one.
 */
#include "common/app/AppDialogs.h"
#include "common/app/ScopedWaitCursor.h"
#include "editor/param_controls/KivPopupMenus.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TimingTry.h"
#include "tests/support/net/HostileHttpServer.h"
#include "tests/support/net/LocalHttpServer.h"

namespace
{

/** Hands every dialog to the toolkit's own and writes down the splash messages' texts. */
class RecordingDialogs : public cmn::AppDialogs
{
public:
    explicit RecordingDialogs (std::shared_ptr<cmn::AppDialogs> toolkitDialogs)
        : toolkit (std::move (toolkitDialogs))
    {
    }

    std::unique_ptr<juce::Component> showSplashMessage (const juce::AttributedString& text, int timeMs,
                                                        std::function<void (bool)> visibilityChanged) override
    {
        // The text is noted before forwarding, so the list keeps the order of the calls. getText()
        // drops fonts and colours, which lets a test compare plain strings.
        splashes.add (text.getText());
        return toolkit->showSplashMessage (text, timeMs, std::move (visibilityChanged));
    }

    juce::Component* showFullClientDialog (juce::Component& c, const juce::String& title, juce::Component* content,
                                           int a, int b, float f) override
    {
        return toolkit->showFullClientDialog (c, title, content, a, b, f);
    }

    bool dismissParentDialog (juce::Component& component) override { return toolkit->dismissParentDialog (component); }
    void dismissAllCallOuts() override { toolkit->dismissAllCallOuts(); }

    // Shared ownership keeps the wrapped dialogs alive for as long as this recorder is installed
    // in their place.
    std::shared_ptr<cmn::AppDialogs> toolkit;
    juce::StringArray splashes;
};

class ClientWnd : public test::MainWindowFixture
{
protected:
    // This is the live set owned by the command manager, not a copy, so changes made here take
    // effect at once and remain after the window is destroyed.
    juce::KeyPressMappingSet& mappings() { return *adapter->getCommandManager()->getKeyMappings(); }

    // Parses the stored text on each call. The result is null when the key is missing or its text
    // is not valid XML, so callers assert on it before reading attributes.
    std::unique_ptr<juce::XmlElement> storedMappings() { return app->getSettings()->getXmlValue ("sortcuts"); }

    /** The command a key runs now, as the key-mapping set resolves it (0 for none). */
    int commandOfKey (const juce::KeyPress& key) { return mappings().findCommandForKeyPress (key); }
};

// commandModifier is Ctrl on Windows and Linux and Cmd on macOS. The text character of 0 lets the
// key match whatever character a press carries.
const juce::KeyPress ctrlB ('b', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress ctrlK ('k', juce::ModifierKeys::commandModifier, 0);

} // namespace

TEST_F (ClientWnd, WritesShortcutsWithNoChildrenWhenTheUserChangedNothing)
{
    openWindow();
    // Saving happens in the window's destructor, so the stored value can be read only after this.
    window.reset();

    const auto stored = storedMappings();
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("KEYMAPPINGS"));
    // The mark says the element holds differences from the defaults. With no children it therefore
    // means "exactly the defaults", not "no keys at all".
    EXPECT_EQ (stored->getIntAttribute ("basedOnDefaults"), 1);
    EXPECT_EQ (stored->getNumChildElements(), 0);
}

TEST_F (ClientWnd, WritesOnlyTheUsersKeyChangesAtDestructionAndReadsThemBack)
{
    openWindow();
    mappings().addKeyPress (10013, ctrlK);
    // The second argument is an index into the command's own key list, so 0 takes away its first
    // key, which is Ctrl+B here.
    mappings().removeKeyPress (10002, 0);
    window.reset();

    const auto stored = storedMappings();
    ASSERT_NE (stored, nullptr);
    // One child for the added key and one for the removed key. A higher count would mean that
    // untouched defaults were written too.
    ASSERT_EQ (stored->getNumChildElements(), 2) << stored->toString();

    const auto* added = stored->getChildByName ("MAPPING");
    ASSERT_NE (added, nullptr);
    // Command ids are stored in hexadecimal: 10013 is 0x271d, and 10002 below is 0x2712.
    EXPECT_EQ (added->getStringAttribute ("commandId"), "271d");
    EXPECT_EQ (added->getStringAttribute ("description"), "Audio devices");
    EXPECT_EQ (added->getStringAttribute ("key"), ctrlK.getTextDescription());

    const auto* removed = stored->getChildByName ("UNMAPPING");
    ASSERT_NE (removed, nullptr);
    EXPECT_EQ (removed->getStringAttribute ("commandId"), "2712");
    EXPECT_EQ (removed->getStringAttribute ("description"), "Create a device backup");
    EXPECT_EQ (removed->getStringAttribute ("key"), ctrlB.getTextDescription());

    // The next main window starts from the defaults and puts the user's changes back over them.
    mappings().resetToDefaultMappings();
    openWindow();
    // The reset above wiped both changes from the live set, so this key can only have come back
    // from the stored XML.
    EXPECT_EQ (commandOfKey (ctrlK), 10013);
    // The default set binds Ctrl+B to 10002, so 0 proves that the UNMAPPING entry was applied on
    // top of the defaults.
    EXPECT_EQ (commandOfKey (ctrlB), 0);
    // A default the user never touched must survive the restore.
    EXPECT_EQ (commandOfKey (juce::KeyPress ('r', juce::ModifierKeys::commandModifier, 0)), 10003);
}

TEST_F (ClientWnd, AnUnreadableShortcutsValueLeavesTheDefaultKeys)
{
    // The text breaks off inside an attribute, so it cannot be parsed. It has to be stored before
    // the window opens, since that is when the keys are read.
    app->getSettings()->setValue ("sortcuts", "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=");
    openWindow();

    EXPECT_EQ (commandOfKey (ctrlB), 10002);
    EXPECT_EQ (commandOfKey (juce::KeyPress (juce::KeyPress::F5Key)), 10008);
}

TEST_F (ClientWnd, ASecondClientWindowNeitherRestoresNorSavesKeysNorClosesTheDevice)
{
    openWindow();
    window.reset();
    // The first window saved its keys as it closed. Removing that value means anything found at
    // the end was written by the second window.
    app->getSettings()->removeValue ("sortcuts");
    mappings().addKeyPress (10013, ctrlK);

    {
        // The inner scope destroys this window before the settings are checked, so a save made in
        // its destructor would be caught.
        dori::KivClientWnd second (manager, false);
        ASSERT_TRUE (second.initialize());
        EXPECT_EQ (commandOfKey (ctrlK), 10013);
    }

    EXPECT_FALSE (app->getSettings()->containsKey ("sortcuts"));
}

TEST_F (ClientWnd, HoldsTheScreenSaverAsTheSettingAsksAndGivesItBackWhenTheWindowGoes)
{
    struct Case
    {
        bool enabledBefore;
        bool prevent;
        bool enabledWhileOpen;
    };

    // All four combinations are needed. In the third, the screen saver starts disabled and must
    // end disabled, so a window that simply enabled it on closing would fail.
    for (const auto& c : { Case{ true, true, false }, Case{ true, false, true }, Case{ false, true, false },
                           Case{ false, false, true } })
    {
        SCOPED_TRACE (juce::String (c.enabledBefore ? "enabled" : "disabled") + (c.prevent ? ", prevent" : ""));
        juce::Desktop::setScreenSaverEnabled (c.enabledBefore);
        app->getSettings()->setValue ("kiv.prevent.screensaver", c.prevent);

        openWindow();
        EXPECT_EQ (juce::Desktop::isScreenSaverEnabled(), c.enabledWhileOpen);
        window.reset();
        EXPECT_EQ (juce::Desktop::isScreenSaverEnabled(), c.enabledBefore);
    }

    // The setting is shared by the whole process and the last case leaves it disabled, so it is
    // turned on again for later tests.
    juce::Desktop::setScreenSaverEnabled (true);
}

TEST_F (ClientWnd, StartUpPostsItsCommandOnceTheWelcomeViewShowsAndChecksForUpdatesOnlyWhenAsked)
{
    // Declared before the two environment overrides, so it is destroyed after them and the
    // addresses they hold stay served while they are in force.
    test::LocalHttpServer server;
    server.setReply ("/corvane_dori.json", 200, "{}");
    server.setReply ("/probe", 200, "ok");
    const test::ScopedEnvironment updateUrl ("CORVANE_UPDATE_URL", server.getUrl ("/corvane_dori.json"));
    const test::ScopedEnvironment probeUrl ("CORVANE_PROBE_URLS", server.getUrl ("/probe"));

    for (const bool check : { false, true })
    {
        SCOPED_TRACE (check ? "check on start-up" : "no check");
        adapter->setCheckUpdatesOnStartup (check);
        // The server's log runs on through both passes, so each pass counts only the lines added
        // after this point.
        const auto requestsBefore = server.getRequestLines().size();

        openWindow();
        EXPECT_FALSE (manager->isStarted()); // nothing before the welcome view's first showing has run

        // The welcome view's first showing posts 10100, long before the client window's own 2000 ms fallback.
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->isStarted(); }, 1500));

        // The check asks the update server from its worker, after the scan has started.
        const auto updateRequests = [&]
        {
            int count = 0;

            for (int i = requestsBefore; i < server.getRequestLines().size(); ++i)
                if (server.getRequestLines()[i].contains ("/corvane_dori.json"))
                    ++count;

            return count;
        };

        // The result is ignored because the next line judges the count. With the check on, the
        // wait ends at the first request; with it off, the full 300 ms pass, giving an unwanted
        // request time to show up.
        test::pumpMessagesUntil ([&] { return updateRequests() > 0; }, check ? 3000 : 300);
        EXPECT_EQ (updateRequests(), check ? 1 : 0);

        // The fallback finds the scan started and checks nothing again.
        test::pumpMessages (2300);
        // Two requests are one probe and one update query. Counting every line, not just update
        // queries, also catches a repeated probe.
        EXPECT_EQ (server.getRequestLines().size() - requestsBefore, check ? 2 : 0)
            << server.getRequestLines().joinIntoString ("\n");
        window.reset();
        closeBoxes();
    }
}

// An update server that says nothing holds the start-up check for its 3000 ms: the scan starts at once all the same
// and waits on the idle flag, which the check's end puts back, and so does the window closed while the check waits,
// without waiting for it.
TEST_F (ClientWnd, TheStartUpCheckLetsTheScanStartAndPutsTheIdleFlagBackWhenItEndsOrTheWindowCloses)
{
    test::HostileHttpServer server (
        [] (const test::HostileHttpServer::Request& request) {
            // Only the probe is answered, so the check gets past it and then hangs on the update
            // request.
            return request.path == "/probe" ? test::HostileHttpServer::json ("ok") : test::HostileHttpServer::silence();
        });
    const test::ScopedEnvironment updateUrl ("CORVANE_UPDATE_URL", server.getUrl ("/corvane_dori.json"));
    const test::ScopedEnvironment probeUrl ("CORVANE_PROBE_URLS", server.getUrl ("/probe"));
    adapter->setCheckUpdatesOnStartup (true);

    for (const bool closeWhileWaiting : { false, true })
    {
        SCOPED_TRACE (closeWhileWaiting ? "the window closed while the check waits" : "the check given up");
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                // Taken inside the lambda because the body can run more than once, and each run
                // needs its own baseline.
                const auto requestsBefore = server.getNumRequests();
                openWindow();

                const auto opened = juce::Time::getMillisecondCounterHiRes();
                ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->isStarted(); }, 5000));
                timing.measured ("the scan started after the window opened",
                                 juce::Time::getMillisecondCounterHiRes() - opened, 1500.0);
                // The second new request is the update query that follows the probe. Waiting for
                // it makes sure the check is really hanging before its effects are examined.
                EXPECT_TRUE (
                    test::pumpMessagesUntil ([&] { return server.getNumRequests() >= requestsBefore + 2; }, 3000))
                    << "the check has not asked the update server";
                EXPECT_GT (cmn::ScopedWaitCursor::getCount(), 0) << "the check shows no wait cursor";
                EXPECT_FALSE (adapter->getAppIdleFlag()) << "the scan does not wait for the check";

                if (closeWhileWaiting)
                {
                    // The message thread's own hold, not the close's time by the clock, which on a loaded machine
                    // is stretched by its waits for a core and on the X server: a wait for the check, or for any
                    // other thread, still counts whole.
                    test::MessageThreadHoldMeter meter;
                    // Runs messages already queued, so that their time is not counted as part of
                    // the close once the meter is reset.
                    test::pumpMessages (20);
                    meter.reset();
                    const auto closing = juce::Time::getMillisecondCounterHiRes();
                    window.reset();
                    const auto byTheClock = juce::Time::getMillisecondCounterHiRes() - closing;
                    test::pumpMessages (20);
                    timing.measured ("the window's close (a wait for the check would be seconds; " +
                                         std::to_string ((int)byTheClock) + " ms by the clock)",
                                     meter.getLongestHoldMs(), 100.0);
                }
                else
                {
                    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return adapter->getAppIdleFlag(); }, 5000));
                    // Shows that the flag came back because the silent request ran out its 3000
                    // ms, not because the check failed early. The limit leaves 500 ms of slack.
                    EXPECT_GT (juce::Time::getMillisecondCounterHiRes() - opened, 2500.0)
                        << "the check ended before its time";
                }

                // Both branches meet here: whether the check gave up or the window closed first,
                // the flag and the cursor count must be back.
                EXPECT_TRUE (adapter->getAppIdleFlag());
                EXPECT_EQ (cmn::ScopedWaitCursor::getCount(), 0);
                EXPECT_EQ (test::findAlert ("Corvane Vora"), nullptr)
                    << "a start-up check that ended late said something";
                // After the closing branch the pointer is already empty and this does nothing; in
                // the other branch it ends the window before the next run.
                window.reset();
                closeBoxes();
            });
    }
}

TEST_F (ClientWnd, ARescanThatFindsNoPedalSaysSo)
{
    // Kept both to forward the calls and to be installed again at the end, since the installed
    // dialogs are shared beyond this test.
    const auto toolkit = cmn::AppDialogs::get();
    auto recording = std::make_shared<RecordingDialogs> (toolkit);
    cmn::AppDialogs::install (recording);

    openWindow();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->isStarted(); }, 3000));
    // Drops whatever start-up showed, so the comparison below sees only the rescan's message.
    recording->splashes.clear();

    // Passing false runs the command synchronously; the short pump afterwards handles what it
    // posted.
    EXPECT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10011), false));
    test::pumpMessages (50);
    EXPECT_EQ (recording->splashes, juce::StringArray ("No supported devices found!"));
    EXPECT_EQ (client->getPageState(), cmn::ClientWndBase::pageWelcome);

    // The window goes first, so it never sees the dialogs change while it is alive.
    window.reset();
    cmn::AppDialogs::install (toolkit);
}

TEST_F (ClientWnd, TheFirstPageOffersTheWizardOnceAndWithoutAPedalNeverAsksForABackup)
{
    // A precondition: the backup question is only worth testing when no backup exists yet.
    ASSERT_FALSE (adapter->getHaveAnyBackup());
    openWindow();
    test::pumpMessages (100);
    EXPECT_EQ (offers, juce::StringArray ("wizard 0"));
    EXPECT_EQ (test::findAlert (dori::KivClientWnd::backupQuestionTitle), nullptr);
    window.reset();
    closeBoxes();

    // The wizard was shown this run: the next window's welcome page comes to the backup question, which has
    // no pedal to back up there and is not asked.
    offers.clear();
    openWindow();
    // Nothing is expected to appear, so there is no condition to wait for, and a fixed time gives
    // a wrong question the chance to show.
    test::pumpMessages (300);
    EXPECT_TRUE (offers.isEmpty());
    EXPECT_EQ (test::findAlert (dori::KivClientWnd::backupQuestionTitle), nullptr);
    EXPECT_EQ (client->getPageState(), cmn::ClientWndBase::pageWelcome);
}

TEST_F (ClientWnd, ThePatchMenuListsItsCommandsWithTheirSeparators)
{
    openWindow();

    struct Case
    {
        bool withPedalAssignment;
        bool hideShare;
        juce::StringArray entries;
    };

    const juce::String separator ("----");

    // The cases flip both flags together. The first has nine entries; hiding the share entry
    // removes one, and the pedal assignment adds a separator and an entry, which gives ten.
    for (const auto& c :
         { Case{ false,
                 false,
                 { "Import the patch data from a file", "Export the patch data to a file", "Share the patch online",
                   separator, "Cut the patch data and put it on the Clipboard",
                   "Copy the patch data and put it on the Clipboard", "Paste the contents of the Clipboard", separator,
                   "Clear current patch" } },
           Case{ true,
                 true,
                 { "Import the patch data from a file", "Export the patch data to a file", separator,
                   "Cut the patch data and put it on the Clipboard", "Copy the patch data and put it on the Clipboard",
                   "Paste the contents of the Clipboard", separator, "Clear current patch", separator,
                   "Expression pedal assignment" } } })
    {
        SCOPED_TRACE (c.withPedalAssignment ? "with pedal assignment, no share" : "plain");
        const auto menu = dori::KivPopupMenus::makePatchPopupMenu (c.withPedalAssignment, c.hideShare);
        juce::StringArray entries;

        // The iterator starts before the first item, so next() has to succeed before getItem() is
        // used.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.add (item.isSeparator ? separator : item.text);

            if (! item.isSeparator)
            {
                // An item carrying the command manager runs its command through it when chosen, so
                // each real entry must have the adapter's own.
                EXPECT_EQ (item.commandManager, adapter->getCommandManager()) << item.text;
                // Paste is greyed while nothing was copied; every other entry can be chosen.
                EXPECT_EQ (item.isEnabled, item.itemID != 10021) << item.text;
            }
        }

        EXPECT_EQ (entries, c.entries);
    }
}
