#pragma once

#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/param_controls/KivParamEnumControl.h"

namespace dori
{

/** The row of an enumeration parameter (type 2): a drop-down of the parameter's entries, each entry's value
    plus one as its item id. The stored value is never changed by making the row: a value without an entry
    shows nothing selected.
*/
class KivParamEditorEnum
    : public KivParamEditorBase
    , private juce::ComboBox::Listener
{
public:
    explicit KivParamEditorEnum (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorEnum() override;

    /** The selected entry's value; -1 when nothing is selected. */
    int getValue() override;
    void setValue (int rawValue) override;
    void layoutControl (juce::Rectangle<int> area) override;
    juce::String getValueText() override;

    KivParamEnumControl& getComboBox() { return combo; }

private:
    void comboBoxChanged (juce::ComboBox*) override;

    KivParamEnumControl combo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorEnum)
};

} // namespace dori
