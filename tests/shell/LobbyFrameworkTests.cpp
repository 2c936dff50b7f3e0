/*
 * Opens a lobby inside a test client window and checks how it chooses its page, slides in and out,
 * reacts to keys, quits and lays out its page list. The window tests share the client, application
 * and window of the fixture, act on the raw lobby pointer that openLobby returns, and pump
 * messages before they read the client's state. That order matters because clicks, slides and the
 * quit command finish in the message loop, and the lobby is destroyed once it has slid out.
 * Further tests build the back button or the switch row directly, without opening a lobby.
 */
#include "common/app/FloatingWindow.h"
#include "common/controls/AppLabel.h"
#include "common/controls/SwitchButton.h"
#include "common/lobby/LobbyBackButton.h"
#include "common/lobby/LobbySwitchButton.h"
#include "tests/support/LobbyTestClient.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{

// Joins the test framework's base with the window fixture, which supplies the client, app and
// window objects used throughout.
class LobbyFramework
    : public ::testing::Test
    , public test::LobbyWindowFixture
{
protected:
    // Some tests leave the dark theme on. Going back to the light one keeps the next test from
    // depending on which test ran before it.
    void TearDown() override { app.applyTheme (false); }

    static int pageIdOf (juce::Component* page)
    {
        // The cast gives null both for a null page and for a component of another type. Both then
        // yield -100, an id that no opening case expects, so a comparison fails cleanly instead of
        // crashing.
        auto* lobbyPage = dynamic_cast<cmn::LobbyPageBase*> (page);
        return lobbyPage != nullptr ? lobbyPage->getPageId() : -100;
    }

    /** The key goes where the framework sends it: to the focused component, then up its parents. */
    static void pressKey (const juce::KeyPress& key)
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        {
            // The first component that accepts the key ends the walk, so its parents don't see it.
            // Without a focused component the key is dropped, which is why a caller first waits
            // for the focus.
            for (auto* c = focused; c != nullptr; c = c->getParentComponent())
                if (c->keyPressed (key))
                    return;
        }
    }
};

struct OpeningCase
{
    // The page and sheet asked for, then the id of the page expected on screen. The last differs
    // from the first when no page has the asked id.
    int pageId, sheetId, shownPageId;
};

class LobbyOpening
    : public LobbyFramework
    , public ::testing::WithParamInterface<OpeningCase>
{
};

} // namespace

TEST_P (LobbyOpening, ShowsTheAskedPageOrTheFirstWhenNoPageHasItsId)
{
    const auto& c = GetParam();
    auto* lobby = openLobby (c.pageId, c.sheetId);
    ASSERT_NE (lobby, nullptr);

    // The lobby is created with the id as it was asked, before any fallback: for 42 this is 42,
    // while the page shown has id 0.
    EXPECT_EQ (lobby->createdWith, c.pageId);
    EXPECT_EQ (lobby->createdBy, &client);
    EXPECT_EQ (pageIdOf (lobby->getCurrentPage()), c.shownPageId);
    // A row number of the list is also the index of its page, so the selected row must lead to the
    // same page as the one shown.
    EXPECT_EQ (pageIdOf (lobby->getPage (lobby->getPageList().getSelectedRow())), c.shownPageId);

    // Only the shown page is a child of the view.
    int pageChildren = 0;
    for (int i = 0; i < lobby->getNumPages(); ++i)
        if (lobby->getPage (i)->getParentComponent() == lobby)
            ++pageChildren;
    EXPECT_EQ (pageChildren, 1);
}

// Page 42 doesn't exist and falls back to page 0. The sheet ids 7 and -1 must not disturb the
// choice of the page.
INSTANTIATE_TEST_SUITE_P (Lobby, LobbyOpening,
                          ::testing::Values (OpeningCase{ 3, 0, 3 }, OpeningCase{ 5, 0, 5 }, OpeningCase{ 42, 0, 0 },
                                             OpeningCase{ 3, 7, 3 }, OpeningCase{ 5, -1, 5 }));

