/*
 * Checks the scrolled page, the browse button, the sheet page and the action rows of the lobby
 * through their public state, their bounds and a few rendered pixels. Layout expectations are
 * worked out at run time from the current font and look-and-feel, so those tests follow the same
 * measurements as the pages rather than fixed widths. Tests of one page build it directly with no
 * lobby. Tests that need a client window assign a page-building function to the client first and
 * then open the lobby. Selections take effect at once, while clicks and action rows need the
 * message loop pumped before their results can be read.
 */
#include "common/app/AppBase.h"
#include "common/lobby/LobbyBrowseButton.h"
#include "common/lobby/LobbyPageScrolled.h"
#include "common/lobby/LobbySheetBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "tests/support/LobbyTestClient.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

/** A component that paints its name and a few lines, so a snapshot shows which one is where. */
class TextBlock : public juce::Component
{
public:
    TextBlock (const juce::String& name, int lines)
        : juce::Component (name)
        , numLines (lines)
    {
    }

    void paint (juce::Graphics& g) override
    {
        auto& lf = cmn::AppBase::getLookAndFeel();
        g.setColour (lf.accentColour.withAlpha (0.25f));
        g.drawRect (getLocalBounds(), 2);
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont);

        // Lines are 24 pixels high and start 8 pixels down, so a block 200 high gets 200 / 24 = 8
        // lines ending exactly at 200, while one 240 high gets 10 and clips the last 8 pixels.
        for (int i = 0; i < numLines; ++i)
            g.drawText (getName() + ", line " + juce::String (i + 1), 12, 8 + 24 * i, getWidth() - 24, 24,
                        juce::Justification::centredLeft, true);
    }

private:
    int numLines;
};

// The caller owns the block. It has its final size before any page receives it, which matters
// because the scrolled page takes its viewport width from the content.
std::unique_ptr<juce::Component> makeBlock (const juce::String& name, int w = 300, int h = 200)
{
    auto block = std::make_unique<TextBlock> (name, h / 24);
    block->setSize (w, h);
    return block;
}

// Measures at 1.1 times the default font's height, the same factor that appears in the expected
// row height, so a name counts as wide as it is in the enlarged row font.
float sheetNameWidth (const juce::String& name)
{
    const auto& font = cmn::AppBase::getLookAndFeel().defaultFont;
    return font.withHeight (font.getHeight() * 1.1f).getStringWidthFloat (name);
}

/** The sheet-list width the page should arrive at for these names. */
int expectedSheetListWidth (const std::vector<juce::String>& names, bool withBrowseButton)
{
    // Starting from zero means an empty name list would still yield the six-letter margin. A page
    // without sheets reports 0 instead, so this helper only suits pages that have at least one
    // sheet.
    float widest = 0.0f;
    for (const auto& name : names)
        widest = juce::jmax (widest, sheetNameWidth (name));

    // The button sets a lower limit and adds nothing to the names. With a font height unit of 20
    // the limit is 4 * round(36) = 144, so a name 100 wide gives 144 and one 200 wide stays 200.
    if (withBrowseButton)
        widest = juce::jmax (widest, (float)(4 * juce::roundToInt (1.8 * cmn::AppBase::getFontHeightUnit())));

    // The margin is added once, after the widest entry is known, and rounding comes last so that
    // fractions of a pixel are not lost twice.
    return juce::roundToInt (widest + 6.0f * (float)cmn::AppBase::getCharWidthUnit());
}

// Allows a difference of 2 per channel for rounding in alpha blending. Alpha itself is not
// compared, so this only suits opaque results.
bool nearlyEqual (juce::Colour a, juce::Colour b)
{
    const auto close = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int)x - (int)y) <= 2; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

// Joins the window fixture to GoogleTest's own base, so that tests and parameterised suites can
// share the client, the app and the helpers that open a lobby.
class LobbySheets
    : public ::testing::Test
    , public test::LobbyWindowFixture
{
protected:
    // The snapshot test ends on its dark pass, and the look-and-feel is reached through a static
    // call, so the light theme is put back for whatever runs next.
    void TearDown() override { app.applyTheme (false); }
};

} // namespace

