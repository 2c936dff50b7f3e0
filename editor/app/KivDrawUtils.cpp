/*
 * Gives the pedal views their drawing helpers: fitted pictures and note icons go straight to the
 * common drawing class, while the colours are picked here. The effect colour follows the theme of
 * the look-and-feel handed in, and the indicator pair follows the setting held by the
 * application's adapter. Fixed colours are function statics, computed on the first call that
 * reaches them and kept from then on.
 */
#include "editor/app/KivDrawUtils.h"
#include "common/app/DrawUtils.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"

namespace dori
{

void KivDrawUtils::drawImageFitted (juce::Graphics& g, const juce::Image& image, const juce::Rectangle<float>& area)
{
    cmn::DrawUtils::drawImageFitted (g, image, area);
}

void KivDrawUtils::drawDrawableFitted (juce::Graphics& g, juce::Drawable& drawable, const juce::Rectangle<float>& area,
                                       bool alignLeft, float opacity)
{
    cmn::DrawUtils::drawDrawableFitted (g, drawable, area, alignLeft, opacity);
}

const juce::Colour& KivDrawUtils::getEffectColour (cmn::BaseLookAndFeel& lf)
{
    static const auto dark = juce::Colour (99, 108, 118).brighter (0.2f);
    // The light branch refers to a member of lf, so the result must not be kept beyond lf's life;
    // the dark branch refers to a static.
    return lf.isDarkTheme() ? dark : lf.windowBackgroundColour;
}

void KivDrawUtils::getIndicatorColours (juce::Colour& on, juce::Colour& off)
{
    static const juce::Colour warmOn (0xFFEEE8AA);
    static const juce::Colour warmOff (0xFFBDB76B);
    static const auto coolOn = juce::Colour (216, 247, 255).brighter (0.5f);
    static const auto coolOff = juce::Colour (216, 247, 255).brighter (0.5f).darker (0.2f);

    // The setting starts warm; that is also the answer in the moment the program object is being made.
    auto* adapter = KivMain::getAppAdapter();
    const auto warm = adapter == nullptr || adapter->getWarmIndicatorsColor();
    on = warm ? warmOn : coolOn;
    off = warm ? warmOff : coolOff;
}

const juce::Colour& KivDrawUtils::getEffectShadowColour()
{
    static const auto shadow = juce::Colour (26, 30, 36).darker (0.4f);
    return shadow;
}

void KivDrawUtils::createNoteIcon (juce::DrawablePath& path, int noteValue, const juce::Colour& colour,
                                   float strokeThickness)
{
    cmn::DrawUtils::createNoteIcon (path, noteValue, colour, strokeThickness);
}

} // namespace dori
