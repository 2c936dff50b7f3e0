/*
 * Fills the palette fields inherited from the base class with the fixed colours of the dark theme.
 */
#include "common/ui/DarkGrayLookAndFeel.h"

namespace cmn
{

DarkGrayLookAndFeel::DarkGrayLookAndFeel()
{
    // The constructor sets palette values only and doesn't call updateDerivedColours(), so colours
    // computed from the palette need that call after these assignments.
    darkFlag = true;
    contentBackgroundColour = juce::Colour (0xFF181818);
    darkAccentColour = juce::Colour (0xFF202020);
    textColour = juce::Colour (0xFFD2D5D9);
    outlineColour = juce::Colour (0xFF484848);
    barBackgroundColour = juce::Colour (0xFF202020);
    windowBackgroundColour = juce::Colour (0xFF171717);
    altBackgroundColour = juce::Colour (0xFF302D2B);
    controlColour = juce::Colour (0xFF2E2E31);
    controlOutlineColour = juce::Colour (0xFFBEBEBE);
    controlHoverColour = juce::Colour (0xFF464646);
    controlDownColour = juce::Colour (0xFF606060);
    shadowColour = juce::Colours::black;
}

void DarkGrayLookAndFeel::updateDerivedColours()
{
    BaseLookAndFeel::updateDerivedColours();
}

} // namespace cmn
