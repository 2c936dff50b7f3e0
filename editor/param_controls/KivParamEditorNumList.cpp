/*
 * Lets a knob run over list positions while the user sees and types the list's texts. The knob
 * subclass passes both conversions, value to text and text to value, to the owning row, which
 * holds the split list. The parameter stores the position, not the text. Turning the knob reaches
 * the parameter through sliderValueChanged and the base class.
 */
#include "editor/param_controls/KivParamEditorNumList.h"

#include "editor/model/KivParamInfo.h"

namespace dori
{

KivParamEditorNumList::RotaryEnumControl::RotaryEnumControl (KivParamEditorNumList& o)
    : owner (o)
{
}

juce::String KivParamEditorNumList::RotaryEnumControl::getTextFromValue (double value)
{
    return owner.getTextAt (value);
}

double KivParamEditorNumList::RotaryEnumControl::getValueFromText (const juce::String& text)
{
    return owner.indexFromText (text);
}

//==============================================================================
KivParamEditorNumList::KivParamEditorNumList (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    // The list is split before the knob exists, because the knob asks the row for its texts. No
    // quote characters are given, so quotes count as text, and an empty entry between two commas
    // keeps its place, so later positions do not shift.
    valueTexts.addTokens (param->list, ",", {});
    // A record without a range (its "max" defaults to -1) has the one value 0.
    maxValue = juce::jmax (0, param->getMax());

    knob = std::make_unique<RotaryEnumControl> (*this);
    setUpKnob (*knob);
    knob->setRange (0.0, maxValue, 1.0);
    knob->oneBasedDisplay = param->noZero;
    knob->setValue (juce::jlimit (0, maxValue, param->getValue()), juce::dontSendNotification);
    // The box was written before the texts were known to the knob's first value.
    knob->updateText();
    param->setValue (getValue());
    knob->setTooltip (param->description);
    knob->addListener (this);
    knob->flatStyle = readFlatControls();
    addAndMakeVisible (*knob);

    listenToSettings (this);
}

KivParamEditorNumList::~KivParamEditorNumList()
{
    stopListeningToSettings (this);
    knob->removeListener (this);
}

int KivParamEditorNumList::getValue()
{
    return juce::jlimit (minValue, maxValue, juce::roundToInt (knob->getValue()));
}

void KivParamEditorNumList::setValue (int rawValue)
{
    knob->setValue (juce::jlimit (0, maxValue, rawValue), juce::dontSendNotification);
    param->setValue (getValue());
}

juce::String KivParamEditorNumList::getValueText()
{
    return getTextAt (knob->getValue());
}

juce::String KivParamEditorNumList::getTextAt (double value) const
{
    // An index past the last text reads as an empty text.
    return valueTexts[juce::jlimit (0, maxValue, juce::roundToInt (value))];
}

// An exact match wins over numbers. With the list "10,20,50", typing 20 gives 1; 30 matches
// nothing, lies above 20 and not above 50, and gives 2; 5 gives 0 and 70 gives 2. A text without a
// leading number counts as 0.
int KivParamEditorNumList::indexFromText (const juce::String& text) const
{
    for (int i = 0; i < valueTexts.size(); ++i)
        if (valueTexts[i].equalsIgnoreCase (text))
            return i;

    if (valueTexts.isEmpty())
        return 0;

    const auto number = text.getDoubleValue();

    if (number <= valueTexts[0].getDoubleValue())
        return 0;

    const auto last = valueTexts.size() - 1;

    if (number >= valueTexts[last].getDoubleValue())
        return last;

    // The lower bound is exclusive and the upper inclusive, so a number equal to an entry picks
    // that entry and not the next.
    for (int i = 1; i <= last; ++i)
        if (valueTexts[i - 1].getDoubleValue() < number && number <= valueTexts[i].getDoubleValue())
            return i;

    return 0;
}

void KivParamEditorNumList::layoutControl (juce::Rectangle<int> area)
{
    knob->setBounds (getKnobBounds (area));
}

void KivParamEditorNumList::sliderValueChanged (KivParamNumControl* slider)
{
    if (slider != knob.get())
        return;

    storeUserEdit();
}

void KivParamEditorNumList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applySettings (*knob);
}

} // namespace dori
