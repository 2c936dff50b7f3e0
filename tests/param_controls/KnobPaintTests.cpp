/*
 * Checks where a knob and its text box are placed and what they paint, by reading layout
 * rectangles and by drawing into images and comparing pixels; no window is opened. The fixture
 * makes its own theme the default for the length of a test, and knobs and labels made in the test
 * draw with it. The last test draws a sheet of knobs in both themes, checks that its rows are not
 * empty and writes it out as a picture.
 */
#include "common/app/AppBase.h"
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/param_controls/KivParamNumControl.h"
#include "editor/param_controls/SPKivParamNumControlLabel.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Knob = dori::KivParamNumControl;

class KnobPainting : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&standard); }
    // The default is shared by the whole process while the theme belongs to the fixture, so it is
    // cleared before the theme is destroyed.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** A knob without a box, of the size, showing the value of the range. */
    static std::unique_ptr<Knob> bareKnob (int size, double minimum, double maximum, double value, bool flat)
    {
        auto knob = std::make_unique<Knob> (Knob::RotaryHorizontalVerticalDrag, Knob::NoTextBox);
        // An interval of 0 means no snapping, so the value keeps the exact proportion a test asks
        // for.
        knob->setRange (minimum, maximum, 0);
        knob->setValue (value, juce::dontSendNotification);
        knob->flatStyle = flat;
        knob->setSize (size, size);
        return knob;
    }

    // Compares exactly, pixel by pixel. Images of different size are unequal, and checking that
    // first keeps the reads within both images.
    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    cmn::StandardLookAndFeel standard;
};

struct LayoutCase
{
    const char* name;
    Knob::SliderStyle style;
    Knob::TextEntryBoxPosition position;
    int width, height;
    // The expected textBoxBounds and sliderBounds, both in the knob component's own coordinates.
    juce::Rectangle<int> box, knob;
};

