#pragma once

#include "common/controls/AppLabel.h"

namespace dori
{

/** The value box beside a parameter knob: it shows the knob's text and turns into a text editor when
    clicked. It paints itself with the program's palette rather than asking the look-and-feel, takes
    its own clicks (unlike the toolkit's label) and ignores the mouse wheel, so that a turn over the box
    never changes the value.
*/
class SPKivParamNumControlLabel : public cmn::AppLabel
{
public:
    SPKivParamNumControlLabel();
    ~SPKivParamNumControlLabel() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;

protected:
    /** Draws the text into area with the colour and font already set. The tempo label redraws values in
        its note range and calls this for the others.
    */
    virtual void drawValueText (juce::Graphics& g, const juce::Rectangle<int>& area, int maximumLines);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SPKivParamNumControlLabel)
};

} // namespace dori
