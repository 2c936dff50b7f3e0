/*
 * Drives the lobby's shortcut key page through a real command manager and checks both what the
 * page shows and which keys the commands end up with. The fixture registers a small command table,
 * opens the page in a test lobby and gives the tests helpers that find rows, buttons and dialogs
 * by walking the live component tree. Control runs from a click or a direct call on a button,
 * through an optional dialog, into the manager's key mapping set, and from there back to the page,
 * which rebuilds its rows. Much of this happens in later messages, so the tests pump the message
 * loop before they look, and fetch rows and buttons again after each change of keys. Fold states
 * live in the application settings, which the set-up clears so that one test does not influence
 * the next.
 */
#include "common/controls/FullClientDialog.h"
#include "common/lobby/LobbyKeyMappingPage.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/LobbyTestClient.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{

using Editor = cmn::LobbyKeyMappingPage::ShortcutKeysEditor;

// Command ids must be unique and not zero, because JUCE treats zero as no command. The page's
// order comes from the registration order below, not from these numbers.
enum Commands
{
    hiddenPreset = 100,
    nextPatch = 101,
    previousPatch = 102,
    preferences = 200,
    help = 201,
    quit = 202,
    hiddenOnly = 300,
    share = 400
};

/** A small command table: the first category the manager meets ("Preset") starts with a hidden command, a
    category of hidden commands only, and one whose name has a space.
*/
class KeyTestCommands : public juce::ApplicationCommandTarget
{
public:
    // Null ends the chain of targets here, so JUCE looks no further for a handler.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        // The manager keeps commands in this order and derives its categories from it, so Preset
        // comes before General and Online sharing. The listing test compares against this order;
        // moving an id here changes its expected rows.
        ids.addArray ({ hiddenPreset, nextPatch, previousPatch, preferences, help, quit, hiddenOnly, share });
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // Default key presses given here become the first mappings when the commands are
        // registered, and they are what a reset brings back.
        switch (id)
        {
            // Preset has this hidden command first and two shown ones after it, so a page that
            // judged a category by its first command alone would drop Preset.
            case hiddenPreset:
                info.setInfo ("Select patch", "", "Preset", juce::ApplicationCommandInfo::hiddenFromKeyEditor);
                break;
            case nextPatch:
                info.setInfo ("Next patch", "", "Preset", 0);
                info.addDefaultKeypress (juce::KeyPress::downKey, 0);
                break;
            case previousPatch:
                info.setInfo ("Previous patch", "", "Preset", 0);
                info.addDefaultKeypress (juce::KeyPress::upKey, 0);
                break;
            case preferences:
                info.setInfo ("Preferences", "", "General", 0);
                info.addDefaultKeypress (juce::KeyPress::F2Key, 0);
                break;
            case help:
                info.setInfo ("Help", "", "General", 0);
                info.addDefaultKeypress (juce::KeyPress::F1Key, 0);
                break;
            case quit:
                // The read-only flag keeps the command listed with its key but makes the page
                // disable the row's buttons.
                info.setInfo ("Quit", "", "General", juce::ApplicationCommandInfo::readOnlyInKeyEditor);
                info.addDefaultKeypress ('q', juce::ModifierKeys::commandModifier);
                break;
            case hiddenOnly:
                info.setInfo ("Internal", "", "Hidden things", juce::ApplicationCommandInfo::hiddenFromKeyEditor);
                break;
            // It has no default key, so most tests use it as an empty slot: its key list holds
            // just what the test itself put there.
            case share:
                info.setInfo ("Share patch", "", "Online sharing", 0);
                break;
            default:
                break;
        }
    }

    bool perform (const InvocationInfo&) override { return true; }
};

