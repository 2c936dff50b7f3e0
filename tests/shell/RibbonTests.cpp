#include "common/controls/SvgDrawableButton.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/online/KivForumManager.h"
#include "editor/shell/KivHrdwRibbon.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "tests/support/CommandRecorder.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Snapshot.h"
#include "tests/support/net/DemoSignIn.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace
{

// The ribbon's commands, the buttons with a disabled twin first, as the client window's table names them.
const int twinnedCommands[] = { 10000, 10001, 10002, 10003, 10004, 10005 };
const int ribbonCommands[] = {
    10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10010, 10011, 10012, 10014
};

/** The main window on virtual pedals, with the ribbon made on its client window. */
class Ribbon : public test::MainWindowFixture
{
protected:
    void TearDown() override
    {
        if (app != nullptr)
            app->getCommandManager()->setFirstCommandTarget (nullptr);

        ribbon.reset();
        test::MainWindowFixture::TearDown();
    }

    /** The settings of a user who has seen the wizard and made a backup: no page offers anything. */
    void openQuietly()
    {
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        openWindow();
    }

    void makeRibbon()
    {
        ribbon = std::make_unique<dori::KivHrdwRibbon> (*client);
        ribbon->setSize (1500, ribbon->getHeight());
    }

    /** The client window and the pedal settled after a page or mode change, and the ribbon told of it. */
    void settle()
    {
        test::pumpMessagesUntil ([this] { return ! client->isPageAnimationRunning(); }, 5000);
        test::pumpMessages (50);
    }

    bool isShown (juce::Component* item) const { return item != nullptr && ! ribbon->isItemHidden (item); }

    /** For each twinned command, in order: 'b' while its button shows, 't' while its twin does, '?' for both
        or neither.
    */
    juce::String buttonsOrTwins() const
    {
        juce::String shown;

        for (const int command : twinnedCommands)
        {
            const bool button = isShown (ribbon->getCommandButton (command));
            const bool twin = isShown (ribbon->getTwinOf (command));
            shown << (button && ! twin ? "b" : (twin && ! button ? "t" : "?"));
        }

        return shown;
    }

    /** The item as its kind, command, icon and tooltip, so that the strip reads as a list. */
    juce::String describe (juce::Component* item) const
    {
        if (auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (item))
            return spacer->factor == 0.0f ? "flexible space" : (spacer->drawBar ? "separator" : "space");

        if (auto* selector = dynamic_cast<dori::KivHrdwDeviceSelector*> (item))
            return "selector \"" + selector->getTooltip() + "\" " + juce::String (selector->getWidth()) + " wide";

        if (auto* label = dynamic_cast<juce::Label*> (item))
            return "label \"" + label->getText() + "\"";

        auto* button = dynamic_cast<cmn::SvgDrawableButton*> (item);

        if (button == nullptr)
            return "other";

        for (const int command : ribbonCommands)
            if (ribbon->getCommandButton (command) == button)
                return juce::String (command) + " icon " + juce::String (button->getImageId()) + " \"" +
                       button->getTooltip() + "\"";

        const bool disabledImage = button->getImageId() == 1 && ! button->isEnabled() && button->getTooltip().isEmpty();

        for (const int command : twinnedCommands)
            if (ribbon->getTwinOf (command) == button)
                return juce::String ("twin of ") + juce::String (command) +
                       (disabledImage ? "" : " (not a disabled image)");

        return disabledImage ? "disabled image" : "button icon " + juce::String (button->getImageId());
    }

    std::unique_ptr<dori::KivHrdwRibbon> ribbon;
};

} // namespace

