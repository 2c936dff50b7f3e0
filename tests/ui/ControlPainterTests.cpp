/*
 * Paints controls through a look-and-feel into small off-screen images, then checks single pixels,
 * painted areas and layout figures, with expected colours read from that same object. The tests
 * share a fixture with a bool parameter, so each one runs in both themes. Apart from one snapshot
 * of a whole editor, the images come from paint methods called directly with coordinates given by
 * hand, so they hold those layers and not a component tree. Where focus or text editing matters, a
 * window is first put on the desktop. The fixture derives the colours and installs the theme as
 * JUCE's default before a test builds its components.
 */
#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/PixelTools.h"

#include <gtest/gtest.h>

namespace
{

// The parameter picks the theme: false the standard one, true the dark one. Both are members,
// built anew for each test and destroyed after TearDown.
class ControlPainting : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Both arms are cast to the base class because the conditional operator needs one common
        // type and the two themes are different classes.
        lf = GetParam() ? (cmn::BaseLookAndFeel*)&dark : (cmn::BaseLookAndFeel*)&standard;
        lf->updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (lf);
    }

    // A look-and-feel must not be destroyed while it is still the default, so it is given back
    // before the fixture's members go. With nullptr, JUCE falls back to its own.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
    // Points at one of the two members above, so there is nothing to delete. Null until SetUp has
    // run.
    cmn::BaseLookAndFeel* lf = nullptr;
};

// The lambda turns the parameter into the suffix of the test's name, so a failure tells which
// theme it came from.
INSTANTIATE_TEST_SUITE_P (BothThemes, ControlPainting, ::testing::Values (false, true),
                          [] (const auto& test) { return test.param ? "Dark" : "Standard"; });

} // namespace

TEST_P (ControlPainting, TextEditorsFillTheContentBackgroundAndOutlineQuietly)
{
    juce::TextEditor editor;
    editor.setSize (80, 24);

    const auto image = test::drawImage (80, 24,
                                        [&] (juce::Graphics& g)
                                        {
                                            lf->fillTextEditorBackground (g, 80, 24, editor);
                                            lf->drawTextEditorOutline (g, 80, 24, editor);
                                        });

    EXPECT_EQ (image.getPixelAt (40, 12), lf->contentBackgroundColour);
    // The outline is drawn second, at 0.6 alpha over the fill, so the expected colour is blended
    // in the same way. The 2 leaves room for rounding.
    EXPECT_TRUE (test::sameColour (image.getPixelAt (0, 12),
                                   lf->contentBackgroundColour.overlaidWith (lf->controlOutlineColour.withAlpha (0.6f)),
                                   2));

    editor.setEnabled (false);
    // No fill goes underneath this time, so the pixel's own alpha is that of the outline: 0.2 when
    // disabled, against 0.6 above.
    const auto disabled =
        test::drawImage (80, 24, [&] (juce::Graphics& g) { lf->drawTextEditorOutline (g, 80, 24, editor); });
    EXPECT_NEAR (disabled.getPixelAt (0, 12).getFloatAlpha(), 0.2f, 0.01f);
}

TEST_P (ControlPainting, AFocusedEditorIsOutlinedInTheAccentUnlessItIsReadOnly)
{
    juce::Component window;
    juce::TextEditor editor;
    window.setSize (80, 24);
    window.addAndMakeVisible (editor);
    editor.setSize (80, 24);
    // A component can take the keyboard focus once it is showing in a window on the desktop, so
    // both calls come before the grab.
    window.addToDesktop (0);
    window.setVisible (true);
    editor.grabKeyboardFocus();
    // Without the focus the accent check below would fail for a reason that has nothing to do with
    // painting, so the test stops here.
    ASSERT_TRUE (editor.hasKeyboardFocus (true));

    // Paints afresh on each call and so sees the editor as it is at that moment: first focused,
    // then focused and read-only.
    const auto outline = [&]
    {
        return test::drawImage (80, 24, [&] (juce::Graphics& g) { lf->drawTextEditorOutline (g, 80, 24, editor); })
            .getPixelAt (0, 12);
    };

    EXPECT_TRUE (test::sameColour (outline(), lf->accentColour.withAlpha (0.6f), 3)) << test::describe (outline());
    editor.setReadOnly (true);
    EXPECT_TRUE (test::sameColour (outline(), lf->controlOutlineColour.withAlpha (0.6f), 3))
        << test::describe (outline());
}

