/*
 * Tests a patch list editor built over a fake pedal and, where Paste matters, a real editor
 * manager holding a copied patch. The fixture swaps the default look and feel, registers a
 * recorder as command target and hands each test a list of 320 by 300 pixels. Painting is checked
 * by drawing rows or snapshots into images and reading pixels. Input goes through the desktop
 * window's peer or straight into the list box, and its effect shows up as recorded command ids or
 * counted change messages. Clicks and notices travel through the message loop, so tests pump
 * messages before they judge a result, including the result that nothing happened.
 */
#include "common/controls/AppToolbar.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/param_controls/KivPopupMenus.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "tests/app/TestApp.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** A pedal of a few cells in banks of perBank, with names, descriptions and loaded flags a test sets. */
class ListPedal : public dori::KivDevice
{
public:
    explicit ListPedal (int cellCount = 12, int cellsPerBank = 3)
        : dori::KivDevice (nullptr, "List pedal", 0x58)
        , perBank (cellsPerBank)
    {
        for (int i = 0; i < cellCount; ++i)
        {
            names.push_back ("Patch " + juce::String (i));
            descriptions.push_back ("About patch " + juce::String (i));
            loaded.push_back (true);
        }
    }

    // The count comes from names alone, while the getters below index their vectors without a
    // range check. A test that changes the number of cells must therefore resize all three vectors
    // together, and callers must keep to 0 up to the count minus one.
    int getCellCount() const override { return (int)names.size(); }
    int getCellsPerBank() const override { return perBank; }
    juce::String getCellNumberText (int cell) const override
    {
        // Letter for the bank, digit for the place in it: with banks of three, cell 4 gives 'A' +
        // 4 / 3 = B and 4 % 3 = 1, so "B1". The jmax keeps a bank size of 0 from dividing by zero.
        return juce::String::charToString ((juce::juce_wchar) ('A' + cell / juce::jmax (1, perBank))) +
               juce::String (cell % juce::jmax (1, perBank));
    }
    juce::String getCellName (int cell) override { return names[(size_t)cell]; }
    juce::String getCellDescription (int cell) override { return descriptions[(size_t)cell]; }
    bool isCellLoaded (int cell) override { return loaded[(size_t)cell]; }
    // Asks for the expression pedal item, id 10025, when the patch menu is built for this pedal.
    bool hasExpressionPedal() const override { return true; }
    // Sets the base class's field directly, without any notification. Tests call it before
    // copyPatch so that the manager's device has a current cell to copy from.
    void setCurrentCell (int cell) { currentCell = cell; }

    int perBank;
    // Parallel vectors indexed by cell; the three have the same length after construction.
    std::vector<juce::String> names, descriptions;
    std::vector<bool> loaded;
};

