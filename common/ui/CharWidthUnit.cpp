/*
 * Measures the width on first read; a negative value means unmeasured, so assigning one triggers a
 * fresh measurement.
 */
#include "common/ui/CharWidthUnit.h"

namespace cmn
{

CharWidthUnit::CharWidthUnit (const juce::Font& f)
    : font (&f)
{
}

CharWidthUnit::operator int() const
{
    // Adding a half before rounding turns 9.2 into 10, not 9.
    if (value < 0)
        value = juce::roundToInt (font->getStringWidthFloat ("W") + 0.5f);

    return value;
}

CharWidthUnit& CharWidthUnit::operator= (int width)
{
    value = width;
    return *this;
}

} // namespace cmn