//==============================================================================
TEST_F (Ribbon, HoldsItsItemsInOrderWithTheirIconsCommandsAndShortNames)
{
    openQuietly();
    makeRibbon();

    const auto selectorWidth = juce::String (8 * ribbon->getThickness());
    const juce::StringArray expected{ "space",
                                      "10000 icon 111 \"Editor\"",
                                      "twin of 10000",
                                      "space",
                                      "10001 icon 113 \"Online\"",
                                      "twin of 10001",
                                      "space",
                                      "separator",
                                      "space",
                                      "10002 icon 106 \"Create a device backup\"",
                                      "twin of 10002",
                                      "10006 icon 125 \"Back\"",
                                      "space",
                                      "10003 icon 142 \"Restore a device backup\"",
                                      "twin of 10003",
                                      "10007 icon 129 \"Forward\"",
                                      "space",
                                      "10004 icon 39 \"Device tuner on/off\"",
                                      "twin of 10004",
                                      "10008 icon 131 \"Refresh\"",
                                      "space",
                                      "10005 icon 151 \"Tap tempo\"",
                                      "twin of 10005",
                                      "flexible space",
                                      "label \"Device : \"",
                                      "selector \"Choose a device\" " + selectorWidth + " wide",
                                      "space",
                                      "10011 icon 141 \"Rescan devices\"",
                                      "10010 icon 117 \"Eject Device\"",
                                      "flexible space",
                                      "disabled image",
                                      "disabled image",
                                      "disabled image",
                                      "disabled image",
                                      "disabled image",
                                      "disabled image",
                                      "space",
                                      "10012 icon 25 \"Options\"",
                                      "space",
                                      "10014 icon 13 \"Help\"",
                                      "space" };

    juce::StringArray items;

    for (int i = 0; i < ribbon->getNumItems(); ++i)
        items.add (describe (ribbon->getItem (i)));

    EXPECT_EQ (items.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_FALSE (ribbon->getSelector()->isEnabled()) << "no pedal is open";
    EXPECT_EQ (ribbon->getClientWindow(), client);
}

TEST_F (Ribbon, AClickPostsTheButtonsCommandAndDoesNothingAtTheClickItself)
{
    ASSERT_NE (layer->addZxNPedal ("V3i", "2.20"), nullptr);
    openQuietly();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
    closeBoxes();
    makeRibbon();

    // The recorder takes the commands before the client window would: an Eject must not end the test's pedal.
    test::CommandRecorder recorder{
        { 10000, "Editor" },       { 10001, "Online" },  { 10002, "Create a device backup" },
        { 10003, "Restore" },      { 10004, "Tuner" },   { 10005, "Tap tempo" },
        { 10006, "Back" },         { 10007, "Forward" }, { 10008, "Refresh" },
        { 10010, "Eject Device" }, { 10011, "Rescan" },  { 10012, "Options" },
        { 10014, "Help" }
    };
    app->getCommandManager()->setFirstCommandTarget (&recorder);

    for (const int command : ribbonCommands)
    {
        SCOPED_TRACE (command);
        auto* button = ribbon->getCommandButton (command);
        ASSERT_NE (button, nullptr);

        // The browser's buttons are disabled outside the browser, where a real click never reaches them.
        if (! button->isEnabled())
        {
            EXPECT_TRUE (command >= 10006 && command <= 10008);
            button->setEnabled (true);
        }

        EXPECT_EQ (recorder.commandsOfClick (*button), juce::Array<int> (command));
    }

    recorder.performed.clear();
    ribbon->buttonClicked (ribbon->getCommandButton (10012));
    EXPECT_TRUE (recorder.performed.isEmpty());
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return recorder.performed == juce::Array<int> (10012); }, 2000));

    // A twin is no button of a command: it posts nothing.
    recorder.performed.clear();
    ribbon->buttonClicked (ribbon->getTwinOf (10000));
    test::pumpMessages (100);
    EXPECT_TRUE (recorder.performed.isEmpty());

    app->getCommandManager()->setFirstCommandTarget (nullptr);
}