/** Stands in for the client window: it knows the patch commands and the online command, and records every
    one that reaches it.
*/
class CommandRecorder
    : public juce::Component
    , public juce::ApplicationCommandTarget
{
public:
    // Holds the seven toolbar commands (10015 to 10017 and 10019 to 10022) and the pedal item
    // 10025. A command left out here would not be registered for the recorder.
    static constexpr int ids[] = { 10001, 10015, 10016, 10017, 10019, 10020, 10021, 10022, 10025 };

    // Null ends the target chain, so a command that gets here is not passed on to another target.
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override
    {
        for (auto id : ids)
            c.add (id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The name is built from the id, as in "Command 10015", so it is never empty and differs
        // between commands. The tooltip test relies on both.
        info.setInfo ("Command " + juce::String (id), {}, "Patch", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        // The id is noted and true returned, which tells the command manager that the command has
        // been handled.
        performed.add (info.commandID);
        return true;
    }

    juce::Array<juce::CommandID> performed;
};

class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

/** Sends a right-button press and release to the component's window at the component's centre. */
bool rightClick (juce::Component& target)
{
    auto* peer = target.getPeer();

    // Without a peer the component is not on the desktop and no event can be sent; the caller sees
    // false, so show() has to come first.
    if (peer == nullptr)
        return false;

    // The peer expects positions relative to its own top-level component, so the target's centre
    // is converted from the target's coordinates.
    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto send = [peer, at] (juce::ModifierKeys buttons)
    {
        // The global modifier state is updated along with the event, so code that asks for the
        // current buttons sees the same as the event says. Keyboard modifiers are kept and just
        // the mouse buttons are replaced.
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    // An event without buttons comes first, so the pointer is already over the target and the
    // press counts as a change from up to down.
    send ({});
    send (juce::ModifierKeys::rightButtonModifier);
    // Lets whatever the press posted run before the release arrives.
    test::pumpMessages (30);
    send ({});
    return true;
}

/** Enabled states of the seven toolbar buttons, in toolbar order. */
struct ButtonStates
{
    // The order matters: the constants in the tests and statesOf fill these fields by position.
    // The second field is not simply called export because that is a C++ keyword.
    bool import, exportPatch, share, cut, copy, paste, clear;
    bool operator== (const ButtonStates& o) const
    {
        return import == o.import && exportPatch == o.exportPatch && share == o.share && cut == o.cut &&
               copy == o.copy && paste == o.paste && clear == o.clear;
    }
};

// Sets up application, command target and themes for each test. Lists and pedals are locals of the
// test body, so they are gone before TearDown takes the look and feel away.
class PatchList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both themes are prepared here because several tests switch the default to the dark one
        // and compare pixels with its colours.
        standard.updateDerivedColours();
        dark.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&standard);

        // Registration comes before any list is made, since the command manager can name only the
        // commands it knows and the buttons' tooltips are compared with those names.
        app.getCommandManager()->registerAllCommandsForTarget (&recorder);
        app.setClientComponent (&recorder);
    }

    void TearDown() override
    {
        // Menus are closed first and the messages pumped, so that an open menu is finished while
        // the recorder and the look and feel it may use still exist.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages (30);
        // The recorder is destroyed before app, so app has to let go of the pointer here. The
        // default look and feel is reset for the same reason: it points at a member of this
        // fixture.
        app.setClientComponent (nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The list gets a plain pointer to the device, so the pedal must outlive it; tests declare the
    // pedal first. A null view is allowed and leaves Paste disabled. The position and size set
    // here are what the layout tests calculate with.
    std::unique_ptr<dori::KivPresetListEditor> makeList (dori::KivDevice& device,
                                                         dori::KivEditorManager* view = nullptr)
    {
        auto list = std::make_unique<dori::KivPresetListEditor> (view, nullptr, &device);
        list->initialize();
        list->setBounds (40, 40, 320, 300);
        return list;
    }

    /** Puts the list on the screen, where the mouse can reach it. */
    static void show (juce::Component& list)
    {
        // Gives the list a window peer of its own, which simulated clicks need; the pump lets the
        // window appear before input is sent.
        list.addToDesktop (0);
        list.setVisible (true);
        test::pumpMessages (50);
    }

    /** A row as it paints itself, on a transparent image. */
    static juce::Image paintRow (dori::KivPresetListEditor& list, int row, bool selected, bool mouseOver,
                                 int width = 300)
    {
        const auto height = list.getListBox()->getRowHeight();
        // The image starts fully transparent, so a pixel's alpha is exactly what the row painted
        // and 0 means it painted nothing there. The software image type keeps the pixels in
        // ordinary memory.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        list.paintListBoxItem (row, g, width, height, selected, mouseOver);
        return image;
    }

    // Finds the pixel with the highest alpha, the first one on a tie. Glyph edges are blended, so
    // the strongest pixel lies inside a stroke and shows the text's own colour and alpha. An image
    // with nothing painted returns transparent black.
    static juce::Colour strongestPixel (const juce::Image& image)
    {
        juce::Colour strongest = juce::Colours::transparentBlack;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > strongest.getAlpha())
                    strongest = c;

        return strongest;
    }

    /** The row's own component, with the menu button; clicks on it reach the framework's row behind. */
    static cmn::ListBoxModelWithMenuButton::ListBoxRowComponent& rowOf (dori::KivPresetListEditor& list, int row)
    {
        // The row must be in view, because a ListBox keeps components only for the rows around its
        // visible part and returns null for others.
        auto* component = dynamic_cast<cmn::ListBoxModelWithMenuButton::ListBoxRowComponent*> (
            list.getListBox()->getComponentForRowNumber (row));
        EXPECT_NE (component, nullptr) << "row " << row << " has no component";
        return *component;
    }

    static ButtonStates statesOf (const dori::KivPresetListEditor& list)
    {
        // Listed in the field order of ButtonStates, as the braces assign by position.
        return { list.getImportButton()->isEnabled(), list.getExportButton()->isEnabled(),
                 list.getShareButton()->isEnabled(),  list.getCutButton()->isEnabled(),
                 list.getCopyButton()->isEnabled(),   list.getPasteButton()->isEnabled(),
                 list.getClearButton()->isEnabled() };
    }

    // Declared first, so the application exists before the recorder and the themes are built and
    // goes away after them.
    test::TestApp app;
    CommandRecorder recorder;
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
};

// Lets a failed EXPECT_EQ print the states by name. It sits in the same namespace as ButtonStates
// so that the test framework finds it by argument lookup.
std::ostream& operator<< (std::ostream& os, const ButtonStates& s)
{
    return os << "import " << s.import << " export " << s.exportPatch << " share " << s.share << " cut " << s.cut
              << " copy " << s.copy << " paste " << s.paste << " clear " << s.clear;
}

// Compares red, green and blue but not alpha, so half-transparent text can be matched with its
// opaque theme colour. The tolerance absorbs rounding from blending and from colours stored
// multiplied by their alpha.
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace

//==============================================================================
TEST_F (PatchList, ShowsOneRowPerCellThirtyTwoPixelsHighInTheEnlargedDefaultFont)
{
    ListPedal pedal (12, 3);
    const auto list = makeList (pedal);

    EXPECT_EQ (list->getTitle(), "Device patches");
    EXPECT_EQ (list->getNumRows(), 12);
    EXPECT_NEAR (list->getListFont().getHeight(), standard.defaultFont.getHeight() * 1.1f, 0.001f);
    // Pins the actual size, 16 * 1.1 = 17.6, where the line above ties it to the theme's default
    // font and would follow a change there.
    EXPECT_NEAR (list->getListFont().getHeight(), 17.6f, 0.001f);
    EXPECT_EQ (list->getListBox()->getRowHeight(), 32);
}

TEST_F (PatchList, WritesTheCellNumberInBracketsThenFourBlanksThenTheName)
{
    ListPedal pedal (6, 3);
    pedal.names[4] = "Crunch & Co";
    const auto list = makeList (pedal);

    // Draws the expected text by itself, with the list's font and the theme's text colour. The
    // rectangle leaves 4 pixels free at both ends: 300 - 2 * 4 = 292.
    const auto written = [&] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 300, 32, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (standard.textColour);
        g.setFont (list->getListFont());
        g.drawText (text, juce::Rectangle<int> (4, 0, 292, 32), juce::Justification::centredLeft, true);
        return image;
    };

    // Exact comparison, pixel by pixel. Both images must have the same size, which holds here
    // because paintRow also gives 300 by 32.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    // Cell 4 in banks of three is B1. The two negative checks prove that the comparison notices a
    // change of spacing and that the name set above replaced "Patch 4".
    const auto row = paintRow (*list, 4, false, false);
    EXPECT_TRUE (same (row, written ("[ B1 ]    Crunch & Co")));
    EXPECT_FALSE (same (row, written ("[ B1 ] Crunch & Co")));
    EXPECT_FALSE (same (row, written ("[ B1 ]    Patch 4")));

    // Rows beyond the cells paint nothing at all.
    for (const auto outside : { -1, 6, 100 })
        EXPECT_EQ (strongestPixel (paintRow (*list, outside, true, false)).getAlpha(), 0) << outside;
}

