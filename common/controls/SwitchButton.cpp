/*
 * Leaves the drawing of a toggle to the application's look-and-feel, handing it the text side and
 * the red flag, and repaints when that flag or a colour changes.
 */
#include "common/controls/SwitchButton.h"
#include "common/app/AppBase.h"

namespace cmn
{

SwitchButton::SwitchButton (const juce::String& buttonText)
    : juce::ToggleButton (buttonText)
{
}

void SwitchButton::setRedWhenOn (bool red)
{
    redWhenOn = red;
    repaint();
}

void SwitchButton::fitWidthToText()
{
    getLookAndFeel().changeToggleButtonWidthToFitText (*this);
}

void SwitchButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    AppBase::getLookAndFeel().drawSwitchButton (g, *this, isMouseOver, isButtonDown, alignTextLeft, redWhenOn);
}

void SwitchButton::colourChanged()
{
    repaint();
}

} // namespace cmn