// Fixture for the page tests. The application, its command manager and the test client come from
// the lobby fixture; this class adds the commands, the pages and the lookups. Helpers that return
// a pointer give null when nothing is found, so that the test can assert on it.
class ShortcutKeys
    : public ::testing::Test
    , public test::LobbyWindowFixture
{
protected:
    // Prepares settings, commands and page list before any lobby is opened. The names in the
    // settings keys use an underscore where the category has a space.
    void SetUp() override
    {
        // Each test starts as if the page had never been shown: the settings outlive an application object.
        for (const auto& category : { "Preset", "General", "Online_sharing", "Hidden_things" })
            app.getSettings()->removeValue (juce::String ("key.mapping.openness.") + category);

        app.commands = &commands;
        // Registration also installs each command's default keys in the mapping set, so a test
        // starts with F1 on help, F2 on preferences and nothing on share.
        app.getCommandManager()->registerAllCommandsForTarget (&commands);
        client.makePages = [] (test::LobbyTestView& view)
        {
            view.addPage (new test::LobbyTestPage (0, &view, "Preferences", false));
            // The number 3 is the one openPage() asks the lobby for; change both together.
            view.addPage (new cmn::LobbyKeyMappingPage (3, &view));
            view.addExitPage();
        };
    }

    // A failed assertion can leave a dialog open, and the snapshot test can leave the dark theme
    // on, so both are put back here whatever the test did.
    void TearDown() override
    {
        closeDialogs();
        app.applyTheme (false);
    }

    juce::KeyPressMappingSet& mappings() { return *app.getCommandManager()->getKeyMappings(); }

    juce::Array<juce::KeyPress> keysOf (juce::CommandID id) { return mappings().getKeyPressesAssignedToCommand (id); }

    // Replaces the whole key list of a command. Keys are appended in the given order, so the
    // position in the list is the key number that buttonOf() expects. An empty list leaves the
    // command without keys.
    void setKeys (juce::CommandID id, std::initializer_list<juce::KeyPress> keys)
    {
        mappings().clearAllKeyPresses (id);
        for (const auto& key : keys)
            mappings().addKeyPress (id, key);
        // The mapping set sends its change message asynchronously; an open page rebuilds its rows
        // only once the message loop has run.
        test::pumpMessages (30);
    }

    /** Opens the lobby on the key page and returns its editor, with its rows built. */
    Editor* openPage()
    {
        // Failures are reported as null, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a pointer.
        auto* lobby = openLobby (3);
        if (lobby == nullptr)
            return nullptr;

        auto* page = dynamic_cast<cmn::LobbyKeyMappingPage*> (lobby->getCurrentPage());
        if (page == nullptr || page->getEditor() == nullptr)
            return nullptr;

        test::pumpMessages (50);
        return page->getEditor();
    }

    // Leaves the lobby as a user would, with the back button. Tests that loop over cases call it
    // at the end of a pass, so that the next openPage() starts from a closed lobby. An editor
    // pointer from before must not be used afterwards.
    void closeLobby()
    {
        if (auto* lobby = client.getLobby())
            lobby->backButtonPressed();
        slideEnds();
        test::pumpMessages (20);
    }

    // Collects the category names in tree order; children of the root that are not category items
    // are skipped.
    static juce::StringArray categoryRows (Editor& editor)
    {
        juce::StringArray names;
        auto* root = editor.getTree().getRootItem();
        for (int i = 0; i < root->getNumSubItems(); ++i)
            if (auto* category = dynamic_cast<Editor::CategoryItem*> (root->getSubItem (i)))
                names.add (category->getCategoryName());
        return names;
    }

    // Looks a category up by its displayed name, so with the space and not the underscore of the
    // settings key. Null means that the category has no row.
    static Editor::CategoryItem* category (Editor& editor, const juce::String& name)
    {
        auto* root = editor.getTree().getRootItem();
        for (int i = 0; i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<Editor::CategoryItem*> (root->getSubItem (i));
                item != nullptr && item->getCategoryName() == name)
                return item;
        return nullptr;
    }

    // Lists the commands below one category. A folded category has no sub-items and therefore
    // gives an empty list, the same as one without commands.
    static juce::Array<juce::CommandID> commandRows (Editor::CategoryItem& item)
    {
        juce::Array<juce::CommandID> ids;
        for (int i = 0; i < item.getNumSubItems(); ++i)
            if (auto* row = dynamic_cast<Editor::MappingItem*> (item.getSubItem (i)))
                ids.add (row->getCommandID());
        return ids;
    }

    /** The row of the command as the tree shows it now (the tree remakes its rows after every change). */
    static Editor::ItemComponent* rowOf (Editor& editor, juce::CommandID id)
    {
        // Row components appear only after the tree has laid itself out, so the search is repeated
        // for up to two seconds. Only commands in unfolded categories occupy a tree row; for one
        // in a folded category the wait runs out and the result is null.
        Editor::ItemComponent* found = nullptr;
        test::pumpMessagesUntil (
            [&]
            {
                auto& tree = editor.getTree();
                for (int r = 0; r < tree.getNumRowsInTree(); ++r)
                    if (auto* item = dynamic_cast<Editor::MappingItem*> (tree.getItemOnRow (r));
                        item != nullptr && item->getCommandID() == id)
                    {
                        // The tree wraps every row's own component in one of its own.
                        if (auto* wrapper = tree.getItemComponent (item))
                            for (auto* child : wrapper->getChildren())
                                if (auto* row = dynamic_cast<Editor::ItemComponent*> (child))
                                    found = row;
                    }
                return found != nullptr;
            },
            2000);
        return found;
    }

    // Finds a button by its key number, not by its index: keys count from 0 and the add button has
    // -1. With one key the add button is at index 1, with none at index 0. The pointer is good
    // until the rows are next rebuilt.
    static Editor::ChangeKeyButton* buttonOf (Editor& editor, juce::CommandID id, int keyNum)
    {
        if (auto* row = rowOf (editor, id))
            for (int i = 0; i < row->getNumButtons(); ++i)
                if (row->getButton (i)->getKeyNum() == keyNum)
                    return row->getButton (i);
        return nullptr;
    }

    // Null both when no dialog is open and when the open one is of another type, so the tests also
    // use it to check that a dialog has gone.
    cmn::FullClientDialog* dialog() { return dynamic_cast<cmn::FullClientDialog*> (app.getFullClientDialog()); }

    // Compares the whole title, which tells the key entry window from the re-assign question.
    // Returns false after three seconds without it.
    bool waitForDialog (const juce::String& title)
    {
        return test::pumpMessagesUntil ([&] { return dialog() != nullptr && dialog()->getName() == title; }, 3000);
    }

    // Searches only the direct children of the dialog's content. The dialog's own dismiss button
    // is reached through getDismissButton() instead.
    juce::TextButton* dialogButton (const juce::String& text)
    {
        if (auto* d = dialog())
            for (auto* child : d->getContent()->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                    return b;
        return nullptr;
    }

    // Returns the text of the first label in the content, or an empty string without a dialog or
    // label.
    juce::String dialogText()
    {
        if (auto* d = dialog())
            for (auto* child : d->getContent()->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label->getText();
        return {};
    }

    // Dismisses without giving an answer, then waits until the application no longer reports a
    // dialog. With none open the wait ends at once.
    void closeDialogs()
    {
        if (auto* d = dialog())
            d->dismiss();
        test::pumpMessagesUntil ([&] { return dialog() == nullptr; }, 2000);
    }

    /** Answers the re-assign question, when it is asked, with "Re-assign". */
    bool reassign()
    {
        if (! waitForDialog ("Change key assignement"))
            return false;
        auto* button = dialogButton ("Re-assign");
        if (button == nullptr)
            return false;
        button->triggerClick();
        // Waiting for the dialog to go means the click has been handled, as triggerClick() only
        // posts a message.
        return test::pumpMessagesUntil ([&] { return dialog() == nullptr; }, 2000);
    }

    // A member and not a local of SetUp(), because the application keeps its address for the whole
    // test.
    KeyTestCommands commands;
    // Down, F1 and F2 equal the defaults of nextPatch, help and preferences, so giving them to
    // another command makes a conflict. The letters a to d belong to no command and are free until
    // a test assigns them.
    const juce::KeyPress keyDown{ juce::KeyPress::downKey }, keyF1{ juce::KeyPress::F1Key },
        keyF2{ juce::KeyPress::F2Key }, keyA{ 'a' }, keyB{ 'b' }, keyC{ 'c' }, keyD{ 'd' };
};

} // namespace

TEST_F (ShortcutKeys, ListsTheCategoriesInTheManagersOrderAndOnlyThoseWithAShownCommand)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (categoryRows (*editor), juce::StringArray ({ "Preset", "General", "Online sharing" }));

    auto* preset = category (*editor, "Preset");
    ASSERT_NE (preset, nullptr);
    EXPECT_TRUE (preset->isOpen()) << "every category is unfolded the first time";
    EXPECT_EQ (commandRows (*preset), juce::Array<juce::CommandID> ({ nextPatch, previousPatch }))
        << "the hidden command has no row";
    EXPECT_EQ (commandRows (*category (*editor, "Online sharing")), juce::Array<juce::CommandID> ({ share }));

    // nextPatch has one default key, so button 0 is that key and button 1 is the add button.
    auto* row = rowOf (*editor, nextPatch);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getButton (0)->getName(), keyDown.getTextDescription());
    EXPECT_EQ (row->getButton (0)->getTooltip(), "Click to change this key assignement");
    EXPECT_EQ (row->getButton (1)->getTooltip(), "Adds a new key assignement");
}