TEST_F (PatchList, DrawsTheNamesOfCellsNotYetReadAtAlphaPointSixFive)
{
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        // The theme is switched before the list is made, so the list is built and painted under
        // the theme being tested.
        juce::LookAndFeel::setDefaultLookAndFeel (lf);
        ListPedal pedal (4, 1);
        pedal.loaded[2] = false;
        const auto list = makeList (pedal);

        const auto loaded = strongestPixel (paintRow (*list, 1, false, false));
        const auto unloaded = strongestPixel (paintRow (*list, 2, false, false));

        EXPECT_EQ (loaded.getAlpha(), 255);
        // 0.65 * 255 = 165.75, which rounds to 166. The colour itself is checked separately below,
        // since isNear ignores alpha.
        EXPECT_NEAR (unloaded.getAlpha(), 166, 2);
        EXPECT_TRUE (isNear (loaded, lf->textColour)) << loaded.toDisplayString (true);
        EXPECT_TRUE (isNear (unloaded, lf->textColour)) << unloaded.toDisplayString (true);
    }
}

TEST_F (PatchList, FillsOnlyTheSelectedRowAndNeverHighlightsTheRowUnderTheMouse)
{
    ListPedal pedal (4, 1);
    const auto list = makeList (pedal);

    // Sampled at the right end, away from the text.
    EXPECT_EQ (paintRow (*list, 1, false, true).getPixelAt (290, 16).getAlpha(), 0);
    EXPECT_EQ (paintRow (*list, 1, true, false).getPixelAt (290, 16), standard.controlDownColour);
    EXPECT_EQ (paintRow (*list, 1, true, true).getPixelAt (290, 16), standard.controlDownColour);
}