TEST_F (LobbyFramework, SlidesInOverTheWelcomeViewAndOutAgainOnTheBackButton)
{
    // Called on the client directly, so that the test can catch the slide while it is still
    // running.
    client.showLobbyPage (3, 0);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client.isPageAnimationRunning(); }, 3000))
        << "the lobby slides in";
    ASSERT_TRUE (slideEnds());
    auto* lobby = client.getLobby();
    ASSERT_NE (lobby, nullptr);
    // Compared only after the slide, when the lobby has reached its final place and covers the
    // whole client area.
    EXPECT_EQ (lobby->getBounds(), client.getLocalBounds());

    auto* back = lobby->getBackButton();
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getTooltip(), "Back");
    EXPECT_TRUE (back->isVisible());

    back->triggerClick();
    // triggerClick posts the click instead of running it. Without this pause slideEnds could be
    // asked before the way back has even begun.
    test::pumpMessages (20);
    ASSERT_TRUE (slideEnds());
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
    // An expired weak pointer proves that nobody still owns the lobby. From here on the pointers
    // lobby and back must not be used.
    EXPECT_TRUE (client.lastLobby.expired()) << "the lobby is dropped once it has slid out";
    EXPECT_EQ (app.quits, 0);
}

TEST_F (LobbyFramework, AskingForAPageWhileTheLobbyIsOpenSelectsItInTheSameLobby)
{
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);

    client.showLobbyPage (5, 0);
    test::pumpMessages (50);

    // The same address shows that the request selected a page in the open view and did not build a
    // second lobby.
    EXPECT_EQ (client.getLobby(), lobby);
    EXPECT_EQ (pageIdOf (lobby->getCurrentPage()), 5);
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageLobby);
}

TEST_F (LobbyFramework, ClickingARowShowsItsPageBelowItsTitle)
{
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    auto* first = lobby->getCurrentPage();

    // Row 2 holds the page with id 5: rows count from 0 without gaps, page ids need not.
    lobby->getPageList().selectRow (2);

    EXPECT_EQ (pageIdOf (lobby->getCurrentPage()), 5);
    // The page that was replaced leaves the lobby's children but stays alive, so it can still be
    // asked for its state here.
    EXPECT_EQ (first->getParentComponent(), nullptr);
    EXPECT_FALSE (first->isVisible());
    EXPECT_TRUE (lobby->getCurrentPage()->isVisible());

    const auto header = lobby->getHeaderSize();
    const auto page = lobby->getCurrentPage()->getBounds();
    // The product is formed before the division: a header of 42 gives 252 / 4 = 63. Adding
    // separately rounded quarters can give another result, as 42 / 4 + 210 / 4 = 10 + 52 = 62 does
    // for the top of the page list.
    EXPECT_EQ (page.getY(), 6 * header / 4);
    EXPECT_EQ (page.getBottom(), lobby->getHeight());
    EXPECT_EQ (page.getRight(), lobby->getWidth());
    EXPECT_GT (page.getX(), lobby->getPageListWidth());

    // A row past the list changes nothing.
    lobby->selectedRowsChanged (99);
    // JUCE reports -1 when a list has no selected row, so losing the selection must also keep the
    // current page.
    lobby->selectedRowsChanged (-1);
    EXPECT_EQ (pageIdOf (lobby->getCurrentPage()), 5);
}

// One key press: the key, where the focus is, and whether the lobby is expected to leave. The name
// appears in failure messages.
struct KeyCase
{
    const char* name;
    int keyCode, modifiers;
    bool focusOnTextField;
    bool leaves;
};

