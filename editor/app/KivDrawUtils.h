#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
class BaseLookAndFeel;
}

namespace dori
{

/** Drawing shared by the pedal views: pictures fitted into an area, the effect and indicator colours of
    the current theme and settings, and note-value icons.
*/
class KivDrawUtils
{
public:
    KivDrawUtils() = delete;
    virtual ~KivDrawUtils() = default;

    /** Draws the whole image as large as fits, centred, keeping its proportions. */
    static void drawImageFitted (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<float>& area);

    /** Draws the drawable as large as fits, keeping its proportions, centred vertically and either centred
        or at the left edge horizontally.
    */
    static void drawDrawableFitted (juce::Graphics& g, juce::Drawable& drawable, const juce::Rectangle<float>& area,
                                    bool alignLeft, float opacity);

    static const juce::Colour& getEffectColour (cmn::BaseLookAndFeel& lf);

    /** The lit and unlit indicator colours: warm or cool as the program's setting "warm.indicators.color" says. */
    static void getIndicatorColours (juce::Colour& on, juce::Colour& off);

    static const juce::Colour& getEffectShadowColour();

    /** Makes the path a note symbol for the note value (1 whole, 2 half, 4 quarter ... 64 sixty-fourth), in
        a box of about 9.3 by 36 units: filled for a quarter and shorter, outlined for a half and a whole.
    */
    static void createNoteIcon (juce::DrawablePath& path, int noteValue, const juce::Colour& colour,
                                float strokeThickness);
};

} // namespace dori
