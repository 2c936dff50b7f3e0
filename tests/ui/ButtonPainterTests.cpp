/*
 * Paints buttons, switches, tick boxes, arrows and list rows into small images and checks chosen
 * pixels, next to direct checks of the colours and sizes the theme computes. A fixture owns one
 * theme object and installs it as the framework default around each test. A drawing test passes a
 * lambda to test::drawImage that calls one painter on that theme, then probes the returned image.
 * Expected colours come largely from the theme's own palette, so a changed palette value moves
 * both sides together. The probe coordinates are tied to the image size given in the same test, so
 * the two must change together.
 */
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "tests/ui/PixelTools.h"

#include <gtest/gtest.h>

namespace
{

/** The painters of one theme, which is the framework's default while the test runs. */
template<typename Theme>
class ThemedPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the theme is installed, so whatever asks the default for a colour already
        // sees the derived colours up to date.
        lf.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    // The default must not outlast lf, which is destroyed with the fixture right after this.
    // Passing null puts the framework back on its built-in look.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Google Test builds a new fixture for each test, so a test may change this theme without
    // affecting the next one.
    Theme lf;
};

// TEST_F builds class names out of the fixture's name, so a template instance cannot be given to
// it directly; this plain subclass supplies a usable name.
class ButtonPainting : public ThemedPainting<cmn::StandardLookAndFeel>
{
};

class DarkButtonPainting : public ThemedPainting<cmn::DarkGrayLookAndFeel>
{
};

// Gives the opaque colour that a translucent one shows on a white background. The switch tests
// that draw on white need it because their track colours have an alpha of 0.9.
juce::Colour onWhite (juce::Colour c)
{
    return juce::Colours::white.overlaidWith (c);
}

} // namespace

TEST_F (ButtonPainting, ControlColoursFollowTheStateOfTheControl)
{
    struct Case
    {
        // The order matches the first five arguments of getButtonColours, so a row reads like a
        // call.
        bool enabled, toggled, focused, down, highlighted;
        juce::Colour face, outline;
    };

    const auto accent = lf.accentColour;
    // The rows fix which state wins. Pressed beats highlighted: the third row sets both and
    // expects controlDownColour. Focus replaces the outline with the accent at half alpha, whether
    // or not the button is toggled on. Disabling halves the alpha of the face and lowers the
    // outline's alpha from 0.8 to 0.2.
    const Case cases[] = {
        { true, false, false, false, false, lf.controlColour, lf.controlOutlineColour.withAlpha (0.8f) },
        { true, false, false, false, true, lf.controlHoverColour, lf.controlOutlineColour.withAlpha (0.8f) },
        { true, false, false, true, true, lf.controlDownColour, lf.controlOutlineColour.withAlpha (0.8f) },
        { false, false, false, false, false, lf.controlColour.withMultipliedAlpha (0.5f),
          lf.controlOutlineColour.withAlpha (0.2f) },
        { true, false, true, false, false, lf.controlColour, accent.withAlpha (0.5f) },
        { true, true, false, false, false, accent, accent.darker (0.25f).withAlpha (0.8f) },
        { true, true, true, false, false, accent, accent.withAlpha (0.5f) },
        { false, true, false, false, false, accent.withMultipliedAlpha (0.5f), accent.darker (0.25f).withAlpha (0.2f) },
        { true, true, false, true, false, accent.contrasting (0.2f), accent.darker (0.25f).withAlpha (0.8f) },
        { true, true, false, false, true, accent.contrasting (0.1f), accent.darker (0.25f).withAlpha (0.8f) },
    };

    for (const auto& c : cases)
    {
        juce::Colour face, outline;
        lf.getButtonColours (c.enabled, c.toggled, c.focused, c.down, c.highlighted, face, outline);
        // The streamed flags name the failing row: 10011 is the enabled button that is both
        // pressed and highlighted.
        EXPECT_EQ (face, c.face) << c.enabled << c.toggled << c.focused << c.down << c.highlighted;
        EXPECT_EQ (outline, c.outline) << c.enabled << c.toggled << c.focused << c.down << c.highlighted;
    }
}