//==============================================================================
TEST (LobbyScrolledPage, OwnsItsContentThroughItsViewport)
{
    // A SafePointer turns null when its component is deleted, which lets the last check see the
    // content's end without touching freed memory.
    juce::Component::SafePointer<juce::Component> content;

    {
        auto block = makeBlock ("Content");
        // The pointer has to be taken before the move below, which leaves the unique_ptr empty.
        content = block.get();
        cmn::LobbyPageScrolled page (7, nullptr, "Scrolled", std::move (block));

        EXPECT_EQ (page.getContent(), content.getComponent());
        EXPECT_TRUE (page.getViewport().isParentOf (content));
        EXPECT_FALSE (page.isOpaque());
        EXPECT_EQ (page.getPageId(), 7);
        EXPECT_EQ (page.getName(), "Scrolled");
    }

    EXPECT_EQ (content.getComponent(), nullptr) << "the content goes with the page";
}

TEST (LobbyScrolledPage, PlacesTheViewportByTheContentWidthAndShowsScrollBarsOnlyForContentLargerThanIt)
{
    struct Case
    {
        const char* name;
        int contentW, contentH, pageW, pageH;
        int viewportW, viewportH;
        bool vertical, horizontal;
    };

    // The viewport is the content width plus 32, capped at the page width: 300 gives 332, while
    // 1200 is cut to 800. Its height is the page height less 12 above and below, so 600 gives 576,
    // and a page 20 high gives 0 rather than -4. In the tall case the 32 spare pixels also leave
    // room for the vertical bar without calling up a horizontal one.
    const Case cases[] = {
        { "small content", 300, 200, 800, 600, 332, 576, false, false },
        { "tall content", 300, 2000, 800, 600, 332, 576, true, false },
        { "wide content", 1200, 200, 800, 600, 800, 576, false, true },
        { "large content", 1200, 2000, 800, 600, 800, 576, true, true },
        { "page lower than its margins", 300, 200, 800, 20, 332, 0, false, false },
    };

    const auto left = juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        cmn::LobbyPageScrolled page (1, nullptr, "Scrolled", makeBlock ("Content", c.contentW, c.contentH));
        page.setSize (c.pageW, c.pageH);

        EXPECT_EQ (page.getViewport().getBounds(), juce::Rectangle<int> (left, 12, c.viewportW, c.viewportH));

        // With no height there is nothing to scroll in, so the table's bar flags say nothing about
        // that case and are not checked.
        if (c.viewportH > 0)
        {
            EXPECT_EQ (page.getViewport().getVerticalScrollBar().isVisible(), c.vertical);
            EXPECT_EQ (page.getViewport().getHorizontalScrollBar().isVisible(), c.horizontal);
        }
    }
}

//==============================================================================
TEST (LobbyBrowse, ButtonShowsBrowseForAnEmptyTextAndHasItsFixedSize)
{
    struct Case
    {
        bool first;
        const char* text;
        bool second;
        const char* shown;
    };

    // The flags vary separately from the text, showing that the fallback caption depends on the
    // empty text alone and that both flags come back unchanged.
    for (const auto& c : { Case{ false, "", false, "Browse" }, Case{ true, "Open a folder", false, "Open a folder" },
                           Case{ true, "", true, "Browse" } })
    {
        SCOPED_TRACE (c.text);
        cmn::LobbyBrowseButton button (c.first, c.text, c.second);

        EXPECT_EQ (button.getButtonText(), c.shown);
        EXPECT_EQ (button.getWidth(), 160);
        EXPECT_EQ (button.getHeight(), 48);
        EXPECT_EQ (button.getFirstFlag(), c.first);
        EXPECT_EQ (button.getSecondFlag(), c.second);
        EXPECT_NE (button.getIcon(), nullptr) << "the folder icon is embedded";
    }
}

