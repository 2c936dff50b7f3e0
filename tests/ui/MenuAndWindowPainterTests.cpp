/*
 * Checks how menus, alert boxes, tooltips and title bar buttons are sized, coloured and set up, by
 * calling the look-and-feel and examining the pixels or components it yields. The alert tests
 * install a host that counts calls: the look-and-feel asks it for a client component, tells it
 * when an alert appears or goes, and has it draw the spinner for progress of unknown length. The
 * tests then read those counters, so the host must be in place before an alert is made. Where a
 * test makes its look-and-feel the default, that is undone before the object is destroyed.
 */
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/LookAndFeelHost.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/wiring/KivWiring.h"
#include "tests/ui/PixelTools.h"

#include <gtest/gtest.h>

namespace
{

// Runs in the dark theme alone. Menu colours are transparent until updateDerivedColours has run,
// so without that call in SetUp the painting tests would find empty images.
class MenuPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lf.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    cmn::DarkGrayLookAndFeel lf;
};

} // namespace

TEST_F (MenuPainting, SeparatorsAreHalfAStandardItemOrTenHighAndFiftyWide)
{
    struct Case
    {
        int standardHeight, width, height;
    };

    // Zero and negative heights mean that no standard height is set and give 10. Otherwise the
    // separator has half the height in whole numbers: 26 gives 13 and 21 gives 10.
    for (const auto& c : { Case{ 0, 50, 10 }, Case{ -3, 50, 10 }, Case{ 26, 50, 13 }, Case{ 21, 50, 10 } })
    {
        // The size comes back through these two references.
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ({}, true, c.standardHeight, w, h);
        EXPECT_EQ (w, c.width) << c.standardHeight;
        EXPECT_EQ (h, c.height) << c.standardHeight;
    }

    // The line: 1 pixel at the middle less one, 5 in from both ends, the separator colour at half strength.
    const auto image = test::drawImage (
        100, 10,
        [&] (juce::Graphics& g) {
            lf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });
    EXPECT_EQ (test::boundsOf (image, test::isPainted), juce::Rectangle<int> (5, 4, 90, 1));
    EXPECT_TRUE (test::sameColour (image.getPixelAt (50, 4), lf.outlineColour.withMultipliedAlpha (0.5f), 1));
}

TEST_F (MenuPainting, ItemsAreSizedByTheirFontAndTheStandardHeight)
{
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize ("Copy", false, 0, w, h);
    // With no standard height the font decides: 16 x 1.3 = 20.8, rounded to 21. The width is that
    // of the text plus one item height at each side, here 42.
    EXPECT_EQ (h, juce::roundToInt (16.0f * 1.3f));
    EXPECT_EQ (w, lf.defaultFont.getStringWidth ("Copy") + 2 * h);

    lf.getIdealPopupMenuItemSize ("Copy", false, 26, w, h);
    EXPECT_EQ (h, 26);
    EXPECT_EQ (w, lf.defaultFont.getStringWidth ("Copy") + 52); // 16 is not taller than 26 / 1.3

    // Here the font has to shrink: 13 / 1.3 = 10, below the usual 16. The text is therefore
    // measured at height 10, with 2 x 13 = 26 added.
    lf.getIdealPopupMenuItemSize ("Copy", false, 13, w, h);
    EXPECT_EQ (w, lf.defaultFont.withHeight (10.0f).getStringWidth ("Copy") + 26);
}

TEST_F (MenuPainting, HighlightedItemsFillTheirAreaLessOnePixelWithTheHoverColour)
{
    const auto image = test::drawImage (
        120, 26,
        [&] (juce::Graphics& g) {
            lf.drawPopupMenuItem (g, { 0, 0, 120, 26 }, false, true, true, false, false, "Paste", {}, nullptr, nullptr);
        });

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // In an area of 120 x 26, taking one pixel off each side leaves x 1 to 118 and y 1 to 24. The
    // two corners of that range are checked, and (0, 0) just outside it.
    EXPECT_EQ (image.getPixelAt (1, 1), lf.controlHoverColour);
    EXPECT_EQ (image.getPixelAt (118, 24), lf.controlHoverColour);
    EXPECT_EQ (test::countPixels (image, test::looksLikeAnAlarmColour), 0);
}

