#pragma once

#include "common/controls/SlidingContainer.h"
#include "common/panels/TabbedPages.h"

namespace cmn
{

/** A panel that docks to one side of a host and shows tabbed pages: open (full thickness), collapsed (only its
    tab strip) or floating (laid over the host's content, collapsing by itself when the user works elsewhere).
    It slides between open and collapsed, may carry a drag edge for resizing, and keeps its state, current tab
    and thickness in the settings under the key prefix its subclass names: "<prefix>.state", ".tab" and
    ".thickness".

    Sides: 0 left, 1 right, 2 top, 3 bottom. States: 0 none (before docking), 1 open, 2 recorded only,
    3 collapsed.
*/
class BaseDockingPanel
    : public juce::Component
    , public TabbedPagesBar::Listener
    , public SlidingContainer
    , private juce::Timer
{
public:
    static constexpr int slideMilliseconds = 100;
    static constexpr int autoCollapseMilliseconds = 250;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dockingPanelBoundsChanging (BaseDockingPanel*, const juce::Rectangle<int>& newBounds,
                                                 bool animate) = 0;
        virtual void dockingPanelTabChanged (BaseDockingPanel*, int) {}
        virtual void dockingPanelStateChanged (BaseDockingPanel*, int) {}
        virtual void dockingPanelOverlapModeChanged (BaseDockingPanel*, bool) {}
    };

    class Resizabler;
    class PanelAnimator;
    class DockingPanelTabbedPages;
    class BaseTabbedPage;

    BaseDockingPanel (juce::Component* host, bool withTabbedPages);
    ~BaseDockingPanel() override;

    void dock (int side, bool resizable, int initialState);
    int addPage (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded, int insertIndex);
    void setTabName (int index, const juce::String& name);
    void setTabNameForPage (juce::Component* component, const juce::String& name);
    int getCurrentTabIndex() const;
    bool isCurrentTab (int index) const;
    void setCurrentTab (int index, bool notify);
    void tabClicked (int index);

    virtual void setState (int newState, bool animate, bool notify);
    int getState() const { return state; }
    int getSide() const { return side; }
    void collapse() override;
    void expand() override;
    void collapseFloating();
    void setOverlapMode (bool floating, bool notify);
    bool isFloating() const { return floating; }

    void layoutIn (juce::Rectangle<int>& area, int thickness);
    int getThickness() const;
    int getExpandedThickness() const { return thickness; }
    void setThickness (int newThickness);
    static int getTabStripThickness();
    void setResizerThickness (int newThickness);
    bool isResizerVisible() const;
    Resizabler* getResizer() const { return resizer.get(); }
    bool isSliding() const override;
    void toggleVisibility();
    void getSavedStateAndTab (int& savedState, int& savedTab);
    TabbedPages* getPages() const;

    void addListener (Listener*);
    void removeListener (Listener*);
    void notifyListenersAboutShateChanges();

    void currentTabChanged (int index, const juce::String& name) override;
    void lookAndFeelChanged() override { repaint(); }
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

protected:
    virtual void createPages() = 0;
    virtual const juce::String& getSettingsKey() const = 0;
    virtual int getDefaultThickness() const = 0;
    virtual int getMinimumThickness() const = 0;
    virtual int getMaximumThickness() const = 0;
    virtual int getDefaultState() const { return 1; }
    virtual TabbedPagesButton* createTabButton (const juce::String& name, TabbedPagesBar& bar);

private:
    friend class Resizabler;
    friend class PanelAnimator;
    friend class DockingPanelTabbedPages;

    void timerCallback() override;
    void open (bool animate);
    void collapseNow (bool animate);
    void slideTo (int newThickness, bool animate);
    void slideFinished();
    void placeResizer();
    void resizeEnded();
    void writeSetting (const juce::String& suffix, int value);
    int readSetting (const juce::String& suffix, int fallback);
    void postTabNotification (int index);
    void postStateNotification();
    void postOverlapNotification();
    template<typename Function>
    void callListeners (Function&& f);

    juce::Component* host;
    int side = 2;
    int state = 0;
    int thickness = 100;
    bool resizable = false;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<Resizabler> resizer;
    int resizerThickness = 6;
    bool floating = false;
    std::unique_ptr<DockingPanelTabbedPages> pages;
    juce::Array<Listener*> listeners;
    std::unique_ptr<PanelAnimator> panelAnimator;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BaseDockingPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseDockingPanel)
};

/** The drag edge of a resizable panel, a child of the host along the panel's inner edge. */
class BaseDockingPanel::Resizabler : public juce::Component
{
public:
    Resizabler (BaseDockingPanel& panel, juce::ComponentBoundsConstrainer* constrainer, int edge);

    int getEdge() const { return edge; }
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    BaseDockingPanel& panel;
    juce::ComponentBoundsConstrainer* constrainer;
    juce::Rectangle<int> startBounds;
    int edge;
};

/** Follows the shared animator while the panel slides, to finish the slide when it ends. */
class BaseDockingPanel::PanelAnimator : public juce::ChangeListener
{
public:
    explicit PanelAnimator (BaseDockingPanel& owner);
    ~PanelAnimator() override;

    void startListening();
    void stopListening();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    BaseDockingPanel& owner;
    bool listening = false;
};

/** The panel's pages; new tabs come from the panel. */
class BaseDockingPanel::DockingPanelTabbedPages : public TabbedPages
{
public:
    explicit DockingPanelTabbedPages (BaseDockingPanel& panel);
    TabbedPagesButton* createTabButton (const juce::String& name, int index) override;

private:
    BaseDockingPanel& panel;
};

/** A page that fills itself with the window background. */
class BaseDockingPanel::BaseTabbedPage : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};

} // namespace cmn