TEST_F (PatchList, StripesTheFirstBankAndEveryOtherOneBehindTheRowsAsTheListScrolls)
{
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        juce::LookAndFeel::setDefaultLookAndFeel (lf);
        const auto themeName = lf->isDarkTheme() ? "dark" : "standard";

        // The dark theme uses the darkened colour as it is. The standard theme lays it over the
        // base colour at 15 percent, which gives a much fainter stripe.
        const auto striped = lf->isDarkTheme()
                                 ? lf->controlColour.darker (0.2f)
                                 : lf->controlColour.overlaidWith (lf->controlColour.darker (0.2f).withAlpha (0.15f));
        const auto plain = lf->controlColour;
        // If the two colours were practically equal, the row checks below would pass without
        // proving anything, so the test stops here in that case.
        ASSERT_FALSE (isNear (striped, plain, 1)) << themeName;

        // With one cell per bank there are no banks to tell apart and every row must be plain.
        for (const auto perBank : { 1, 3 })
        {
            ListPedal pedal (30, perBank);
            const auto list = makeList (pedal);
            auto& box = *list->getListBox();
            // Converts a row to its top edge inside the box. Scrolled by 96 pixels, row 5 lies at
            // 5 * 32 - 96 = 64 below the viewport's top.
            const auto rowTop = [&box] (int row)
            { return box.getViewport()->getY() + row * 32 - box.getViewport()->getViewPositionY(); };

            auto image = test::snapshotOf (box);

            // Seven rows reach across two bank borders: rows 0 to 2 are striped, 3 to 5 plain, and
            // row 6 starts the next stripe.
            for (int row = 0; row < 7; ++row)
            {
                // Integer division gives the bank, and even banks are striped: row 4 is in bank 1
                // and plain, row 6 in bank 2 and striped.
                const auto expected = perBank > 1 && (row / perBank) % 2 == 0 ? striped : plain;
                const auto pixel = image.getPixelAt (200, rowTop (row) + 16);
                EXPECT_TRUE (isNear (pixel, expected))
                    << themeName << " bank of " << perBank << ", row " << row << ": " << pixel.toDisplayString (true);
            }

            // The bands move with the rows: one row further down, row 3 (the second bank) is at the top.
            box.getViewport()->setViewPosition (0, 3 * 32);
            image = test::snapshotOf (box);

            // The first and last rows of banks 1 and 2, then the first of bank 3, so a stripe that
            // stayed in place or was shifted by a row would show up.
            for (const auto row : { 3, 5, 6, 8, 9 })
            {
                const auto expected = perBank > 1 && (row / perBank) % 2 == 0 ? striped : plain;
                const auto pixel = image.getPixelAt (200, rowTop (row) + 16);
                EXPECT_TRUE (isNear (pixel, expected)) << themeName << " bank of " << perBank << ", scrolled row "
                                                       << row << ": " << pixel.toDisplayString (true);
            }
        }
    }
}

TEST_F (PatchList, LetsTheStripesShowThroughTheViewport)
{
    ListPedal pedal (12, 3);
    const auto list = makeList (pedal);
    auto& box = *list->getListBox();

    EXPECT_FALSE (box.getViewport()->isOpaque());
    // A ListBox works out its own and its viewport's opaqueness again when a colour changes. An
    // opaque white is thus the case that could turn the viewport opaque and stop what lies behind
    // it from being painted.
    box.setColour (juce::ListBox::backgroundColourId, juce::Colours::white);
    EXPECT_FALSE (box.getViewport()->isOpaque());
}

