#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{

/** The arrow that leaves the lobby. A colour with alpha 0 means the theme's text colour, so the
    arrow follows a theme change.
*/
class LobbyBackButton : public juce::DrawableButton
{
public:
    /** The embedded icon of the arrow. */
    static constexpr int iconResourceId = 4;

    explicit LobbyBackButton (juce::Colour colour);
    ~LobbyBackButton() override;

    void setIcon (std::unique_ptr<juce::Drawable> newIcon);
    bool isIconReplaced() const { return iconReplaced; }

    /** The colour the icon is drawn in now. */
    juce::Colour getIconColour() const { return iconColour; }
    juce::Drawable* getIcon() const { return icon.get(); }

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void makeIcon();

    std::unique_ptr<juce::Drawable> icon;
    juce::Colour colour;
    juce::Colour iconColour;
    bool iconReplaced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyBackButton)
};

} // namespace cmn