class LobbyKeys
    : public LobbyFramework
    , public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P (LobbyKeys, EscapeAndBackspaceLeaveUnlessATextFieldHasTheFocus)
{
    const auto& c = GetParam();
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    auto* page = dynamic_cast<test::LobbyTestPage*> (lobby->getCurrentPage());
    ASSERT_NE (page, nullptr);
    ASSERT_NE (page->textField, nullptr);

    if (c.focusOnTextField)
        page->textField->grabKeyboardFocus();
    else
        lobby->grabKeyboardFocus();

    // The focus may arrive only after the window system has answered, so the test waits for
    // exactly the component it asked for. Pressing the key earlier would test the wrong focus.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return c.focusOnTextField ? focused == page->textField.get() : focused == lobby;
        },
        2000));

    // The key goes straight to the lobby even when the text field has the focus. The lobby must
    // therefore look at the focus itself and can't rely on the field having swallowed the key. It
    // returns false even when it leaves.
    EXPECT_FALSE (lobby->keyPressed (juce::KeyPress (c.keyCode, c.modifiers, 0))) << "the key also reaches the parents";
    EXPECT_EQ (lobby->backPresses, c.leaves ? 1 : 0) << c.name;
    // Cases that stay in the lobby pass here too: with no slide running, the wait has to succeed
    // as well.
    ASSERT_TRUE (slideEnds());
    EXPECT_EQ (client.getPageState(), c.leaves ? cmn::ClientWndBase::pageWelcome : cmn::ClientWndBase::pageLobby)
        << c.name;
}

// Return is the counter-example: the lobby has the focus, yet the key must not make it leave.
INSTANTIATE_TEST_SUITE_P (
    Lobby, LobbyKeys,
    ::testing::Values (KeyCase{ "Escape", juce::KeyPress::escapeKey, 0, false, true },
                       KeyCase{ "Backspace", juce::KeyPress::backspaceKey, 0, false, true },
                       KeyCase{ "Escape in a text field", juce::KeyPress::escapeKey, 0, true, false },
                       KeyCase{ "Backspace in a text field", juce::KeyPress::backspaceKey, 0, true, false },
                       KeyCase{ "Return", juce::KeyPress::returnKey, 0, false, false }));

TEST_F (LobbyFramework, TheLobbyTakesTheKeyboardFocusWhenItHasSlidIn)
{
    auto* lobby = openLobby (3);
    ASSERT_NE (lobby, nullptr);
    // Either the lobby or something inside it may hold the focus. Both are enough, because a key
    // climbs from there to the lobby.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused != nullptr && (focused == lobby || lobby->isParentOf (focused));
        },
        2000));

    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (lobby->backPresses, 1);
}

TEST_F (LobbyFramework, TheQuitRowLeavesFirstAndQuitsWhenTheSlideHasEnded)
{
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    // Quit is the last entry. It is stored like a page, with an id of its own, but selecting it
    // shows nothing.
    const auto quitRow = lobby->getNumPages() - 1;
    ASSERT_EQ (pageIdOf (lobby->getPage (quitRow)), cmn::LobbyViewBase::exitPageId);
    EXPECT_EQ (lobby->getPage (quitRow)->getName(), "Quit");
    auto* shownPage = lobby->getCurrentPage();

    // Selecting the row only arranges the leaving. The checks right below run before the message
    // loop gets a turn, so they see the state inside the list's callback.
    lobby->getPageList().selectRow (quitRow);
    EXPECT_EQ (lobby->backPresses, 0) << "nothing leaves inside the list's own callback";
    EXPECT_EQ (lobby->getCurrentPage(), shownPage) << "the row shows no page";

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client.isPageAnimationRunning(); }, 3000));
    EXPECT_EQ (lobby->backPresses, 1);
    EXPECT_EQ (app.quits, 0) << "not before the slide has ended";

    ASSERT_TRUE (slideEnds());
    // The quit may come in a message after the one that ends the slide, so it gets its own wait.
    // The check for exactly 1 then rules out a second request.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return app.quits > 0; }, 3000));
    EXPECT_EQ (app.quits, 1);
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
}