TEST_F (ShortcutKeys, ShowsAtMostThreeKeysAndNoAddButtonOnceACommandHasThem)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    // Four keys, one more than a row shows, so that the last pass goes past the limit.
    const juce::KeyPress keys[] = { keyA, keyB, keyC, keyD };

    // With 2 keys the row must show 2 key buttons and the add button; with 3, three and no add
    // button; with 4, still three, as jmin (3, 4) is 3.
    for (int count = 0; count <= 4; ++count)
    {
        mappings().clearAllKeyPresses (share);
        for (int i = 0; i < count; ++i)
            mappings().addKeyPress (share, keys[i]);
        test::pumpMessages (30);

        // The row must be looked up anew in each pass, since the change of keys has replaced the
        // former one.
        auto* row = rowOf (*editor, share);
        ASSERT_NE (row, nullptr) << count;

        int visibleKeys = 0;
        bool addVisible = false;
        for (int i = 0; i < row->getNumButtons(); ++i)
        {
            auto* button = row->getButton (i);
            if (button->getKeyNum() >= 0 && button->isVisible())
                ++visibleKeys;
            if (button->getKeyNum() < 0)
                addVisible = button->isVisible();
        }

        EXPECT_EQ (visibleKeys, juce::jmin (3, count)) << count << " keys";
        EXPECT_EQ (addVisible, count < 3) << count << " keys";

        // The add button stands rightmost, the keys left of it in their order.
        for (int i = 1; i < row->getNumButtons(); ++i)
        {
            // The comparison is strict: getRight() is already the first pixel after the neighbour,
            // so at least one pixel must stay free between two buttons. A hidden add button is not
            // checked.
            if (row->getButton (i)->isVisible())
            {
                EXPECT_GT (row->getButton (i)->getX(), row->getButton (i - 1)->getRight()) << count << " keys";
            }
        }
    }

    EXPECT_EQ (keysOf (share).size(), 4) << "keys beyond the third are kept, only not shown";
}

