#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A text button with a drop-down arrow; its owner's click listener opens the menu. */
class PopupMenuButton : public juce::TextButton
{
public:
    PopupMenuButton (const juce::String& buttonName, const juce::String& toolTip, bool showText);

    virtual void drawButtonLabel (juce::Graphics&, int x, int width, bool isMouseOver, bool isButtonDown);
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    bool showText;

protected:
    void clicked() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PopupMenuButton)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuButton)
};

} // namespace cmn
