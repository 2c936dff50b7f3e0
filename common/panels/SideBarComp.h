/*
 * Declares a side panel whose position follows from the side fixed at construction and the shown
 * flag. Callers fill it through setContent and setTitleBarComponent, add it to a parent and then
 * call showOrHide, which does nothing before there is a parent. The private listener base keeps it
 * in place when that parent changes size.
 */
#pragma once

#include "common/controls/AppLabel.h"

namespace cmn
{

/** A panel that slides in from the left or right edge of its parent (250 ms), with a title bar, a dismiss
    button and one content component. While shown it can be dragged outward; let go past half its width,
    it hides.
*/
class SideBarComp
    : public juce::Component
    , private juce::ComponentListener
{
public:
    SideBarComp (const juce::String& title, int width, int side);
    ~SideBarComp() override;

    // With deleteWhenRemoved the panel deletes the component when it is replaced or the panel
    // goes; otherwise the caller keeps it and must let it outlive its stay here.
    void setContent (juce::Component* content, bool deleteWhenRemoved);
    void setTitleBarComponent (juce::Component* titleBar, bool keepDismissButton, bool deleteWhenRemoved);
    juce::Component* getContent() const { return content; }
    juce::Component* getTitleBarComponent() const { return titleBar; }
    juce::String getTitleText() const { return titleLabel.getText(); }

    void showOrHide (bool show);
    bool isPanelShowing() const { return shown; }
    bool isOnLeft() const { return onLeft; }
    int getShadowWidth() const { return shadowWidth; }
    void setShadowWidth (int w);
    int getTitleBarHeight() const { return titleBarHeight; }
    void setTitleBarHeight (int h);

    std::function<void()> onPanelMove;
    // Gets the new state as soon as showOrHide is called, before the slide has finished.
    std::function<void (bool)> onPanelShowHide;

    void resized() override;
    void paint (juce::Graphics&) override;
    void parentHierarchyChanged() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void moved() override;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    juce::Rectangle<int> placeInParent() const;
    void replace (juce::Component*& slot, bool& owned, juce::Component* next, bool deleteWhenRemoved);

    AppLabel titleLabel{ "titleLabel" };
    juce::ShapeButton dismissButton{ "dismissButton", juce::Colours::grey, juce::Colours::darkgrey,
                                     juce::Colours::black };
    juce::Component* titleBar = nullptr;
    juce::Component* content = nullptr;
    bool titleBarOwned = false, contentOwned = false;
    bool onLeft;
    bool shown = false;
    int panelWidth;
    int shadowWidth = 15;
    int titleBarHeight = 40;
    bool showDismissButton = true;
    bool dragging = false;
    juce::Rectangle<int> dragStartBounds;
    // Pixels moved outward in the current drag, never negative.
    int amountMoved = 0;
    // The parent this panel listens to, kept so that it can unregister there when it moves to
    // another one.
    juce::Component* watchedParent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBarComp)
};

} // namespace cmn
