#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The toolkit's text box. Escape and Return go on to its parents (a dialog closes on them), and its font
    is the theme's default one, or its label's while it edits a label, also after a change of theme.
*/
class AppTextEditor : public juce::TextEditor
{
public:
    explicit AppTextEditor (const juce::String& componentName = {}, juce::juce_wchar passwordCharacter = 0);

    void lookAndFeelChanged() override;
    void updateFont();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTextEditor)
};

} // namespace cmn
