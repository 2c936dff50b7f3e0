/*
 * Declares a stateless set of static functions: the look-and-feel comes in as a parameter, const
 * for the linear background and the rotary knob, which can only read it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** How the look-and-feel paints and lays out sliders: bars, linear tracks and thumbs, rotary knobs, and the
    buttons and value box it makes for them.
*/
class SliderPainter
{
public:
    // Works from the slider alone, with no look-and-feel passed in, unlike the drawing and layout
    // functions.
    static int getSliderThumbRadius (juce::Slider&);
    // JUCE passes the three positions here as pixel coordinates along the track, not as slider
    // values.
    static void drawLinearSlider (BaseLookAndFeel&, juce::Graphics&, int x, int y, int width, int height,
                                  float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                  juce::Slider&);
    static void drawLinearSliderBackground (const BaseLookAndFeel&, juce::Graphics&, int x, int y, int width,
                                            int height, juce::Slider&);
    static void drawLinearSliderThumb (BaseLookAndFeel&, juce::Graphics&, int x, int y, int width, int height,
                                       float sliderPos, float minSliderPos, float maxSliderPos,
                                       juce::Slider::SliderStyle, juce::Slider&);
    // Here the position is a proportion from 0 to 1 between the two angles, which JUCE gives in
    // radians clockwise from the top.
    static void drawRotarySlider (const BaseLookAndFeel&, juce::Graphics&, int x, int y, int width, int height,
                                  float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                  juce::Slider&);
    // JUCE's slider takes ownership of the button and of the text box returned here.
    static juce::Button* createSliderButton (bool isIncrement);
    static juce::Label* createSliderTextBox (juce::Slider&);
    static juce::Slider::SliderLayout getSliderLayout (BaseLookAndFeel&, juce::Slider&);
};

} // namespace cmn
