#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** The colour of every colour id a component may ask for, decided from the palette.

    Background ids asked for by a component that is not opaque give transparent white, so that a component
    which does not fill its bounds never paints over its parent. Ids that the program's painters take from
    the palette give the palette colour. Ids that no painter should need give magenta, and ids outside every
    list red, so that a missed case shows on screen. Colours set on components are never consulted.
*/
class ColourLookup
{
public:
    static juce::Colour find (const BaseLookAndFeel& lf, int colourId, const juce::Component* component);

    /** The answer for ids that no painter of the program should need. */
    static juce::Colour getUnexpectedIdColour();
};

} // namespace cmn
