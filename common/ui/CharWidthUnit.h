#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cmn
{

/** The look-and-feel's width unit: the width of "W" in its default font, rounded. It reads as an int.

    Measuring a glyph makes the framework read every installed font file once, which takes longer than
    showing the first window. The unit is therefore measured when it is first read, not when the look-and-
    feel is made: a program that lays out nothing by it before its window shows pays that read after the
    window is up, as any program that draws text does.
*/
class CharWidthUnit
{
public:
    /** The unit of this font, which must outlive the unit. */
    explicit CharWidthUnit (const juce::Font& font);

    /** The unit, measured on the first call. */
    operator int() const;

    /** Sets the unit, as a measurement would. */
    CharWidthUnit& operator= (int width);

    /** Whether the unit has been measured (or set) yet. */
    bool isKnown() const { return value >= 0; }

private:
    const juce::Font* font;
    mutable int value = -1;
};

} // namespace cmn