TEST_F (PatchList, ShowsTheCellsDescriptionAsTheRowsTooltip)
{
    ListPedal pedal (4, 1);
    pedal.descriptions[3] = "Long hall, slow attack";
    const auto list = makeList (pedal);

    EXPECT_EQ (list->getTooltipForRow (3), "Long hall, slow attack");
    EXPECT_EQ (list->getTooltipForRow (0), "About patch 0");
    // Row 4 is one past the last cell. The list has to stop such rows itself, because the pedal's
    // getter does not check its index.
    EXPECT_TRUE (list->getTooltipForRow (4).isEmpty());
    EXPECT_TRUE (list->getTooltipForRow (-1).isEmpty());
}

//==============================================================================
TEST_F (PatchList, OffersTheSevenPatchCommandsWithTheirNamesAsTooltips)
{
    ListPedal pedal (4, 1);
    const auto list = makeList (pedal);

    // The names come from the application's command table (here the recorder's; the editor view's tests check
    // the program's own).
    const std::pair<juce::Button*, int> buttons[] = {
        { list->getImportButton(), 10015 }, { list->getExportButton(), 10016 }, { list->getShareButton(), 10017 },
        { list->getCutButton(), 10019 },    { list->getCopyButton(), 10020 },   { list->getPasteButton(), 10021 },
        { list->getClearButton(), 10022 },
    };

    // In this order along the strip, between the gaps.
    auto* toolbar = list->getToolbar();
    // Starts below the first valid index. Each button must then come strictly after the one
    // before, whatever other items stand between them.
    int lastIndex = -1;

    for (const auto& [button, command] : buttons)
    {
        ASSERT_NE (button, nullptr) << command;
        EXPECT_EQ (button->getTooltip(), app.getCommandName (command));
        EXPECT_TRUE (button->getTooltip().isNotEmpty()) << command;
        const auto index = toolbar->indexOfItem (button);
        EXPECT_GT (index, lastIndex) << command;
        lastIndex = index;
    }

    // Seven buttons and eight other items.
    EXPECT_EQ (toolbar->getNumItems(), 15);
}

TEST_F (PatchList, PostsTheButtonsCommandWhenClicked)
{
    ListPedal pedal (4, 1);
    // A second pedal just serves as the source of a copied patch, without which Paste would be
    // disabled and could not be clicked.
    ListPedal pedalWithCurrent (4, 1);
    pedalWithCurrent.setCurrentCell (1);
    pedalWithCurrent.setCellRawData (1, std::make_shared<dori::KivRawPresetData> ((const juce::uint8*)"\xF0\xF7", 2));
    // The pedal lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // pedal must be declared before the view in order to outlive it.
    dori::KivEditorManager view (nullptr, std::shared_ptr<dori::KivDevice> (&pedalWithCurrent, [] (auto*) {}));
    view.copyPatch();
    ASSERT_TRUE (view.hasCopiedPatch());

    const auto list = makeList (pedal, &view);
    // Five of the seven buttons need a selected row.
    list->setSelectedCell (2, false);

    const std::pair<juce::Button*, int> buttons[] = {
        { list->getImportButton(), 10015 }, { list->getExportButton(), 10016 }, { list->getShareButton(), 10017 },
        { list->getCutButton(), 10019 },    { list->getCopyButton(), 10020 },   { list->getPasteButton(), 10021 },
        { list->getClearButton(), 10022 },
    };

    for (const auto& [button, command] : buttons)
    {
        // Cleared on each pass, so the comparison below also fails if a click sends a second
        // command or the wrong one.
        recorder.performed.clear();
        ASSERT_TRUE (button->isEnabled()) << command;
        // triggerClick only posts a message; the command arrives once the message loop runs.
        button->triggerClick();
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! recorder.performed.isEmpty(); }, 3000)) << command;
        EXPECT_EQ (recorder.performed, juce::Array<juce::CommandID> ({ command }));
    }
}

