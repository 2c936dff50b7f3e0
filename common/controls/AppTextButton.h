#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The toolkit's text button, painted by the look-and-feel. */
class AppTextButton : public juce::TextButton
{
public:
    explicit AppTextButton (const juce::String& buttonName = {}, const juce::String& tooltip = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTextButton)
};

} // namespace cmn
