#pragma once

#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

/** The row of an enumeration parameter (type 2): a drop-down list of the enumeration texts whose item ids
    are the entry values + 1. Making the row leaves the parameter's value as it is, even when no entry
    matches it.
*/
class KivParamEditorEnum : public KivParamEditorBase
{
public:
    explicit KivParamEditorEnum (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorEnum() override;

    /** The text of the entry whose value is the selected one; empty when none is. */
    juce::String getValueText() override;

    juce::ComboBox& getComboBox() { return comboBox; }

private:
    juce::ComboBox comboBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorEnum)
};

} // namespace dori
