/*
 * Paints linear, bar, multi-value and rotary sliders, creates their buttons and text box, and
 * divides a slider's area between text box and track. The linear drawing calls back into the
 * look-and-feel for background, thumb, radius and glass shapes, so an override there takes effect
 * here as well. The thumb radius ties layout and painting together: the layout insets the track by
 * it, and the thumb is sized from it. Linear functions receive positions as pixel coordinates,
 * whereas the rotary one receives a proportion of its angle range. No state is kept between calls.
 */
#include "common/ui/SliderPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

int SliderPainter::getSliderThumbRadius (juce::Slider& slider)
{
    // Low sliders take the radius from their smaller side: 100 by 15 gives 7 + 2 = 9.
    if (slider.getHeight() <= 15)
        return juce::jmin (slider.getWidth() / 2, slider.getHeight() / 2) + 2;

    // Taller sliders get 10, unless they are narrower than 16 px: a width of 12 gives 8.
    return slider.getWidth() >= 16 ? 10 : slider.getWidth() / 2 + 2;
}

void SliderPainter::drawLinearSlider (BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float minSliderPos, float maxSliderPos,
                                      juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Anything but a bar is passed on in two steps, background first so that the thumb lands on
    // top of it.
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        lf.drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        lf.drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto bar =
        lf.activityColour.withMultipliedBrightness (slider.isEnabled() ? 1.0f : 0.5f).withMultipliedAlpha (0.8f);
    const auto vertical = style == juce::Slider::LinearBarVertical;
    // A vertical bar fills from the value down to the bottom, a horizontal one from the left up to
    // the value. With y = 0, height 100 and sliderPos 30, the vertical fill covers 30 to 100.
    const auto filled =
        vertical ? juce::Rectangle<float> ((float)x, sliderPos, (float)width, (float)(y + height) - sliderPos)
                 : juce::Rectangle<float> ((float)x, (float)y, sliderPos - (float)x, (float)height);

    g.setGradientFill (
        juce::ColourGradient::vertical (bar.brighter (0.08f), filled.getY(), bar.darker (0.08f), filled.getBottom()));
    g.fillRect (filled);

    // A 1 px darker line marks the value at the moving edge of the fill.
    g.setColour (bar.darker (0.2f));

    if (vertical)
        g.fillRect ((float)x, sliderPos, (float)width, 1.0f);
    else
        g.fillRect (sliderPos, (float)y, 1.0f, (float)height);
}

void SliderPainter::drawLinearSliderBackground (const BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int width,
                                                int height, juce::Slider& slider)
{
    g.setColour (lf.outlineColour.contrasting (0.2f));

    // The track is a 2 px line on the centre of the cross axis: a height of 20 puts it at 9 to 11
    // below y.
    if (slider.isHorizontal())
        g.fillRect ((float)x, (float)y + (float)height * 0.5f - 1.0f, (float)width, 2.0f);
    else
        g.fillRect ((float)x + (float)width * 0.5f - 1.0f, (float)y, 2.0f, (float)height);
}