TEST_F (ButtonPainting, AButtonAloneIsSquareAndAButtonInAGroupIsRoundOnlyOutside)
{
    juce::TextButton alone ("Alone");
    alone.setSize (60, 24);
    // The corner is compared with the outline at 0.8 alpha laid over the face, so the face has to
    // reach under the outline right into the corner. The centre at (30, 12) lies well away from
    // the outline and shows the face alone.
    const auto plain =
        test::drawImage (60, 24, [&] (juce::Graphics& g) { lf.paintButtonFace (g, alone, true, false, false); });

    // Square: the very corner pixel is the outline.
    EXPECT_TRUE (test::sameColour (plain.getPixelAt (0, 0),
                                   lf.controlColour.overlaidWith (lf.controlOutlineColour.withAlpha (0.8f)), 2))
        << test::describe (plain.getPixelAt (0, 0));
    EXPECT_TRUE (test::sameColour (plain.getPixelAt (30, 12), lf.controlColour, 1));

    juce::TextButton first ("First");
    first.setSize (60, 24);
    // This one flag is what makes the button part of a group. The left corners are then cut away
    // and stay at alpha 0, while the right ones remain covered.
    first.setConnectedEdges (juce::Button::ConnectedOnRight);
    const auto grouped =
        test::drawImage (60, 24, [&] (juce::Graphics& g) { lf.paintButtonFace (g, first, true, false, false); });

    // Round on the left (outside the group), square on the right where the next button joins.
    EXPECT_EQ (grouped.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (grouped.getPixelAt (0, 23).getAlpha(), 0);
    EXPECT_GT (grouped.getPixelAt (59, 0).getAlpha(), 100);
    EXPECT_GT (grouped.getPixelAt (59, 23).getAlpha(), 100);
}

TEST_F (ButtonPainting, AToggledOnButtonHasAnAccentGradientAndAnOverrideReplacesIt)
{
    juce::TextButton button ("On");
    button.setSize (40, 40);
    button.setToggleState (true, juce::dontSendNotification);

    // With false as the third argument the accent is shaded from a brighter top to the plain
    // accent at the bottom. Rows 2 and 37 are compared for direction only; the last row, 39, has
    // to come close to the accent itself.
    const auto gradient =
        test::drawImage (40, 40, [&] (juce::Graphics& g) { lf.paintButtonFace (g, button, false, false, false); });
    EXPECT_GT (gradient.getPixelAt (20, 2).getBrightness(), gradient.getPixelAt (20, 37).getBrightness());
    EXPECT_TRUE (test::sameColour (gradient.getPixelAt (20, 39), lf.accentColour, 6));

    const auto purple = juce::Colour (0xFF8000FF);
    // Differs from the drawing above in two arguments: the third is true and a colour is passed.
    // Purple at both row 2 and row 37 shows that the fill is flat and that the accent is gone,
    // though the button is still toggled on.
    const auto overridden = test::drawImage (
        40, 40, [&] (juce::Graphics& g) { lf.paintButtonFace (g, button, true, false, false, purple); });
    EXPECT_TRUE (test::sameColour (overridden.getPixelAt (20, 2), purple, 1));
    EXPECT_TRUE (test::sameColour (overridden.getPixelAt (20, 37), purple, 1));
}

TEST_F (ButtonPainting, TextButtonsSizeTheirTextByTheirHeight)
{
    juce::TextButton button ("Apply");
    // At height 20 the font is 0.6 of the height, which is 12. At height 40 that would be 24, but
    // the result stops at 16.
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 40).getHeight(), 16.0f);
    // The width is the text's width in the default font plus the button's height, 40 here, as room
    // around the text.
    EXPECT_EQ (lf.getTextButtonWidthToFitText (button, 40), 40 + lf.defaultFont.getStringWidth ("Apply"));

    juce::ToggleButton toggle ("Remember me");
    toggle.setSize (10, 30);
    lf.changeToggleButtonWidthToFitText (toggle);
    // The added width is the tick's share plus a fixed 32. The tick's share follows the button's
    // height but stops at 24: a height of 30 gives 24, and the height of 18 below gives 18. The
    // height itself must stay as it was.
    EXPECT_EQ (toggle.getWidth(), lf.defaultFont.getStringWidth ("Remember me") + 24 + 32);
    EXPECT_EQ (toggle.getHeight(), 30);

    toggle.setSize (10, 18);
    lf.changeToggleButtonWidthToFitText (toggle);
    EXPECT_EQ (toggle.getWidth(), lf.defaultFont.getStringWidth ("Remember me") + 18 + 32);
}