//==============================================================================
TEST (LobbySheetPage, ASheetWithoutANameTakesItsComponentsNameAndTheFirstSheetIsShown)
{
    // The null pointer means the page belongs to no lobby, and the final 0 asks for no browse
    // button.
    cmn::LobbySheetBase page (2, nullptr, "Sheets", 0);
    page.setSize (800, 500);
    EXPECT_EQ (page.getSheetListWidth(), 0) << "no sheets, no width of its own";
    EXPECT_EQ (page.getCurrentSheet(), nullptr);

    // The empty name makes the page fall back to the component's own name, "Inputs". The second
    // sheet has a name different from its component's, to show that a given name wins.
    page.addSheet ({}, makeBlock ("Inputs"));
    page.addSheet ("Outputs and levels", makeBlock ("Outputs"));

    ASSERT_EQ (page.getNumSheets(), 2);
    EXPECT_EQ (page.getSheetName (0), "Inputs");
    EXPECT_EQ (page.getSheetName (1), "Outputs and levels");
    // The page is its own list model, so the row count the list asks for has to agree with the
    // number of sheets.
    EXPECT_EQ (page.getSheetList().getModel(), &page);
    EXPECT_EQ (page.getNumRows(), 2);

    // Nothing has been selected by hand here: adding the first sheet makes it current, and adding
    // the second must not take its place.
    EXPECT_EQ (page.getCurrentSheet(), page.getSheet (0));
    EXPECT_EQ (page.getSheetList().getSelectedRow(), 0);
    EXPECT_TRUE (page.getSheet (0)->isVisible());
    EXPECT_FALSE (page.getSheet (1)->isVisible());
}

TEST (LobbySheetPage, SelectingARowHidesTheOldSheetAndShowsTheNewBesideTheList)
{
    cmn::LobbySheetBase page (2, nullptr, "Sheets", 0);
    page.setSize (800, 500);
    for (const auto* name : { "One", "Two", "Three" })
        page.addSheet (name, makeBlock (name));

    // The list reports the selection to the page synchronously, so the result can be checked
    // without pumping messages.
    page.getSheetList().selectRow (2);

    EXPECT_EQ (page.getCurrentSheet(), page.getSheet (2));
    EXPECT_EQ (page.getCurrentSheetRow(), 2);
    EXPECT_FALSE (page.getSheet (0)->isVisible());
    EXPECT_FALSE (page.getSheet (1)->isVisible());
    EXPECT_TRUE (page.getSheet (2)->isVisible());

    const auto list = page.getSheetList().getBounds();
    EXPECT_EQ (list.getPosition(), juce::Point<int> (8, 20));
    EXPECT_EQ (list.getWidth(), page.getSheetListWidth());
    const auto sheet = page.getSheet (2)->getBounds();
    // The sheet starts to the right of the list and runs to the page's right edge, so it takes its
    // size from the page and not the 300 by 200 of the block.
    EXPECT_GT (sheet.getX(), list.getRight());
    EXPECT_EQ (sheet.getRight(), page.getWidth());

    // A row past the list changes nothing.
    page.selectedRowsChanged (3);
    // JUCE passes -1 when no row is selected, so clearing the list's selection must leave the
    // current sheet in place.
    page.selectedRowsChanged (-1);
    EXPECT_EQ (page.getCurrentSheet(), page.getSheet (2));
}

struct SheetWidthCase
{
    const char* name;
    std::vector<juce::String> sheetNames;
    int browseMode;
};

// Needs no client window, so it derives from TestWithParam directly instead of the window fixture.
class LobbySheetListWidth : public ::testing::TestWithParam<SheetWidthCase>
{
};

TEST_P (LobbySheetListWidth, FitsTheWidestScaledNameOrTheBrowseButtonsMinimumPlusSixLetters)
{
    const auto& c = GetParam();
    cmn::LobbySheetBase page (2, nullptr, "Sheets", c.browseMode);
    page.setSize (900, 500);

    for (const auto& name : c.sheetNames)
        page.addSheet (name, makeBlock (name));

    // Every non-zero mode used here brings a button and so the minimum width. Which mode it is
    // affects the click flags, not the layout.
    const auto expected = expectedSheetListWidth (c.sheetNames, c.browseMode != 0);
    EXPECT_EQ (page.getSheetListWidth(), expected);
    EXPECT_EQ (page.getSheetList().getWidth(), expected);
    // Both factors are applied to the unrounded font height and rounded once. Rounding in between
    // could shift the result by a pixel.
    EXPECT_EQ (page.getSheetList().getRowHeight(),
               juce::roundToInt (cmn::AppBase::getLookAndFeel().defaultFont.getHeight() * 2.65 * 1.1));
}

// The first two cases share their names, so only the button's minimum can explain a difference
// between them. The third has a name meant to exceed that minimum, so the name decides the width
// again.
INSTANTIATE_TEST_SUITE_P (Lobby, LobbySheetListWidth,
                          ::testing::Values (SheetWidthCase{ "short names", { "A", "Bb" }, 0 },
                                             SheetWidthCase{ "short names above a browse button", { "A", "Bb" }, 1 },
                                             SheetWidthCase{ "a long name above a browse button",
                                                             { "A", "A sheet name far wider than the browse button" },
                                                             2 },
                                             SheetWidthCase{ "usual names", { "Audio", "MIDI", "Display" }, 0 }));