TEST_F (PatchList, EnablesTheCommandsThatNeedAPatchOnlyForASelectedRowAndPasteOnlyWithACopiedPatch)
{
    ListPedal source (4, 1);
    source.setCurrentCell (0);
    source.setCellRawData (0, std::make_shared<dori::KivRawPresetData> ((const juce::uint8*)"\xF0\xF7", 2));
    dori::KivEditorManager view (nullptr, std::shared_ptr<dori::KivDevice> (&source, [] (auto*) {}));

    // Import and Export stay enabled without a selection. A selected row adds Share, Cut, Copy and
    // Clear, and Paste needs a copied patch on top of that.
    const ButtonStates fileOnly{ true, true, false, false, false, false, false };
    const ButtonStates rowSelected{ true, true, true, true, true, false, true };
    const ButtonStates everything{ true, true, true, true, true, true, true };

    {
        SCOPED_TRACE ("a pedal without cells");
        ListPedal empty (0, 1);
        const auto list = makeList (empty, &view);
        EXPECT_EQ (list->getNumRows(), 0);
        EXPECT_EQ (statesOf (*list), fileOnly);
        // With no cells even index 0 is out of range, so the request selects nothing and the
        // buttons stay as they were.
        list->setSelectedCell (0, true);
        EXPECT_EQ (statesOf (*list), fileOnly);
        EXPECT_EQ (list->getListBox()->getSelectedRow(), -1);
    }

    {
        SCOPED_TRACE ("without an editor view");
        ListPedal pedal (4, 1);
        const auto list = makeList (pedal);
        EXPECT_EQ (statesOf (*list), fileOnly);
        list->setSelectedCell (1, false);
        EXPECT_EQ (statesOf (*list), rowSelected);
        list->setSelectedCell (-1, false);
        EXPECT_EQ (statesOf (*list), fileOnly);
    }

    {
        SCOPED_TRACE ("Paste waits for a copied patch and a refresh");
        ListPedal pedal (4, 1);
        const auto list = makeList (pedal, &view);
        list->setSelectedCell (1, false);
        EXPECT_EQ (statesOf (*list), rowSelected);

        view.copyPatch();
        ASSERT_TRUE (view.hasCopiedPatch());
        // Copying in the view does not reach the list's buttons by itself; they keep their old
        // states until refreshButtonStates or a selection change.
        EXPECT_EQ (statesOf (*list), rowSelected);

        list->refreshButtonStates();
        EXPECT_EQ (statesOf (*list), everything);

        // Paste goes off with the selection although the view still holds the copied patch.
        list->setSelectedCell (-1, false);
        EXPECT_EQ (statesOf (*list), fileOnly);

        // A selection change sets them as well.
        list->setSelectedCell (2, false);
        EXPECT_EQ (statesOf (*list), everything);
    }
}

//==============================================================================
TEST_F (PatchList, SelectsACellForTheEditorViewWithOrWithoutTellingIt)
{
    ListPedal pedal (30, 3);
    const auto list = makeList (pedal);
    ChangeCounter counter;
    list->addChangeListener (&counter);
    auto& box = *list->getListBox();

    EXPECT_EQ (list->getSelectedCell(), -1);

    list->setSelectedCell (20, false);
    // Gives a late notification time to arrive, so that a count of 0 really means none was sent.
    test::pumpMessages (100);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (list->getSelectedCell(), 20);
    EXPECT_EQ (box.getSelectedRow(), 20);
    EXPECT_EQ (box.getNumSelectedRows(), 1);

    // Three rows after it are scrolled into view as well.
    const auto* viewport = box.getViewport();
    // The last of the three following rows is 23, whose bottom edge is at 24 * 32 = 768. The next
    // check makes sure that row 20 itself, at 640, is not pushed out at the top.
    EXPECT_GE (viewport->getViewPositionY() + viewport->getViewHeight(), 24 * 32);
    EXPECT_LE (viewport->getViewPositionY(), 20 * 32);

    // The recorded cell again: nothing at all, even with notification, even when the row was deselected.
    box.deselectAllRows();
    // The recorded cell and the box's selection are separate: clearing the rows leaves 20
    // recorded. That is why asking for 20 again counts as no change and does not select the row
    // anew.
    EXPECT_EQ (list->getSelectedCell(), 20);
    list->setSelectedCell (20, true);
    test::pumpMessages (100);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (box.getSelectedRow(), -1);

    list->setSelectedCell (5, true);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counter.changes == 1; }, 3000));
    EXPECT_EQ (box.getSelectedRow(), 5);

    list->setSelectedCell (-1, false);
    test::pumpMessages (100);
    // Still the one notice from selecting cell 5; the quiet deselection added none.
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (list->getSelectedCell(), -1);
    EXPECT_EQ (box.getNumSelectedRows(), 0);

    // Beyond the cells: deselected as well, and recorded as it came.
    list->setSelectedCell (7, false);
    list->setSelectedCell (30, false);
    EXPECT_EQ (box.getNumSelectedRows(), 0);
    EXPECT_EQ (list->getSelectedCell(), 30);
    test::pumpMessages (100);
    EXPECT_EQ (counter.changes, 1);

    // The counter is declared after the list and destroyed before it, so it must be taken off the
    // list's listeners first.
    list->removeChangeListener (&counter);
}