TEST_F (ShortcutKeys, AReadOnlyCommandsButtonsAreDisabled)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    // help serves as the counterpart that shows the buttons are not simply disabled everywhere.
    // Only the first pair spells out its type, from which the list takes the element type.
    for (const auto& [id, enabled] : { std::pair<int, bool>{ quit, false }, { help, true } })
    {
        auto* row = rowOf (*editor, id);
        ASSERT_NE (row, nullptr);
        for (int i = 0; i < row->getNumButtons(); ++i)
            EXPECT_EQ (row->getButton (i)->isEnabled(), enabled) << id;
    }
}

TEST_F (ShortcutKeys, RemembersFoldedCategoriesInTheSettingsForTheNextOpening)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);
    // Folding by code takes the same path as the stored state, so the settings can be checked
    // after the lobby has closed.
    category (*editor, "Online sharing")->setOpen (false);
    EXPECT_EQ (category (*editor, "Online sharing")->getNumSubItems(), 0) << "folding removes the rows";
    closeLobby();

    auto* settings = app.getSettings();
    EXPECT_EQ (cmn::LobbyKeyMappingPage::getOpennessKey ("Online sharing"), "key.mapping.openness.Online_sharing");
    ASSERT_TRUE (settings->containsKey ("key.mapping.openness.Online_sharing"));
    // The fallback given is the opposite of the expected value, so a missing entry fails the check
    // instead of passing by default. The next line does the same the other way round.
    EXPECT_FALSE (settings->getBoolValue ("key.mapping.openness.Online_sharing", true));
    EXPECT_TRUE (settings->getBoolValue ("key.mapping.openness.Preset", false));
    // A category without a row has no fold state and must leave no entry behind.
    EXPECT_FALSE (settings->containsKey ("key.mapping.openness.Hidden_things"));

    // A new editor is built here; it can know the folding only from the settings.
    editor = openPage();
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (category (*editor, "Online sharing")->isOpen());
    EXPECT_TRUE (category (*editor, "General")->isOpen());

    category (*editor, "Online sharing")->setOpen (true);
    EXPECT_EQ (commandRows (*category (*editor, "Online sharing")), juce::Array<juce::CommandID> ({ share }));
}

TEST_F (ShortcutKeys, KeepsTheFoldingWhenTheKeysChangeElsewhere)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);
    category (*editor, "General")->setOpen (false);

    // Changes the mapping set directly, without the page's buttons, so the page learns of it only
    // through the change message. The rebuild must not unfold General.
    mappings().addKeyPress (share, keyD);
    test::pumpMessages (50);

    EXPECT_FALSE (category (*editor, "General")->isOpen());
    EXPECT_TRUE (category (*editor, "Preset")->isOpen());
    auto* row = rowOf (*editor, share);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getButton (0)->getName(), keyD.getTextDescription()) << "the rows show the new key";
    // The lobby is still open here, so the fold state has to be stored before the page closes.
    EXPECT_FALSE (app.getSettings()->getBoolValue ("key.mapping.openness.General", true));
}