TEST (LobbySheetPage, TheBrowseButtonSitsFortyEightPixelsBelowTheLastRow)
{
    struct Case
    {
        int pageHeight, sheets, listTop;
    };

    // A page of at most 23 pixels starts its list nearer the top; the list is cut at the page's bottom.
    for (const auto& c : { Case{ 500, 3, 20 }, Case{ 500, 1, 20 }, Case{ 24, 2, 20 }, Case{ 23, 2, 4 } })
    {
        // The height and sheet count go into the trace because the cases have no names to tell
        // them apart in a failure.
        SCOPED_TRACE (juce::String (c.pageHeight) + " high, " + juce::String (c.sheets) + " sheets");
        cmn::LobbySheetBase page (2, nullptr, "Sheets", 1);
        page.setSize (800, c.pageHeight);

        for (int i = 0; i < c.sheets; ++i)
            page.addSheet ("Sheet " + juce::String (i + 1), makeBlock ("Sheet"));

        const auto& list = page.getSheetList();
        // With rows 40 high, three sheets on a page of 500 end at min(500, 20 + 120) = 140, which
        // puts the button at 188. On a page of 24 the two rows are cut at 24, leaving a list 4
        // high, and the button goes to 72, below the page's own edge, still at its full 160 by 48.
        const auto rowsBottom = juce::jmin (c.pageHeight, c.listTop + c.sheets * list.getRowHeight());
        EXPECT_EQ (list.getBounds(),
                   juce::Rectangle<int> (8, c.listTop, page.getSheetListWidth(), rowsBottom - c.listTop));

        ASSERT_NE (page.getBrowseButton(), nullptr);
        EXPECT_EQ (page.getBrowseButton()->getBounds(), juce::Rectangle<int> (8, rowsBottom + 48, 160, 48));
    }
}

TEST (LobbySheetPage, SelectedSheetRowsCarryAMarkerOfAtMostEightPixels)
{
    const auto b = juce::roundToInt (0.6 * cmn::AppBase::getFontHeightUnit());
    // A marker of the lobby's usual width would cover columns 8 and 9, which are read as plain
    // background below. Were it narrower, the test would pass even without the limit.
    ASSERT_GT (b, 9) << "the lobby's own marker must be wider than the limit for this to show anything";

    cmn::LobbySheetBase page (2, nullptr, "Sheets", 0);
    page.setSize (800, 500);
    page.addSheet ("Selected", makeBlock ("Selected"));
    page.addSheet ("Other", makeBlock ("Other"));

    const auto image = test::snapshotOf (page.getSheetList());
    auto& lf = cmn::AppBase::getLookAndFeel();
    const auto rowHeight = page.getSheetList().getRowHeight();
    // Column 9 lies just past the limit, so it gives the background of the selected row itself to
    // blend the expected marker colour from.
    const auto background = image.getPixelAt (9, rowHeight / 2);
    const auto marker = image.getPixelAt (4, rowHeight / 2);

    // The expected colour is blended again here, so it may differ slightly from the painted one.
    // The checks after it compare pixels of one image and can be exact.
    EXPECT_TRUE (nearlyEqual (marker, background.overlaidWith (lf.accentColour.withAlpha (0.75f))));
    // Columns count from 0, so 7 is the last one inside an eight-pixel marker and 8 the first
    // outside it.
    EXPECT_EQ (image.getPixelAt (7, rowHeight / 2), marker);
    EXPECT_EQ (image.getPixelAt (8, rowHeight / 2), background);
    EXPECT_EQ (image.getPixelAt (4, rowHeight + rowHeight / 2), background) << "no marker on the other row";
}

struct BrowseClickCase
{
    int browseMode;
    bool hasButton, first, second;
};

// The parameter comes through WithParamInterface because the fixture already derives from
// ::testing::Test. TestWithParam would add a second Test base.
class LobbySheetBrowseClick
    : public LobbySheets
    , public ::testing::WithParamInterface<BrowseClickCase>
{
};