TEST_F (MenuPainting, ATickedItemShowsTheTickUnlessItHasAnIcon)
{
    const auto ticked = test::drawImage (
        120, 26,
        [&] (juce::Graphics& g) {
            // The text is empty and the item is not highlighted, so whatever is painted belongs to
            // the tick and its bounds can be taken from the whole image.
            lf.drawPopupMenuItem (g, { 0, 0, 120, 26 }, false, true, false, true, false, {}, {}, nullptr, nullptr);
        });
    const auto tick = test::boundsOf (ticked, test::isPainted);
    EXPECT_FALSE (tick.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (4, 4, 25, 20).contains (tick)) << tick.toString();

    // Orange serves as a marker: pixels that equal it exactly must come from the icon.
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 8.0f, 8.0f)));
    icon.setFill (juce::Colours::orange);
    const auto withIcon = test::drawImage (
        120, 26,
        [&] (juce::Graphics& g) {
            lf.drawPopupMenuItem (g, { 0, 0, 120, 26 }, false, true, false, true, false, {}, {}, &icon, nullptr);
        });
    EXPECT_GT (test::countPixels (withIcon, [] (juce::Colour c) { return c == juce::Colours::orange; }), 30);
    // The tick was painted in the first image, and here the item is still ticked, so no pixel of
    // the text colour may remain. Raising the alpha to full lets faint edge pixels count as well,
    // and the test for alpha above 0 keeps out empty ones.
    EXPECT_EQ (
        test::countPixels (withIcon, [this] (juce::Colour c)
                           { return c.getAlpha() > 0 && test::sameColour (c.withAlpha (1.0f), lf.textColour, 2); }),
        0);
}

TEST_F (MenuPainting, MenusAndTheMenuBarUseTheMenuColours)
{
    const auto background =
        test::drawImage (60, 40, [&] (juce::Graphics& g) { lf.drawPopupMenuBackground (g, 60, 40); });
    EXPECT_EQ (background.getPixelAt (0, 0), lf.outlineColour);
    EXPECT_EQ (background.getPixelAt (30, 20), lf.windowBackgroundColour);

    EXPECT_EQ (lf.getDefaultMenuBarHeight(), 21);
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 2);
    // Compared as a whole, so a further window flag beside the drop shadow would fail.
    EXPECT_EQ (lf.getMenuWindowFlags(), juce::ComponentPeer::windowHasDropShadow);
    EXPECT_TRUE (lf.shouldPopupMenuScaleWithTargetComponent ({}));
}

TEST (MenuColours, MenusAreTransparentUntilTheColoursAreDerived)
{
    // Made without the MenuPainting fixture, so updateDerivedColours has not run. Both the
    // background and a highlighted item with text must then leave the image blank.
    cmn::StandardLookAndFeel fresh;
    const auto image = test::drawImage (60, 40,
                                        [&] (juce::Graphics& g)
                                        {
                                            fresh.drawPopupMenuBackground (g, 60, 40);
                                            fresh.drawPopupMenuItem (g, { 0, 0, 60, 20 }, false, true, true, false,
                                                                     false, "Item", {}, nullptr, nullptr);
                                        });
    EXPECT_EQ (test::countPixels (image, test::isPainted), 0);
}

//==============================================================================
namespace
{

/** A look-and-feel host that counts, standing in for the application frame. */
struct CountingHost : public cmn::LookAndFeelHost
{
    juce::Component* getClientComponent() override
    {
        // Counted so that a test can tell whether the host was asked at all, apart from what it
        // answered.
        ++clientAsked;
        return client;
    }
    void messageShown() override { ++shown; }
    void messageHidden() override { ++hidden; }
    // Ignores the colour it is given and fills the area with orange, so a test can read the exact
    // spinner rectangle back from the image.
    void drawSpinner (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour) override
    {
        ++spinners;
        g.setColour (juce::Colours::orange);
        g.fillRect (area);
    }

