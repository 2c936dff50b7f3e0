#include "editor/param_controls/KivParamEditorNum.h"

#include "editor/model/KivParamInfo.h"

#include <cmath>
#include <map>

namespace dori
{

namespace
{
constexpr int maxDecimals = 3;

// The note lengths that stand for the top raw values of a tempo-synchronised parameter, keyed by the
// parameter's tempo value. The texts of these tables are not known yet, so no tempo value names one and
// such parameters show their numbers.
const juce::StringArray* findTempoTable (int tempo)
{
    static const std::map<int, juce::StringArray> tables;
    const auto it = tables.find (tempo);
    return it != tables.end() ? &it->second : nullptr;
}

int countDecimals (double step)
{
    for (int decimals = 0; decimals < maxDecimals; ++decimals)
    {
        const auto scaled = step * std::pow (10.0, decimals);

        if (std::abs (scaled - std::round (scaled)) < 1.0e-6)
            return decimals;
    }

    return maxDecimals;
}
} // namespace

KivParamEditorNum::KivParamEditorNum (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    // A step of 0 or below would give a scale without width.
    step = param->getDisplayStep() > 0.0 ? param->getDisplayStep() : 1.0;
    offset = param->getDisplayOffset();
    decimals = countDecimals (step);

    const auto max = param->getMax();

    // The slider needs a range with width; a parameter with a single value (or none) gets one step and
    // cannot be moved.
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 60, 20);
    slider.setRange (offset, offset + juce::jmax (1, max) * step, step);
    slider.setEnabled (max > 0);
    slider.textFromValueFunction = [this] (double value) { return getTextForSliderValue (value); };
    slider.setValue (param->getValue() * step + offset, juce::dontSendNotification);
    slider.updateText();
    slider.setTooltip (param->description);

    param->setValue (clampRawValue (getRawValueForSliderValue (slider.getValue()), max));

    slider.onValueChange = [this]
    { storeUserValue (clampRawValue (getRawValueForSliderValue (slider.getValue()), param->getMax())); };

    setControl (&slider);
}

KivParamEditorNum::~KivParamEditorNum() = default;

juce::String KivParamEditorNum::getValueText()
{
    return slider.getTextFromValue (slider.getValue());
}

int KivParamEditorNum::getRawValueForSliderValue (double sliderValue) const
{
    return juce::roundToInt ((sliderValue - offset) / step);
}

juce::String KivParamEditorNum::getTextForSliderValue (double sliderValue) const
{
    const auto raw = clampRawValue (getRawValueForSliderValue (sliderValue), param->getMax());

    if (const auto* table = findTempoTable (param->tempo))
    {
        const auto firstNoteValue = param->getMax() - table->size() + 1;

        if (raw >= firstNoteValue)
            return (*table)[raw - firstNoteValue];
    }

    // Computed from the raw value rather than the slider's, so that rounding in the slider never shows.
    const auto shown = raw * step + offset;

    if (decimals > 0)
    {
        const auto scale = std::pow (10.0, decimals);
        // Adding 0.0 turns a rounded -0.0 into 0.0, which would otherwise print with its sign.
        return juce::String (std::round (shown * scale) / scale + 0.0, decimals);
    }

    auto number = juce::roundToInt (shown);

    if (param->noZero && number >= 0)
        ++number;

    return juce::String (number);
}

} // namespace dori