TEST_P (LobbySheetBrowseClick, GoesToTheLobbyWithTheButtonsFlagsUnlessThePageHasItsOwnHandler)
{
    const auto& c = GetParam();
    test::LobbyTestView lobby;
    // The page is passed to the lobby through addPage, and the test keeps the raw pointer only to
    // reach it later and never deletes it.
    auto* page = new cmn::LobbySheetBase (4, &lobby, "Sheets", c.browseMode);
    lobby.makePages = [page] (test::LobbyTestView& view) { view.addPage (page); };
    lobby.setupLobby (4, 0, nullptr);
    lobby.setSize (900, 600);
    page->addSheet ("One", makeBlock ("One"));
    page->addSheet ("Two", makeBlock ("Two"));

    ASSERT_EQ (page->getBrowseButton() != nullptr, c.hasButton);
    // Mode 0 has no button, so there is nothing to click and the case ends here.
    if (! c.hasButton)
        return;

    page->getBrowseButton()->triggerClick();
    // JUCE posts triggerClick as a message, so the click only arrives once the loop runs.
    test::pumpMessages (20);
    ASSERT_EQ (lobby.browseCalls.size(), 1u);
    EXPECT_EQ (lobby.browseCalls[0].first, c.first);
    EXPECT_EQ (lobby.browseCalls[0].second, c.second);
    EXPECT_EQ (lobby.browseCalls[0].button, page->getBrowseButton());

    std::vector<int> handled;
    // The handler receives the row of the current sheet. Sheet 1 is selected first so that the
    // expected value differs from the row shown at the start.
    page->onBrowse = [&handled] (int row) { handled.push_back (row); };
    page->selectSheet (1);
    page->getBrowseButton()->triggerClick();
    test::pumpMessages (20);

    EXPECT_EQ (handled, std::vector<int> ({ 1 }));
    EXPECT_EQ (lobby.browseCalls.size(), 1u) << "the page's own handler keeps the click from the lobby";
}

// Mode 1 sets only the first flag, mode 2 sets both and mode 3 neither, so mode 3 is told apart
// from mode 0 by having a button at all.
INSTANTIATE_TEST_SUITE_P (Lobby, LobbySheetBrowseClick,
                          ::testing::Values (BrowseClickCase{ 0, false, false, false },
                                             BrowseClickCase{ 1, true, true, false },
                                             BrowseClickCase{ 2, true, true, true },
                                             BrowseClickCase{ 3, true, false, false }));

//==============================================================================
TEST_F (LobbySheets, TheLobbyGivesEverySheetPageTheWidestSheetList)
{
    client.makePages = [] (test::LobbyTestView& view)
    {
        auto* narrow = new cmn::LobbySheetBase (0, &view, "Narrow", 0);
        narrow->addSheet ("A", makeBlock ("A"));
        auto* wide = new cmn::LobbySheetBase (1, &view, "Wide", 0);
        wide->addSheet ("A much longer sheet name", makeBlock ("B"));
        // A page without sheets has a width of 0 on its own, but beside pages with sheets it takes
        // the shared width too.
        auto* empty = new cmn::LobbySheetBase (2, &view, "Empty", 0);
        view.addPage (narrow);
        // The plain page takes row 1, so the shared width has to be worked out past a page that
        // has no sheet list. That is why the loop below visits rows 0, 2 and 3.
        view.addPage (new test::LobbyTestPage (3, &view, "Plain", false));
        view.addPage (wide);
        view.addPage (empty);
    };

    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);

    const auto widest = expectedSheetListWidth ({ "A much longer sheet name" }, false);
    for (const auto row : { 0, 2, 3 })
    {
        auto* page = dynamic_cast<cmn::LobbySheetBase*> (lobby->getPage (row));
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getSheetListWidth(), widest) << page->getName();
    }

    // Showing the narrow page proves that its list component is really laid out at the shared
    // width, not just that the stored number changed.
    lobby->getPageList().selectRow (0);
    EXPECT_EQ (dynamic_cast<cmn::LobbySheetBase*> (lobby->getPage (0))->getSheetList().getWidth(), widest);
}

// When no page has a sheet the widest width is 0, and it must stay 0 without picking up the
// six-letter margin.
TEST_F (LobbySheets, SheetPagesWithoutSheetsKeepTheirWidth)
{
    client.makePages = [] (test::LobbyTestView& view)
    {
        view.addPage (new cmn::LobbySheetBase (0, &view, "Empty", 0));
        view.addPage (new cmn::LobbySheetBase (1, &view, "Also empty", 0));
    };

    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);

    for (const auto row : { 0, 1 })
        EXPECT_EQ (dynamic_cast<cmn::LobbySheetBase*> (lobby->getPage (row))->getSheetListWidth(), 0);
}

