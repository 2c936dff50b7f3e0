/*
 * Sets the light theme's hover and pressed control colours; updateDerivedColours adds nothing to
 * the base class.
 */
#include "common/ui/StandardLookAndFeel.h"

namespace cmn
{

StandardLookAndFeel::StandardLookAndFeel()
{
    controlHoverColour = juce::Colour (215, 226, 243);
    controlDownColour = juce::Colour (170, 191, 223);
}

void StandardLookAndFeel::updateDerivedColours()
{
    BaseLookAndFeel::updateDerivedColours();
}

} // namespace cmn