TEST_P (ControlPainting, TextAlreadyInAnEditorFollowsAChangeOfTheme)
{
    // The other theme first: the text is typed in its colour, then the theme of the test takes over.
    auto& other = GetParam() ? (cmn::BaseLookAndFeel&)standard : (cmn::BaseLookAndFeel&)dark;
    juce::LookAndFeel::setDefaultLookAndFeel (&other);

    juce::TextEditor editor;
    editor.setSize (200, 24);
    editor.setText ("HHHHHHHH");
    // The dark run takes a read-only editor and the standard run a writable one, so between them
    // both kinds are covered.
    editor.setReadOnly (GetParam());

    juce::LookAndFeel::setDefaultLookAndFeel (lf);
    // A change of default is passed on to components on the desktop. This editor is not there, so
    // it has to be told itself.
    editor.sendLookAndFeelChange();

    const auto image = test::snapshotOf (editor);
    const auto text = [this] (juce::Colour c) { return test::sameRgb (c, lf->textColour, 12); };
    // Pixels close to the new text colour are counted, so letters left in the other theme's colour
    // do not add to the 40.
    EXPECT_GT (test::countPixels (image, text), 40) << test::describe (test::strongestPixel (image));
}

TEST_P (ControlPainting, ALabelBeingEditedShowsOnlyItsOutline)
{
    juce::Component window;
    juce::Label label ({}, "Name");
    window.setSize (80, 24);
    window.addAndMakeVisible (label);
    label.setSize (80, 24);
    window.addToDesktop (0);
    window.setVisible (true);
    label.setEditable (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    const auto editing = test::drawImage (80, 24, [&] (juce::Graphics& g) { lf->drawLabel (g, label); });
    EXPECT_EQ (editing.getPixelAt (0, 0), lf->outlineColour);
    // The open editor is a component of its own and shows the text, so drawLabel has to leave the
    // middle clear.
    EXPECT_EQ (editing.getPixelAt (40, 12).getAlpha(), 0);

    // Once the label is disabled, drawLabel leaves out even the outline, so the image must stay
    // blank.
    label.setEnabled (false);
    const auto disabled = test::drawImage (80, 24, [&] (juce::Graphics& g) { lf->drawLabel (g, label); });
    EXPECT_EQ (test::countPixels (disabled, test::isPainted), 0);
    // Passing true discards what the editor holds instead of writing it back to the label.
    label.hideEditor (true);
}

TEST_P (ControlPainting, ALabelDrawsItsTextInTheTextColourEvenWhenShorterThanALine)
{
    juce::Label label ({}, "HHHH");
    label.setFont (lf->defaultFont);
    label.setSize (100, 10);

    const auto image = test::drawImage (100, 10, [&] (juce::Graphics& g) { lf->drawLabel (g, label); });
    const auto text = test::boundsOf (image, test::isPainted);

    // Four letters of a font 8.5 high, on the one line that the label has room for.
    EXPECT_GT (text.getWidth(), 15);
    EXPECT_LE (text.getHeight(), 9);
    EXPECT_TRUE (test::sameRgb (test::strongestPixel (image), lf->textColour, 2))
        << test::describe (test::strongestPixel (image));
}

TEST_P (ControlPainting, ComboBoxFacesAreContentColouredOnlyWhenTheirTextIsEditable)
{
    juce::ComboBox box;
    box.setSize (120, 24);

    // The button area passed in is the 24 x 24 square at x 96, the right end of the box. The pixel
    // (40, 12) lies to the left of it, half-way down.
    const auto fixed = test::drawImage (
        120, 24, [&] (juce::Graphics& g) { lf->drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box); });
    EXPECT_EQ (fixed.getPixelAt (40, 12), lf->controlColour);

    box.setEditableText (true);
    const auto editable = test::drawImage (
        120, 24, [&] (juce::Graphics& g) { lf->drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box); });
    EXPECT_EQ (editable.getPixelAt (40, 12), lf->contentBackgroundColour);

    // paintComboFace shows the hover face while the mouse is over a box whose list is closed.
    box.setEditableText (false);
    const auto hovered = test::drawImage (
        120, 24, [&] (juce::Graphics& g) { lf->paintComboFace (g, 120, 24, false, true, 96, 0, 24, 24, box); });
    EXPECT_EQ (hovered.getPixelAt (40, 12), lf->controlHoverColour);
    // The button area starts at 96 and is 24 wide, so 108 is its middle.
    EXPECT_GT (hovered.getPixelAt (108, 14).getAlpha(), 0); // the arrow
}

