#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A toggle drawn as a sliding switch, its text beside the track. */
class SwitchButton : public juce::ToggleButton
{
public:
    explicit SwitchButton (const juce::String& buttonText = {});

    void setRedWhenOn (bool red);
    bool isRedWhenOn() const { return redWhenOn; }
    void fitWidthToText();

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void colourChanged() override;

    bool alignTextLeft = true;

protected:
    bool redWhenOn = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};

} // namespace cmn