TEST_F (LobbyFramework, AQuitRowWhoseLobbyIsGoneDoesNothing)
{
    // This lobby belongs to the test alone and is not shown in the window, so the reset below
    // really destroys it.
    auto lobby = std::make_shared<test::LobbyTestView>();
    lobby->setupLobby (0, 0, &client);
    lobby->getPageList().selectRow (lobby->getNumPages() - 1);
    // The order is the point: the row has been selected, the messages have not run yet, and the
    // lobby goes in between. Whatever was posted must cope with a lobby that no longer exists.
    lobby.reset();

    test::pumpMessages (50);
    EXPECT_EQ (app.quits, 0);
}

TEST_F (LobbyFramework, HidesTheFloatingWindowsWhileItExists)
{
    cmn::FloatingWindow tool ("tool", true, 0);
    tool.setBounds (10, 10, 200, 100);
    tool.setVisible (true);
    ASSERT_TRUE (tool.isVisible());

    {
        // The inner block ends the lobby's life, so the last check of the test sees what its
        // destruction gives back.
        auto lobby = std::make_shared<test::LobbyTestView>();
        lobby->setupLobby (0, 0, nullptr);
        EXPECT_FALSE (tool.isVisible());

        // A second set-up gives back the first hiding before it hides again.
        lobby->setupLobby (0, 0, nullptr);
        // A count of 2 would mean that the first hiding was never given back, and a window hidden
        // twice would need two releases to show again.
        EXPECT_EQ (tool.getHideCount(), 1);
        EXPECT_FALSE (tool.isVisible());
    }

    EXPECT_TRUE (tool.isVisible());
}

// The page names that fill the list, and a label for failure messages and the snapshot's name.
struct ListWidthCase
{
    const char* name;
    std::vector<const char*> pageNames;
};

class LobbyListWidth
    : public LobbyFramework
    , public ::testing::WithParamInterface<ListWidthCase>
{
};

TEST_P (LobbyListWidth, FitsTheWidestPageNameAndIsNeverNarrowerThanTheHeader)
{
    const auto& c = GetParam();
    // Replaces the client's pages with one per name before the lobby is made. Ids start at 0, so
    // the openLobby (0) below finds the first.
    client.makePages = [&c] (test::LobbyTestView& view)
    {
        int id = 0;
        for (const auto* name : c.pageNames)
            view.addPage (new test::LobbyTestPage (id++, &view, name, false));
    };

    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);

    auto& lf = cmn::AppBase::getLookAndFeel();
    // Recomputes the width independently of the lobby. With a unit of 16 and a widest name of 100
    // pixels, the name takes 100 + 32 = 132. The scroll bar is 14.4 + 0.5, rounded to 15, and is
    // counted twice, so the list becomes 162 wide unless the header is wider.
    const auto font = lf.defaultFont.withHeight (lf.defaultFont.getHeight() * 1.25f);
    const auto unit = cmn::AppBase::getFontHeightUnit();
    float widest = 0.0f;
    for (const auto* name : c.pageNames)
        widest = juce::jmax (widest, font.getStringWidthFloat (name) + 2.0f * (float)unit);
    const auto scrollBar = juce::roundToInt (0.9 * unit + 0.5);
    const auto expected = juce::jmax (lobby->getHeaderSize(), juce::roundToInt (widest + 2.0f * (float)scrollBar));

    EXPECT_EQ (lobby->getPageListWidth(), expected) << c.name;
    EXPECT_EQ (lobby->getPageList().getWidth(), expected) << c.name;
    EXPECT_EQ (lobby->getPageList().getRowHeight(), juce::roundToInt (unit * 2.8));

    const auto header = lobby->getHeaderSize();
    // A third of the spare width lies left of the button: a list of 162 and a header of 48 put it
    // at x = 38, y = 12. The list then starts at 12 + 60 = 72.
    EXPECT_EQ (lobby->getBackButton()->getBounds(),
               juce::Rectangle<int> ((expected - header) / 3, header / 4, header, header))
        << c.name;
    EXPECT_EQ (lobby->getPageList().getY(), header / 4 + 5 * header / 4);
    test::writeSnapshot (test::snapshotOf (*lobby), juce::String ("lobby list width ") + c.name);
}

