/*
 * Checks how the look-and-feels draw and measure bars, tabs, meters, file rows and property
 * panels. The drawing cases call one paint method on an image through test::drawImage, then look
 * at single pixels, at the bounds of what was painted or at pixel counts; the others compare
 * returned sizes and pointers. Expected colours mostly come from the look-and-feel under test, so
 * they follow its palette. The points probed depend on the sizes passed to the call, so the two
 * have to be changed together.
 */
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "tests/ui/PixelTools.h"

#include <gtest/gtest.h>

namespace
{

// GoogleTest builds a new fixture for each test, so every case starts with a fresh look-and-feel.
// It is also made the default one, for components that a test creates without giving them a look
// of their own.
class BarPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lf.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    // Brings back JUCE's own default while lf still exists, as the member is destroyed with the
    // fixture after this.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    cmn::StandardLookAndFeel lf;
};

/** The vertical extent of the strongly drawn pixels of a tab button of the bar depth, showing the text. */
juce::Rectangle<int> tabTextBounds (cmn::BaseLookAndFeel& lf, int depth, const juce::String& text)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab (text, lf.barBackgroundColour, -1);
    bar.setBounds (0, 0, 1000, depth);
    auto* tab = bar.getTabButton (0);
    // Sized by hand after the bar's layout, so that the text has the same 200 pixels at each depth
    // and the depth alone makes the difference.
    tab->setSize (200, depth);

    const auto image =
        test::drawImage (200, depth, [&] (juce::Graphics& g) { lf.drawTabButtonText (*tab, g, false, false); });
    // The alpha limit leaves out the faint edge pixels of smoothed text, which could add a row to
    // the height.
    return test::boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 100; });
}

} // namespace

TEST_F (BarPainting, ScrollBarsAreFifteenWideWithoutButtonsAndHaveRoundThumbs)
{
    EXPECT_EQ (lf.getDefaultScrollbarWidth(), 15);
    EXPECT_FALSE (lf.areScrollbarButtonsVisible());
    EXPECT_EQ (lf.getScrollbarEffect(), nullptr);

    juce::ScrollBar bar (true);
    bar.setSize (15, 200);
    EXPECT_EQ (lf.getMinimumScrollbarThumbSize (bar), 30);
    EXPECT_EQ (lf.getScrollbarButtonSize (bar), 17);

    const auto image = test::drawImage (
        15, 200, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 15, 200, true, 50, 100, false, false); });
    const auto thumb = test::boundsOf (image, test::isPainted);

    // Set in by a quarter of 15 on every side: about 7.5 thick and 92.5 long, round at both ends.
    EXPECT_NEAR (thumb.getWidth(), 8, 1);
    // A quarter of 15 is 3.75, which falls inside a pixel; the tolerances here allow for such
    // partly covered edges.
    EXPECT_NEAR (thumb.getX(), 3, 1);
    // The thumb is 100 long, less 3.75 at each end: 92.5.
    EXPECT_NEAR (thumb.getHeight(), 93, 2);
    // The corner of the bounds is clear because the ends are round; a square thumb would have
    // painted it.
    EXPECT_EQ (image.getPixelAt (thumb.getX(), thumb.getY()).getAlpha(), 0);
    // The thumb runs from 50 to 150, so this is its middle.
    EXPECT_EQ (image.getPixelAt (7, 100), lf.controlColour);

    // With a thumb of length 0 nothing at all may be painted, not even a track.
    const auto none = test::drawImage (
        15, 200, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 15, 200, true, 50, 0, false, false); });
    EXPECT_EQ (test::countPixels (none, test::isPainted), 0);
}

TEST_F (BarPainting, TabTextsTakeOneLineUnderTwentyFourDeepAndMoreBelowIt)
{
    const juce::String text ("Effect parameters of the patch and of its chain");

    // The two depths lie on either side of 24, with the same text and width.
    const auto shallow = tabTextBounds (lf, 20, text);
    const auto deep = tabTextBounds (lf, 36, text);

    // Empty bounds have a height of 0 and would pass the limit of 16 below, so a missing text must
    // stop the test here.
    ASSERT_FALSE (shallow.isEmpty());
    ASSERT_FALSE (deep.isEmpty());
    EXPECT_LE (shallow.getHeight(), 16);
    EXPECT_GT (deep.getHeight(), 20);
}