TEST_F (ShortcutKeys, TheResetButtonFollowsTheEndOfTheList)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);
    auto* page = editor->getParentComponent();
    // The expected positions are computed from the application's font units, so the test holds at
    // other font sizes. Each product is rounded by itself, as a sum rounded once could differ by a
    // pixel.
    const auto u = cmn::AppBase::getFontHeightUnit();

    EXPECT_EQ (editor->getX(), juce::roundToInt (1.7 * u));
    EXPECT_EQ (editor->getY(), juce::roundToInt (0.2 * u));
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (48.6 * cmn::AppBase::getCharWidthUnit()));
    EXPECT_EQ (editor->getBottom(), page->getHeight() - juce::roundToInt (0.2 * u));

    const auto row = juce::roundToInt (1.7 * u);
    // Three categories and their six shown commands.
    EXPECT_EQ (editor->getTree().getHeight(), 9 * row + 8);
    // The tree is only as tall as its rows, with the button directly below, instead of filling the
    // editor.
    EXPECT_EQ (editor->getResetButton().getY(), editor->getTree().getBottom() + 6);
    EXPECT_TRUE (editor->getResetButton().isVisible());

    category (*editor, "General")->setOpen (false);
    // Folding General takes away its three commands and keeps its own row: 9 - 3 = 6. No messages
    // are pumped before this check, so the layout must follow within setOpen() itself.
    EXPECT_EQ (editor->getTree().getHeight(), 6 * row + 8);
    EXPECT_EQ (editor->getResetButton().getY(), editor->getTree().getBottom() + 6);
}

// One key press and the owner the entry window should name. The name serves only to identify the
// case in a failure message.
struct EntryCase
{
    const char* name;
    int keyCode, modifiers;
    const char* assignedTo; // empty: a free key
};

// Inherits the whole fixture, so each parameter runs as a test of its own with fresh settings and
// commands.
class ShortcutKeyEntry
    : public ShortcutKeys
    , public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P (ShortcutKeyEntry, ShowsThePressedKeyAndTheCommandThatHasIt)
{
    const auto& c = GetParam();
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);
    auto* add = buttonOf (*editor, share, -1);
    ASSERT_NE (add, nullptr);

    // The click is posted as a message and the window opens later, hence the wait.
    add->triggerClick();
    ASSERT_TRUE (waitForDialog ("New key assignement"));
    auto* entry = dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow*> (dialog()->getContent());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getLabel().getText(), "Please press a key combination now...");
    EXPECT_EQ (entry->getOkButton().getButtonText(), "Ok");

    // The text character is left at 0, which JUCE's key comparison accepts as equal to any other,
    // so only key code and modifiers decide.
    const juce::KeyPress key (c.keyCode, c.modifiers, 0);
    // Returning true marks the key as used, so JUCE does not pass it on to parent components. For
    // Escape and Return this keeps the dialog from reacting to them.
    EXPECT_TRUE (entry->keyPressed (key));
    EXPECT_TRUE (entry->keyStateChanged (true));

    // For F2 the label must read "Key: F2", an empty line, then "(Currently assigned to
    // "Preferences")". A free key has the first line alone.
    juce::String expected = "Key: " + key.getTextDescription();
    if (juce::String (c.assignedTo).isNotEmpty())
        expected << "\n\n(Currently assigned to \"" << c.assignedTo << "\")";
    EXPECT_EQ (entry->getLabel().getText(), expected) << c.name;
    EXPECT_NE (dialog(), nullptr) << c.name << ": the key does not close the window";
    EXPECT_EQ (entry->getLastPress(), key);
}

// Escape and Return are here because dialogs commonly take them as cancel and confirm, while this
// window must record them. The last case shows that a read-only command is named as owner too.
INSTANTIATE_TEST_SUITE_P (
    ShortcutKeys, ShortcutKeyEntry,
    ::testing::Values (EntryCase{ "a free letter", 'd', 0, "" },
                       EntryCase{ "Escape", juce::KeyPress::escapeKey, 0, "" },
                       EntryCase{ "Return", juce::KeyPress::returnKey, 0, "" },
                       EntryCase{ "another command's key", juce::KeyPress::F2Key, 0, "Preferences" },
                       EntryCase{ "a key with a modifier", 'q', juce::ModifierKeys::commandModifier, "Quit" }));

TEST_F (ShortcutKeys, OkAssignsTheKeyAMomentLaterAndOkWithoutAKeyChangesNothing)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    // The pass without a key must come first: it expects share to be empty, and the second pass
    // leaves Escape assigned.
    for (const auto pressKey : { false, true })
    {
        auto* add = buttonOf (*editor, share, -1);
        ASSERT_NE (add, nullptr);
        add->triggerClick();
        ASSERT_TRUE (waitForDialog ("New key assignement"));
        auto* entry = dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow*> (dialog()->getContent());
        ASSERT_NE (entry, nullptr);

        if (pressKey)
            entry->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

        entry->getOkButton().triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialog() == nullptr; }, 2000));
        // Ok assigns after a delay, so the test waits well beyond it. In the pass without a key
        // this also catches an assignment that would arrive late.
        test::pumpMessages (300);

        if (pressKey)
        {
            EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> ({ juce::KeyPress (juce::KeyPress::escapeKey) }))
                << "Escape is the key, not a way out";
        }
        else
        {
            EXPECT_TRUE (keysOf (share).isEmpty());
        }
    }
}

