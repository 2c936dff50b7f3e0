#include "editor/param_controls/KivParamEditorBool.h"

#include "editor/model/KivParamInfo.h"

namespace dori
{

namespace
{
constexpr int switchWidth = 28;
} // namespace

KivParamEditorBool::KivParamEditorBool (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    const auto& texts = param->getEnumTexts();

    if (texts.size() > 0)
        offLabel.setText (texts[0], juce::dontSendNotification);

    if (texts.size() > 1)
        onLabel.setText (texts[1], juce::dontSendNotification);

    const auto max = param->getMax();
    const auto value = clampRawValue (param->getValue(), max);
    param->setValue (value);

    offLabel.setJustificationType (juce::Justification::centredRight);
    switchButton.setToggleState (value != 0, juce::dontSendNotification);
    // Without a raw value above 0 there is no on side to switch to.
    switchButton.setEnabled (max > 0);

    for (auto* c : { &offLabel, &onLabel })
        c->setTooltip (param->description);

    switchButton.setTooltip (param->description);
    switchButton.onClick = [this] { storeUserValue (switchButton.getToggleState() ? 1 : 0); };

    addAndMakeVisible (offLabel);
    addAndMakeVisible (switchButton);
    addAndMakeVisible (onLabel);
}

KivParamEditorBool::~KivParamEditorBool() = default;

juce::String KivParamEditorBool::getValueText()
{
    const auto state = switchButton.getToggleState() ? 1 : 0;
    const auto& values = param->getEnumValues();
    const auto& texts = param->getEnumTexts();

    for (size_t i = 0; i < juce::jmin (values.size(), texts.size()); ++i)
        if (values[i] == state)
            return texts[i];

    return {};
}

void KivParamEditorBool::resized()
{
    KivParamEditorBase::resized();

    auto area = getControlArea();
    const auto sideWidth = juce::jmax (0, (area.getWidth() - switchWidth) / 2);
    offLabel.setBounds (area.removeFromLeft (sideWidth));
    onLabel.setBounds (area.removeFromRight (sideWidth));
    switchButton.setBounds (area);
}

} // namespace dori