TEST_F (ButtonPainting, TickBoxesAreAccentWithAWhiteTickWhenTicked)
{
    juce::ToggleButton toggle;
    // The toggle only has to be passed along: the ticked state comes from the first flag after the
    // rectangle, and the button's own toggle state is never set here.
    const auto ticked = test::drawImage (
        40, 40, [&] (juce::Graphics& g) { lf.drawTickBox (g, toggle, 0, 0, 40, 40, true, true, false, false); });
    const auto empty = test::drawImage (
        40, 40, [&] (juce::Graphics& g) { lf.drawTickBox (g, toggle, 0, 0, 40, 40, false, true, false, false); });

    // The box: side 30 at (0, 6); the tick runs through (12.5, 30) in white.
    EXPECT_TRUE (test::sameColour (ticked.getPixelAt (12, 29), juce::Colours::white, 40))
        << test::describe (ticked.getPixelAt (12, 29));
    // This point is inside the box, whose bottom is at 36, but below the tick, so it shows the
    // accent fill.
    EXPECT_TRUE (test::sameColour (ticked.getPixelAt (4, 33), lf.accentColour, 30))
        << test::describe (ticked.getPixelAt (4, 33));
    // The middle of the box: half of 30 across, and 6 + 15 = 21 down. The next probe takes column
    // 0, which is the box's left outline.
    EXPECT_TRUE (test::sameColour (empty.getPixelAt (15, 21), lf.controlColour, 1));
    EXPECT_TRUE (test::sameColour (empty.getPixelAt (0, 20), lf.outlineColour, 1));
    // Row 2 is above the box's top at 6, so it must be left untouched.
    EXPECT_EQ (empty.getPixelAt (20, 2).getAlpha(), 0);
}

TEST_F (ButtonPainting, DrawableButtonsWithoutALabelShowOnlyTheirHoverAndPressedFill)
{
    // The ImageFitted style shows no text, which leaves the background fill as the only thing to
    // measure.
    juce::DrawableButton button ("Icon", juce::DrawableButton::ImageFitted);
    button.setSize (30, 30);

    const auto idle =
        test::drawImage (30, 30, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, button, false, false); });
    const auto over =
        test::drawImage (30, 30, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, button, true, false); });
    // Both flags are set, as when the mouse is held down over the button; the pressed colour has
    // to win over the hover colour.
    const auto down =
        test::drawImage (30, 30, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, button, true, true); });

    // An idle button must leave the whole image empty, so every pixel is counted instead of a
    // single one being probed.
    EXPECT_EQ (test::countPixels (idle, test::isPainted), 0);
    EXPECT_TRUE (test::sameColour (over.getPixelAt (15, 15), lf.controlHoverColour, 0));
    EXPECT_TRUE (test::sameColour (down.getPixelAt (15, 15), lf.controlDownColour, 0));
}

//==============================================================================
namespace
{
/** The switch's track and thumb in a 90 x 30 button: the track is 15 high and 45 long, right-aligned with
    its corner (6.75) to spare, so it runs from x 38.25 to 83.25 at y 7.5 to 22.5.
*/
struct SwitchGeometry
{
    // The switch tests repeat 90 and 30 as literals for their images, and their probe positions
    // assume this size, so a change here has to be carried through to them.
    static constexpr int width = 90, height = 30;
    static constexpr float trackX = 38.25f, trackRight = 83.25f, middle = 15.0f;
};
} // namespace

