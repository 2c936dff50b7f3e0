#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** Small glyphs and fills that several painters and controls share: chevrons, row and state fills, the busy
    animation, the tick and the glass shapes of the slider thumbs and the progress bar.
*/
class GlyphPainter
{
public:
    static void drawDownArrow (juce::Graphics&, juce::Colour colour, bool isEnabled, float x, float y, float w,
                               float h);
    static void drawDoubleDownArrow (juce::Graphics&, juce::Colour colour, bool isEnabled, float x, float y, float w,
                                     float h);
    static void fillListRowBackground (const BaseLookAndFeel&, juce::Graphics&, int x, int y, int w, int h,
                                       bool isSelected, bool isHovered, bool isEnabled);
    static void fillWithOptionalGradient (const BaseLookAndFeel&, juce::Graphics&, juce::Colour colour, int x, int y,
                                          int w, int h, bool useGradient);

    /** Twelve bars round the centre; the bright one turns once every 1.2 s with the millisecond counter. */
    static void drawSpinningWaitAnimation (juce::Graphics&, juce::Colour colour, int x, int y, int w, int h,
                                           juce::uint32 millisecondCounter);

    /** The menu tick, from the framework's binary path data. */
    static juce::Path getTickGlyph();

    static void drawTriangleArrow (const BaseLookAndFeel&, juce::Graphics&, juce::Rectangle<float> area, bool pointsUp);
    static void fillHoverBackground (const BaseLookAndFeel&, juce::Graphics&, juce::Rectangle<int> area,
                                     bool isHovered);
    static void drawEdgeShadows (const BaseLookAndFeel&, juce::Graphics&, juce::Rectangle<int> horizontalStrip,
                                 juce::Rectangle<int> verticalStrip);

    static void drawGlassSphere (juce::Graphics&, float x, float y, float diameter, juce::Colour colour,
                                 float outlineThickness);
    static void drawGlassPointer (juce::Graphics&, float x, float y, float diameter, juce::Colour colour,
                                  float outlineThickness, int direction);
    static void drawGlassLozenge (juce::Graphics&, float x, float y, float width, float height, juce::Colour colour,
                                  float outlineThickness, float cornerSize, bool flatOnLeft, bool flatOnRight,
                                  bool flatOnTop, bool flatOnBottom);
};

} // namespace cmn
