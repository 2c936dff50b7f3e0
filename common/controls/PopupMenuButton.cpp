#include "common/controls/PopupMenuButton.h"
#include "common/app/AppBase.h"

namespace cmn
{

PopupMenuButton::PopupMenuButton (const juce::String& buttonName, const juce::String& toolTip, bool withText)
    : juce::TextButton (buttonName, toolTip)
    , showText (withText)
{
}

void PopupMenuButton::clicked()
{
    juce::TextButton::clicked();

    // The menu that the click opened has taken the mouse; once it has, the button's look follows the mouse
    // again. The owner may have deleted the button in its click handler, so the refresh holds it weakly.
    juce::WeakReference<PopupMenuButton> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* button = safe.get())
            {
                button->setState (
                    button->isMouseOver (true) && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
                        ? juce::Button::buttonDown
                        : (button->isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal));
                button->repaint();
            }
        });
}

void PopupMenuButton::drawButtonLabel (juce::Graphics& g, int x, int width, bool, bool)
{
    if (showText)
        AppBase::getLookAndFeel().drawPopupMenuButtonText (g, *this, x, x + width, juce::Justification::centred);
}

void PopupMenuButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    auto& lf = AppBase::getLookAndFeel();
    const auto w = getWidth(), h = getHeight();
    const auto arrowX = showText ? w - h : (w - h) / 2;
    const auto arrowW = showText ? h - 3 : h;

    lf.drawButtonBackground (g, *this, juce::Colours::transparentBlack, isMouseOver, isButtonDown);

    if (! showText && h != w)
        return;

    drawButtonLabel (g, 0, arrowX, isMouseOver, isButtonDown);

    if (isEnabled())
    {
        const auto colour = getToggleState() ? juce::Colours::white : lf.textColour;

        if (showText)
            lf.drawDoubleDownArrow (g, colour, true, (float)arrowX, 0.0f, (float)arrowW, (float)h);
        else
            lf.drawDownArrow (g, colour, true, (float)arrowX, 0.0f, (float)arrowW, (float)h);
    }
}

} // namespace cmn
