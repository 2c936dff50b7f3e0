#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** The program's one look-and-feel: its palette, fonts and size units are public so that painters
    everywhere read them directly. Until the toolkit's own painters exist it draws with the
    framework's current generation underneath.
*/
class BaseLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BaseLookAndFeel();
    ~BaseLookAndFeel() override;

    virtual void updateDerivedColours();

    virtual bool isDarkTheme() const { return false; }
    virtual bool getDarkFlag() const { return false; }
    virtual bool isAlternateTheme() const { return false; }

    juce::Font getBoldFont() const { return boldFont; }
    juce::Font getDefaultFont() const { return defaultFont; }

    struct MenuColours
    {
        juce::Colour background, highlightedBackground, outline, separator, text, highlightedText, headerText;
    };

    int fontHeightUnit = 16;
    int charWidthUnit = 10;
    MenuColours menuColours;

    juce::Font defaultFont, boldFont, normalFont, underlinedFont, smallFont, hugeFont, largeFont, largeBoldFont;

    juce::Colour highlightedTextColour{ 0xFFFCFCFC };
    juce::Colour redColour{ 0xFFE51400 };
    juce::Colour accentColour{ 0xFF0078D7 };
    juce::Colour darkAccentColour{ 0xFF135995 };
    juce::Colour accentTranslucentColour{ 0x4C0078D7 };
    juce::Colour nearBlackColour{ 0xFF101010 };
    juce::Colour lightGreyColour{ 0xFFF2F2F2 };
    juce::Colour textColour{ 0xFF202020 };
    juce::Colour outlineColour{ 0xFFC2C2C2 };
    juce::Colour contentBackgroundColour{ 0xFFFFFFFF };
    juce::Colour barBackgroundColour{ 0xFFE6E6E6 };
    juce::Colour windowBackgroundColour{ 0xFFF2F2F2 };
    juce::Colour altBackgroundColour{ 0xFFE6E6E6 };
    juce::Colour activityColour{ 0xFF06B025 };
    juce::Colour lightRedColour{ 0xFFF34F48 };
    juce::Colour shadowColour{ 0x7F000000 };
    float gradientAmount = 0.4f;
    juce::Colour controlColour{ 0xFFFAFAFA };
    juce::Colour controlOutlineColour{ 0xFFABABAB };
    juce::Colour controlHoverColour{ 0xFFDADADA };
    juce::Colour controlDownColour{ 0xFFC2C2C2 };
    juce::Colour purpleColour{ 0xFFB55FD2 };
    juce::Colour tealColour{ 0xFF008080 };

private:
    static juce::Font chooseDefaultFont();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseLookAndFeel)
};

} // namespace cmn
