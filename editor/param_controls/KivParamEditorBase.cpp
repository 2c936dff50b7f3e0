#include "editor/param_controls/KivParamEditorBase.h"

#include "editor/model/KivParamInfo.h"

namespace dori
{

namespace
{
constexpr int labelWidth = 120;
} // namespace

KivParamEditorBase::KivParamEditorBase (const std::shared_ptr<KivParamInfo>& p)
    : param (p)
{
    jassert (param != nullptr);
    const auto& name = param->getName();

    if (name.isNotEmpty())
        label.setText (name + ":", juce::dontSendNotification);

    label.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (label);
}

KivParamEditorBase::~KivParamEditorBase() = default;

juce::String KivParamEditorBase::getValueText()
{
    return {};
}

juce::Rectangle<int> KivParamEditorBase::getControlArea() const
{
    auto area = getLocalBounds();
    area.removeFromLeft (getLabelWidth());
    return area;
}

int KivParamEditorBase::getLabelWidth() const
{
    return juce::jmin (labelWidth, getWidth() / 2);
}

void KivParamEditorBase::resized()
{
    label.setBounds (getLocalBounds().withWidth (getLabelWidth()));

    if (control != nullptr)
        control->setBounds (getControlArea());
}

void KivParamEditorBase::setControl (juce::Component* newControl)
{
    control = newControl;
    addAndMakeVisible (control);
    resized();
}

void KivParamEditorBase::storeUserValue (int rawValue)
{
    if (param->getValue() == rawValue)
        return;

    param->setValue (rawValue);
    sendChangeMessage();
}

int KivParamEditorBase::clampRawValue (int rawValue, int max)
{
    return juce::jmax (0, juce::jmin (max, rawValue));
}

} // namespace dori
