#include "editor/param_controls/KivParamEditorEnum.h"

#include "editor/model/KivParamInfo.h"

#include <limits>

namespace dori
{

KivParamEditorEnum::KivParamEditorEnum (const std::shared_ptr<KivParamInfo>& p)
    : KivParamEditorBase (p)
{
    const auto& values = param->getEnumValues();
    const auto& texts = param->getEnumTexts();
    const auto count = juce::jmin (values.size(), texts.size());

    for (size_t i = 0; i < count; ++i)
    {
        // Entry ids are the value plus one: the largest value has none, as in setValue.
        if (values[i] == std::numeric_limits<int>::max())
            continue;

        const auto itemId = values[i] + 1;

        // The box cannot hold an item id of 0 (it means "nothing selected"), an empty text or a second item
        // of one id; such entries could never be chosen anyway.
        if (itemId != 0 && texts[i].isNotEmpty() && combo.indexOfItemId (itemId) < 0)
            combo.addItem (texts[i], itemId);
    }

    setValue (param->getValue());
    combo.setTooltip (param->description);
    addAndMakeVisible (combo);
    combo.addListener (this);
}

KivParamEditorEnum::~KivParamEditorEnum()
{
    combo.removeListener (this);
}

int KivParamEditorEnum::getValue()
{
    return combo.getSelectedId() - 1;
}

void KivParamEditorEnum::setValue (int rawValue)
{
    // Stored as it is: the pedal's value is kept even when no entry names it.
    param->setValue (rawValue);

    // Entry ids are the value plus one; the largest value has no id and selects nothing, as any unnamed one does.
    combo.setSelectedId (rawValue < std::numeric_limits<int>::max() ? rawValue + 1 : 0, juce::dontSendNotification);
}

juce::String KivParamEditorEnum::getValueText()
{
    // Nothing selected reads -1, which an entry may well have: the text is then still empty.
    return combo.getSelectedId() != 0 ? param->getEnumText (getValue()) : juce::String();
}

void KivParamEditorEnum::layoutControl (juce::Rectangle<int> area)
{
    if (isCompact (area.getHeight()))
    {
        const auto tw = getNameWidth (8, area.getWidth());
        area.removeFromLeft (tw);
    }

    const auto lineHeight = getLineHeight();
    combo.setBounds (area.getX(), area.getY() + (area.getHeight() - lineHeight) / 2, area.getWidth(), lineHeight);
}

void KivParamEditorEnum::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &combo)
        return;

    storeUserEdit();
}

} // namespace dori
