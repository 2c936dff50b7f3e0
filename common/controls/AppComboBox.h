#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** The toolkit's combo box: it tracks the pointer itself so that its face shows hover, and drops that look
    while its popup is open (the popup takes the mouse, so no exit would arrive).
*/
class AppComboBox : public juce::ComboBox
{
public:
    explicit AppComboBox (const juce::String& componentName = {});

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void showPopup() override;
    void paint (juce::Graphics&) override;

    void setMouseOver (bool over);
    bool getMouseOver() const { return isMouseOver; }

protected:
    bool isMouseOver = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppComboBox)
};

} // namespace cmn