TEST_F (BarPainting, TabsOfTheFrameworksBarsArePaletteColoured)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("One", lf.barBackgroundColour, -1);
    bar.addTab ("Two", lf.barBackgroundColour, -1);
    bar.setBounds (0, 0, 400, 30);
    // The second tab is in front, so that its start edge touches a neighbour and needs a line.
    bar.setCurrentTabIndex (1);

    auto* front = bar.getTabButton (1);
    auto* back = bar.getTabButton (0);

    const auto frontImage = test::drawImage (front->getWidth(), 30,
                                             [&] (juce::Graphics& g) { lf.drawTabButton (*front, g, false, false); });
    const auto backImage =
        test::drawImage (back->getWidth(), 30, [&] (juce::Graphics& g) { lf.drawTabButton (*back, g, false, false); });

    // Near the corner, clear of both the border lines and the text.
    EXPECT_EQ (frontImage.getPixelAt (3, 3), lf.windowBackgroundColour);
    EXPECT_EQ (frontImage.getPixelAt (0, 15), lf.outlineColour); // not the first tab: a line at its start
    EXPECT_EQ (frontImage.getPixelAt (front->getWidth() - 1, 15), lf.outlineColour);
    EXPECT_EQ (backImage.getPixelAt (3, 3), lf.barBackgroundColour);

    EXPECT_EQ (lf.getTabButtonOverlap (30), 0);
    EXPECT_EQ (lf.getTabButtonSpaceAroundImage(), 0);
    // "One" needs less than 2 * 30 = 60, so the lower bound decides; at depth 2 it needs more than
    // 8 * 2 = 16, so the upper one does.
    EXPECT_EQ (lf.getTabButtonBestWidth (*back, 30), 60); // at least twice the depth
    EXPECT_EQ (lf.getTabButtonBestWidth (*back, 2), 16);  // at most eight times

    const auto behind =
        test::drawImage (400, 30, [&] (juce::Graphics& g) { lf.drawTabAreaBehindFrontButton (bar, g, 400, 30); });
    // A single row at y 29, the bottom of the 30 pixels: with tabs at the top, the line lies where
    // the content begins.
    EXPECT_EQ (test::boundsOf (behind, test::isPainted), juce::Rectangle<int> (0, 29, 400, 1));
}

TEST_F (BarPainting, ToolbarBackgroundsAreFlatOrAGradientAcrossTheBar)
{
    // As these four calls show, the first flag turns the gradient across the bar, the second asks
    // for a gradient and the third takes the window colour.
    const auto flat = test::drawImage (100, 40,
                                       [&] (juce::Graphics& g) {
                                           lf.fillToolbarBackground (g, { 0, 0, 100, 40 }, false, false, false);
                                       });
    const auto window = test::drawImage (100, 40,
                                         [&] (juce::Graphics& g) {
                                             lf.fillToolbarBackground (g, { 0, 0, 100, 40 }, false, false, true);
                                         });
    const auto down = test::drawImage (100, 40,
                                       [&] (juce::Graphics& g) {
                                           lf.fillToolbarBackground (g, { 0, 0, 100, 40 }, false, true, false);
                                       });
    const auto across = test::drawImage (100, 40,
                                         [&] (juce::Graphics& g) {
                                             lf.fillToolbarBackground (g, { 0, 0, 100, 40 }, true, true, false);
                                         });

    EXPECT_EQ (flat.getPixelAt (50, 20), lf.barBackgroundColour);
    EXPECT_EQ (window.getPixelAt (50, 20), lf.windowBackgroundColour);
    // Compared with a tolerance, since a pixel's centre lies half a pixel inside the end of the
    // gradient and does not have its exact colour.
    EXPECT_TRUE (test::sameColour (down.getPixelAt (50, 0), lf.barBackgroundColour, 3));
    EXPECT_TRUE (test::sameColour (down.getPixelAt (50, 39), lf.barBackgroundColour.darker (0.2f), 3));
    EXPECT_TRUE (test::sameColour (across.getPixelAt (99, 20), lf.barBackgroundColour.darker (0.2f), 3));
    // A gradient from left to right has one colour in a whole column, so top and bottom must be
    // equal.
    EXPECT_EQ (across.getPixelAt (99, 0), across.getPixelAt (99, 39));

    // Called directly without becoming the default. Its gradient starts from the brightened
    // control colour instead of the bar's and darkens by 0.4 at the end, where the standard one
    // uses 0.2.
    cmn::DarkGrayLookAndFeel dark;
    const auto darkBar = test::drawImage (100, 40,
                                          [&] (juce::Graphics& g) {
                                              dark.fillToolbarBackground (g, { 0, 0, 100, 40 }, false, true, false);
                                          });
    EXPECT_TRUE (test::sameColour (darkBar.getPixelAt (50, 0), dark.controlColour.brighter (0.05f), 3));
    EXPECT_TRUE (test::sameColour (darkBar.getPixelAt (50, 39), dark.barBackgroundColour.darker (0.4f), 3));
}

