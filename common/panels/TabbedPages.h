#pragma once

#include "common/panels/TabbedPagesBar.h"

namespace cmn
{

/** A page container with a tab strip: one page per tab, the current tab's page attached beside the strip,
    the others detached. A page added with deleteWhenNotNeeded is deleted with its tab (the mark lives in the
    page's own properties); any other page stays its caller's.
*/
class TabbedPages : public juce::Component
{
public:
    class ButtonBar;
    class InitialPanelVisiblityChecker;

    explicit TabbedPages (int orientation);
    ~TabbedPages() override;

    int addTab (const juce::String& name, juce::Colour tabColour, juce::Component* page, bool deleteWhenNotNeeded,
                int insertIndex);
    void removeTab (int index);
    void clearTabs();

    int getNumTabs() const;
    juce::StringArray getTabNames() const;
    int getCurrentTabIndex() const;
    juce::String getCurrentTabName() const;
    juce::Colour getTabBackgroundColour (int index) const;
    void setCurrentTab (int index, bool notify);
    void setTabName (int index, const juce::String& name);
    void setTabBackgroundColour (int index, juce::Colour colour);
    juce::Component* getPage (int index) const;
    juce::Component* getCurrentPage() const { return currentPage.getComponent(); }
    void setTabNameForPage (juce::Component* component, const juce::String& name);

    void setOrientation (int orientation);
    void setTabBarDepth (int depth);
    int getTabBarDepth() const { return tabDepth; }
    void setOutlineThickness (int thickness);
    void setIndent (int indent);
    void setSliding (bool isSliding);
    bool isSliding() const { return sliding; }
    void setCollapseExpandButtons (int collapseImageId, int expandImageId);
    void setExpandButtonVisible (bool visible);

    TabbedPagesBar& getTabStrip();

    virtual void currentTabChanged (int, const juce::String&) {}
    virtual void popupMenuClickOnTab (int, const juce::String&) {}
    virtual TabbedPagesButton* createTabButton (const juce::String& name, int index);

    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The property that marks a page to be deleted with its tab. */
    static const juce::Identifier deleteWhenNotNeededProperty;

private:
    friend class ButtonBar;
    void changeCurrentPage (int index, const juce::String& name);
    static bool shouldDelete (juce::Component* page);

    std::unique_ptr<ButtonBar> strip;
    juce::Array<juce::Component::SafePointer<juce::Component>> pages;
    juce::Component::SafePointer<juce::Component> currentPage;
    int tabDepth = 30;
    int outlineThickness = 1;
    int edgeIndent = 0;
    bool sliding = false;
    std::unique_ptr<InitialPanelVisiblityChecker> checker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TabbedPages)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPages)
};

/** The pages' strip: passes valid tab changes, tab menus and tab-button making to its owner. */
class TabbedPages::ButtonBar : public TabbedPagesBar
{
public:
    ButtonBar (TabbedPages& owner, int orientation);

    void currentTabChanged (int index, const juce::String& name) override;
    void popupMenuClickOnTab (int index, const juce::String& name) override;
    TabbedPagesButton* createTabButton (const juce::String& name, int index) override;

private:
    TabbedPages& owner;
};

/** Until the pages first show, makes sure that their current page is visible then. */
class TabbedPages::InitialPanelVisiblityChecker : public juce::Timer
{
public:
    explicit InitialPanelVisiblityChecker (TabbedPages& pages);
    void timerCallback() override;

private:
    juce::WeakReference<TabbedPages> pages;
};

} // namespace cmn
