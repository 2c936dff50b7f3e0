#include "editor/param_controls/KivParamEditorNumList.h"

#include "editor/model/KivParamInfo.h"

namespace dori
{

KivParamEditorNumList::KivParamEditorNumList (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    entries.addTokens (param->list, ",", {});

    const auto max = param->getMax();
    const auto value = clampRawValue (param->getValue(), max);
    param->setValue (value);

    // The slider needs a range with width; a parameter with a single value (or none) cannot be turned.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 60, 20);
    slider.setRange (0.0, juce::jmax (1, max), 1.0);
    slider.setEnabled (max > 0);
    slider.textFromValueFunction = [this] (double v) { return entries[juce::roundToInt (v)]; };
    slider.setValue (value, juce::dontSendNotification);
    slider.updateText();
    slider.setTooltip (param->description);
    slider.onValueChange = [this]
    { storeUserValue (clampRawValue (juce::roundToInt (slider.getValue()), param->getMax())); };

    setControl (&slider);
}

KivParamEditorNumList::~KivParamEditorNumList() = default;

juce::String KivParamEditorNumList::getValueText()
{
    return slider.getTextFromValue (slider.getValue());
}

} // namespace dori
