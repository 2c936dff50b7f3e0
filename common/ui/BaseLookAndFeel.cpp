#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

BaseLookAndFeel::BaseLookAndFeel()
    : defaultFont (chooseDefaultFont())
{
    boldFont = defaultFont.boldened();
    normalFont = defaultFont;
    underlinedFont = defaultFont;
    underlinedFont.setUnderline (true);
    smallFont = defaultFont.withHeight (12.0f);
    hugeFont = defaultFont.withHeight (26.0f);
    largeFont = defaultFont.withHeight (20.0f);
    largeBoldFont = defaultFont.withHeight (20.0f).boldened();

    fontHeightUnit = juce::roundToInt (defaultFont.getHeight() + 0.5f);
    charWidthUnit = juce::roundToInt (defaultFont.getStringWidthFloat ("W") + 0.5f);
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

juce::Font BaseLookAndFeel::chooseDefaultFont()
{
    const auto preferredFamily = juce::Font::getDefaultSansSerifFontName();
    const juce::String preferredStyle ("Regular");

    auto family = preferredFamily;
    if (! juce::Font::findAllTypefaceNames().contains (preferredFamily))
        family = juce::Font::getDefaultSansSerifFontName();

    const auto styles = juce::Font::findAllTypefaceStyles (family);
    const auto style = styles.contains (preferredStyle) ? preferredStyle : juce::String();

    if (style.isNotEmpty())
        return juce::Font (family, style, 16.0f);

    return juce::Font (family, 16.0f, juce::Font::plain);
}

void BaseLookAndFeel::updateDerivedColours()
{
    menuColours = {
        windowBackgroundColour, controlHoverColour, outlineColour, outlineColour, textColour, textColour, textColour
    };
}

} // namespace cmn