void SliderPainter::drawLinearSliderThumb (BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto radius = (float)lf.getSliderThumbRadius (slider);
    const auto enabled = slider.isEnabled();
    // Both mouse states are tied to enabled, so a disabled slider shows no reaction to the mouse.
    const auto dragging = slider.isMouseButtonDown() && enabled;
    const auto over = slider.isMouseOverOrDragging() && enabled;

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical)
    {
        juce::Colour face, outline;
        // The last two arguments are references that bring back the colours used below, which ties
        // the thumb's look to that of the buttons.
        lf.getButtonColours (enabled, false, dragging, dragging, over, face, outline);

        // The thumb is twice as long across the track as along it and is centred on the value:
        // radius 10 and sliderPos 50 cover 45 to 55 along the track and 20 px across.
        const auto thumb =
            style == juce::Slider::LinearVertical
                ? juce::Rectangle<float> ((float)x + (float)width * 0.5f - radius, sliderPos - radius * 0.5f,
                                          radius * 2.0f, radius)
                : juce::Rectangle<float> (sliderPos - radius * 0.5f, (float)y + (float)height * 0.5f - radius, radius,
                                          radius * 2.0f);
        g.setColour (face);
        g.fillRect (thumb);
        g.setColour (outline);
        g.drawRect (thumb, 1.0f);
        return;
    }

    // The thumb colour id is one no painter should need: the pointers are accent-coloured, as the switched-on
    // parts of every other control.
    auto colour = lf.accentColour.withMultipliedBrightness (slider.hasKeyboardFocus (false) && enabled ? 1.3f : 0.9f);

    // Dragging is tested first because the over flag is true during a drag too.
    if (dragging)
        colour = colour.contrasting (0.2f);
    else if (over)
        colour = colour.contrasting (0.1f);

    // Two pixels smaller than the radius that the layout reserves: 10 becomes 8, so sphere and
    // pointers are 16 px in size.
    const auto thumbRadius = radius - 2.0f;
    const auto outlineThickness = enabled ? 0.8f : 0.3f;

    // Three-value sliders get a sphere for the current value here and then go on to the pointers
    // below; two-value sliders get the pointers alone.
    if (style == juce::Slider::ThreeValueVertical)
        lf.drawGlassSphere (g, (float)x + (float)width * 0.5f - thumbRadius, sliderPos - thumbRadius,
                            thumbRadius * 2.0f, colour, outlineThickness);
    else if (style == juce::Slider::ThreeValueHorizontal)
        lf.drawGlassSphere (g, sliderPos - thumbRadius, (float)y + (float)height * 0.5f - thumbRadius,
                            thumbRadius * 2.0f, colour, outlineThickness);

    if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical)
    {
        const auto sr = juce::jmin (thumbRadius, (float)width * 0.4f);
        // The minimum pointer sits left of the centre line and is held at 0 or more. With x = 0,
        // width 20 and thumbRadius 8, 10 - 16 = -6 becomes 0.
        lf.drawGlassPointer (g, juce::jmax (0.0f, (float)x + (float)width * 0.5f - thumbRadius * 2.0f),
                             minSliderPos - thumbRadius, thumbRadius * 2.0f, colour, outlineThickness, 1);
        // The maximum pointer sits right of the centre line, pulled back if it would cross the
        // right edge: the same numbers give the smaller of 4 and 10, so 4.
        lf.drawGlassPointer (g,
                             juce::jmin ((float)x + (float)width - thumbRadius * 2.0f, (float)x + (float)width * 0.5f),
                             maxSliderPos - sr, thumbRadius * 2.0f, colour, outlineThickness, 3);
    }
    else if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        const auto sr = juce::jmin (thumbRadius, (float)height * 0.4f);
        // Horizontally the minimum pointer goes above the centre line and the maximum below it,
        // with the same kind of limits at top and bottom.
        lf.drawGlassPointer (g, minSliderPos - sr,
                             juce::jmax (0.0f, (float)y + (float)height * 0.5f - thumbRadius * 2.0f),
                             thumbRadius * 2.0f, colour, outlineThickness, 2);
        lf.drawGlassPointer (
            g, maxSliderPos - thumbRadius,
            juce::jmin ((float)y + (float)height - thumbRadius * 2.0f, (float)y + (float)height * 0.5f),
            thumbRadius * 2.0f, colour, outlineThickness, 4);
    }
}

void SliderPainter::drawRotarySlider (const BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    // Half the smaller side less a 2 px margin for the strokes: 80 by 60 gives 28.
    const auto radius = (float)juce::jmin (width / 2, height / 2) - 2.0f;
    const auto centreX = (float)x + (float)width * 0.5f;
    const auto centreY = (float)y + (float)height * 0.5f;
    // Here sliderPos is a proportion, so 0.5 between the angles 1 and 5 gives 3 radians.
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();
    const auto active = slider.isMouseOverOrDragging() && enabled;
    const juce::Colour disabledGrey ((juce::uint8)128, (juce::uint8)128, (juce::uint8)128, (juce::uint8)128);
    const auto fill = enabled ? lf.accentColour.withAlpha (active ? 1.0f : 0.7f) : disabledGrey;
    // For shapes built around the origin and pointing up. Rotation has to come before the move, or
    // they would swing around the component's corner instead of their own centre.
    const auto toCentre = juce::AffineTransform::rotation (angle).translated (centreX, centreY);

    // The ring with a pointer needs a smaller side of at least 30 px, since 30 / 2 - 2 = 13; at 28
    // the radius is exactly 12 and the simple knob is drawn.
    if (radius > 12.0f)
    {
        juce::Path filled;
        // The 0.7 cuts out the middle, leaving a ring: radius 28 has a hole of radius 19.6. The
        // segment uses component coordinates, so toCentre must not be applied to it.
        filled.addPieSegment (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f, startAngle, angle,
                              0.7f);
        g.setColour (fill);
        g.fillPath (filled);

        juce::Path outline;
        // Outlines the whole range up to endAngle, not just the value, and is drawn later so that
        // its line stays on top of the fill.
        outline.addPieSegment (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f, startAngle, endAngle,
                               0.7f);
        g.setColour (enabled ? lf.outlineColour : juce::Colours::grey);
        g.strokePath (outline, juce::PathStrokeType (! enabled ? 0.3f : (active ? 2.0f : 1.2f)));

        juce::Path pointer;
        // The tip reaches 0.77 of the radius, slightly into the ring that starts at 0.7; the
        // ellipse rounds off the base.
        pointer.addTriangle (-radius * 0.2f, 0.0f, radius * 0.2f, 0.0f, 0.0f, -radius * 0.77f);
        pointer.addEllipse (-radius * 0.2f, -radius * 0.2f, radius * 0.4f, radius * 0.4f);
        g.setColour (fill);
        g.fillPath (pointer, toCentre);
        return;
    }

    const auto diameter = radius * 2.0f;
    juce::Path knob;
    knob.addEllipse (-0.4f * diameter, -0.4f * diameter, diameter * 0.8f, diameter * 0.8f);
    // Replaces the circle by the outline of its stroke; source and target may be the same path.
    // With radius 10 the ring runs from 7 to 9.
    juce::PathStrokeType (diameter * 0.1f).createStrokedPath (knob, knob);
    // Added after the stroking, so the hand stays a solid bar from the centre to the full radius.
    knob.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), diameter * 0.2f);

    g.setColour (fill);
    g.fillPath (knob, toCentre);
}

