#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The common library's drawing operations. */
class DrawUtils
{
public:
    virtual ~DrawUtils() = default;

    /** Draws the busy spinner as it stands now: an arc in the look-and-feel's activity colour that grows,
        travels and shrinks around a ring. It keeps no state, so callers only repaint at a steady rate
        and every spinner on screen turns in step. A transparent background leaves out the ring.
    */
    static void drawSpinner (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background);

    /** The spinner as it stands at the given millisecond counter. */
    static void drawSpinner (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background,
                             juce::uint32 millisecondCounter);

    /** Draws the image, or the part of it that a source rectangle with a positive size marks, scaled to
        fit the area with its proportions kept, centred and aligned on whole pixels.
    */
    static void drawImageFitted (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<float>& area,
                                 const juce::Rectangle<int>& source = {});

    /** Draws the drawable scaled to fit the area with its proportions kept, centred vertically and,
        unless alignLeft, horizontally.
    */
    static void drawDrawableFitted (juce::Graphics& g, juce::Drawable& drawable, const juce::Rectangle<float>& area,
                                    bool alignLeft, float opacity);

    /** Fills the drawable with a note symbol of the value 1 (whole) to 64 (sixty-fourth) in a box about
        9.3 units wide and 36 high; whole and half notes are outlined with the stroke thickness.
    */
    static void createNoteIcon (juce::DrawablePath& drawable, int noteValue, const juce::Colour& colour,
                                float strokeThickness);
};

} // namespace cmn