INSTANTIATE_TEST_SUITE_P (Lobby, LobbyListWidth,
                          ::testing::Values (ListWidthCase{ "short names", { "A", "B" } },
                                             ListWidthCase{ "usual names", { "Preferences", "Shortcut keys", "Help" } },
                                             ListWidthCase{
                                                 "one long name",
                                                 { "Help", "A page name much wider than the others in the list" } }));

TEST_F (LobbyFramework, PagesThatAreNotShownFollowATheme)
{
    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    auto* hidden = dynamic_cast<test::LobbyTestPage*> (lobby->getPage (1));
    auto* shown = dynamic_cast<test::LobbyTestPage*> (lobby->getPage (0));
    ASSERT_NE (hidden, nullptr);
    ASSERT_NE (shown, nullptr);
    // A page without a parent is out of reach of JUCE's look-and-feel change, which travels from
    // parent to child. Something has to pass the change on to it, and that is what this test
    // checks.
    ASSERT_EQ (hidden->getParentComponent(), nullptr);
    // The counts are taken after opening, since that may already have raised them. Only growth is
    // required, not a fixed number of notifications.
    const auto hiddenBefore = hidden->lookAndFeelChanges, shownBefore = shown->lookAndFeelChanges;

    app.applyTheme (true);

    EXPECT_GT (hidden->lookAndFeelChanges, hiddenBefore);
    EXPECT_GT (shown->lookAndFeelChanges, shownBefore);
}

struct BackColourCase
{
    const char* name;
    // An alpha of 0 stands for "no colour given", whatever the other channels hold.
    juce::Colour given;
    bool dark;
};

class LobbyBackButtonColour
    : public LobbyFramework
    , public ::testing::WithParamInterface<BackColourCase>
{
};

TEST_P (LobbyBackButtonColour, AnUnsetColourIsTheThemesTextColourAndFollowsTheTheme)
{
    const auto& c = GetParam();
    app.applyTheme (c.dark);
    cmn::LobbyBackButton button (c.given);
    // As a child of the window's content the button gets the look-and-feel changes that are sent
    // down the window. It stays invisible, as no painting is needed.
    window.getContentComponent()->addChildComponent (button);

    // A function rather than a value, because the text colour must be read again after the theme
    // has changed. A given colour, such as the red one, comes out the same both times.
    const auto expected = [&c]
    { return c.given.getAlpha() == 0 ? cmn::AppBase::getLookAndFeel().textColour.withAlpha (0.8f) : c.given; };

    EXPECT_EQ (button.getIconColour(), expected()) << c.name;
    EXPECT_NE (button.getIcon(), nullptr);
    EXPECT_FALSE (button.isOpaque());

    app.applyTheme (! c.dark);
    EXPECT_EQ (button.getIconColour(), expected()) << c.name << " after the theme changed";

    window.getContentComponent()->removeChildComponent (&button);
}

INSTANTIATE_TEST_SUITE_P (Lobby, LobbyBackButtonColour,
                          ::testing::Values (BackColourCase{ "unset, light", juce::Colour (0x00FFFFFF), false },
                                             BackColourCase{ "unset, dark", juce::Colour (0x00FFFFFF), true },
                                             BackColourCase{ "red", juce::Colour (0xFFE51400), false }));