// Pairs what is asked for with what should be shown. Sheet ids count from 1 while rows count from
// 0.
struct SheetOpeningCase
{
    int pageId, sheetId;
    int shownPageId, shownSheetRow;
};

class LobbySheetOpening
    : public LobbySheets
    , public ::testing::WithParamInterface<SheetOpeningCase>
{
};

TEST_P (LobbySheetOpening, OpensASheetPageOnTheSheetAskedForOrItsFirst)
{
    const auto& c = GetParam();
    client.makePages = [] (test::LobbyTestView& view)
    {
        view.addPage (new test::LobbyTestPage (0, &view, "Plain", false));
        auto* sheets = new cmn::LobbySheetBase (6, &view, "Sheets", 0);
        for (const auto* name : { "First", "Second", "Third" })
            sheets->addSheet (name, makeBlock (name));
        view.addPage (sheets);
    };

    auto* lobby = openLobby (c.pageId, c.sheetId);
    ASSERT_NE (lobby, nullptr);

    auto* page = dynamic_cast<cmn::LobbyPageBase*> (lobby->getCurrentPage());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getPageId(), c.shownPageId);

    // The sheet page is fetched by its row, not as the current page, because in one case the plain
    // page is shown and the sheet page's state is still checked.
    auto* sheets = dynamic_cast<cmn::LobbySheetBase*> (lobby->getPage (1));
    ASSERT_NE (sheets, nullptr);
    EXPECT_EQ (sheets->getCurrentSheetRow(), c.shownSheetRow);
    EXPECT_EQ (sheets->getCurrentSheet(), sheets->getSheet (c.shownSheetRow));
}

// Id 3 opens row 2. Ids 0, 4 and -2 match none of the three sheets and fall back to row 0. In the
// last case the plain page is opened with sheet id 3, which must not reach the sheet page: it
// stays on row 0.
INSTANTIATE_TEST_SUITE_P (Lobby, LobbySheetOpening,
                          ::testing::Values (SheetOpeningCase{ 6, 0, 6, 0 }, SheetOpeningCase{ 6, 1, 6, 0 },
                                             SheetOpeningCase{ 6, 3, 6, 2 }, SheetOpeningCase{ 6, 4, 6, 0 },
                                             SheetOpeningCase{ 6, -2, 6, 0 }, SheetOpeningCase{ 0, 3, 0, 0 }));

//==============================================================================
struct ActionRowCase
{
    const char* command;
    int pageId;
    const char* name;
};

class LobbyActionRows
    : public LobbySheets
    , public ::testing::WithParamInterface<ActionRowCase>
{
};

TEST_P (LobbyActionRows, LeaveTheLobbyFirstAndThenHandTheirCommandToTheClientWindow)
{
    const auto& c = GetParam();
    client.makePages = [] (test::LobbyTestView& view)
    {
        view.addPage (new test::LobbyTestPage (0, &view, "Plain", false));
        view.addNewPage();
        view.addSavePage();
        view.addExitPage();
    };

    auto* lobby = openLobby (0);
    ASSERT_NE (lobby, nullptr);
    // The plain page holds row 0, so the new row is 1 and the save row 2, in the order they were
    // added.
    const auto row = c.pageId == cmn::LobbyViewBase::newPageId ? 1 : 2;
    auto* actionPage = dynamic_cast<cmn::LobbyPageBase*> (lobby->getPage (row));
    ASSERT_NE (actionPage, nullptr);
    EXPECT_EQ (actionPage->getPageId(), c.pageId);
    EXPECT_EQ (actionPage->getName(), c.name);
    // Taken before the selection so that the check below can show the action row did not replace
    // the page on view.
    auto* shownPage = lobby->getCurrentPage();

    lobby->getPageList().selectRow (row);
    EXPECT_EQ (lobby->backPresses, 0) << "nothing leaves inside the list's own callback";
    EXPECT_EQ (lobby->getCurrentPage(), shownPage) << "the row shows no page";

    // Leaving and the command are both deferred, so the loop runs until the command arrives or
    // three seconds pass.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! client.lobbyCommands.empty(); }, 3000));
    ASSERT_EQ (client.lobbyCommands.size(), 1u);
    EXPECT_EQ (client.lobbyCommands[0].name, c.command);
    // The count was recorded when the command arrived, so it proves the order of the two steps.
    // Reading the lobby's count now would only show that both had happened.
    EXPECT_EQ (client.lobbyCommands[0].backPresses, 1) << "the lobby has begun to leave before the command";

    ASSERT_TRUE (slideEnds());
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
    // Checked again after the slide, since a command sent a second time at its end would otherwise
    // go unnoticed.
    EXPECT_EQ (client.lobbyCommands.size(), 1u);
    EXPECT_EQ (app.quits, 0);
}

