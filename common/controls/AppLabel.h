#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The toolkit's label: the theme's default font, and clicks go through it to what lies below. Its inline
    editor is the toolkit's text box, which keeps Escape and Return to itself so that they end the edit
    instead of closing the dialog around it.
*/
class AppLabel : public juce::Label
{
public:
    explicit AppLabel (const juce::String& componentName = {}, const juce::String& text = {});

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppLabel)
};

} // namespace cmn