TEST_F (ShortcutKeys, ClosingTheKeyWindowWithItsDismissButtonChangesNothing)
{
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);
    buttonOf (*editor, share, -1)->triggerClick();
    ASSERT_TRUE (waitForDialog ("New key assignement"));
    dialog()->getContent()->keyPressed (keyD);

    // A key has been recorded by now, so this proves that Ok alone carries it into the mappings.
    // The pump afterwards outlasts the delay that follows Ok.
    dialog()->getDismissButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialog() == nullptr; }, 2000));
    test::pumpMessages (300);
    EXPECT_TRUE (keysOf (share).isEmpty());
}

TEST_F (ShortcutKeys, TheKeysMenuRemovesOrChangesThatKey)
{
    // F1 becomes key 0 and A key 1.
    setKeys (help, { keyF1, keyA });
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    // JUCE popup menus report 0 when they are closed without a choice. In this menu 1 changes the
    // key and 2 removes it.
    buttonOf (*editor, help, 0)->menuChosen (0);
    EXPECT_EQ (dialog(), nullptr) << "no choice does nothing";

    buttonOf (*editor, help, 0)->menuChosen (2);
    test::pumpMessages (50);
    EXPECT_EQ (keysOf (help), juce::Array<juce::KeyPress> ({ keyA }));

    // After F1 has gone, A has moved up to number 0, so the same call now removes A. The button is
    // fetched again because the first removal rebuilt the row.
    buttonOf (*editor, help, 0)->menuChosen (2);
    test::pumpMessages (50);
    EXPECT_TRUE (keysOf (help).isEmpty());
    auto* row = rowOf (*editor, help);
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->getNumButtons(), 1) << "only the add button is left";
    EXPECT_EQ (row->getButton (0)->getKeyNum(), -1);

    setKeys (help, { keyF1 });
    buttonOf (*editor, help, 0)->menuChosen (1);
    // The window is left open on purpose of the last check only; TearDown() closes it.
    EXPECT_TRUE (waitForDialog ("New key assignement"));
}

// A key taken from one command and given to share. Both key lists are the state expected after the
// answer, not the one before.
struct ReassignCase
{
    const char* name;
    juce::CommandID from;
    int keyNum; // the button used on the share command; -1 the add button
    juce::KeyPress newKey;
    std::vector<juce::KeyPress> shareKeys, fromKeys;
};

TEST_F (ShortcutKeys, AKeyOfAnotherCommandMovesOnlyAfterTheQuestion)
{
    // The add button appends it; a key button puts it in the place of the key it changes.
    const std::vector<ReassignCase> cases = {
        { "add button", preferences, -1, keyF2, { keyA, keyB, keyF2 }, {} },
        { "first key", preferences, 0, keyF2, { keyF2, keyB }, {} },
        { "second key", help, 1, keyF1, { keyA, keyF1 }, {} },
    };

    // Share starts with A and B in each case. F2 through the add button gives A, B, F2; F2 on
    // button 0 replaces A and gives F2, B; F1 on button 1 gives A, F1. The former owner had a
    // single key and ends with none.
    for (const auto& c : cases)
    {
        // The first case takes F2 from preferences. Without the reset the second case would find
        // F2 free and no question would appear.
        app.getCommandManager()->getKeyMappings()->resetToDefaultMappings();
        setKeys (share, { keyA, keyB });
        auto* editor = openPage();
        ASSERT_NE (editor, nullptr);

        // The second argument false makes the button ask when the key is taken; true skips the
        // question.
        buttonOf (*editor, share, c.keyNum)->setNewKey (c.newKey, false);
        ASSERT_TRUE (waitForDialog ("Change key assignement")) << c.name;
        EXPECT_EQ (dialogText(), "This key is already assigned to the command \"" + app.getCommandName (c.from) +
                                     "\"\n\nDo you want to re-assign it to this new command instead?");
        EXPECT_EQ (keysOf (share).size(), 2) << c.name << ": nothing moves before the answer";

        ASSERT_TRUE (reassign()) << c.name;
        test::pumpMessages (50);
        // The arrays are built from pointer and size, so an empty vector gives an empty list.
        EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> (c.shareKeys.data(), (int)c.shareKeys.size())) << c.name;
        EXPECT_EQ (keysOf (c.from), juce::Array<juce::KeyPress> (c.fromKeys.data(), (int)c.fromKeys.size())) << c.name;
        closeLobby();
    }
}

