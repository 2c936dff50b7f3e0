#include "common/ui/StandardLookAndFeel.h"

namespace cmn
{

StandardLookAndFeel::StandardLookAndFeel()
{
    controlHoverColour = juce::Colour (215, 226, 243);
    controlDownColour = juce::Colour (170, 191, 223);

    // Until the toolkit paints with the palette itself, keep the framework's widgets readable.
    setColourScheme (getLightColourScheme());
}

void StandardLookAndFeel::updateDerivedColours()
{
    BaseLookAndFeel::updateDerivedColours();
}

} // namespace cmn
