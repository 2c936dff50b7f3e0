#pragma once

#include "editor/param_controls/KivParamEditorBase.h"

namespace dori
{

/** The row of a list parameter (type 4): a rotary control over the raw values 0..max that shows, for each
    raw value, the entry at that place in the parameter's comma-separated list. Making the row brings the
    parameter's raw value into 0..max.
*/
class KivParamEditorNumList : public KivParamEditorBase
{
public:
    explicit KivParamEditorNumList (const std::shared_ptr<KivParamInfo>& param);
    ~KivParamEditorNumList() override;

    /** The list entry at the raw value; empty when the list is shorter. */
    juce::String getValueText() override;

    juce::Slider& getSlider() { return slider; }
    const juce::StringArray& getEntries() const { return entries; }

private:
    juce::StringArray entries;
    juce::Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivParamEditorNumList)
};

} // namespace dori