TEST_F (BarPainting, EdgeBordersFillOnlyTheSidesThatHaveAThickness)
{
    const auto image = test::drawImage (50, 30,
                                        [&] (juce::Graphics& g)
                                        {
                                            g.setColour (juce::Colours::orange);
                                            // BorderSize takes top, left, bottom, right: 2 above,
                                            // none at the left, 1 below, 3 at the right.
                                            lf.fillEdgeBorders (g, 50, 30, juce::BorderSize<int> (2, 0, 1, 3));
                                        });

    // The right side counts 30 - 2 - 1 = 27 rows, as its corners already belong to the top and
    // bottom strips: 100 + 50 + 81 = 231.
    EXPECT_EQ (test::countPixels (image, test::isPainted), 50 * 2 + 50 * 1 + 3 * 27);
    EXPECT_EQ (image.getPixelAt (0, 15).getAlpha(), 0);
    // The right border covers x 47 to 49.
    EXPECT_EQ (image.getPixelAt (48, 15), juce::Colour (juce::Colours::orange));
}

//==============================================================================
TEST_F (BarPainting, LevelMetersLightTheirSegmentsGreenThenYellowThenRed)
{
    // 174 wide: 28 segments of 6 pixels from x 3, each lit from 0.6 to 5.4 of its width.
    const auto segmentColour = [] (const juce::Image& image, int i) { return image.getPixelAt (3 + i * 6 + 3, 10); };

    const auto full = test::drawImage (174, 20, [&] (juce::Graphics& g) { lf.drawLevelMeter (g, 174, 20, 1.0f); });

    // Segments 0 to 19 are green, 20 to 23 yellow and 24 to 27 red. The probe is the middle of a
    // segment: for number 20, x = 3 + 120 + 3 = 126.
    for (int i = 0; i < 28; ++i)
    {
        const auto expected =
            i < 20 ? lf.activityColour : (i < 24 ? juce::Colour (0xFFFFFF00) : juce::Colour (0xFFFF0000));
        EXPECT_EQ (segmentColour (full, i), expected) << "segment " << i;
    }

    // The frame is one pixel wide; the background shows between it and the first segment at x 3.
    EXPECT_EQ (full.getPixelAt (0, 10), lf.outlineColour);
    EXPECT_EQ (full.getPixelAt (1, 10), lf.windowBackgroundColour);

    // Exactly 20 of the 28 segments are lit, so 19 is the last lit one and 20 the first dark one.
    const auto twenty =
        test::drawImage (174, 20, [&] (juce::Graphics& g) { lf.drawLevelMeter (g, 174, 20, 20.0f / 28.0f); });
    EXPECT_EQ (segmentColour (twenty, 19), lf.activityColour);
    // A dark segment is a tenth of the activity colour over the background, even in the range that
    // would light up yellow.
    EXPECT_TRUE (test::sameColour (segmentColour (twenty, 20),
                                   lf.windowBackgroundColour.overlaidWith (lf.activityColour.withAlpha (0.1f)), 1));
    EXPECT_EQ (test::countPixels (twenty, [] (juce::Colour c) { return c == juce::Colour (0xFFFFFF00); }), 0);
}

