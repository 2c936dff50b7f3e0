#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The icon button used everywhere: its images come from one embedded SVG icon, recoloured for the "on"
    state and for the current theme (they are rebuilt at every change of look-and-feel).
*/
class SvgDrawableButton : public juce::DrawableButton
{
public:
    SvgDrawableButton (int imageId, juce::DrawableButton::ButtonStyle style, bool whiteWhenOn, float imageMargin,
                       float iconAlpha);
    SvgDrawableButton (int imageId, int alphaPercent, bool whiteWhenOn);

    virtual void setImage (int imageId);
    int getImageId() const { return imageId; }

    void setOnButtonBackground (bool onButtonBackground, bool drawOutline);
    void setIconAlpha (float alpha);
    float getIconAlpha() const { return iconAlpha; }
    void setOnColour (bool whiteWhenOn, juce::Colour colour);

    /** How many times the images were built; a change that rebuilds nothing leaves it alone. */
    int getImageBuildCount() const { return imageBuilds; }

    juce::Rectangle<float> getImageBounds() const override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void lookAndFeelChanged() override;

protected:
    void clicked() override;

    int imageId = 0;
    float iconAlpha = 1.0f;
    float imageMargin = 0.15f;
    bool drawOutline = false;
    bool whiteWhenOn = false;
    juce::Colour onColour{ juce::Colours::transparentBlack };

private:
    int imageBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgDrawableButton)
};

} // namespace cmn