TEST_F (ButtonPainting, TheSwitchThumbSitsLeftWhenOffAndRightWhenOn)
{
    juce::ToggleButton button;
    button.setSize (SwitchGeometry::width, SwitchGeometry::height);
    // The thumb is translucent, so its expected pixel takes two steps: the track is laid on white
    // first, then the thumb on that result.
    const auto thumb = lf.barBackgroundColour.withMultipliedBrightness (0.9f).withMultipliedAlpha (0.9f);
    const auto offTrack =
        onWhite (lf.windowBackgroundColour.withMultipliedBrightness (0.9f).withMultipliedAlpha (0.9f));
    // Red has to trail blue by more than 60, which separates the accent-coloured track from the
    // thumb without fixing exact gradient values.
    const auto isBlue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 60; };

    const auto off = test::drawImage (
        90, 30, [&] (juce::Graphics& g) { lf.drawSwitchButton (g, button, false, false, false, false); },
        juce::Colours::white);
    // Both probes are on the middle line of the track, which spans x 38.25 to 83.25. Column 45
    // lies near its left end and column 76 near its right, so one hits the thumb and the other
    // bare track, and they swap roles when the switch is on.
    EXPECT_TRUE (test::sameColour (off.getPixelAt (45, 15), offTrack.overlaidWith (thumb), 2))
        << test::describe (off.getPixelAt (45, 15));
    EXPECT_TRUE (test::sameColour (off.getPixelAt (76, 15), offTrack, 2)) << test::describe (off.getPixelAt (76, 15));

    // The painter reads on or off from the button itself, not from its flags: both drawings pass
    // the same arguments.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = test::drawImage (
        90, 30, [&] (juce::Graphics& g) { lf.drawSwitchButton (g, button, false, false, false, false); },
        juce::Colours::white);
    EXPECT_FALSE (isBlue (on.getPixelAt (76, 15))) << test::describe (on.getPixelAt (76, 15));

    // Where the thumb was, the on track shows the accent.
    EXPECT_TRUE (isBlue (on.getPixelAt (45, 15))) << test::describe (on.getPixelAt (45, 15));
    EXPECT_EQ (on.getPixelAt (20, 15), juce::Colour (juce::Colours::white)); // nothing left of the track without text
}

TEST_F (ButtonPainting, TheSwitchTrackIsDarkRedWhenOnWithTheRedFlag)
{
    juce::ToggleButton button;
    button.setSize (SwitchGeometry::width, SwitchGeometry::height);
    button.setToggleState (true, juce::dontSendNotification);

    // The last flag selects the red track; the thumb tests pass false there.
    const auto image = test::drawImage (
        90, 30, [&] (juce::Graphics& g) { lf.drawSwitchButton (g, button, false, false, false, true); },
        juce::Colours::white);
    const auto track = juce::Colour (0xFF87090C).withMultipliedBrightness (0.9f).withMultipliedAlpha (0.9f);

    // The track's gradient runs from the track colour brightened (top, y 7.5) to the track colour (bottom, 22.5).
    const auto expected = onWhite (track.brighter (0.8f).interpolatedWith (track, 13.0f / 15.0f));
    const auto pixel = image.getPixelAt (45, 20);
    EXPECT_TRUE (test::sameColour (pixel, expected, 6))
        << test::describe (pixel) << " against " << test::describe (expected);
    // Checks the hue apart from the computed value, so a mistake shared by the expected colour and
    // the painter cannot turn the track grey unnoticed.
    EXPECT_GT (pixel.getRed(), pixel.getGreen() + 60);
}

TEST_F (ButtonPainting, ASwitchWithoutHeightDrawsNothing)
{
    juce::ToggleButton button ("Text");
    // The button has no height but the image is 30 high, so anything drawn in spite of that would
    // land on visible pixels. The text and the set flags give the painter every reason to draw.
    button.setSize (90, 0);
    const auto image =
        test::drawImage (90, 30, [&] (juce::Graphics& g) { lf.drawSwitchButton (g, button, true, true, true, true); });
    EXPECT_EQ (test::countPixels (image, test::isPainted), 0);
}

TEST_F (DarkButtonPainting, TheOffSwitchTrackIsTheLightenedControlColourInTheDarkTheme)
{
    juce::ToggleButton button;
    button.setSize (SwitchGeometry::width, SwitchGeometry::height);

    const auto image = test::drawImage (
        90, 30, [&] (juce::Graphics& g) { lf.drawSwitchButton (g, button, false, false, false, false); });
    // The switch is off, so its thumb is on the left and column 70 shows bare track. This theme's
    // track is not derived from the window background as the standard one is.
    EXPECT_TRUE (test::sameColour (image.getPixelAt (70, 15), lf.controlColour.brighter (0.15f), 1))
        << test::describe (image.getPixelAt (70, 15));
}

