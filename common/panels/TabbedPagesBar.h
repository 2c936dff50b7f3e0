#pragma once

#include "common/panels/TabbedPagesButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class SvgDrawableButton;

/** The row (or column) of tabs beside a set of pages. It shrinks its tabs down to a minimum scale, moves the
    tabs that still do not fit into a "More..." menu, marks the current tab, and carries two icon buttons
    that ask its listeners to collapse or expand the panel it belongs to.

    Orientation, the side of the pages on which the strip lies: 0 top, 1 bottom, 2 left, 3 right.
*/
class TabbedPagesBar
    : public juce::Component
    , public juce::ChangeBroadcaster
    , public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void collapse() = 0;
        virtual void expand() = 0;
        virtual void currentTabChanged (int newIndex, const juce::String& name) = 0;
    };

    class BehindFrontTabComp;

    explicit TabbedPagesBar (int orientation);
    ~TabbedPagesBar() override;

    int addTab (const juce::String& name, juce::Colour colour, int insertIndex);
    void removeTab (int index, bool animate);
    void moveTab (int from, int to, bool animate);
    void clearTabs();
    void setCurrentTab (int index, bool notify);
    void setTabName (int index, const juce::String& name);

    int getNumTabs() const { return tabs.size(); }
    juce::StringArray getTabNames() const;
    int getCurrentTabIndex() const { return currentTabIndex; }
    juce::String getCurrentTabName() const;
    TabbedPagesButton* getTabButton (int index) const;
    int indexOfTabButton (const TabbedPagesButton*) const;
    juce::Colour getTabBackgroundColour (int index) const;
    void setTabBackgroundColour (int index, juce::Colour colour);
    juce::Rectangle<int> getTargetBounds (TabbedPagesButton*) const;

    int getOrientation() const { return orientation; }
    bool isVertical() const { return orientation == 2 || orientation == 3; }
    void setOrientation (int newOrientation);
    void setMinimumTabScale (double scale);
    void setSliding (bool isSliding);
    bool isSliding() const { return sliding; }
    void setCollapseExpandButtons (int collapseImageId, int expandImageId);
    void setExpandButtonVisible (bool visible);

    juce::Button* getExtrasButton() const { return extrasButton.get(); }
    juce::Button* getCollapseButton() const;
    juce::Button* getExpandButton() const;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Opens the extra-tabs menu, as a click on "More..." does. */
    void showExtraItemsMenu();
    /** Carries out what the extra-tabs menu's item id asks (0 or less: nothing). */
    void extraItemChosen (int result);

    void callCollapse();
    void callExpand();

    virtual void currentTabChanged (int, const juce::String&) {}
    virtual void popupMenuClickOnTab (int, const juce::String&) {}
    virtual TabbedPagesButton* createTabButton (const juce::String& name, int index);

    void resized() override;
    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button*) override;

private:
    struct TabInfo
    {
        std::unique_ptr<TabbedPagesButton> button;
        juce::String name;
        juce::Colour colour;
    };

    void updateTabPositions (bool animate);
    int getLength() const { return isVertical() ? getHeight() : getWidth(); }
    int getDepth() const { return isVertical() ? getWidth() : getHeight(); }

    int orientation;
    std::vector<std::unique_ptr<TabInfo>> tabs;
    double minimumScale = 0.7;
    int currentTabIndex = -1;
    std::unique_ptr<BehindFrontTabComp> behindFrontTab;
    std::unique_ptr<juce::Button> extrasButton;
    std::unique_ptr<SvgDrawableButton> collapseButton, expandButton;
    bool sliding = false;
    juce::Array<Listener*> listeners;
    int visibleTabs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TabbedPagesBar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesBar)
};

/** The line along the strip's edge that faces the pages, behind the front tab; listens to "More...". */
class TabbedPagesBar::BehindFrontTabComp
    : public juce::Component
    , public juce::Button::Listener
{
public:
    explicit BehindFrontTabComp (TabbedPagesBar& owner);

    void paint (juce::Graphics&) override;
    void enablementChanged() override { repaint(); }
    void buttonClicked (juce::Button*) override;

private:
    TabbedPagesBar& owner;
};

} // namespace cmn