TEST_F (LobbyFramework, AReplacedBackIconStaysThroughAThemeChange)
{
    cmn::LobbyBackButton button (juce::Colour (0x00FFFFFF));
    auto* own = button.getIcon();
    EXPECT_FALSE (button.isIconReplaced());

    button.setIcon (nullptr);
    EXPECT_EQ (button.getIcon(), own) << "a null icon replaces nothing";

    auto replacement = std::make_unique<juce::DrawableRectangle>();
    // The address is kept before the button takes ownership, so the test can later tell whether it
    // is still the same drawable.
    auto* given = replacement.get();
    button.setIcon (std::move (replacement));
    EXPECT_TRUE (button.isIconReplaced());

    app.applyTheme (true);
    // This button has no parent that could pass the theme change on, so the notification is called
    // by hand.
    button.lookAndFeelChanged();
    EXPECT_EQ (button.getIcon(), given);
}

TEST (LobbySwitchRow, StartsFromTheGetterSilentlyAndHandsEveryClickToTheSetter)
{
    for (const auto initial : { false, true })
    {
        juce::Array<bool> changes;
        int getterCalls = 0;
        cmn::LobbySwitchButton row (
            "Dark theme",
            [&]
            {
                ++getterCalls;
                // The getter keeps returning the start value. The second click can therefore
                // report the opposite of the first only if the switch holds its own state.
                return initial;
            },
            [&] (bool state) { changes.add (state); }, 0.5f);

        EXPECT_EQ (row.getSwitch().getToggleState(), initial);
        EXPECT_EQ (getterCalls, 1);
        EXPECT_TRUE (changes.isEmpty()) << "setting the start state is no change";
        EXPECT_EQ (row.getLabel().getText(), "Dark theme");
        EXPECT_EQ (row.getSwitch().getTooltip(), "Dark theme");

        row.getSwitch().triggerClick();
        test::pumpMessages (20);
        row.getSwitch().triggerClick();
        test::pumpMessages (20);
        // Starting from false the setter receives true, then false. Pumping after each click keeps
        // the two posted clicks apart.
        EXPECT_EQ (changes, juce::Array<bool> ({ ! initial, initial }));
    }
}

TEST (LobbySwitchRow, PutsTheSwitchRightOfItsShareOfTheWidth)
{
    struct Case
    {
        int w, h;
        float proportion;
        juce::Rectangle<int> label, switchBounds;
    };

    // The label takes its share of the width and the switch starts where it ends, 1.75 times as
    // wide as the row is high: 32 gives 56, 20 gives 35. A share of 1.5 is cut to the full width,
    // so the switch then starts at the row's right edge, at 100.
    const Case cases[] = {
        { 400, 32, 0.5f, { 0, 0, 200, 32 }, { 200, 0, 56, 32 } },
        { 400, 20, 0.25f, { 0, 0, 100, 20 }, { 100, 0, 35, 20 } },
        { 100, 32, 1.5f, { 0, 0, 100, 32 }, { 100, 0, 56, 32 } },
    };

    for (const auto& c : cases)
    {
        cmn::LobbySwitchButton row (
            "Text", [] { return false; }, nullptr, c.proportion);
        row.setSize (c.w, c.h);
        EXPECT_EQ (row.getLabel().getBounds(), c.label) << c.w << " x " << c.h;
        EXPECT_EQ (row.getSwitch().getBounds(), c.switchBounds) << c.w << " x " << c.h;

        row.getSwitch().triggerClick(); // no setter: nothing to call, nothing breaks
        test::pumpMessages (10);
    }
}

TEST_F (LobbyFramework, SnapshotsOfTheLobbyWithATestPageInBothThemes)
{
    for (const auto dark : { false, true })
    {
        app.applyTheme (dark);
        auto* lobby = openLobby (3);
        ASSERT_NE (lobby, nullptr);
        test::pumpMessages (50);
        const auto image = client.createComponentSnapshot (client.getLocalBounds());
        EXPECT_EQ (image.getWidth(), client.getWidth());
        test::writeSnapshot (image, dark ? "lobby frame dark" : "lobby frame light");

        // The lobby has to be gone before the next round changes the theme, so that openLobby
        // starts from the welcome view again.
        lobby->backButtonPressed();
        ASSERT_TRUE (slideEnds());
    }
}
