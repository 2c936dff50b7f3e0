#pragma once

#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

/** The row of a switch parameter (type 3): a switch between the first enumeration text (off, raw 0) and
    the second (on, raw nonzero). Making the row brings the parameter's raw value into 0..max.
*/
class KivParamEditorBool : public KivParamEditorBase
{
public:
    explicit KivParamEditorBool (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorBool() override;

    /** The text of the entry whose value is the switch state, 0 or 1; empty when none is. */
    juce::String getValueText() override;

    juce::ToggleButton& getSwitch() { return switchButton; }
    juce::String getOffText() const { return offLabel.getText(); }
    juce::String getOnText() const { return onLabel.getText(); }

    void resized() override;

private:
    juce::Label offLabel;
    juce::ToggleButton switchButton;
    juce::Label onLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorBool)
};

} // namespace dori