TEST_P (ControlPainting, TheTextShownWhenNothingIsSelectedIsFadedTextNotAnAlarmColour)
{
    juce::ComboBox box;
    box.setSize (200, 24);
    box.setTextWhenNothingSelected ("Waiting for device to connect...");
    // The first child is expected to be the label that holds the box's text. The cast gives null
    // for another kind of child, and the label is dereferenced below, hence the ASSERT.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    const auto image = test::drawImage (
        200, 24, [&] (juce::Graphics& g) { lf->drawComboBoxTextWhenNothingSelected (g, box, *label); });

    EXPECT_GT (test::countPixels (image, test::isPainted), 50);
    EXPECT_EQ (test::countPixels (image, test::looksLikeAnAlarmColour), 0);

    // The most strongly drawn pixels are the text colour at half strength.
    const auto pixel = test::strongestPixel (image);
    // Half of 255 is 127.5, so 128 with 2 either way.
    EXPECT_NEAR (pixel.getAlpha(), 128, 2);
    // The alpha was checked on its own above, so it is set to full here to compare the colour
    // alone.
    EXPECT_TRUE (test::sameColour (pixel.withAlpha (1.0f), lf->textColour, 3)) << test::describe (pixel);
}

TEST_P (ControlPainting, ComboBoxesLayOutTheirTextAndMenuByTheirSize)
{
    juce::ComboBox box;
    box.setSize (200, 30);
    juce::Label label;
    lf->positionComboBoxText (box, label);

    // One pixel stays free at the left, the top and the bottom (30 - 2 = 28). The text ends at 1 +
    // 173 = 174, which leaves 26 for the arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 173, 28));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 16.0f);

    box.setSize (200, 10);
    // 8.5 is 0.85 of the height 10. The same share of 30 would be 25.5, yet the taller box above
    // got 16, so large boxes do not go on enlarging the font.
    EXPECT_FLOAT_EQ (lf->getComboBoxFont (box).getHeight(), 8.5f);

    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.setSelectedId (2);
    const auto options = lf->getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 2);
    EXPECT_EQ (options.getMinimumWidth(), 200);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    // The label is not a child of the box and was not laid out again after the box shrank, so its
    // height is still the 28 from above.
    EXPECT_EQ (options.getStandardItemHeight(), label.getHeight());
}

//==============================================================================
TEST_P (ControlPainting, SliderThumbRadiusFollowsTheSliderSize)
{
    struct Case
    {
        int width, height, radius;
    };

    // Each radius is half the shorter side, rounded down, plus 2: a height of 15 gives 7 + 2 = 9,
    // and 8 x 12 goes by its width, 4 + 2 = 6. The last two cases are upright sliders, where the
    // width decides.
    for (const auto& c : { Case{ 100, 10, 7 }, Case{ 100, 15, 9 }, Case{ 8, 12, 6 }, Case{ 100, 16, 10 },
                           Case{ 16, 100, 10 }, Case{ 10, 100, 7 } })
    {
        juce::Slider slider;
        slider.setSize (c.width, c.height);
        EXPECT_EQ (lf->getSliderThumbRadius (slider), c.radius) << c.width << " x " << c.height;
    }
}

TEST_P (ControlPainting, TwoAndThreeValueThumbsAreAccentColouredNotAnAlarmColour)
{
    for (const auto style :
         { juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueHorizontal, juce::Slider::TwoValueVertical })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setSize (200, 200);

        // The thumbs get an area inset by 10, with the value at 100 and the lower and upper ends
        // at 40 and 160.
        const auto image =
            test::drawImage (200, 200,
                             [&] (juce::Graphics& g) {
                                 lf->drawLinearSliderThumb (g, 10, 10, 180, 180, 100.0f, 40.0f, 160.0f, style, slider);
                             });

        EXPECT_EQ (test::countPixels (image, test::looksLikeAnAlarmColour), 0) << style;
        EXPECT_GT (test::countPixels (image,
                                      [] (juce::Colour c) {
                                          // Tests for a clear blue and not for one exact colour,
                                          // so shading on the thumb does not matter. Faint edge
                                          // pixels are left out by the alpha limit.
                                          return c.getAlpha() > 200 && c.getBlue() > c.getRed() + 60 &&
                                                 c.getBlue() > c.getGreen() + 20;
                                      }),
                   20)
            << style;
    }
}

