#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{

/** The button under the sheet list of a sheet page that opens a file chooser or the like. What it looks
    for is the lobby's business: the button only carries two flags that the page hands on with its click.
*/
class LobbyBrowseButton : public juce::DrawableButton
{
public:
    /** The embedded icon of a folder. */
    static constexpr int iconResourceId = 12;
    static constexpr int buttonWidth = 160;
    static constexpr int buttonHeight = 48;

    /** An empty text shows "Browse". */
    LobbyBrowseButton (bool firstFlag, const juce::String& buttonText, bool secondFlag);
    ~LobbyBrowseButton() override;

    bool getFirstFlag() const { return firstFlag; }
    bool getSecondFlag() const { return secondFlag; }
    juce::Drawable* getIcon() const { return icon.get(); }

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void makeIcon();

    std::unique_ptr<juce::Drawable> icon;
    const bool firstFlag;
    const bool secondFlag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyBrowseButton)
};

} // namespace cmn