TEST_P (LobbyActionRows, DoNothingForALobbyThatIsGoneOrHasNoClientWindow)
{
    const auto& c = GetParam();
    // No plain page is added here, so the action rows start at 0 instead of 1.
    const auto row = c.pageId == cmn::LobbyViewBase::newPageId ? 0 : 1;
    const auto makeActionRows = [] (test::LobbyTestView& view)
    {
        view.addNewPage();
        view.addSavePage();
    };

    {
        // This lobby is destroyed at the end of the block with its selection still pending,
        // because no messages are pumped before then. The deferred step must cope with a view that
        // no longer exists.
        auto gone = std::make_shared<test::LobbyTestView>();
        gone->makePages = makeActionRows;
        gone->setupLobby (0, 0, &client);
        gone->getPageList().selectRow (row);
    }

    test::LobbyTestView orphan;
    orphan.makePages = makeActionRows;
    // The client is passed to setupLobby, but the view is never placed inside the client window,
    // so being given a client is not enough for the row to act.
    orphan.setupLobby (0, 0, &client);
    orphan.getPageList().selectRow (row);

    // Gives the deferred steps of both lobbies time to run. Without it the checks below would pass
    // before anything could have happened.
    test::pumpMessages (50);
    EXPECT_EQ (orphan.backPresses, 0) << "a lobby outside a client window has nowhere to go back to";
    EXPECT_TRUE (client.lobbyCommands.empty());
}

INSTANTIATE_TEST_SUITE_P (Lobby, LobbyActionRows,
                          ::testing::Values (ActionRowCase{ "new", cmn::LobbyViewBase::newPageId, "New" },
                                             ActionRowCase{ "save", cmn::LobbyViewBase::savePageId, "Save" }));

//==============================================================================
TEST_F (LobbySheets, SnapshotsOfALobbyWithASheetPageAndAScrolledPage)
{
    for (const auto dark : { false, true })
    {
        // The theme is set before the lobby is opened, so its pages are built and laid out under
        // the colours being captured.
        app.applyTheme (dark);
        client.makePages = [] (test::LobbyTestView& view)
        {
            auto* sheets = new cmn::LobbySheetBase (0, &view, "Devices", 1);
            sheets->addSheet ("Audio input", makeBlock ("Audio input", 420, 240));
            sheets->addSheet ("Audio output", makeBlock ("Audio output", 420, 240));
            sheets->addSheet ("MIDI", makeBlock ("MIDI", 420, 240));
            view.addPage (sheets);
            view.addPage (new cmn::LobbyPageScrolled (1, &view, "Release notes", makeBlock ("Notes", 500, 1500)));
            view.addExitPage();
        };

        // Sheet id 2 opens the second sheet, "Audio output", so the picture shows the selection
        // marker away from the first row.
        auto* lobby = openLobby (0, 2);
        ASSERT_NE (lobby, nullptr);
        test::pumpMessages (50);
        const auto theme = juce::String (dark ? " dark" : " light");
        test::writeSnapshot (client.createComponentSnapshot (client.getLocalBounds()), "lobby sheet page" + theme);

        lobby->getPageList().selectRow (1);
        test::pumpMessages (50);
        auto* scrolled = dynamic_cast<cmn::LobbyPageScrolled*> (lobby->getCurrentPage());
        ASSERT_NE (scrolled, nullptr);
        EXPECT_TRUE (scrolled->getViewport().getVerticalScrollBar().isVisible());
        test::writeSnapshot (client.createComponentSnapshot (client.getLocalBounds()), "lobby scrolled page" + theme);

        // The lobby has to leave and its slide finish before the next pass changes the theme and
        // opens a new one.
        lobby->backButtonPressed();
        ASSERT_TRUE (slideEnds());
    }
}
