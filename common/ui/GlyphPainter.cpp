/*
 * Draws small shapes and state fills straight into the caller's graphics context, keeping no state
 * between calls. Colours come either from the caller or from the palette of the look-and-feel
 * passed in. The methods set the context's colour or gradient and don't restore it, so a caller
 * has to set its own colour again before drawing on. The glass shapes are handed on to the
 * framework's own drawing code.
 */
#include "common/ui/GlyphPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

namespace
{
void strokeChevron (juce::Graphics& g, float x, float y, float w, float h, float top, float bottom)
{
    juce::Path chevron;
    chevron.startNewSubPath (x + w * 0.3f, y + h * top);
    chevron.lineTo (x + w * 0.5f, y + h * bottom);
    chevron.lineTo (x + w * 0.7f, y + h * top);
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void GlyphPainter::drawDownArrow (juce::Graphics& g, juce::Colour colour, bool isEnabled, float x, float y, float w,
                                  float h)
{
    // Multiplying keeps the transparency the caller's colour already has: a half-transparent
    // colour ends at about 0.275 when enabled.
    g.setColour (colour.withMultipliedAlpha (isEnabled ? 0.55f : 0.1f));
    strokeChevron (g, x, y, w, h, 0.45f, 0.65f);
}

void GlyphPainter::drawDoubleDownArrow (juce::Graphics& g, juce::Colour colour, bool isEnabled, float x, float y,
                                        float w, float h)
{
    g.setColour (colour.withMultipliedAlpha (isEnabled ? 0.55f : 0.1f));
    // Both chevrons are a fifth of the height deep, the second a quarter of the height below the
    // first.
    strokeChevron (g, x, y, w, h, 0.3f, 0.5f);
    strokeChevron (g, x, y, w, h, 0.55f, 0.75f);
}

void GlyphPainter::fillListRowBackground (const BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int w, int h,
                                          bool isSelected, bool isHovered, bool isEnabled)
{
    // A row in neither state is left untouched, so whatever the caller painted beneath it stays
    // visible.
    if (! isSelected && ! isHovered)
        return;

    // Selection wins over hover when both are set.
    g.setColour (
        (isSelected ? lf.controlDownColour : lf.controlHoverColour).withMultipliedAlpha (isEnabled ? 1.0f : 0.5f));
    g.fillRect (x, y, w, h);
}

void GlyphPainter::fillWithOptionalGradient (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Colour colour, int x,
                                             int y, int w, int h, bool useGradient)
{
    // The lighter shade is at the top and the plain colour is reached at the bottom edge.
    if (useGradient)
        g.setGradientFill (
            juce::ColourGradient::vertical (colour.brighter (lf.gradientAmount), (float)y, colour, (float)(y + h)));
    else
        g.setColour (colour);

    g.fillRect (x, y, w, h);
}

void GlyphPainter::drawSpinningWaitAnimation (juce::Graphics& g, juce::Colour colour, int x, int y, int w, int h,
                                              juce::uint32 millisecondCounter)
{
    const auto radius = (float)juce::jmin (w, h) * 0.4f;
    const auto thickness = radius * 0.15f;
    const auto centreX = (float)x + (float)w * 0.5f;
    const auto centreY = (float)y + (float)h * 0.5f;
    // Moves on by one bar every 100 ms and wraps after twelve.
    const auto brightest = (int)((millisecondCounter / 100) % 12);

    for (int i = 0; i < 12; ++i)
    {
        // Adding 12 keeps the remainder from going negative. With the counter's bar at 3, bar 3
        // gets step 0 and a twelfth of the alpha, bar 4 gets two twelfths, and so on round to bar
        // 2, which gets step 11 and the full alpha.
        const auto step = (i - brightest + 12) % 12;
        g.setColour (colour.withMultipliedAlpha ((float)(step + 1) / 12.0f));

        juce::Path bar;
        // The bar is built along the x axis, from 0.4 to 1.0 of the radius and centred on the
        // axis. It must be rotated about the origin first, 30 degrees per index, and moved to the
        // centre afterwards; the other order would swing it away from the centre.
        bar.addRoundedRectangle (radius * 0.4f, thickness * -0.5f, radius * 0.6f, thickness, thickness * 0.5f);
        g.fillPath (bar, juce::AffineTransform::rotation ((float)i * juce::MathConstants<float>::pi / 6.0f)
                             .translated (centreX, centreY));
    }
}

juce::Path GlyphPainter::getTickGlyph()
{
    static const unsigned char pathData[] = { 110, 109, 32,  210, 202, 64,  126, 183, 148, 64,  108, 39,  244,
                                              247, 64,  245, 76,  124, 64,  108, 178, 131, 27,  65,  246, 76,
                                              252, 64,  108, 175, 242, 4,   65,  246, 76,  252, 64,  108, 236,
                                              5,   68,  65,  0,   0,   160, 180, 108, 240, 150, 90,  65,  21,
                                              136, 52,  63,  108, 48,  59,  16,  65,  0,   0,   32,  65,  108,
                                              32,  210, 202, 64,  126, 183, 148, 64,  99,  101, 0,   0 };

    // The path keeps the coordinates held in the data, so a painter has to scale it to its own
    // area.
    juce::Path tick;
    tick.loadPathFromData (pathData, sizeof (pathData));
    return tick;
}

void GlyphPainter::drawTriangleArrow (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Rectangle<float> area,
                                      bool pointsUp)
{
    // The triangle is made in a unit square and then scaled with its proportions kept, so a 20 by
    // 10 area gets a 10 by 10 triangle in its middle.
    juce::Path triangle;

    if (pointsUp)
        triangle.addTriangle (0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);

    g.setColour (lf.textColour.withAlpha (0.5f));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (area, true));
}

void GlyphPainter::fillHoverBackground (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Rectangle<int> area,
                                        bool isHovered)
{
    if (! isHovered)
        return;

    g.setColour (lf.controlHoverColour);
    g.fillRect (area);
}

void GlyphPainter::drawEdgeShadows (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Rectangle<int> horizontalStrip,
                                    juce::Rectangle<int> verticalStrip)
{
    const auto depth = lf.isDarkTheme() ? 20 : 15;
    const auto dark = juce::Colours::black.withAlpha (lf.isDarkTheme() ? 0.25f : 0.12f);

    // Only the strip's position and width count here, since its height is replaced by the shadow
    // depth; for the vertical strip below, the width is replaced instead. Each shadow is darkest
    // at the strip's top or left edge and fades to nothing at the depth.
    const auto across = horizontalStrip.withHeight (depth);
    g.setGradientFill (juce::ColourGradient::vertical (dark, (float)across.getY(), juce::Colours::transparentBlack,
                                                       (float)across.getBottom()));
    g.fillRect (across);

    const auto down = verticalStrip.withWidth (depth);
    g.setGradientFill (juce::ColourGradient::horizontal (dark, (float)down.getX(), juce::Colours::transparentBlack,
                                                         (float)down.getRight()));
    g.fillRect (down);
}

void GlyphPainter::drawGlassSphere (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour,
                                    float outlineThickness)
{
    // This is a static helper of the framework, so no look-and-feel object is needed and the
    // colour is the caller's alone.
    juce::LookAndFeel_V2::drawGlassSphere (g, x, y, diameter, colour, outlineThickness);
}

void GlyphPainter::drawGlassPointer (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour,
                                     float outlineThickness, int direction)
{
    juce::LookAndFeel_V2::drawGlassPointer (g, x, y, diameter, colour, outlineThickness, direction);
}

void GlyphPainter::drawGlassLozenge (juce::Graphics& g, float x, float y, float width, float height,
                                     juce::Colour colour, float outlineThickness, float cornerSize, bool flatOnLeft,
                                     bool flatOnRight, bool flatOnTop, bool flatOnBottom)
{
    // A corner is rounded only if neither of the two sides meeting there is flat.
    juce::LookAndFeel_V2::drawGlassLozenge (g, x, y, width, height, colour, outlineThickness, cornerSize, flatOnLeft,
                                            flatOnRight, flatOnTop, flatOnBottom);
}

} // namespace cmn
