#include "editor/param_controls/KivParamEditorNum.h"

#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivTempoSliderLabel.h"

namespace dori
{

KivParamEditorNum::NumSlider::NumSlider (KivParamEditorNum& o)
    : owner (o)
{
}

double KivParamEditorNum::NumSlider::snapValue (double attemptedValue, DragMode mode)
{
    // A typed value goes where it was typed, inside the zone too.
    if (syncThreshold < 1 || mode == notDragging)
        return attemptedValue;

    const auto current = getValue();

    if (juce::roundToInt (current) < syncThreshold)
        return juce::roundToInt (attemptedValue) > syncThreshold ? (double)syncThreshold : attemptedValue;

    if (attemptedValue < current)
        return juce::jmax (current - getInterval(), getMinimum());

    return juce::jmin (current + getInterval(), getMaximum());
}

juce::Label* KivParamEditorNum::NumSlider::createTextBox()
{
    return owner.createValueLabel (*this);
}

//==============================================================================
KivParamEditorNum::KivParamEditorNum (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    // A record without a range (its "max" defaults to -1) has the one value 0, and a step of 0 or below would
    // give a scale without width: both would divide by nothing on the way to the pedal.
    maxValue = juce::jmax (0, param->getMax());
    offset = param->getDisplayOffset();
    step = param->getDisplayStep() > 0.0 ? param->getDisplayStep() : 1.0;

    knob = std::make_unique<NumSlider> (*this);
    setUpKnob (*knob);
    knob->setRange (offset, maxValue * step + offset, step);
    knob->oneBasedDisplay = param->noZero;
    // The range wrote the box before the one-based rule was known, and an unchanged value writes nothing.
    knob->updateText();
    knob->setValue (param->getValue() * step + offset, juce::dontSendNotification);
    param->setValue (getValue());
    knob->setTooltip (param->description);
    knob->addListener (this);
    knob->flatStyle = readFlatControls();
    addAndMakeVisible (*knob);

    listenToSettings (this);
}

KivParamEditorNum::~KivParamEditorNum()
{
    stopListeningToSettings (this);
    knob->removeListener (this);
}

int KivParamEditorNum::getValue()
{
    return juce::jlimit (minValue, maxValue, juce::roundToInt ((knob->getValue() - offset) / step));
}

void KivParamEditorNum::setValue (int rawValue)
{
    knob->setValue (rawValue * step + offset, juce::dontSendNotification);
    param->setValue (getValue());
}

juce::String KivParamEditorNum::getValueText()
{
    if (auto* tempoLabel = dynamic_cast<KivTempoSliderLabel*> (valueLabel))
        return tempoLabel->getTempoText();

    return knob->getTextFromValue (knob->getValue());
}

void KivParamEditorNum::layoutControl (juce::Rectangle<int> area)
{
    knob->setBounds (getKnobBounds (area));
}

void KivParamEditorNum::sliderValueChanged (KivParamNumControl* slider)
{
    if (slider != knob.get())
        return;

    storeUserEdit();
}

void KivParamEditorNum::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applySettings (*knob);
}

juce::Label* KivParamEditorNum::createValueLabel (NumSlider& slider)
{
    const auto codes = KivTempoSliderLabel::getZoneCodes (param->tempo);

    if (codes.isEmpty())
    {
        slider.syncThreshold = -1;
        valueLabel = new SPKivParamNumControlLabel();
    }
    else
    {
        const auto threshold = juce::roundToInt (maxValue * step + offset) - codes.size() + 1;
        slider.syncThreshold = threshold;
        valueLabel = new KivTempoSliderLabel (threshold, codes);
    }

    return valueLabel;
}

} // namespace dori
