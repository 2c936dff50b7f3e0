/*
 * Paints a button with a folder icon and a text beside it. No images are handed to the
 * DrawableButton base; paintButton draws background, icon and label itself from the icon that
 * makeIcon prepared in the theme's text colour.
 */
#include "common/lobby/LobbyBrowseButton.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"

namespace cmn
{

LobbyBrowseButton::LobbyBrowseButton (bool first, const juce::String& buttonText, bool second)
    : juce::DrawableButton (buttonText.isEmpty() ? juce::String ("Browse") : buttonText,
                            juce::DrawableButton::ImageFitted)
    , firstFlag (first)
    , secondFlag (second)
{
    setButtonText (getName());
    setSize (buttonWidth, buttonHeight);
    makeIcon();
}

LobbyBrowseButton::~LobbyBrowseButton() = default;

void LobbyBrowseButton::makeIcon()
{
    icon.reset (BinResManager::getRecolouredDrawable (iconResourceId, AppBase::getLookAndFeel().textColour));
    repaint();
}

void LobbyBrowseButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();

    // The icon is drawn in the text colour, so a theme change needs a new one.
    makeIcon();
}

void LobbyBrowseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = AppBase::getLookAndFeel();
    lf.drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);

    const auto w = getWidth(), h = getHeight();
    const auto iconSide = juce::jmin (w, h);

    // At 160 by 48 the icon's square is 48 wide and shrinks by 12 on each side to 24 by 24. The
    // text starts at 48 and gets 100, which leaves 12 free at the right.
    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<int> (0, 0, iconSide, iconSide).reduced (iconSide / 4).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);

    g.setColour (lf.textColour);
    g.setFont (lf.defaultFont);
    g.drawText (getButtonText(), iconSide, 0, juce::jmax (0, w - iconSide - iconSide / 4), h,
                juce::Justification::centredLeft, true);
}

} // namespace cmn
