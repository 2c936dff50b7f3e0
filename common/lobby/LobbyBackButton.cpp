/*
 * Draws either the built-in arrow, coloured by the caller or the theme, or a picture handed in by
 * the caller. makeIcon builds the arrow at construction and again at theme changes, until setIcon
 * has replaced it.
 */
#include "common/lobby/LobbyBackButton.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"

namespace cmn
{

LobbyBackButton::LobbyBackButton (juce::Colour c)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
    , colour (c)
{
    setOpaque (false);
    makeIcon();
}

LobbyBackButton::~LobbyBackButton() = default;

void LobbyBackButton::makeIcon()
{
    iconColour = colour.getAlpha() == 0 ? AppBase::getLookAndFeel().textColour.withAlpha (0.8f) : colour;
    icon.reset (BinResManager::getRecolouredDrawable (iconResourceId, iconColour));
    repaint();
}

void LobbyBackButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    // A null keeps the present icon and leaves the arrow following the theme.
    if (newIcon == nullptr || newIcon.get() == icon.get())
        return;

    icon = std::move (newIcon);
    iconReplaced = true;
    repaint();
}

void LobbyBackButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();

    // A replaced icon is the caller's picture; only the own arrow follows the theme.
    if (! iconReplaced)
        makeIcon();
}

void LobbyBackButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (icon == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();
    // An eighth of each side, rounded down, stays free: 50 by 40 gives an area of 38 by 30 at (6,
    // 5).
    const auto area =
        juce::Rectangle<int> (w / 8, h / 8, juce::jmax (0, w - 2 * (w / 8)), juce::jmax (0, h - 2 * (h / 8))).toFloat();
    const auto opacity = ! highlighted ? 1.0f : (down ? 0.2f : 0.5f);

    icon->drawWithin (g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, opacity);
}

} // namespace cmn
