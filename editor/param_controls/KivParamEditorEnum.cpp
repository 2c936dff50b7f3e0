#include "editor/param_controls/KivParamEditorEnum.h"

#include "editor/model/KivParamInfo.h"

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
        const auto itemId = values[i] + 1;

        // The list cannot hold an item id of 0 (it means "nothing selected"), an empty text or a second
        // item of one id; such entries could never be chosen anyway.
        if (itemId != 0 && texts[i].isNotEmpty() && comboBox.indexOfItemId (itemId) < 0)
            comboBox.addItem (texts[i], itemId);
    }

    comboBox.setSelectedId (param->getValue() + 1, juce::dontSendNotification);
    comboBox.setTooltip (param->description);
    comboBox.onChange = [this]
    {
        if (const auto id = comboBox.getSelectedId(); id != 0)
            storeUserValue (id - 1);
    };

    setControl (&comboBox);
}

KivParamEditorEnum::~KivParamEditorEnum() = default;

juce::String KivParamEditorEnum::getValueText()
{
    const auto id = comboBox.getSelectedId();

    if (id == 0)
        return {};

    const auto& values = param->getEnumValues();
    const auto& texts = param->getEnumTexts();

    for (size_t i = 0; i < juce::jmin (values.size(), texts.size()); ++i)
        if (values[i] == id - 1)
            return texts[i];

    return {};
}

} // namespace dori