TEST_P (ControlPainting, BarSlidersFillUpToTheirValueInTheActivityColour)
{
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setSize (100, 20);

    const auto image = test::drawImage (
        100, 20,
        [&] (juce::Graphics& g)
        { lf->drawLinearSlider (g, 0, 0, 100, 20, 60.0f, 0.0f, 0.0f, juce::Slider::LinearBar, slider); });

    // The value lies at x 60, so 30 is inside the fill, 80 is past it and must be untouched, and
    // 60 itself shows a darker line that marks the end.
    const auto bar = lf->activityColour.withMultipliedAlpha (0.8f);
    EXPECT_TRUE (test::sameColour (image.getPixelAt (30, 10), bar, 12)) << test::describe (image.getPixelAt (30, 10));
    EXPECT_EQ (image.getPixelAt (80, 10).getAlpha(), 0);
    EXPECT_TRUE (test::sameColour (image.getPixelAt (60, 10), bar.darker (0.2f), 4))
        << test::describe (image.getPixelAt (60, 10));
}

TEST_P (ControlPainting, SmallRotarySlidersDrawARingAndLargeOnesAnArc)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Angles run clockwise from the top, so the sweep goes 135 degrees to each side and leaves a
    // gap at the bottom. The value 0.5 points straight up.
    const auto start = juce::MathConstants<float>::pi * -0.75f;
    const auto end = juce::MathConstants<float>::pi * 0.75f;

    // Radius 10: a ring 2 wide of radius 8 round the centre, with nothing at the centre's left.
    const auto small = test::drawImage (
        24, 24, [&] (juce::Graphics& g) { lf->drawRotarySlider (g, 0, 0, 24, 24, 0.5f, start, end, slider); });
    EXPECT_GT (small.getPixelAt (4, 12).getAlpha(), 150);
    // The centre is at 12, so x 4 is on the ring, 8 away, while x 8 is 4 away and falls inside it.
    EXPECT_EQ (small.getPixelAt (8, 12).getAlpha(), 0);

    // Radius 38: the filled arc covers the left side from the start angle up to the value.
    const auto large = test::drawImage (
        80, 80, [&] (juce::Graphics& g) { lf->drawRotarySlider (g, 0, 0, 80, 80, 0.5f, start, end, slider); });
    EXPECT_TRUE (test::sameColour (large.getPixelAt (7, 40), lf->accentColour.withAlpha (0.7f), 20))
        << test::describe (large.getPixelAt (7, 40));
    // The point mirrors the left side, 33 from the centre at 40 and a little lower. It lies beyond
    // the value, so it must not be as strong as a filled part.
    EXPECT_EQ (large.getPixelAt (73, 52).getAlpha() > 200, false);
}

TEST_P (ControlPainting, TheSliderValueBoxLetsTheWheelThroughToTheSlider)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setRange (0.0, 10.0, 1.0);
    slider.setValue (5.0);
    slider.setSize (200, 24);
    // The look-and-feel returns a raw pointer that the caller owns, here and for the two buttons
    // below.
    std::unique_ptr<juce::Label> box (lf->createSliderTextBox (slider));

    EXPECT_NE (dynamic_cast<cmn::BaseLookAndFeel::SliderLabelComp*> (box.get()), nullptr);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));

    // A wheel movement over the value box does nothing to it, so the slider (a mouse listener of its box) has it.
    juce::MouseWheelDetails wheel{ 0.0f, 1.0f, false, false, false };
    // The event is made by hand, with the box as both its target and its origin, so that the
    // handler can be called without a real wheel.
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, box.get(), box.get(), juce::Time::getCurrentTime(), {},
                                         juce::Time::getCurrentTime(), 0, false);
    box->mouseWheelMove (event, wheel);
    EXPECT_EQ (slider.getValue(), 5.0);

    std::unique_ptr<juce::Button> plus (lf->createSliderButton (slider, true));
    std::unique_ptr<juce::Button> minus (lf->createSliderButton (slider, false));
    EXPECT_EQ (plus->getButtonText(), "+");
    EXPECT_EQ (minus->getButtonText(), "-");
    EXPECT_FALSE (plus->getWantsKeyboardFocus());
    // 15 is 1 + 2 + 4 + 8, the flags for above, below, left and right in BubbleComponent, so the
    // popup may open on any side.
    EXPECT_EQ (lf->getSliderPopupPlacement (slider), 15);
}

TEST_P (ControlPainting, SlidersLayOutAsTheFrameworksSecondGeneration)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
    slider.setSize (200, 30);

    const auto layout = lf->getSliderLayout (slider);
    // The box sits at the right end, 200 - 80 = 120, and is centred in the height, (30 - 20) / 2 =
    // 5. The track has the other 120, less 10 at each end.
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (120, 5, 80, 20));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (10, 0, 100, 30));

    // A bar gives up no width to its text box: its area is the whole slider less one pixel on each
    // side.
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    bar.setSize (200, 30);
    EXPECT_EQ (lf->getSliderLayout (bar).sliderBounds, juce::Rectangle<int> (1, 1, 198, 28));
}
