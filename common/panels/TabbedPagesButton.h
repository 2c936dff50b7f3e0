#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class TabbedPagesBar;

/** One tab of a tab strip. A right click asks the strip for the tab's menu; a click on the current tab asks
    the strip's listeners to collapse, a click on another tab selects it.
*/
class TabbedPagesButton : public juce::Button
{
public:
    TabbedPagesButton (const juce::String& name, TabbedPagesBar& owner);
    ~TabbedPagesButton() override;

    void setExtraComponent (juce::Component* component, int placement);
    int getIndex() const;
    juce::Colour getTabBackgroundColour() const;
    bool isFrontTab() const { return getToggleState(); }
    juce::Rectangle<int> getActiveArea() const;

    virtual void setFrontTab (bool isFront);
    virtual void drawTabText (juce::Graphics&, const juce::Rectangle<float>& textArea, bool isMouseOver,
                              bool isMouseDown);
    virtual juce::Rectangle<int> getTextArea() const;
    virtual int getBestTabLength (int depth);
    virtual void createTabShape (juce::Path&);
    virtual int getTabIndent (int depth) const;

    bool hitTest (int x, int y) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    int overlapPixels = 0;

protected:
    void clicked (const juce::ModifierKeys&) override;

    TabbedPagesBar& owner;

private:
    int getDepth() const;
    juce::Rectangle<int> getExtraSlice() const;

    std::unique_ptr<juce::Component> extraComponent;
    int extraPlacement = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesButton)
};

} // namespace cmn