TEST_F (Ribbon, TwinsRescanAndTheBrowserButtonsFollowTheClientWindowsPageAndMode)
{
    ASSERT_NE (layer->addZxNPedal ("V3i", "2.20"), nullptr);
    openQuietly();

    // On the welcome page, before any pedal opened: every twinned command would do nothing.
    makeRibbon();
    ASSERT_FALSE (client->isEditingDevice());
    EXPECT_EQ (buttonsOrTwins(), "tttttt");
    EXPECT_TRUE (isShown (ribbon->getCommandButton (10011)));
    EXPECT_FALSE (isShown (ribbon->getCommandButton (10010)));

    auto browserEnabled = [this]
    {
        juce::String enabled;

        for (const int command : { 10006, 10007, 10008 })
            enabled << (ribbon->getCommandButton (command)->isEnabled() ? "e" : "d");

        return enabled;
    };

    EXPECT_EQ (browserEnabled(), "ddd");

    struct Expected
    {
        const char* state;
        const char* buttonsOrTwins; // Editor, Online, backup, restore, tuner, tap tempo
        bool rescan, eject;
        const char* browser;
    };

    auto check = [&] (const Expected& e)
    {
        SCOPED_TRACE (e.state);
        settle();
        EXPECT_EQ (buttonsOrTwins(), juce::String (e.buttonsOrTwins));
        EXPECT_EQ (isShown (ribbon->getCommandButton (10011)), e.rescan);
        EXPECT_EQ (isShown (ribbon->getCommandButton (10010)), e.eject);
        EXPECT_EQ (browserEnabled(), juce::String (e.browser));
    };

    // The pedal's editor comes through the client window's page change alone.
    ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
    closeBoxes();
    check ({ "editor mode", "tbbbbb", false, true, "ddd" });

    // The lobby covers the editor: no pedal's editor is shown.
    client->showLobbyPage (0, 0);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this]
        { return client->getPageState() == cmn::ClientWndBase::pageLobby && ! client->isPageAnimationRunning(); },
        5000));
    check ({ "lobby", "tttttt", true, false, "ddd" });

    client->closeLobby();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditingDevice(); }, 5000));
    check ({ "editor again", "tbbbbb", false, true, "ddd" });

    // The online browser: Editor leads back, tap tempo is refused there, the browser's buttons work.
    test::ForumStandIn forumService;
    forumService.addUser ("demo", "demo");
    const test::ScopedEnvironment forumAddress ("CORVANE_FORUM_URL", forumService.getBaseUrl());
    const test::ScopedEnvironment probeSites ("CORVANE_PROBE_URLS", forumService.getBaseUrl() + "/");
    auto* forum = manager->getForumManager();
    client->showOnlineBrowser();
    ASSERT_TRUE (test::signInAsDemo (*forum, 10000));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isOnlineModeShown(); }, 30000));
    check ({ "online mode", "btbbbt", false, true, "eee" });

    editor()->setEditorMode (dori::KivEditorManager::patchEditorMode, false);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditorModeShown(); }, 5000));
    check ({ "editor mode after the browser", "tbbbbb", false, true, "ddd" });

    // Ejected: the welcome page again.
    manager->closeDevice();
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this]
        { return client->getPageState() == cmn::ClientWndBase::pageWelcome && ! client->isPageAnimationRunning(); },
        5000));
    check ({ "ejected", "tttttt", true, false, "ddd" });
}

namespace
{

struct PedalFeatures
{
    const char* model;
    const char* firmware;
    bool classic;
    const char* buttonsOrTwins; // Editor, Online, backup, restore, tuner, tap tempo
};

class RibbonOnPedal
    : public Ribbon
    , public ::testing::WithParamInterface<PedalFeatures>
{
};

// A classic pedal has a tuner and no tap tempo; an n pedal has both only from its feature firmware on.
const PedalFeatures pedalFeatures[] = { { "R1ad", "1.30", true, "tbbbbt" },
                                        { "V3i", "1.00", false, "tbbbtt" },
                                        { "V3i", "2.20", false, "tbbbbb" } };

} // namespace

TEST_P (RibbonOnPedal, ShowsTunerAndTapTempoOnlyForAPedalThatHasThem)
{
    const auto& c = GetParam();

    if (c.classic)
        ASSERT_NE (layer->addPedal (c.model, c.firmware), nullptr);
    else
        ASSERT_NE (layer->addZxNPedal (c.model, c.firmware), nullptr);

    openQuietly();
    ASSERT_TRUE (waitForEditorOf (juce::String ("Vora ") + c.model));
    closeBoxes();
    makeRibbon();
    EXPECT_EQ (buttonsOrTwins(), juce::String (c.buttonsOrTwins));
}

INSTANTIATE_TEST_SUITE_P (Pedals, RibbonOnPedal, ::testing::ValuesIn (pedalFeatures),
                          [] (const ::testing::TestParamInfo<PedalFeatures>& pedal)
                          {
                              return juce::String (pedal.param.model + juce::String ("_") + pedal.param.firmware)
                                  .replaceCharacter ('.', '_')
                                  .toStdString();
                          });