TEST_F (ShortcutKeys, DecliningTheQuestionChangesNothing)
{
    setKeys (share, { keyA });
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    buttonOf (*editor, share, 0)->setNewKey (keyF1, false);
    ASSERT_TRUE (waitForDialog ("Change key assignement"));
    // Dismissing the dialog counts as a refusal: both commands must keep the key they had.
    dialog()->getDismissButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialog() == nullptr; }, 2000));
    test::pumpMessages (50);

    EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> ({ keyA }));
    EXPECT_EQ (keysOf (help), juce::Array<juce::KeyPress> ({ keyF1 }));

    // A default-constructed key press is invalid. It must neither replace A nor remove it, even
    // with the question switched off.
    buttonOf (*editor, share, 0)->setNewKey (juce::KeyPress(), true);
    EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> ({ keyA })) << "no key pressed, nothing changes";
}

// The button used, the key given to it and the full list that share should have afterwards,
// starting from A, B, C.
struct OwnKeyCase
{
    const char* name;
    int keyNum;
    juce::KeyPress newKey;
    std::vector<juce::KeyPress> expected;
};

// The second case shows why positions need care: A is given to the button of C at index 2. C goes,
// the old A goes from the front, and B moves up, so A ends at index 1 and the list is B, A. Giving
// B its own key again leaves the list as it was, while the add button moves B to the end: A, C, B.
TEST_F (ShortcutKeys, ReassigningAKeyTheCommandAlreadyHasKeepsOneAssignmentOfIt)
{
    // The command has A, B, C; each case asks the question and answers "Re-assign". The key of the button
    // used goes, the new key stands once, in the place of the changed key.
    const std::vector<OwnKeyCase> cases = {
        { "second key becomes the first", 1, keyA, { keyA, keyC } },
        { "third key becomes the first", 2, keyA, { keyB, keyA } },
        { "first key becomes the third", 0, keyC, { keyC, keyB } },
        { "a key given its own key", 1, keyB, { keyA, keyB, keyC } },
        { "the add button given a key it has", -1, keyB, { keyA, keyC, keyB } },
    };

    for (const auto& c : cases)
    {
        // The starting list is restored in each pass, as the case before has changed it.
        setKeys (share, { keyA, keyB, keyC });
        auto* editor = openPage();
        ASSERT_NE (editor, nullptr);

        // With three keys the add button is hidden, but it is still the row's own.
        auto* button = buttonOf (*editor, share, c.keyNum);
        ASSERT_NE (button, nullptr) << c.name;
        button->setNewKey (c.newKey, false);

        ASSERT_TRUE (waitForDialog ("Change key assignement")) << c.name << ": asked also for the own command";
        // The question names share itself here, since it is the command that already holds the
        // key.
        EXPECT_TRUE (dialogText().contains ("\"Share patch\"")) << c.name;
        ASSERT_TRUE (reassign()) << c.name;
        test::pumpMessages (50);

        EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> (c.expected.data(), (int)c.expected.size())) << c.name;
        closeLobby();
    }
}

TEST_F (ShortcutKeys, AFreeKeyIsAssignedWithoutAQuestion)
{
    setKeys (share, { keyA, keyB });
    auto* editor = openPage();
    ASSERT_NE (editor, nullptr);

    // D has no owner, so it replaces A in position 0 without a dialog.
    buttonOf (*editor, share, 0)->setNewKey (keyD, false);
    test::pumpMessages (50);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> ({ keyD, keyB }));

    // F2 does belong to preferences, but true suppresses the question. The key still moves: share
    // gets it at the end and preferences loses it.
    buttonOf (*editor, share, -1)->setNewKey (keyF2, true);
    test::pumpMessages (50);
    EXPECT_EQ (keysOf (share), juce::Array<juce::KeyPress> ({ keyD, keyB, keyF2 })) << "told not to ask";
    EXPECT_TRUE (keysOf (preferences).isEmpty());
}

TEST_F (ShortcutKeys, ResetAsksAndRestoresEveryDefaultOnlyOnReset)
{
    // Both passes begin with the same altered keys, one command with another key and one with
    // none, so a reset has to restore a changed key as well as a missing one.
    for (const auto& [answer, resets] : { std::pair<const char*, bool>{ "Cancel", false }, { "Reset", true } })
    {
        setKeys (help, { keyA });
        setKeys (nextPatch, {});
        auto* editor = openPage();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getResetButton().getButtonText(), "Reset to defaults");

        editor->getResetButton().triggerClick();
        // This question is an alert window and not one of the full client dialogs, so dialog()
        // does not see it and the alert helpers are used.
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Reset to defaults") != nullptr; }));
        auto* alert = test::findAlert ("Reset to defaults");
        EXPECT_EQ (test::messageOf (alert),
                   "Are you sure you want to reset all the key assignemets to their default state?");

        juce::Button* pressed = nullptr;
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == answer)
                pressed = b;
        ASSERT_NE (pressed, nullptr) << answer;
        pressed->triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Reset to defaults") == nullptr; }));
        test::pumpMessages (50);

        // Cancel leaves A on help and nothing on nextPatch; Reset brings back F1 and the single
        // default key of nextPatch.
        EXPECT_EQ (keysOf (help), juce::Array<juce::KeyPress> ({ resets ? keyF1 : keyA })) << answer;
        EXPECT_EQ (keysOf (nextPatch).size(), resets ? 1 : 0) << answer;
        closeLobby();
    }
}