    // Not owned. Null unless a test sets it, in which case the component has to outlive the alerts
    // that use it.
    juce::Component* client = nullptr;
    int clientAsked = 0, shown = 0, hidden = 0, spinners = 0;
};

// Each test gets a new host with its counters at zero. SetUp does not call updateDerivedColours,
// so a test added here that paints menus would have to do so first.
class AlertBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_shared<CountingHost>();
        cmn::LookAndFeelHost::install (host);
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        dori::KivWiring::install();
    }

    // Passes three button texts whatever the count, and the number in buttons decides how many are
    // used. Save and Skip start with the same letter, which the shortcut test depends on. The
    // caller owns the alert.
    std::unique_ptr<juce::AlertWindow> make (juce::MessageBoxIconType icon, int buttons,
                                             juce::Component* associated = nullptr)
    {
        return std::unique_ptr<juce::AlertWindow> (
            lf.createAlertWindow ("Title", "Message", "Save", "Skip", "Cancel", icon, buttons, associated));
    }

    /** The alert's buttons in the order they were added. */
    static juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
    {
        juce::Array<juce::TextButton*> buttons;

        // An alert has other children too, such as the label with its message, so the cast picks
        // out the text buttons. The pointers stay valid as long as the alert lives.
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);

        return buttons;
    }

    /** The alert box of the icon type drawn on 400 x 150: the icon takes the square 66 wide at (11, 19). */
    juce::Image drawAlert (juce::MessageBoxIconType icon)
    {
        auto alert = make (icon, 1);
        alert->setSize (400, 150);
        // Left empty, so no message text is drawn that could cover the pixels under test.
        juce::TextLayout layout;
        return test::drawImage (400, 150,
                                [&] (juce::Graphics& g) {
                                    lf.drawAlertBox (g, *alert, { 20, 20, 360, 80 }, layout);
                                });
    }

    cmn::StandardLookAndFeel lf;
    std::shared_ptr<CountingHost> host;
};

} // namespace