TEST_F (PatchList, TellsTheEditorViewOfARowTheUserSelects)
{
    ListPedal pedal (12, 3);
    const auto list = makeList (pedal);
    ChangeCounter counter;
    list->addChangeListener (&counter);
    // The list needs a window, because the click below goes through its peer.
    show (*list);

    // A selection made quietly before does not keep later ones quiet.
    list->setSelectedCell (1, false);
    ASSERT_TRUE (test::PeerInput::click (rowOf (*list, 3)));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counter.changes == 1; }, 3000));
    EXPECT_EQ (list->getSelectedCell(), 3);
    EXPECT_TRUE (list->isModified());

    // A left click opens no menu.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    // Keyboard navigation is a user's selection too.
    EXPECT_TRUE (list->getListBox()->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // Down moves from row 3 to row 4, and the count of 2 shows that the key sent exactly one more
    // notice.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counter.changes == 2; }, 3000));
    EXPECT_EQ (list->getSelectedCell(), 4);

    list->removeChangeListener (&counter);
}

TEST_F (PatchList, LeavesTheDeleteKeyToTheApplicationWhateverTheModifiers)
{
    ListPedal pedal (6, 3);
    const auto list = makeList (pedal);
    // A row has to be selected for this test to mean something: a plain ListBox takes the Delete
    // key only while a row is selected. A false result from keyPressed leaves the key for others
    // to handle.
    list->setSelectedCell (2, false);

    for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                             juce::ModifierKeys (juce::ModifierKeys::ctrlModifier),
                             juce::ModifierKeys (juce::ModifierKeys::altModifier) })
        EXPECT_FALSE (list->getListBox()->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, mods, 0)))
            << mods.getRawFlags();

    EXPECT_EQ (list->getListBox()->getSelectedRow(), 2);
    // The box still handles its other keys, so it is just Delete that it lets through.
    EXPECT_TRUE (list->getListBox()->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (list->getListBox()->getSelectedRow(), 1);
}

//==============================================================================
TEST_F (PatchList, PlacesTheMenuButtonAsATwentyEightPixelSquareAtTheRowsRightEnd)
{
    ListPedal pedal (12, 3);
    const auto list = makeList (pedal);

    struct Case
    {
        juce::Rectangle<int> row, button;
    };

    // The expected values keep a margin of 2 pixels: 300 - 2 - 28 = 270 in the standard row. In
    // the 50 pixel row the button stops growing at 31, so x is 300 - 2 - 31 = 267 and y is (50 -
    // 31) / 2, cut to 9. A row 20 wide leaves 20 - 4 = 16, and one of 3 would leave -1, which
    // becomes 0.
    const Case cases[] = {
        { { 0, 0, 300, 32 }, { 270, 2, 28, 28 } }, // the standard row
        { { 0, 64, 300, 32 }, { 270, 66, 28, 28 } },
        { { 0, 0, 300, 50 }, { 267, 9, 31, 31 } }, // taller than twice the font: centred
        { { 10, 5, 20, 32 }, { 12, 7, 16, 28 } },  // narrower than high
        { { 0, 0, 3, 3 }, { 2, 2, 0, 0 } },        // never negative
    };

    for (const auto& c : cases)
        EXPECT_EQ (list->getMenuButtonBounds (c.row), c.button) << c.row.toString();

    // On the list: only the selected row carries it.
    list->setSelectedCell (2, false);
    auto& selectedRow = rowOf (*list, 2);
    auto& otherRow = rowOf (*list, 1);

    // Taken from the real row, since twelve rows need 384 pixels and a scroll bar can narrow them.
    // The 30 is the button's 28 plus the margin of 2.
    const auto width = selectedRow.getWidth();
    EXPECT_EQ (selectedRow.menuButton.getBounds(), juce::Rectangle<int> (width - 30, 2, 28, 28));
    EXPECT_TRUE (selectedRow.menuButton.isVisible());
    EXPECT_FALSE (otherRow.menuButton.isVisible());
}