TEST_F (Ribbon, TunerAndTapTempoTogglesFollowThePedalsOwnState)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NE (pedal, nullptr);
    openQuietly();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
    closeBoxes();
    makeRibbon();

    auto* tuner = ribbon->getCommandButton (10004);
    auto* tapTempo = ribbon->getCommandButton (10005);
    EXPECT_FALSE (tuner->getToggleState());
    EXPECT_FALSE (tapTempo->getToggleState());

    // The tuner switched on and off at the pedal's own foot switch, which reports 64 0B and 64 0C.
    auto report = [pedal] (juce::uint8 sub)
    {
        const juce::uint8 bytes[] = { 0xF0, 0x52, 0x00, 0x6E, 0x64, sub, 0xF7 };
        pedal->sendMessage (juce::MidiMessage (bytes, (int)sizeof (bytes)));
    };

    report (0x0B);
    EXPECT_TRUE (test::pumpMessagesUntil ([tuner] { return tuner->getToggleState(); }, 5000));
    report (0x0C);
    EXPECT_TRUE (test::pumpMessagesUntil ([tuner] { return ! tuner->getToggleState(); }, 5000));

    // Tap tempo opens only from the program: the ribbon's own button, through the client window's command.
    // The click itself does not flip the toggle; the pedal's notification does, once its popup is open.
    tapTempo->triggerClick();
    EXPECT_TRUE (test::pumpMessagesUntil ([tapTempo] { return tapTempo->getToggleState(); }, 5000));
    EXPECT_TRUE (manager->getCurrentDevice()->isTapTempoOn());
    EXPECT_FALSE (tuner->getToggleState());

    client->closeDevicePopups();
    EXPECT_TRUE (test::pumpMessagesUntil ([tapTempo] { return ! tapTempo->getToggleState(); }, 5000));
}

TEST_F (Ribbon, LeavesTheDeviceManagerAndTheClientWindowWhenDestroyed)
{
    ASSERT_NE (layer->addZxNPedal ("V3i", "2.20"), nullptr);
    openQuietly();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
    closeBoxes();

    // The ribbon lives in storage that outlives it and is wiped after it: a call that still reached it would
    // go through an empty table of virtual functions and end the test at once.
    std::aligned_storage_t<sizeof (dori::KivHrdwRibbon), alignof (dori::KivHrdwRibbon)> storage;
    auto* placed = new (&storage) dori::KivHrdwRibbon (*client);
    placed->~KivHrdwRibbon();
    std::memset (&storage, 0, sizeof (storage));

    manager->notifyTunerStateChanged();
    manager->notifyRhythmStateChanged();
    manager->notifyTapTempoStateChanged();
    manager->notifyScanFinished();
    client->sendSynchronousChangeMessage();
    test::pumpMessages (50);

    EXPECT_TRUE (client->isEditingDevice());
}

TEST_F (Ribbon, LooksRightOnThePedalsEditorAndWithoutAPedal)
{
    openQuietly();
    makeRibbon();
    const auto withoutPedal = test::snapshotOf (*ribbon);
    test::writeSnapshot (withoutPedal, "ribbon-no-pedal");

    // The twins are drawn, not blank: the strip has dark pixels where each one sits.
    for (const int command : twinnedCommands)
    {
        SCOPED_TRACE (command);
        const auto area = ribbon->getTwinOf (command)->getBounds();
        ASSERT_FALSE (area.isEmpty());
        // The left edge lies in the image's margin; the gradient runs top to bottom, so the row is one colour.
        const auto margin = withoutPedal.getPixelAt (area.getX(), area.getCentreY());
        const auto centre = withoutPedal.getPixelAt (area.getCentreX(), area.getCentreY());
        EXPECT_NE (centre, margin);
    }

    ASSERT_NE (layer->addZxNPedal ("V3i", "2.20"), nullptr);
    ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
    closeBoxes();
    settle();
    ASSERT_TRUE (ribbon->getSelector()->isEnabled());
    test::writeSnapshot (test::snapshotOf (*ribbon), "ribbon-editor");
}