TEST_F (AlertBoxes, DrawTheirIconsInTheirOwnColoursWithTheCharacterCutOut)
{
    // The point inside is in coordinates of the whole 400 x 150 image, where the icon covers x 11
    // to 76 and y 19 to 84. It has to hit the solid part of the icon and miss the character.
    struct Case
    {
        juce::MessageBoxIconType type;
        juce::Point<int> inside;
        juce::Colour colour;
    };

    const Case cases[] = {
        { juce::MessageBoxIconType::WarningIcon, { 24, 80 }, juce::Colour (0xFFEF5B56) },
        { juce::MessageBoxIconType::InfoIcon, { 20, 52 }, juce::Colour (0xFF0F79FC) },
        { juce::MessageBoxIconType::QuestionIcon, { 20, 52 }, juce::Colour (0xFFFFD264) },
    };

    for (const auto& c : cases)
    {
        const auto image = drawAlert (c.type);
        EXPECT_EQ (image.getPixelAt (c.inside.x, c.inside.y), c.colour) << (int)c.type;

        // The character leaves the window's background showing inside the icon.
        const auto iconArea = image.getClippedImage ({ 11, 19, 66, 66 });
        EXPECT_GT (test::countPixels (iconArea, [this] (juce::Colour p) { return p == lf.windowBackgroundColour; }), 40)
            << (int)c.type;
        // Exact equality leaves out blended edge pixels, so 600 of the 66 x 66 = 4356 pixels is a
        // low bar for the solid part.
        EXPECT_GT (test::countPixels (iconArea, [&] (juce::Colour p) { return p == c.colour; }), 600) << (int)c.type;
    }

    // With no icon, a point within the icon's square shows the plain background, while the outline
    // at the left edge is still drawn.
    const auto plain = drawAlert (juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (plain.getPixelAt (30, 50), lf.windowBackgroundColour);
    EXPECT_EQ (plain.getPixelAt (0, 50), lf.outlineColour);
}

TEST_F (AlertBoxes, ShowTheirMessageOnceThoughTheyKeepItForScreenReaders)
{
    auto alert = make (juce::MessageBoxIconType::InfoIcon, 1);
    alert->setSize (400, 160);
    // Taken while the hidden copy is still visible to the framework. The second picture follows
    // once it is switched off, and comparing the two shows whether the copy paints.
    const auto shown = alert->createComponentSnapshot (alert->getLocalBounds());

    // The framework's hidden copy of the message is a label; it stays for accessibility but paints nothing.
    juce::Label* copy = nullptr;
    for (auto* child : alert->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            copy = label;

    // Without the label there is nothing to switch off, and the comparison below would prove
    // nothing.
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->isVisible());
    EXPECT_EQ (copy->getText(), "Title. Message");

    copy->setVisible (false);
    const auto withoutCopy = alert->createComponentSnapshot (alert->getLocalBounds());

    int differing = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            differing += shown.getPixelAt (x, y) != withoutCopy.getPixelAt (x, y) ? 1 : 0;

    // A single differing pixel would mean that the copy is drawn on top of the message that the
    // alert box paints itself.
    EXPECT_EQ (differing, 0);
}

TEST_F (AlertBoxes, ThreeButtonsWithOneFirstLetterLeaveTheLetterToTheFirst)
{
    auto alert = make (juce::MessageBoxIconType::QuestionIcon, 3);
    ASSERT_EQ (alert->getNumButtons(), 3);

    const juce::KeyPress s ('s', 0, 0), escape (juce::KeyPress::escapeKey);
    const auto buttons = buttonsOf (*alert);
    // The indexing below relies on there being three buttons.
    ASSERT_EQ (buttons.size(), 3);
    auto* save = buttons[0];
    auto* skip = buttons[1];
    auto* cancel = buttons[2];

    // AlertWindow keeps the value that a button returns as its command ID. In these tests the last
    // button has 0, the result for cancelling, and those before it count up from 1.
    EXPECT_EQ (save->getCommandID(), 1);
    EXPECT_EQ (skip->getCommandID(), 2);
    EXPECT_EQ (cancel->getCommandID(), 0);
    // Save and Skip could both claim S. The first keeps it and the second goes without, so one key
    // press cannot mean two answers.
    EXPECT_TRUE (save->isRegisteredForShortcut (s));
    EXPECT_FALSE (skip->isRegisteredForShortcut (s));
    EXPECT_TRUE (cancel->isRegisteredForShortcut (escape));
    EXPECT_FALSE (save->isRegisteredForShortcut (escape));
}

TEST_F (AlertBoxes, OneOrTwoButtonsAnswerReturnAndEscape)
{
    const juce::KeyPress ret (juce::KeyPress::returnKey), escape (juce::KeyPress::escapeKey);

    auto single = make (juce::MessageBoxIconType::InfoIcon, 1);
    ASSERT_EQ (single->getNumButtons(), 1);
    // A lone button is also the last one, so it returns 0 and has to answer both keys.
    auto* only = buttonsOf (*single)[0];
    EXPECT_EQ (only->getCommandID(), 0);
    EXPECT_TRUE (only->isRegisteredForShortcut (ret));
    EXPECT_TRUE (only->isRegisteredForShortcut (escape));

    auto pair = make (juce::MessageBoxIconType::QuestionIcon, 2);
    ASSERT_EQ (pair->getNumButtons(), 2);
    const auto two = buttonsOf (*pair);
    // With two buttons the keys are divided: Return goes to the first, which gives 1, and Escape
    // to the last, which gives 0.
    EXPECT_EQ (two[0]->getCommandID(), 1);
    EXPECT_TRUE (two[0]->isRegisteredForShortcut (ret));
    EXPECT_EQ (two[1]->getCommandID(), 0);
    EXPECT_TRUE (two[1]->isRegisteredForShortcut (escape));

    // Zero buttons is a valid request and gives an alert without buttons.
    EXPECT_EQ (make (juce::MessageBoxIconType::NoIcon, 0)->getNumButtons(), 0);
    EXPECT_EQ (lf.getAlertWindowButtonHeight(), 29);
}

TEST_F (AlertBoxes, OpenOverTheClientComponentWhenNoneIsNamedAndCountWhileVisible)
{
    juce::Component client, named;
    host->client = &client;

    // This alert is destroyed at the end of the statement without having been shown. It must leave
    // the counters alone, or the count of 1 further down would be wrong.
    make (juce::MessageBoxIconType::InfoIcon, 1, &named);
    EXPECT_EQ (host->clientAsked, 0);

    auto alert = make (juce::MessageBoxIconType::InfoIcon, 1);
    EXPECT_EQ (host->clientAsked, 1);

    alert->setVisible (true);
    // The counts follow changes of visibility, not the making of the alert.
    EXPECT_EQ (host->shown, 1);
    alert->setVisible (false);
    EXPECT_EQ (host->hidden, 1);

    // Deleted while visible, it still says it is gone.
    alert->setVisible (true);
    // Deletion has to report the alert as hidden by itself, since setVisible (false) is not called
    // here. Otherwise shown would stay ahead of hidden.
    alert.reset();
    EXPECT_EQ (host->shown, 2);
    EXPECT_EQ (host->hidden, 2);
}

TEST_F (AlertBoxes, ProgressOfUnknownLengthShowsTheFramesSpinnerInsteadOfTheBar)
{
    // The bar keeps a reference to this variable, so it is declared first and outlives the bar.
    // The value drawn is the one passed to drawProgressBar.
    double progress = 0.5;
    juce::ProgressBar bar (progress);

    const auto half =
        test::drawImage (200, 20, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 20, 0.5, {}); });
    EXPECT_EQ (host->spinners, 0);
    // Half of 200 is 100, so x 150 is past the fill and x 50 within it. The fill is checked for
    // being greenish, not for an exact colour.
    EXPECT_EQ (half.getPixelAt (150, 10), lf.contentBackgroundColour);
    EXPECT_GT (half.getPixelAt (50, 10).getGreen(), half.getPixelAt (50, 10).getRed() + 40);

    // A progress of -1.0 lies outside 0 to 1 and stands for an unknown length. Nothing is filled
    // then, so x 50 shows the background.
    const auto unknown =
        test::drawImage (200, 20, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 200, 20, -1.0, {}); });
    EXPECT_EQ (host->spinners, 1);
    EXPECT_EQ (unknown.getPixelAt (50, 10), lf.contentBackgroundColour);
    EXPECT_EQ (unknown.getPixelAt (100, 10), juce::Colour (juce::Colours::orange));
    // The spinner's square is as wide as the bar is high and centred: (200 - 20) / 2 = 90.
    EXPECT_EQ (test::boundsOf (unknown, [] (juce::Colour c) { return c == juce::Colours::orange; }),
               juce::Rectangle<int> (90, 0, 20, 20));
}

