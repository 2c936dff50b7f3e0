#pragma once

#include "common/controls/AppLabel.h"
#include "editor/param_controls/KivParamBoolControl.h"
#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

/** The row of a switch parameter (type 3): the first entry's text, the switch, the second entry's text.
    Making the row brings the stored value into 0..max; any value above 0 is on.
*/
class KivParamEditorBool
    : public KivParamEditorBase
    , private juce::Button::Listener
    , private juce::ChangeListener
{
public:
    explicit KivParamEditorBool (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorBool() override;

    int getValue() override;
    void setValue (int rawValue) override;
    void layoutControl (juce::Rectangle<int> area) override;

    /** The text of the entry whose value is the switch's state; empty when no entry has it. */
    juce::String getValueText() override;

    KivParamBoolControl& getSwitch() { return control; }
    juce::String getOffText() const { return offLabel.getText(); }
    juce::String getOnText() const { return onLabel.getText(); }

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    cmn::AppLabel offLabel;
    cmn::AppLabel onLabel;
    KivParamBoolControl control;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorBool)
};

} // namespace dori
