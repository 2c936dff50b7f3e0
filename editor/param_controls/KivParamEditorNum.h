#pragma once

#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

/** The row of a number parameter (type 1): a slider over the shown scale, raw × display step + display
    offset, in steps of the display step. Making the row brings the parameter's raw value into 0..max.
*/
class KivParamEditorNum : public KivParamEditorBase
{
public:
    explicit KivParamEditorNum (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorNum() override;

    /** The number the slider shows: with the decimals the step needs, otherwise a whole number that the
        no-zero rule may raise by one; a note length when the parameter's tempo table covers the value.
    */
    juce::String getValueText() override;

    juce::Slider& getSlider() { return slider; }

private:
    juce::String getTextForSliderValue (double sliderValue) const;
    int getRawValueForSliderValue (double sliderValue) const;

    double step = 1.0;
    double offset = 0.0;
    int decimals = 0;
    juce::Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorNum)
};

} // namespace dori