TEST_F (KnobPainting, LaysTheBoxBesideTheKnobWithTheCharWidthUnitAsTheLeastKnobRoom)
{
    // The fixed expectations hold for any char-width unit up to 30 pixels (the program's is about 11); the
    // narrow case follows the rule: box width = max (0, min (40, width - 2 x unit)).
    const int unit = cmn::AppBase::getCharWidthUnit();
    // At a unit of 30 a knob 100 wide leaves 100 - 60 = 40 for the box, just the width asked for.
    // A larger unit would narrow it and break the fixed numbers below.
    ASSERT_LE (unit, 30);
    // With a unit of 11 this gives 50 - 22 = 28, so the box starts at 50 - 28 - 4 = 18 and the
    // knob keeps 22 pixels.
    const int narrowBox = juce::jmax (0, juce::jmin (40, 50 - 2 * unit));

    // On the right the knob area is 100 - 40 = 60 wide, and the box sits 4 pixels in from the edge
    // at 56, so the two overlap a little. Its top is (40 - 27) / 2, cut to 6. Below, the box takes
    // the bottom 27 of 80 pixels and starts at 53. The linear style loses 10 pixels at both ends
    // of its 160, leaving 140. A bar's box covers the whole component, with the slider area one
    // pixel inside it.
    const LayoutCase cases[] = {
        { "right",
          Knob::RotaryHorizontalVerticalDrag,
          Knob::TextBoxRight,
          100,
          40,
          { 56, 6, 40, 27 },
          { 0, 0, 60, 40 } },
        { "below",
          Knob::RotaryHorizontalVerticalDrag,
          Knob::TextBoxBelow,
          60,
          80,
          { 10, 53, 40, 27 },
          { 0, 0, 60, 53 } },
        { "left", Knob::RotaryHorizontalVerticalDrag, Knob::TextBoxLeft, 100, 40, { 0, 6, 40, 27 }, { 40, 0, 60, 40 } },
        { "above", Knob::Rotary, Knob::TextBoxAbove, 60, 80, { 10, 0, 40, 27 }, { 0, 27, 60, 53 } },
        { "narrow right",
          Knob::RotaryHorizontalVerticalDrag,
          Knob::TextBoxRight,
          50,
          40,
          { 50 - narrowBox - 4, 6, narrowBox, 27 },
          { 0, 0, 50 - narrowBox, 40 } },
        { "none", Knob::RotaryHorizontalVerticalDrag, Knob::NoTextBox, 100, 40, {}, { 0, 0, 100, 40 } },
        { "linear, indented",
          Knob::LinearHorizontal,
          Knob::TextBoxRight,
          200,
          40,
          { 156, 6, 40, 27 },
          { 10, 0, 140, 40 } },
        { "bar", Knob::LinearBar, Knob::TextBoxRight, 100, 30, { 0, 0, 100, 30 }, { 1, 1, 98, 28 } },
        { "buttons style: a knob and no buttons",
          Knob::IncDecButtons,
          Knob::TextBoxRight,
          100,
          40,
          { 56, 6, 40, 27 },
          { 0, 0, 60, 40 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new knob for every case, so no style or box carries over from the one before.
        Knob knob;
        knob.setSliderStyle (c.style);
        knob.setTextBoxStyle (c.position, false, 40, 27);
        knob.setSize (c.width, c.height);

        const auto layout = knob.getSliderLayout();
        EXPECT_EQ (layout.sliderBounds, c.knob);
        EXPECT_EQ (layout.textBoxBounds, c.box);

        const auto* box = knob.getNumChildComponents() > 0 ? knob.getChildComponent (0) : nullptr;
        // The box is the one child there may be, so this also shows that the buttons style adds no
        // buttons.
        EXPECT_EQ (knob.getNumChildComponents(), c.position == Knob::NoTextBox ? 0 : 1);

        if (box != nullptr)
        {
            EXPECT_EQ (box->getBounds(), c.box);
        }
    }
}

TEST_F (KnobPainting, ThePictureShowsTheFrameNearestTheProportion)
{
    // On a range of 0 to 1000 the proportion is simply the value divided by 1000.
    auto knob = bareKnob (60, 0, 1000, 500, false);
    const auto picture = Knob::getKnobPicture();
    ASSERT_TRUE (picture.isValid());
    // The picture is a strip of 127 square frames, one above the other, so its height is 127 times
    // its width.
    ASSERT_EQ (picture.getHeight() / picture.getWidth(), 127);

    // The frame is the proportion times 126, rounded: 0.496 * 126 = 62.496 gives 62. Proportions
    // outside 0 to 1 are held at the end frames, and a NaN gives frame 0 rather than an index that
    // cannot be used.
    const std::pair<double, int> frames[] = { { 0.0, 0 },  { 0.5, 63 },  { 1.0, 126 },        { 0.496, 62 },
                                              { -0.2, 0 }, { 1.5, 126 }, { std::nan (""), 0 } };

    for (const auto& [p, frame] : frames)
        EXPECT_EQ (Knob::getKnobFrameIndex (p, 127), frame) << p;

    // From outside: values whose proportions round to the same frame paint the same pixels, a frame apart not.
    const auto at = [&knob] (double value)
    {
        knob->setValue (value, juce::dontSendNotification);
        return test::snapshotOf (*knob);
    };

    // 500 and 502 give 63 and 63.25, both frame 63, while 494 gives 62.24 and so frame 62.
    const auto half = at (500);
    EXPECT_TRUE (sameImage (half, at (502)));
    EXPECT_FALSE (sameImage (half, at (494)));
    // 997 gives 125.6, which rounds to the last frame, 126; 990 gives 124.7 and so frame 125.
    EXPECT_TRUE (sameImage (at (1000), at (997)));
    EXPECT_FALSE (sameImage (at (1000), at (990)));
}

TEST_F (KnobPainting, ARangeWithoutWidthPaintsTheMinimumFrame)
{
    for (const bool flat : { false, true })
    {
        // The width of this range is zero, so (value - minimum) / (maximum - minimum) has no
        // result. The knob must look the same as one that stands at the minimum of an ordinary
        // range.
        auto pinned = bareKnob (60, 5, 5, 5, flat);
        auto atMinimum = bareKnob (60, 0, 10, 0, flat);
        EXPECT_TRUE (sameImage (test::snapshotOf (*pinned), test::snapshotOf (*atMinimum))) << flat;
    }
}

TEST_F (KnobPainting, AFlatKnobUpToRadiusTwelveIsARingAndLargerAPie)
{
    // Radius = half the side - 2. At the minimum the ring form is a closed ring, which passes below the centre,
    // while the pie form leaves the gap between the end angles empty there.
    struct Case
    {
        int side;
        bool ring;
    };

    // Side 28 gives radius 12, the last ring, and side 30 gives 13, the first pie. Sides 20 and 60
    // lie well to either side, with radius 8 and 28.
    for (const auto& c : { Case{ 28, true }, Case{ 30, false }, Case{ 20, true }, Case{ 60, false } })
    {
        auto knob = bareKnob (c.side, 0, 10, 0, true);
        const auto image = test::snapshotOf (*knob);
        const auto r = (float)(c.side / 2 - 2);
        // Looks straight below the centre at 0.8 of the radius. For side 28 that is 14 + 9.6 =
        // 23.6, so row 24, which lies in the band of the ring and in the gap of the pie.
        const auto below = image.getPixelAt (c.side / 2, juce::roundToInt ((float)c.side / 2.0f + 0.8f * r));
        EXPECT_EQ (below.getAlpha() > 128, c.ring) << "side " << c.side;

        if (c.ring)
        {
            // Read for the ring alone, since the pie paints nothing at this point. The small
            // tolerance leaves room for rounding in the blending.
            EXPECT_NEAR (below.getBlue(), standard.accentColour.getBlue(), 4);
        }
    }
}

/** The box with its text hook watched, as the tempo label overrides it. */
struct WatchedLabel : public dori::SPKivParamNumControlLabel
{
    // Notes the arguments and then draws as the base class does, so the watched label looks like a
    // plain one.
    void drawValueText (juce::Graphics& g, const juce::Rectangle<int>& area, int maximumLines) override
    {
        lines = maximumLines;
        drawnArea = area;
        dori::SPKivParamNumControlLabel::drawValueText (g, area, maximumLines);
    }

    // Starts at a number no drawing would pass, so a hook that was never called fails the test.
    int lines = -1;
    juce::Rectangle<int> drawnArea;
};

TEST_F (KnobPainting, TheBoxDrawsAtLeastOneLineAndADisabledOneAtHalfTheTextAlpha)
{
    WatchedLabel label;
    label.setText ("127", juce::dontSendNotification);
    // A box 10 pixels high is the tight case: the number of lines must still come out as 1, not 0.
    label.setBounds (0, 0, 40, 10);
    test::snapshotOf (label);
    EXPECT_EQ (label.lines, 1);

    label.setSize (60, 24);
    // Finds the highest alpha inside a margin of 3 pixels, which keeps the outline out of the
    // result. The maximum is taken because the smoothed edges of the letters are fainter than
    // their middle.
    const auto strongestText = [] (const juce::Image& image)
    {
        int alpha = 0;

        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                alpha = juce::jmax (alpha, (int)image.getPixelAt (x, y).getAlpha());

        return alpha;
    };

    const auto enabled = test::snapshotOf (label);
    label.setEnabled (false);
    const auto disabled = test::snapshotOf (label);

    // Column 0 at half height lies on the outline. It keeps its full colour when the label is
    // disabled; the text alone fades, from about 255 to about 128.
    EXPECT_EQ (enabled.getPixelAt (0, 12), standard.outlineColour);
    EXPECT_EQ (disabled.getPixelAt (0, 12), standard.outlineColour);
    EXPECT_GE (strongestText (enabled), 250);
    EXPECT_NEAR (strongestText (disabled), 128, 3);
    EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    bool clicksOnLabel = false, clicksOnChildren = false;
    label.getInterceptsMouseClicks (clicksOnLabel, clicksOnChildren);
    // The label has to take clicks itself, and so do its children, such as the editor that opens
    // inside it.
    EXPECT_TRUE (clicksOnLabel && clicksOnChildren);
}

TEST_F (KnobPainting, TheBoxOfABarKnobStillShowsTheTextCursor)
{
    Knob knob (Knob::LinearBar, Knob::TextBoxLeft);
    knob.setSize (100, 30);
    // The box of a bar covers the whole knob, so the cursor set on the box is the one seen
    // anywhere over it.
    auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
}

/** Knobs in rows: picture and flat, enabled and disabled, at a few proportions, with their boxes; last, small
    knobs without boxes, picture and flat (the ring form), enabled and disabled.
*/
juce::Image knobSheet (cmn::BaseLookAndFeel& lf)
{
    const double values[] = { 0, 25, 50, 75, 100 };
    constexpr int cellWidth = 110, cellHeight = 50;
    // A software image keeps its pixels in plain memory, which suits the reading back done by the
    // caller. Five cells of 110 by five rows of 50 make a sheet of 550 by 250.
    juce::Image sheet (juce::Image::ARGB, cellWidth * (int)std::size (values), cellHeight * 5, true,
                       juce::SoftwareImageType());
    juce::Graphics g (sheet);
    // The caller counts pixels that differ from this colour, so the sheet has to start out filled
    // with it.
    g.fillAll (lf.windowBackgroundColour);
    int row = 0;

    for (const bool flat : { false, true })
    {
        for (const bool enabled : { true, false })
        {
            for (size_t i = 0; i < std::size (values); ++i)
            {
                Knob knob;
                knob.setSliderStyle (Knob::RotaryHorizontalVerticalDrag);
                knob.setTextBoxStyle (Knob::TextBoxRight, false,
                                      juce::roundToInt (cmn::AppBase::getCharWidthUnit() * 3.33),
                                      juce::roundToInt (cmn::AppBase::getFontHeightUnit() * 1.7));
                knob.setRange (0, 100, 1);
                knob.setValue (values[i], juce::dontSendNotification);
                knob.flatStyle = flat;
                knob.setEnabled (enabled);
                // 100 by 44 in a cell of 110 by 50 leaves 5 pixels at the sides and 3 above and
                // below, matching the offsets used to place the image.
                knob.setSize (cellWidth - 10, cellHeight - 6);
                g.drawImageAt (test::snapshotOf (knob), (int)i * cellWidth + 5, row * cellHeight + 3);
            }

            ++row;
        }
    }

    // The loops above leave row at 4, the last one. Four knobs of 26 pixels take 104, so from an
    // offset of 5 they end at 109, just inside the cell. Their radius is 26 / 2 - 2 = 11, small
    // enough for the ring form.
    for (size_t i = 0; i < std::size (values); ++i)
    {
        int x = (int)i * cellWidth + 5;

        for (const bool flat : { false, true })
        {
            for (const bool enabled : { true, false })
            {
                Knob knob (Knob::RotaryHorizontalVerticalDrag, Knob::NoTextBox);
                knob.setRange (0, 100, 1);
                knob.setValue (values[i], juce::dontSendNotification);
                knob.flatStyle = flat;
                knob.setEnabled (enabled);
                knob.setSize (26, 26);
                g.drawImageAt (test::snapshotOf (knob), x, row * cellHeight + 12);
                x += 26;
            }
        }
    }

    return sheet;
}

TEST_F (KnobPainting, SnapshotsOfKnobsInBothThemes)
{
    cmn::DarkGrayLookAndFeel dark;

    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&standard), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        // Set before the sheet is drawn, because the knobs made there take their colours from the
        // default theme.
        juce::LookAndFeel::setDefaultLookAndFeel (lf);
        const auto sheet = knobSheet (*lf);

        // Something of each row is painted over the background.
        for (int row = 0; row < 5; ++row)
        {
            int painted = 0;

            // The first 60 columns hold most of the knob in the first cell, or the first small
            // knobs in the last row. The 50 here is the cell height of the sheet and has to change
            // with it.
            for (int x = 0; x < 60; ++x)
                for (int y = row * 50; y < row * 50 + 50; ++y)
                    painted += sheet.getPixelAt (x, y) != lf->windowBackgroundColour ? 1 : 0;

            EXPECT_GT (painted, 100) << "row " << row;
        }

        test::writeSnapshot (sheet, lf == &standard ? "knobs-standard" : "knobs-dark");
    }

    // The dark theme is a local of this test, so the default must stop pointing at it before it is
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&standard);
}

} // namespace