TEST_F (ShortcutKeys, AKeyWindowWhosePageHasGoneAssignsNothing)
{
    // The page stands in a plain component instead of the lobby, so the test can delete it at a
    // chosen moment. The holder is declared first and therefore outlives the page.
    juce::Component holder;
    holder.setSize (900, 600);
    auto page = std::make_unique<cmn::LobbyKeyMappingPage> (3, nullptr);
    page->setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (*page);
    ASSERT_NE (page->getEditor(), nullptr) << "the editor is made once the page has a parent";
    test::pumpMessages (30);

    auto* add = buttonOf (*page->getEditor(), share, -1);
    ASSERT_NE (add, nullptr);
    add->triggerClick();
    ASSERT_TRUE (waitForDialog ("New key assignement"));
    // The entry window belongs to the dialog and not to the page, so this pointer stays usable
    // after the page has been deleted.
    auto* entry = dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow*> (dialog()->getContent());
    ASSERT_NE (entry, nullptr);
    entry->keyPressed (keyD);

    // The page goes while its window is open, and again between Ok and the assignment 100 ms later.
    for (const auto beforeOk : { true, false })
    {
        if (beforeOk)
        {
            page.reset();
            // The window must go on taking keys by itself: A replaces the D recorded before,
            // though there is no longer a button to give it to.
            EXPECT_TRUE (entry->keyPressed (keyA));
            EXPECT_EQ (entry->getLastPress(), keyA);
            entry->getOkButton().triggerClick();
        }
        else
        {
            // The first pass has deleted the page, so a second one is built and its own window
            // opened.
            page = std::make_unique<cmn::LobbyKeyMappingPage> (3, nullptr);
            holder.addAndMakeVisible (*page);
            page->setBounds (holder.getLocalBounds());
            test::pumpMessages (30);
            buttonOf (*page->getEditor(), share, -1)->triggerClick();
            ASSERT_TRUE (waitForDialog ("New key assignement"));
            entry = dynamic_cast<Editor::ChangeKeyButton::KeyEntryWindow*> (dialog()->getContent());
            entry->keyPressed (keyD);
            entry->getOkButton().triggerClick();
            page.reset();
        }

        // The wait is longer than the delay before an assignment, so a late one would show up in
        // the key list below.
        test::pumpMessages (300);
        EXPECT_EQ (dialog(), nullptr);
        EXPECT_TRUE (keysOf (share).isEmpty()) << (beforeOk ? "gone before Ok" : "gone after Ok");
    }
}

TEST_F (ShortcutKeys, SnapshotsOfThePageAndItsDialogsInBothThemes)
{
    // Three keys fill the row of nextPatch, so the pictures show a full row without an add button
    // beside rows that have one.
    setKeys (nextPatch, { keyDown, keyA, keyB });
    for (const auto dark : { false, true })
    {
        // The theme is set before the page opens, so the page and its dialogs are built under it.
        app.applyTheme (dark);
        auto* editor = openPage();
        ASSERT_NE (editor, nullptr);
        category (*editor, "Online sharing")->setOpen (false);
        test::pumpMessages (50);
        const juce::String theme = dark ? "dark" : "light";
        test::writeSnapshot (client.createComponentSnapshot (client.getLocalBounds()), "shortcut keys page " + theme);

        // F2 belongs to preferences, which brings up the question. It is closed unanswered, so
        // help keeps F1 and the second theme starts from the same keys.
        buttonOf (*editor, help, 0)->setNewKey (keyF2, false);
        ASSERT_TRUE (waitForDialog ("Change key assignement"));
        test::pumpMessages (50);
        test::writeSnapshot (client.createComponentSnapshot (client.getLocalBounds()),
                             "shortcut keys question " + theme);
        closeDialogs();

        buttonOf (*editor, help, -1)->triggerClick();
        ASSERT_TRUE (waitForDialog ("New key assignement"));
        // Pressing a key that is taken makes the picture include the line about its present owner.
        dialog()->getContent()->keyPressed (keyF2);
        test::pumpMessages (50);
        test::writeSnapshot (client.createComponentSnapshot (client.getLocalBounds()), "shortcut keys entry " + theme);
        closeDialogs();

        // Unfolded again before closing, because the fold state is stored and would carry over
        // into the next pass.
        category (*editor, "Online sharing")->setOpen (true);
        closeLobby();
    }
}