//==============================================================================
TEST (Tooltips, OpenAboveAndLeftOfTheMouseNearTheBottomRightCorner)
{
    cmn::StandardLookAndFeel lf;
    const juce::Rectangle<int> screen (0, 0, 1000, 800);

    const auto nearCorner = lf.getTooltipBounds ("Apply changes", { 950, 750 }, screen);
    EXPECT_LT (nearCorner.getRight(), 950);
    EXPECT_LT (nearCorner.getBottom(), 750);
    // Near the corner the tip keeps 12 to the left of the mouse and 6 above it, so it ends at 938
    // and 744. Near the origin it starts 24 to the right and 6 below: 50 + 24 = 74 and 50 + 6 =
    // 56.
    EXPECT_EQ (nearCorner.getRight(), 950 - 12);
    EXPECT_EQ (nearCorner.getBottom(), 750 - 6);

    const auto nearOrigin = lf.getTooltipBounds ("Apply changes", { 50, 50 }, screen);
    EXPECT_EQ (nearOrigin.getPosition(), juce::Point<int> (74, 56));
    // A text of 1000 characters beside the corner must still end up within the screen.
    EXPECT_TRUE (
        screen.contains (lf.getTooltipBounds (juce::String::repeatedString ("long ", 200), { 990, 790 }, screen)));
}

