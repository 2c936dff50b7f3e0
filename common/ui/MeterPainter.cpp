/*
 * Paints progress bars, level meters, group outlines, resizer bars, panel headers, key buttons and
 * the lasso. Each function works only from its arguments, mostly with the palette of the
 * look-and-feel, and keeps nothing between calls. Later drawing covers earlier drawing, so the
 * order is background, then content, then text or frame. The one outside dependency is the
 * installed LookAndFeelHost, which draws the spinner of a progress bar.
 */
#include "common/ui/MeterPainter.h"

#include "common/ui/BaseLookAndFeel.h"
#include "common/ui/LookAndFeelHost.h"

#include <cmath>

namespace cmn
{

void MeterPainter::drawProgressBar (BaseLookAndFeel& lf, juce::Graphics& g, int width, int height, double progress,
                                    const juce::String& textToShow)
{
    // The bar is opaque: it always fills its bounds.
    g.fillAll (lf.contentBackgroundColour);

    // Only values from 0 up to but not including 1 draw a bar. Negative values, and also 1 and
    // above, take the spinner branch.
    if (progress >= 0.0 && progress < 1.0)
    {
        // One unit is left free on every side: a bar 202 wide at 0.25 is filled for 50. Slivers of
        // half a unit or less are skipped.
        const auto doneWidth = (float)juce::jmin (width - 2.0, progress * (width - 2.0));
        const auto doneHeight = (float)(height - 2);

        if (doneWidth > 0.5f && doneHeight > 0.5f)
            lf.drawGlassLozenge (g, 1.0f, 1.0f, doneWidth, doneHeight, lf.activityColour, 0.5f, 0.0f, true, true, true,
                                 true);
    }
    else
    {
        // The host is fetched only in this branch, so a bar with known progress works before any
        // host is installed, while this one would throw. The spinner gets the largest centred
        // square that fits.
        const auto side = juce::jmin (width, height);
        LookAndFeelHost::get()->drawSpinner (g, juce::Rectangle<int> (width, height).withSizeKeepingCentre (side, side),
                                             lf.windowBackgroundColour);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (lf.textColour);
        g.setFont (lf.defaultFont.withHeight ((float)height * 0.6f));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void MeterPainter::drawGroupComponentOutline (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height,
                                              const juce::String& text, const juce::Justification& position,
                                              juce::GroupComponent& group)
{
    const auto& font = lf.defaultFont;
    const auto textH = font.getHeight();
    const auto indent = 3.0f;
    const auto textEdgeGap = 4.0f;

    const auto x = indent;
    // The top line runs 3 above the font's baseline, level with the letters of the title, which is
    // why the outline needs a gap there.
    const auto y = font.getAscent() - 3.0f;
    const auto w = juce::jmax (0.0f, (float)width - x * 2.0f);
    const auto h = juce::jmax (0.0f, (float)height - y - indent);
    // The corner radius shrinks with small groups, so that opposite corners never overlap.
    const auto cs = juce::jmin (5.0f, w * 0.5f, h * 0.5f);
    const auto cs2 = 2.0f * cs;

    // The gap is the text plus 4 on each side, limited to the straight part of the top line. In a
    // group 200 wide, w is 194, and a title 60 wide gives 68. An empty title gives no gap, and the
    // line closes.
    const auto textW = text.isEmpty() ? 0.0f
                                      : juce::jlimit (0.0f, juce::jmax (0.0f, w - cs2 - textEdgeGap * 2.0f),
                                                      (float)font.getStringWidth (text) + textEdgeGap * 2.0f);
    // With those numbers the gap starts at 9 for a left title, 63 for a centred one and 117 for a
    // right one, measured from the outline's left edge.
    auto textX = cs + textEdgeGap;

    if (position.testFlags (juce::Justification::horizontallyCentred))
        textX = cs + (w - cs2 - textW) * 0.5f;
    else if (position.testFlags (juce::Justification::right))
        textX = w - cs - textW - textEdgeGap;

    // Runs clockwise from the right end of the title gap to its left end. The path is left open on
    // purpose: closing it would draw a line through the title.
    juce::Path outline;
    outline.startNewSubPath (x + textX + textW, y);
    outline.lineTo (x + w - cs, y);
    outline.addArc (x + w - cs2, y, cs2, cs2, 0.0f, juce::MathConstants<float>::halfPi);
    outline.lineTo (x + w, y + h - cs);
    outline.addArc (x + w - cs2, y + h - cs2, cs2, cs2, juce::MathConstants<float>::halfPi,
                    juce::MathConstants<float>::pi);
    outline.lineTo (x + cs, y + h);
    outline.addArc (x, y + h - cs2, cs2, cs2, juce::MathConstants<float>::pi, juce::MathConstants<float>::pi * 1.5f);
    outline.lineTo (x, y + cs);
    outline.addArc (x, y, cs2, cs2, juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);
    outline.lineTo (x + textX, y);

    const auto enabled = group.isEnabled();
    g.setColour (lf.outlineColour.withMultipliedAlpha (enabled ? 0.8f : 0.4f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    g.setColour (lf.textColour.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    g.setFont (font);
    g.drawText (text, juce::roundToInt (x + textX), 0, juce::roundToInt (textW), juce::roundToInt (textH),
                juce::Justification::centred, true);
}

void MeterPainter::drawLevelMeter (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height, float level)
{
    // The frame is made by filling everything and then covering all but a border of 1.
    g.setColour (lf.outlineColour);
    g.fillRect (0, 0, width, height);
    g.setColour (lf.windowBackgroundColour);
    g.fillRect (1, 1, width - 2, height - 2);

    constexpr int segments = 28;
    // A level of 0.5 lights 14 of the 28 segments. No clamping is needed: levels above 1 light
    // them all and negative ones light none.
    const auto lit = juce::roundToInt (level * (float)segments);
    const auto segment = (float)(width - 6) / (float)segments;

    for (int i = 0; i < segments; ++i)
    {
        // Lit segments 0 to 19 take the activity colour, 20 to 23 yellow and 24 to 27 red. Unlit
        // ones are a faint activity colour in every band.
        if (i >= lit)
            g.setColour (lf.activityColour.withAlpha (0.1f));
        else if (i < 20)
            g.setColour (lf.activityColour);
        else if (i < 24)
            g.setColour (juce::Colour (0xFFFFFF00));
        else
            g.setColour (juce::Colour (0xFFFF0000));

        // Each bar fills the middle 80 percent of its slot. At a width of 174 a slot is 6 wide,
        // its bar 4.8, and the space between bars 1.2.
        g.fillRect (3.0f + (float)i * segment + segment * 0.1f, 3.0f, segment * 0.8f, (float)(height - 6));
    }
}

double MeterPainter::getShownLevel (double level)
{
    // Also keeps zero and negative levels away from the logarithm below.
    if (level < 0.005)
        return 0.0;

    // This is the level to the power 1/1.2, which lifts quiet levels: 0.1 shows as about 0.147 and
    // 0.5 as about 0.56. Levels above 1 stop at full length.
    return juce::jmin (1.0, std::exp (std::log (level) / 1.2));
}

void MeterPainter::drawMeterBar (const BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int w, int h, double level,
                                 bool showClip, bool drawFrame)
{
    juce::Rectangle<int> inside (x, y, w, h);

    if (drawFrame)
    {
        g.setColour (lf.outlineColour);
        g.fillRect (inside);
        inside.reduce (1, 1);
        g.setColour (lf.windowBackgroundColour);
        g.fillRect (inside);
    }

    // The frame is already painted at this point, so a tiny meter still shows it but gets no bar.
    if (w < 3 || h < 3)
        return;

    const auto shown = getShownLevel (level);
    // The shape decides the direction: wider than high fills from the left, anything else, a
    // square included, from the bottom up.
    const auto horizontal = w > h;
    g.setColour (lf.activityColour);

    if (horizontal)
        g.fillRect (inside.withWidth (juce::roundToInt (shown * inside.getWidth())));
    else
        g.fillRect (inside.withTop (inside.getBottom() - juce::roundToInt (shown * inside.getHeight())));

    // The clip mark covers the last 3 units at the loud end, right or top, whatever the level. It
    // is painted last so the bar can't hide it.
    if (showClip)
    {
        g.setColour (juce::Colour (0xFFFF0000));
        g.fillRect (horizontal ? inside.withLeft (inside.getRight() - 3) : inside.withHeight (3));
    }
}

void MeterPainter::drawStretchableLayoutResizerBar (const BaseLookAndFeel& lf, juce::Graphics& g, int w, int h,
                                                    bool isVerticalBar, bool isMouseOver, bool isMouseDragging)
{
    const juce::Rectangle<float> bar (0.5f, 0.5f, (float)w - 1.0f, (float)h - 1.0f);

    // While hovered or dragged, the bar is a plain translucent accent without edges or dots.
    // Dragging takes the darker shade even when the mouse is also over the bar.
    if (isMouseOver || isMouseDragging)
    {
        g.setColour ((isMouseDragging ? lf.accentColour.darker (0.25f) : lf.accentColour).withAlpha (0.4f));
        g.fillRect (bar);
        return;
    }

    g.setColour (lf.windowBackgroundColour);
    g.fillRect (bar);

    g.setColour (lf.outlineColour);

    // The edge lines run along the two long sides.
    if (isVerticalBar)
    {
        g.fillRect (0, 0, 1, h);
        g.fillRect (w - 1, 0, 1, h);
    }
    else
    {
        g.fillRect (0, 0, w, 1);
        g.fillRect (0, h - 1, w, 1);
    }

    // Five grip dots across the middle.
    const auto thickness = (float)(isVerticalBar ? w : h);
    // A bar 8 thick gets dots 6 across, spaced 15 apart, at -30, -15, 0, 15 and 30 from the
    // centre. At a thickness of 2 or less there is no room for dots.
    const auto diameter = thickness - 2.0f;

    if (diameter <= 0.0f)
        return;

    const auto spacing = diameter * 2.5f;
    const auto centreX = (float)w * 0.5f, centreY = (float)h * 0.5f;

    for (int i = -2; i <= 2; ++i)
    {
        const auto dx = isVerticalBar ? 0.0f : (float)i * spacing;
        const auto dy = isVerticalBar ? (float)i * spacing : 0.0f;
        g.fillEllipse (centreX + dx - diameter * 0.5f, centreY + dy - diameter * 0.5f, diameter, diameter);
    }
}

void MeterPainter::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool isMouseOver,
                                              juce::Component& panel)
{
    const auto grey = juce::Colours::grey;

    // The header uses fixed greys rather than the palette, and hovering only strengthens the white
    // at the top.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (isMouseOver ? 0.4f : 0.2f),
                                                       (float)area.getY(), juce::Colours::darkgrey.withAlpha (0.1f),
                                                       (float)area.getBottom()));
    g.fillAll();

    g.setColour (grey.contrasting().withAlpha (0.1f));
    g.fillRect (area.withHeight (1));
    g.fillRect (area.withTop (area.getBottom() - 1));

    g.setColour (grey.contrasting());
    g.setFont (juce::Font ((float)area.getHeight() * 0.6f).boldened());
    g.drawFittedText (panel.getName(), 4, 0, area.getWidth() - 6, area.getHeight(), juce::Justification::centredLeft,
                      1);
}

void MeterPainter::drawKeymapChangeButton (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height,
                                           juce::Button& button, const juce::String& keyDescription)
{
    // The key-mapping editor's text colour id is one no painter should need: keys are ordinary text.
    const auto text = lf.textColour;

    // A described key is drawn as a labelled button; an empty description gives a round plus sign.
    // The fill and bevel are left out when the button is disabled, leaving just the text.
    if (keyDescription.isNotEmpty())
    {
        if (button.isEnabled())
        {
            g.fillAll (text.withAlpha (button.isDown() ? 0.3f : (button.isOver() ? 0.15f : 0.08f)));
            g.setOpacity (0.3f);
            juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height, 2);
        }

        g.setColour (text);
        g.setFont ((float)height * 0.6f);
        g.drawFittedText (keyDescription, 3, 0, width - 6, height, juce::Justification::centred, 1);
    }
    else
    {
        const auto thickness = 7.0f;
        const auto indent = 22.0f;

        juce::Path plus;
        plus.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
        plus.addRectangle (indent, 50.0f - thickness, 100.0f - indent * 2.0f, thickness * 2.0f);
        plus.addRectangle (50.0f - thickness, indent, thickness * 2.0f, 50.0f - indent - thickness);
        plus.addRectangle (50.0f - thickness, 50.0f + thickness, thickness * 2.0f, 50.0f - indent - thickness);
        // With the even-odd rule the plus becomes a hole in the disc. That is why the upright is
        // two pieces, 22 to 43 and 57 to 78, which stop at the crossbar: where shapes overlapped
        // inside the disc, the area would be filled again.
        plus.setUsingNonZeroWinding (false);

        g.setColour (text.withAlpha (button.isDown() ? 0.7f : (button.isOver() ? 0.5f : 0.3f)));
        g.fillPath (plus, plus.getTransformToScaleToFit (2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f, true));
    }

    // Drawn last so the focus frame lies over either form of the button.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (text.withAlpha (0.4f));
        g.drawRect (0, 0, width, height);
    }
}

void MeterPainter::drawLasso (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Component& lasso)
{
    // The lasso's own colour ids are ones no painter should need: it is the accent, as a selection is.
    g.fillAll (lf.accentTranslucentColour);
    // The outline follows the fill so that it stays at its full colour.
    g.setColour (lf.accentColour);
    g.drawRect (lasso.getLocalBounds(), 1);
}

} // namespace cmn