TEST_F (BarPainting, MeterBarsShowNothingBelowTheThresholdAndAreFullFromOne)
{
    struct Case
    {
        double level;
        int litWidth;
    };

    // Inside a frame of 102 x 12: 100 pixels to fill.
    for (const auto& c :
         { Case{ 0.0, 0 }, Case{ 0.004, 0 }, Case{ 0.5, juce::roundToInt (100.0 * std::pow (0.5, 1.0 / 1.2)) },
           Case{ 1.0, 100 }, Case{ 3.0, 100 } })
    {
        // For 0.5 the curve gives 0.5 ^ (1 / 1.2) = 0.561, so 56 pixels. For 0.004 it would give
        // 0.01, still one pixel, so the expected 0 comes from the threshold and not from rounding.
        const auto image = test::drawImage (
            102, 12, [&] (juce::Graphics& g) { lf.drawMeterBar (g, 0, 0, 102, 12, c.level, false, true); });
        const auto lit = test::countPixels (image, [this] (juce::Colour p) { return p == lf.activityColour; });
        // Ten rows lie inside the frame of 12. At 1.0 and 3.0 all 1000 inner pixels have the
        // activity colour, which leaves no room for a clip mark: a high level alone does not bring
        // one.
        EXPECT_EQ (lit, c.litWidth * 10) << c.level;
        EXPECT_EQ (image.getPixelAt (0, 0), lf.outlineColour);
    }

    // Upright bars fill from the bottom; the clip mark is at the top.
    const auto upright =
        test::drawImage (12, 102, [&] (juce::Graphics& g) { lf.drawMeterBar (g, 0, 0, 12, 102, 0.5, true, true); });
    EXPECT_EQ (upright.getPixelAt (6, 99), lf.activityColour);
    EXPECT_EQ (upright.getPixelAt (6, 2), juce::Colour (0xFFFF0000));
    // At the same level the row bars light 56 pixels; that many from the bottom end near y 45, so
    // y 20 lies between the fill and the mark.
    EXPECT_EQ (upright.getPixelAt (6, 20), lf.windowBackgroundColour);
}

TEST_F (BarPainting, ResizerBarsShowGripDotsAndTheAccentWhileHandled)
{
    // The flags are JUCE's: a vertical bar, the mouse over it, and dragging.
    const auto idle = test::drawImage (
        10, 100, [&] (juce::Graphics& g) { lf.drawStretchableLayoutResizerBar (g, 10, 100, true, false, false); });
    EXPECT_EQ (idle.getPixelAt (0, 10), lf.outlineColour);
    EXPECT_EQ (idle.getPixelAt (9, 10), lf.outlineColour);
    // The middle of the 10 x 100 bar.
    EXPECT_EQ (idle.getPixelAt (5, 50), lf.outlineColour);          // the middle dot
    EXPECT_EQ (idle.getPixelAt (5, 20), lf.windowBackgroundColour); // between two dots

    const auto over = test::drawImage (
        10, 100, [&] (juce::Graphics& g) { lf.drawStretchableLayoutResizerBar (g, 10, 100, true, true, false); });
    // The colour is translucent, and storing it multiplied by its alpha rounds the channels, hence
    // the tolerance.
    EXPECT_TRUE (test::sameColour (over.getPixelAt (5, 50), lf.accentColour.withAlpha (0.4f), 2));
}

//==============================================================================
TEST_F (BarPainting, FileRowsHighlightSelectionWithTheControlDownColourAndShowSizesOnlyWhenWide)
{
    // Needed just to build the row component that the paint method takes as an argument: the
    // thread is not started and no folder is listed. Each object refers to the one before it, so
    // the order of declaration matters.
    juce::TimeSliceThread thread ("rows");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent rows (contents);

    const auto drawRow = [&] (int width, bool selected)
    {
        return test::drawImage (width, 20,
                                [&] (juce::Graphics& g) {
                                    lf.drawFileBrowserRow (g, width, 20, {}, "patch.vptc", nullptr, "12 KB",
                                                           "1 Jan 2024", false, selected, 0, rows);
                                });
    };

    const auto selected = drawRow (450, true);
    // Far to the right of the short name, so the pixel shows the plain row background.
    EXPECT_EQ (selected.getPixelAt (440, 10), lf.controlDownColour);
    EXPECT_EQ (test::countPixels (selected, test::looksLikeAnAlarmColour), 0);

    // The name takes the left part; size and date stand right of 0.7 of the width, only on rows over 450 wide.
    const auto narrow = drawRow (450, false);
    // 0.7 * 450 = 315. A width of exactly 450 still counts as narrow, so nothing may reach the
    // detail columns.
    EXPECT_TRUE (test::boundsOf (narrow, test::isPainted).getRight() < 315);

    const auto wide = drawRow (600, false);
    // 0.7 * 600 = 420, which leaves 180 pixels for size and date.
    const auto detail = wide.getClippedImage ({ 420, 0, 180, 20 });
    EXPECT_GT (test::countPixels (detail, test::isPainted), 20);
    // Thin smoothed text is mostly faint, so its colour is read from the strongest pixel.
    EXPECT_TRUE (test::sameRgb (test::strongestPixel (detail), juce::Colour (0xFF555555), 2))
        << test::describe (test::strongestPixel (detail));
}