TEST (Tooltips, AreWindowColouredInTheLightThemeAndControlColouredInTheDark)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    // The text is empty, so the middle pixel shows the bare face of the tooltip.
    const auto a = test::drawImage (100, 24, [&] (juce::Graphics& g) { light.drawTooltip (g, {}, 100, 24); });
    const auto b = test::drawImage (100, 24, [&] (juce::Graphics& g) { dark.drawTooltip (g, {}, 100, 24); });

    EXPECT_EQ (a.getPixelAt (50, 12), light.windowBackgroundColour);
    EXPECT_EQ (a.getPixelAt (0, 12), light.outlineColour);
    EXPECT_EQ (b.getPixelAt (50, 12), dark.controlColour);
    // The dark theme's edge is its text colour at half strength over the face, so the expected
    // value is blended first. The light theme's edge is compared directly.
    EXPECT_TRUE (
        test::sameColour (b.getPixelAt (0, 12), dark.controlColour.overlaidWith (dark.textColour.withAlpha (0.5f)), 2));
}

TEST (TitleBarButtons, AreMadeForTheThreeKindsWithTheirColoursAndNoOthers)
{
    cmn::StandardLookAndFeel lf;

    struct Case
    {
        int type;
        const char* name;
        juce::uint32 colour;
    };

    for (const auto& c : { Case{ juce::DocumentWindow::closeButton, "Close", 0xFFDD1100 },
                           Case{ juce::DocumentWindow::minimiseButton, "Minimise", 0xFFAA8811 },
                           Case{ juce::DocumentWindow::maximiseButton, "Maximise", 0xFF119911 } })
    {
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (c.type));
        auto* windowButton = dynamic_cast<cmn::BaseLookAndFeel::DocumentWindowButton*> (button.get());
        // The pointer is used just below, and the message names the button whose type was wrong.
        ASSERT_NE (windowButton, nullptr) << c.name;
        EXPECT_EQ (button->getName(), c.name);
        EXPECT_EQ (windowButton->getColour().getARGB(), c.colour);
    }

    // The type has to be one single flag. 3 is minimise and maximise together (1 + 2) and 0 is
    // none, and both give null instead of a button.
    EXPECT_EQ (lf.createDocumentWindowButton (3), nullptr);
    EXPECT_EQ (lf.createDocumentWindowButton (0), nullptr);
}

TEST (TitleBarButtons, TheMaximiseButtonShowsAnotherShapeWhileTheWindowIsMaximised)
{
    cmn::StandardLookAndFeel lf;
    // No fixture does this here, so the test installs the default itself and clears it below,
    // after the second snapshot and before lf goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    button->setSize (40, 40);

    const auto normal = button->createComponentSnapshot (button->getLocalBounds());
    // The toggle state stands for the maximised window. No notification is sent, so just the look
    // of the button changes between the two snapshots.
    button->setToggleState (true, juce::dontSendNotification);
    const auto maximised = button->createComponentSnapshot (button->getLocalBounds());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            differing += normal.getPixelAt (x, y) != maximised.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 50);
    // Makes sure that the normal state paints a shape of its own, as the difference alone could
    // also come from one empty picture.
    EXPECT_GT (test::countPixels (normal, test::isPainted), 50);
}