juce::Button* SliderPainter::createSliderButton (bool isIncrement)
{
    // The caller owns the returned button; nothing here holds on to it.
    auto* button = new juce::TextButton (isIncrement ? "+" : "-", {});
    // Keeps the button out of keyboard focus, so tabbing does not stop at it.
    button->setWantsKeyboardFocus (false);
    return button;
}

juce::Label* SliderPainter::createSliderTextBox (juce::Slider&)
{
    // Ownership goes to the caller, as with the buttons.
    auto* label = new BaseLookAndFeel::SliderLabelComp();
    label->setJustificationType (juce::Justification::centred);
    // Affects on-screen keyboards, which then offer digits and a decimal point.
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    return label;
}

juce::Slider::SliderLayout SliderPainter::getSliderLayout (BaseLookAndFeel& lf, juce::Slider& slider)
{
    // The framework's second-generation layout.
    const auto textBoxPos = slider.getTextBoxPosition();
    const auto sideways = textBoxPos == juce::Slider::TextBoxLeft || textBoxPos == juce::Slider::TextBoxRight;
    // Room that the text box must leave for the track: 30 px when it sits beside it, 15 px when
    // above or below.
    const auto minXSpace = sideways ? 30 : 0;
    const auto minYSpace = sideways ? 0 : 15;
    const auto bounds = slider.getLocalBounds();
    // In a 100 px wide slider an 80 px box at the left is cut to 70. The outer jmax catches
    // sliders smaller than the reserve: a width of 20 would give -10 and becomes 0.
    const auto textBoxWidth = juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), bounds.getWidth() - minXSpace));
    const auto textBoxHeight = juce::jmax (0, juce::jmin (slider.getTextBoxHeight(), bounds.getHeight() - minYSpace));

    juce::Slider::SliderLayout layout;

    // Without a text box its bounds stay empty.
    if (textBoxPos != juce::Slider::NoTextBox)
    {
        // A bar shows its text over the fill, so the box covers the whole slider.
        if (slider.isBar())
        {
            layout.textBoxBounds = bounds;
        }
        else
        {
            layout.textBoxBounds.setSize (textBoxWidth, textBoxHeight);

            // Each axis is settled on its own: the side that the box is docked to fixes one
            // coordinate, and the fallback centres the other. A 60 px box above a 100 px slider
            // gets x = 20 and y = 0.
            if (textBoxPos == juce::Slider::TextBoxLeft)
                layout.textBoxBounds.setX (0);
            else if (textBoxPos == juce::Slider::TextBoxRight)
                layout.textBoxBounds.setX (bounds.getWidth() - textBoxWidth);
            else
                layout.textBoxBounds.setX ((bounds.getWidth() - textBoxWidth) / 2);

            if (textBoxPos == juce::Slider::TextBoxAbove)
                layout.textBoxBounds.setY (0);
            else if (textBoxPos == juce::Slider::TextBoxBelow)
                layout.textBoxBounds.setY (bounds.getHeight() - textBoxHeight);
            else
                layout.textBoxBounds.setY ((bounds.getHeight() - textBoxHeight) / 2);
        }
    }

    layout.sliderBounds = bounds;

    if (slider.isBar())
    {
        // Bars have no thumb, so they skip the inset below and leave just 1 px around the fill.
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    // Uses the limited sizes from above, not the requested ones, so track and text box meet
    // without overlapping.
    if (textBoxPos == juce::Slider::TextBoxLeft)
        layout.sliderBounds.removeFromLeft (textBoxWidth);
    else if (textBoxPos == juce::Slider::TextBoxRight)
        layout.sliderBounds.removeFromRight (textBoxWidth);
    else if (textBoxPos == juce::Slider::TextBoxAbove)
        layout.sliderBounds.removeFromTop (textBoxHeight);
    else if (textBoxPos == juce::Slider::TextBoxBelow)
        layout.sliderBounds.removeFromBottom (textBoxHeight);

    // Shortens the track at both ends so that a thumb centred on the lowest or highest value stays
    // inside: a 100 px horizontal track with radius 10 runs from 10 to 90.
    const auto thumbIndent = lf.getSliderThumbRadius (slider);

    // Rotary sliders are neither horizontal nor vertical and keep the full remaining area.
    if (slider.isHorizontal())
        layout.sliderBounds.reduce (thumbIndent, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, thumbIndent);

    return layout;
}

} // namespace cmn