TEST_F (BarPainting, KeyButtonsAndTheLassoUseTheTextAndAccentColours)
{
    juce::TextButton key;
    key.setSize (40, 40);

    // The empty key description asks for the button that adds a key, drawn with a plus.
    const auto add =
        test::drawImage (40, 40, [&] (juce::Graphics& g) { lf.drawKeymapChangeButton (g, 40, 40, key, {}); });
    EXPECT_GT (test::countPixels (add, test::isPainted), 100);
    EXPECT_EQ (test::countPixels (add, test::looksLikeAnAlarmColour), 0);
    // The limit separates the sign from the fainter area around it.
    const auto plus = test::boundsOf (add, [] (juce::Colour c) { return c.getAlpha() >= 70; });
    ASSERT_FALSE (plus.isEmpty());
    // One pixel below the top centre lies on the upright stroke of the plus. Its alpha is set to
    // full, as the colour alone is compared.
    EXPECT_TRUE (
        test::sameColour (add.getPixelAt (plus.getCentreX(), plus.getY() + 1).withAlpha (1.0f), lf.textColour, 3));

    juce::Component lasso;
    lasso.setSize (30, 20);
    const auto lassoImage = test::drawImage (30, 20, [&] (juce::Graphics& g) { lf.drawLasso (g, lasso); });
    // The corner belongs to the outline, the middle to the translucent fill.
    EXPECT_EQ (lassoImage.getPixelAt (0, 0), lf.accentColour);
    EXPECT_TRUE (test::sameColour (lassoImage.getPixelAt (15, 10), lf.accentTranslucentColour, 1));
}

TEST_F (BarPainting, FileIconsAreMadeOnceAndKept)
{
    const auto* folder = lf.getDefaultFolderImage();
    const auto* document = lf.getDefaultDocumentFileImage();

    // Asserted, because both pointers are dereferenced below.
    ASSERT_NE (folder, nullptr);
    ASSERT_NE (document, nullptr);
    // The same address on a second call shows that the drawable was kept and not made anew.
    EXPECT_EQ (lf.getDefaultFolderImage(), folder);
    EXPECT_EQ (lf.getDefaultDocumentFileImage(), document);
    // Two different drawables, so the icons do not share one cached object.
    EXPECT_NE (folder, document);
    EXPECT_NEAR (folder->getDrawableBounds().getWidth(), 666.0f, 20.0f);
    EXPECT_NEAR (document->getDrawableBounds().getHeight(), 587.0f, 10.0f);
}

TEST_F (BarPainting, PropertyPanelsMeasureTheirHeadersAndLabels)
{
    // Without a title there is no header, so the section takes no height for one.
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight ({}), 0);
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight ("Section"), 22);

    juce::Value value;
    juce::BooleanPropertyComponent property (value, "Name", "On");
    property.setSize (900, 30);
    // The label takes a third of the width but at most 200: a third of 900 is 300, so 200 applies
    // and 900 - 200 - 1 = 699 remain. The height is 30 less 1 above and 2 below.
    EXPECT_EQ (lf.getPropertyComponentContentPosition (property), juce::Rectangle<int> (200, 1, 699, 27));
    property.setSize (300, 30);
    // Here a third of 300 is 100, under the cap, which leaves 300 - 100 - 1 = 199.
    EXPECT_EQ (lf.getPropertyComponentContentPosition (property), juce::Rectangle<int> (100, 1, 199, 27));

    juce::TreeView tree;
    EXPECT_FALSE (lf.areLinesDrawnForTreeView (tree));
    EXPECT_EQ (lf.getTreeViewIndentSize (tree), 20);
}