TEST_F (PatchList, OpensThePatchMenuFromARightClickOrTheRowsMenuButton)
{
    ListPedal pedal (12, 3);
    const auto list = makeList (pedal);
    ChangeCounter counter;
    list->addChangeListener (&counter);
    show (*list);

    // A right click on an unselected row selects it, then opens the menu.
    ASSERT_TRUE (rightClick (rowOf (*list, 4)));
    EXPECT_EQ (list->getListBox()->getSelectedRow(), 4);
    EXPECT_EQ (list->getSelectedCell(), 4);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counter.changes == 1; }, 3000));
    // Returns true only if a menu was open, so it both proves that the menu appeared and closes
    // it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the menu finish closing before the next click, which it could otherwise swallow.
    test::pumpMessages (50);

    // The selected row's menu button.
    ASSERT_TRUE (test::PeerInput::click (rowOf (*list, 4).menuButton));
    // The condition acts as well as asks: it tries to close a menu on each round and succeeds as
    // soon as one has opened.
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 3000));
    test::pumpMessages (50);

    // The menu is the patch menu, with the expression pedal item of this pedal.
    const auto menu = dori::KivPopupMenus::makePatchPopupMenu (pedal.hasExpressionPedal(), pedal.isCurrentCellExtra());
    // The iterator does not enter submenus by default, so the item has to be at the menu's top
    // level.
    bool hasPedalItem = false;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        hasPedalItem = hasPedalItem || it.getItem().itemID == 10025;

    EXPECT_TRUE (hasPedalItem);
    list->removeChangeListener (&counter);
}

//==============================================================================
TEST_F (PatchList, PaintsTheToolbarAboveTheListOnTheEditorBackgroundInBothThemes)
{
    for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
    {
        juce::LookAndFeel::setDefaultLookAndFeel (lf);
        const auto themeName = lf->isDarkTheme() ? juce::String ("dark") : juce::String ("standard");

        ListPedal pedal (24, 3);
        // The overlong name, the two unread cells and the selection put these cases into the
        // written snapshot; the checks below cover just the layout and the background.
        pedal.names[1] = "A name far too long to fit into the row of this list";
        pedal.loaded[5] = false;
        pedal.loaded[6] = false;
        const auto list = makeList (pedal);
        list->setSelectedCell (2, false);

        const auto image = test::snapshotOf (*list);
        test::writeSnapshot (image, "patch-list-" + themeName);

        // Spacing 5 around, the toolbar of its own thickness, a gap of 4, then the list.
        const auto s = dori::KivBaseEditor::getSpacing();
        EXPECT_EQ (s, 5);
        EXPECT_EQ (list->getToolbar()->getBounds(),
                   juce::Rectangle<int> (s, s, 320 - 2 * s, list->getToolbar()->getHeight()));
        EXPECT_EQ (list->getListBox()->getY(), list->getToolbar()->getBottom() + 4);
        EXPECT_EQ (list->getListBox()->getBottom(), 300 - s);

        // Both points lie inside the 5 pixel border, which neither the toolbar nor the list box
        // covers.
        EXPECT_EQ (image.getPixelAt (1, 1), lf->windowBackgroundColour) << themeName;
        EXPECT_EQ (image.getPixelAt (1, 298), lf->windowBackgroundColour) << themeName;
    }
}

TEST_F (PatchList, KeepsTheToolbarsThicknessWhenThePanelGrowsAgain)
{
    ListPedal pedal (6, 3);
    const auto list = makeList (pedal);
    const auto thickness = list->getToolbar()->getHeight();

    // Of 20 pixels the border takes 2 * 5, which leaves 10 for the toolbar and nothing for the
    // list.
    list->setSize (320, 20);
    EXPECT_EQ (list->getToolbar()->getHeight(), 10);
    EXPECT_EQ (list->getListBox()->getHeight(), 0);

    // The toolbar is only 10 high at this point, so the layout must not take its normal thickness
    // from its present height, or it would stay squashed.
    list->setSize (320, 300);
    EXPECT_EQ (list->getToolbar()->getHeight(), thickness);
}