//==============================================================================
TEST_F (ButtonPainting, ChevronsAreDrawnWhereTheirGlyphSays)
{
    // The stroke reaches about 1 beyond the points, which takes the bounds from 12 to 11 on the
    // left and from 28 to 29 on the right. The pointed tip reaches a little further, to about 28
    // at the bottom.
    const auto single = test::drawImage (
        40, 40, [&] (juce::Graphics& g) { lf.drawDownArrow (g, juce::Colours::black, true, 0, 0, 40, 40); });
    const auto bounds = test::boundsOf (single, test::isPainted);

    // (12, 18) to (20, 26) to (28, 18), stroked 2 wide.
    EXPECT_NEAR (bounds.getX(), 11, 1);
    EXPECT_NEAR (bounds.getRight(), 29, 1);
    EXPECT_NEAR (bounds.getY(), 17, 1);
    EXPECT_NEAR (bounds.getBottom(), 28, 1);
    // Pixel (20, 25) lies inside the tip, where the stroke covers it fully, so its alpha is that
    // of the arrow: about 0.55 when enabled and 0.1 when disabled.
    EXPECT_NEAR (single.getPixelAt (20, 25).getFloatAlpha(), 0.55f, 0.1f);

    const auto disabled = test::drawImage (
        40, 40, [&] (juce::Graphics& g) { lf.drawDownArrow (g, juce::Colours::black, false, 0, 0, 40, 40); });
    EXPECT_NEAR (disabled.getPixelAt (20, 25).getFloatAlpha(), 0.1f, 0.05f);

    // Two chevrons one above the other span rows 11 to 31, about 20 rows, against about 11 for the
    // single one.
    const auto twice = test::drawImage (
        40, 40, [&] (juce::Graphics& g) { lf.drawDoubleDownArrow (g, juce::Colours::black, true, 0, 0, 40, 40); });
    const auto both = test::boundsOf (twice, test::isPainted);
    EXPECT_NEAR (both.getY(), 11, 1);
    EXPECT_NEAR (both.getBottom(), 31, 1);
}

TEST_F (ButtonPainting, RowAndStateFillsTakeTheirPaletteColours)
{
    struct Case
    {
        bool selected, hovered, enabled;
        juce::Colour expected;
    };

    // Selection wins over hover, as the second row shows. Disabling halves the hover colour's
    // alpha, and a row that is neither selected nor hovered paints nothing.
    const Case cases[] = {
        { true, false, true, lf.controlDownColour },
        { true, true, true, lf.controlDownColour },
        { false, true, true, lf.controlHoverColour },
        { false, true, false, lf.controlHoverColour.withMultipliedAlpha (0.5f) },
        { false, false, true, juce::Colours::transparentBlack },
    };

    for (const auto& c : cases)
    {
        const auto image = test::drawImage (
            10, 10,
            [&] (juce::Graphics& g) { lf.fillListRowBackground (g, 0, 0, 10, 10, c.selected, c.hovered, c.enabled); });
        EXPECT_TRUE (test::sameColour (image.getPixelAt (5, 5), c.expected, 3)) << c.selected << c.hovered << c.enabled;
    }

    const auto flat = test::drawImage (
        10, 40, [&] (juce::Graphics& g) { lf.fillWithOptionalGradient (g, lf.accentColour, 0, 0, 10, 40, false); });
    const auto gradient = test::drawImage (
        10, 40, [&] (juce::Graphics& g) { lf.fillWithOptionalGradient (g, lf.accentColour, 0, 0, 10, 40, true); });
    EXPECT_EQ (flat.getPixelAt (5, 0), lf.accentColour);
    // Rows 0 and 39 are the first and last of 40, so their centres sit half a pixel inside the
    // ends of the gradient. They come close to the end colours, not exactly to them, while the
    // flat fill is compared exactly.
    EXPECT_TRUE (test::sameColour (gradient.getPixelAt (5, 0), lf.accentColour.brighter (0.4f), 4));
    EXPECT_TRUE (test::sameColour (gradient.getPixelAt (5, 39), lf.accentColour, 4));
}
