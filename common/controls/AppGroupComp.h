#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A group frame; its outline comes from the look-and-feel. */
class AppGroupComp : public juce::GroupComponent
{
public:
    explicit AppGroupComp (const juce::String& labelText = {}, const juce::String& componentName = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppGroupComp)
};

} // namespace cmn
