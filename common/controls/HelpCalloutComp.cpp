/*
 * Shows a text as left-aligned lines without wrapping. The constructor splits it and sizes the
 * component to the widest line, so a call-out can read its final size at once, and paint draws the
 * stored lines.
 */
#include "common/controls/HelpCalloutComp.h"
#include "common/app/AppBase.h"

namespace cmn
{

HelpCalloutComp::HelpCalloutComp (const juce::String& text)
{
    const auto& font = AppBase::getLookAndFeel().defaultFont;
    lineHeight = juce::roundToInt (font.getHeight() + 0.5f);

    // Any of the three line ends: texts come from resources and files of every origin.
    if (text.isNotEmpty())
        lines.addLines (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'));

    auto widest = 0;

    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidth (line));

    // An empty text has no lines, so only the margins remain: a square of twice the margin.
    setSize (widest + 2 * margin, lineHeight * lines.size() + 2 * margin);
}

void HelpCalloutComp::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    g.setFont (lf.defaultFont);
    g.setColour (lf.textColour);

    auto y = margin;

    for (const auto& line : lines)
    {
        g.drawText (line, margin, y, getWidth() - 2 * margin, lineHeight, juce::Justification::centredLeft, true);
        y += lineHeight;
    }
}

} // namespace cmn
