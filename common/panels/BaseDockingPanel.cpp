/*
 * Docks a panel to one side of a host component and lets it open, collapse to its tab strip, float
 * over its neighbours and be resized by a handle. State 1 is open and state 3 collapsed; setState
 * switches between them, stores the result and tells the listeners later through the message
 * queue. Sizes are changed by slideTo, either at once or through an animator shared by all panels.
 * Side, state, thickness and tab are read back from the settings when dock is called, so a panel
 * is docked before it is used. The handle is a child of the host, not of the panel, and has to be
 * placed, shown and removed separately.
 */
#include "common/panels/BaseDockingPanel.h"
#include "common/app/AppBase.h"

namespace cmn
{

namespace
{
// One animator for every panel of the process: made by the first panel, deleted with the last.
std::unique_ptr<juce::ComponentAnimator> sharedAnimator;
// A plain counter, so panels must be made and deleted on the message thread, like other
// components.
int panelsAlive = 0;

// Valid only while at least one panel exists, since the last one deletes the animator.
juce::ComponentAnimator& animator()
{
    return *sharedAnimator;
}
} // namespace

//==============================================================================
BaseDockingPanel::Resizabler::Resizabler (BaseDockingPanel& p, juce::ComponentBoundsConstrainer* c, int e)
    : panel (p)
    , constrainer (c)
    , edge (e)
{
    setWantsKeyboardFocus (false);
    setRepaintsOnMouseActivity (true);
    // The edges are 0 left, 1 right, 2 top and 3 bottom; those below 2 are dragged sideways.
    setMouseCursor (edge < 2 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
}

void BaseDockingPanel::Resizabler::paint (juce::Graphics& g)
{
    getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(), edge < 2, isMouseOver(),
                                                      isMouseButtonDown());
}

void BaseDockingPanel::Resizabler::mouseDown (const juce::MouseEvent&)
{
    // Drag distances count from the mouse press, so each step starts again from these bounds.
    // Adding them to the current bounds would count earlier movement twice.
    startBounds = panel.getBounds();

    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void BaseDockingPanel::Resizabler::mouseDrag (const juce::MouseEvent& e)
{
    auto r = startBounds;
    const auto dx = e.getDistanceFromDragStartX(), dy = e.getDistanceFromDragStartY();

    switch (edge)
    {
        case 0:
            // The moving edge stops at the opposite one: with the right edge at 300 and x at 100,
            // a drag of 250 gives a left edge of 300 and a width of 0.
            r.setLeft (juce::jmin (r.getRight(), r.getX() + dx));
            break;
        case 1:
            r.setWidth (juce::jmax (0, r.getWidth() + dx));
            break;
        case 2:
            r.setTop (juce::jmin (r.getBottom(), r.getY() + dy));
            break;
        default:
            r.setHeight (juce::jmax (0, r.getHeight() + dy));
            break;
    }

    // The four flags are top, left, bottom and right. They tell the constrainer which edge moves,
    // so that applying a limit shifts that edge and leaves the docked one in place.
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (&panel, r, edge == 2, edge == 0, edge == 3, edge == 1);
    else
        panel.setBounds (r);
}

void BaseDockingPanel::Resizabler::mouseUp (const juce::MouseEvent&)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();

    // The thickness is stored once, at the end of the drag, and not for every mouse move.
    panel.resizeEnded();
    repaint();
}

//==============================================================================
BaseDockingPanel::PanelAnimator::PanelAnimator (BaseDockingPanel& o)
    : owner (o)
{
}

BaseDockingPanel::PanelAnimator::~PanelAnimator()
{
    stopListening();
}

void BaseDockingPanel::PanelAnimator::startListening()
{
    // The flag keeps registering and unregistering paired when a new slide starts before the last
    // one has ended.
    if (! listening && sharedAnimator != nullptr)
    {
        sharedAnimator->addChangeListener (this);
        listening = true;
    }
}

void BaseDockingPanel::PanelAnimator::stopListening()
{
    // The animator may not exist any more, but the flag must be cleared all the same.
    if (listening && sharedAnimator != nullptr)
        sharedAnimator->removeChangeListener (this);

    listening = false;
}

void BaseDockingPanel::PanelAnimator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator is shared, so this is also called when another panel's slide starts or ends.
    // Only the end of this panel's own slide counts.
    if (! animator().isAnimating (&owner))
        owner.slideFinished();
}

//==============================================================================
BaseDockingPanel::DockingPanelTabbedPages::DockingPanelTabbedPages (BaseDockingPanel& p)
    : TabbedPages (0)
    , panel (p)
{
}

TabbedPagesButton* BaseDockingPanel::DockingPanelTabbedPages::createTabButton (const juce::String& name, int)
{
    // The tab strip asks the panel for its buttons, so the panel decides what kind of button a tab
    // gets.
    return panel.createTabButton (name, getTabStrip());
}

void BaseDockingPanel::BaseTabbedPage::paint (juce::Graphics& g)
{
    g.fillAll (AppBase::getLookAndFeel().windowBackgroundColour);
}

//==============================================================================
BaseDockingPanel::BaseDockingPanel (juce::Component* h, bool withTabbedPages)
    : host (h)
{
    setOpaque (true);

    // The count is tested before it goes up, so only the first panel makes the animator.
    if (panelsAlive++ == 0)
        sharedAnimator = std::make_unique<juce::ComponentAnimator>();

    panelAnimator = std::make_unique<PanelAnimator> (*this);

    if (withTabbedPages)
    {
        pages = std::make_unique<DockingPanelTabbedPages> (*this);
        pages->setOutlineThickness (0);
        pages->setTabBarDepth (getTabStripThickness());
        pages->getTabStrip().setMinimumTabScale (1.0);
        addAndMakeVisible (pages.get());
    }
}

BaseDockingPanel::~BaseDockingPanel()
{
    // The strip goes away only further down, so the panel stops listening first and gets no tab
    // changes while it is being torn down.
    if (pages != nullptr)
        pages->getTabStrip().removeListener (this);

    stopTimer();
    // Its destructor unregisters from the shared animator, so it goes before the animator can be
    // deleted below.
    panelAnimator.reset();

    // Other panels may keep the animator alive, so this panel's slide has to be dropped. The false
    // leaves the bounds where they are.
    if (sharedAnimator != nullptr)
        sharedAnimator->cancelAnimation (this, false);

    if (--panelsAlive == 0)
        sharedAnimator.reset();

    pages.reset();

    // The handle belongs to the host's children, so it does not disappear with the panel's own.
    if (resizer != nullptr)
        if (auto* parent = resizer->getParentComponent())
            parent->removeChildComponent (resizer.get());

    resizer.reset();
}

TabbedPages* BaseDockingPanel::getPages() const
{
    return pages.get();
}

TabbedPagesButton* BaseDockingPanel::createTabButton (const juce::String& name, TabbedPagesBar& bar)
{
    return new TabbedPagesButton (name, bar);
}

int BaseDockingPanel::getTabStripThickness()
{
    const auto u = (float)AppBase::getFontHeightUnit();
    const auto standard = (float)juce::roundToInt (1.7f * u);
    // A font unit of 20 gives a standard strip of 34, and 34 + 0.67 rounds to 35.
    return juce::roundToInt (standard + 0.03333f * u);
}

void BaseDockingPanel::writeSetting (const juce::String& suffix, int value)
{
    // Does not create the application object, so a panel that outlives it, or runs without
    // settings, drops the value quietly.
    if (auto* app = AppBase::getInstanceWithoutCreating())
        if (auto* settings = app->getSettings())
            settings->setValue (getSettingsKey() + suffix, value);
}

int BaseDockingPanel::readSetting (const juce::String& suffix, int fallback)
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        if (auto* settings = app->getSettings())
            return settings->getIntValue (getSettingsKey() + suffix, fallback);

    return fallback;
}

void BaseDockingPanel::getSavedStateAndTab (int& savedState, int& savedTab)
{
    // The defaults apply only when nothing is stored; dock checks what comes back before using it.
    savedState = readSetting (".state", getDefaultState());
    savedTab = readSetting (".tab", 0);
}

// Attaches the panel to side 0 left, 1 right, 2 top or 3 bottom. An initial state of 0 asks for
// the saved state and tab; another value is used as given and starts on tab 0.
void BaseDockingPanel::dock (int newSide, bool isResizable, int initialState)
{
    side = newSide;
    resizable = isResizable;

    if (host != nullptr)
        host->addAndMakeVisible (this);

    if (resizable)
    {
        // Only the size across the docked edge is limited; the length along it follows the host.
        if (side < 2)
        {
            constrainer.setMaximumWidth (getMaximumThickness());
            constrainer.setMinimumWidth (getMinimumThickness());
        }
        else
        {
            constrainer.setMaximumHeight (getMaximumThickness());
            constrainer.setMinimumHeight (getMinimumThickness());
        }

        // The handle sits on the edge facing the host's middle: a left panel (side 0) is dragged
        // by its right edge (1), a top panel (2) by its bottom edge (3).
        static constexpr int innerEdges[] = { 1, 0, 3, 2 };

        // Docking again replaces the handle, and the old one must leave the host first.
        if (resizer != nullptr)
            if (auto* parent = resizer->getParentComponent())
                parent->removeChildComponent (resizer.get());

        resizer = std::make_unique<Resizabler> (*this, &constrainer, innerEdges[juce::jlimit (0, 3, side)]);

        // Added hidden; opening the panel shows it and collapsing hides it.
        if (host != nullptr)
            host->addChildComponent (resizer.get());

        // It covers a strip of the panel itself, so it has to stay in front to receive the mouse.
        resizer->setAlwaysOnTop (true);
    }

    auto newState = initialState;
    auto tab = 0;

    if (initialState == 0)
    {
        getSavedStateAndTab (newState, tab);

        // A stored 0 is no state of its own, so it falls back to the default like a missing value.
        if (newState == 0)
            newState = getDefaultState();
    }

    if (pages != nullptr)
    {
        // The pages must exist before the saved tab can be checked against them. A tab of -1,
        // meaning none, is kept for a collapsed panel but becomes 0 in state 1 or 2.
        createPages();

        static constexpr int icons[4][2] = { { 32, 33 }, { 33, 32 }, { 8, 0 }, { 31, 34 } };
        pages->setCollapseExpandButtons (icons[juce::jlimit (0, 3, side)][0], icons[juce::jlimit (0, 3, side)][1]);

        // A tab without a page stands for a command (the left bar's online tab), never for a place to return to.
        if (tab >= pages->getNumTabs() || ((newState == 1 || newState == 2) && tab < 0) ||
            (tab >= 0 && pages->getPage (tab) == nullptr))
            tab = 0;

        pages->getTabStrip().addListener (this);
        pages->setCurrentTab (tab, true);
    }

    // A stored thickness is the user's drag, or a hand-edited file: it never leaves the panel's own limits.
    thickness = resizable ? juce::jlimit (getMinimumThickness(), getMaximumThickness(),
                                          readSetting (".thickness", getDefaultThickness()))
                          : getDefaultThickness();
    // Comes after the thickness is known, because opening slides to it. The panel appears in
    // place, without animation.
    setState (newState, false, true);
}

int BaseDockingPanel::addPage (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded,
                               int insertIndex)
{
    // A panel built without tabs takes no pages, and -1 tells the caller that nothing was added.
    if (pages == nullptr)
        return -1;

    return pages->addTab (name, AppBase::getLookAndFeel().windowBackgroundColour, page, deleteWhenNotNeeded,
                          insertIndex);
}

void BaseDockingPanel::setTabName (int index, const juce::String& name)
{
    if (pages != nullptr)
        pages->setTabName (index, name);
}

void BaseDockingPanel::setTabNameForPage (juce::Component* component, const juce::String& name)
{
    if (pages != nullptr)
        pages->setTabNameForPage (component, name);
}

int BaseDockingPanel::getCurrentTabIndex() const
{
    return pages != nullptr ? pages->getCurrentTabIndex() : -1;
}

bool BaseDockingPanel::isCurrentTab (int index) const
{
    return pages != nullptr && pages->getCurrentTabIndex() == index;
}

void BaseDockingPanel::setCurrentTab (int index, bool notify)
{
    // Setting the current tab again sends no notification and writes no setting.
    if (pages != nullptr && pages->getCurrentTabIndex() != index)
        pages->setCurrentTab (index, notify);
}

void BaseDockingPanel::tabClicked (int index)
{
    if (pages == nullptr)
        return;

    // A click on the open tab closes the panel. Collapsing deselects the tab, so in a collapsed
    // panel a click on a tab goes to the other branch and opens it through currentTabChanged.
    if (index == pages->getCurrentTabIndex())
        collapse();
    else
        pages->setCurrentTab (index, true);
}

void BaseDockingPanel::setState (int newState, bool animate, bool notify)
{
    // An unchanged state is neither announced nor stored again.
    if (newState == state)
        return;

    // States 3 and 1 move the panel, while state 2 is only recorded and leaves the bounds alone.
    if (newState == 3)
        collapseNow (animate);
    else if (newState == 1)
        open (animate);
    else if (newState == 2)
        state = 2;

    if (notify)
        postStateNotification();

    writeSetting (".state", newState);
}

void BaseDockingPanel::open (bool animate)
{
    if (resizer != nullptr)
        resizer->setVisible (true);

    if (pages != nullptr)
    {
        if (animate)
            pages->setSliding (true);

        pages->setOrientation (0);

        if (animate)
            pages->setSliding (false);
    }

    // The state changes only after this call, so listeners told about the new bounds still find
    // the old state.
    slideTo (thickness, animate);
    state = 1;

    // An overlapping panel collapses once the focus is elsewhere. It therefore takes the focus
    // first and then starts the timer that watches it.
    if (pages != nullptr && floating)
    {
        if (auto* page = pages->getCurrentPage())
        {
            page->setVisible (true);

            if (page->isShowing())
                page->grabKeyboardFocus();

            startTimer (autoCollapseMilliseconds);
        }
    }

    if (pages != nullptr)
        pages->setExpandButtonVisible (false);
}

void BaseDockingPanel::collapseNow (bool animate)
{
    if (resizer != nullptr)
        resizer->setVisible (false);

    if (pages != nullptr)
    {
        if (animate)
            pages->setSliding (true);

        // Deselected without a notification: currentTabChanged would otherwise store -1 as the tab
        // to come back to.
        pages->getTabStrip().setCurrentTab (-1, false);

        // Only left and right panels change orientation when collapsed; top and bottom ones keep
        // theirs.
        if (side < 2)
            pages->setOrientation (3);

        if (animate)
            pages->setSliding (false);
    }

    // The thickness field is left as it was, so opening again returns to the former size.
    slideTo (getTabStripThickness(), animate);
    state = 3;

    if (pages != nullptr)
    {
        // A collapsed panel has nothing left to collapse, so the focus check can rest until it
        // opens.
        stopTimer();
        pages->setExpandButtonVisible (true);
    }
}

// Changes the size across the docked side and keeps the outer edge still. A right panel from 700
// to 1000 that collapses to 35 gets x 965 and width 35.
void BaseDockingPanel::slideTo (int t, bool animate)
{
    auto target = getBounds();

    switch (side)
    {
        case 0:
            target.setWidth (juce::jmax (0, t));
            break;
        case 2:
            target.setHeight (juce::jmax (0, t));
            break;
        case 1:
            target = { juce::jmax (0, target.getRight() - t), target.getY(), t, target.getHeight() };
            break;
        default:
            target = { target.getX(), juce::jmax (0, target.getBottom() - t), target.getWidth(), t };
            break;
    }

    juce::WeakReference<BaseDockingPanel> self (this);
    // Listeners get the target before the panel moves, so they can arrange their own content for
    // the final bounds.
    callListeners ([&] (Listener& l) { l.dockingPanelBoundsChanging (this, target, animate); });

    if (self == nullptr)
        return;

    // A panel that is not on screen goes straight to its target, since nobody would see the slide.
    if (animate && isShowing())
    {
        // Registered before the slide starts, so its end cannot be missed.
        panelAnimator->startListening();

        if (pages != nullptr)
            pages->setSliding (true);

        animator().animateComponent (this, target, 1.0f, slideMilliseconds, false, 3.0, 0.0);
        return;
    }

    slideFinished();
    // An earlier slide may still be running and would go on moving the panel away from the bounds
    // set below.
    animator().cancelAnimation (this, false);
    setBounds (target);
}

void BaseDockingPanel::slideFinished()
{
    if (pages != nullptr)
    {
        pages->setSliding (false);

        // A collapsed panel shows no page, so it must not pull the focus away from where the user
        // is working.
        if (state != 3)
            if (auto* page = pages->getCurrentPage(); page != nullptr && page->isShowing())
                page->grabKeyboardFocus();
    }

    panelAnimator->stopListening();
}

bool BaseDockingPanel::isSliding() const
{
    return pages != nullptr && pages->isSliding();
}

void BaseDockingPanel::collapse()
{
    setState (3, true, true);
}

void BaseDockingPanel::expand()
{
    // With tabs, choosing the first one opens the panel through currentTabChanged, since a
    // collapsed panel has no current tab. Without tabs the state is set directly.
    if (pages != nullptr)
        pages->setCurrentTab (0, true);
    else
        setState (1, true, true);
}

void BaseDockingPanel::collapseFloating()
{
    if (floating && state != 3)
        collapse();
}

void BaseDockingPanel::setOverlapMode (bool shouldFloat, bool notify)
{
    if (floating == shouldFloat)
        return;

    floating = shouldFloat;

    // Only an open panel needs the timer; a collapsed one starts it when it opens while floating.
    if (state == 1)
    {
        if (floating)
        {
            if (! isTimerRunning())
                startTimer (autoCollapseMilliseconds);
        }
        else
        {
            // A docked panel takes up its own space and stays open when the focus leaves it.
            stopTimer();
        }
    }

    if (notify)
        postOverlapNotification();
}

void BaseDockingPanel::timerCallback()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    auto foreign = 0;

    // Counts the modal components that do not contain this panel, such as a menu or dialog. They
    // hold the focus for a while, and the panel should not collapse behind them.
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i); modal != nullptr && ! modal->isParentOf (this))
            ++foreign;

    if (foreign > 0)
        return;

    // True also for focus in a child, so working in a control on a page keeps the panel open.
    if (floating && ! hasKeyboardFocus (true))
        setState (3, true, true);
}

bool BaseDockingPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only by a floating panel; a docked one lets its parents have the key.
    if (floating && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        collapse();
        return true;
    }

    return false;
}

// Places the panel along its side of the area and cuts off the space it takes, so several panels
// can be laid out one after another on what remains.
void BaseDockingPanel::layoutIn (juce::Rectangle<int>& area, int t)
{
    if (! isVisible())
        return;

    // A floating panel reserves only its strip and covers its neighbours with the rest. With t
    // 300, a strip of 35 and an area 1000 wide, it is 300 wide but leaves 965; docked and open, it
    // leaves 700.
    const auto depth = floating || state == 3 ? getTabStripThickness() : t;
    const auto across = side < 2 ? area.getWidth() : area.getHeight();
    // A host smaller than the panel limits both the panel and the reserved space, so the area
    // never goes negative.
    const auto size = juce::jmin (t, across);
    const auto reserved = juce::jmin (depth, across);

    switch (side)
    {
        case 0:
            setBounds (area.getX(), area.getY(), size, area.getHeight());
            area.removeFromLeft (reserved);
            break;
        case 1:
            setBounds (area.getRight() - size, area.getY(), size, area.getHeight());
            area.removeFromRight (reserved);
            break;
        case 2:
            setBounds (area.getX(), area.getY(), area.getWidth(), size);
            area.removeFromTop (reserved);
            break;
        default:
            setBounds (area.getX(), area.getBottom() - size, area.getWidth(), size);
            area.removeFromBottom (reserved);
            break;
    }

    // Needed as well as the call in resized, which does not run when the panel only moves.
    placeResizer();
}

void BaseDockingPanel::placeResizer()
{
    if (resizer == nullptr)
        return;

    // Panel and handle share the host as parent, so these bounds can be used for the handle as
    // they are.
    const auto r = getBounds();
    const auto k = resizerThickness;

    switch (side)
    {
        case 0:
            // The handle lies inside the panel along its inner edge and is never thicker than the
            // panel. A left panel 300 wide at x 0 with a handle of 6 puts it at 294.
            resizer->setBounds (r.getRight() - juce::jmin (r.getWidth(), k), r.getY(), juce::jmin (r.getWidth(), k),
                                r.getHeight());
            break;
        case 1:
            resizer->setBounds (r.getX(), r.getY(), juce::jmin (r.getWidth(), k), r.getHeight());
            break;
        case 2:
            resizer->setBounds (r.getX(), r.getBottom() - juce::jmin (r.getHeight(), k), r.getWidth(),
                                juce::jmin (r.getHeight(), k));
            break;
        default:
            resizer->setBounds (r.getX(), r.getY(), r.getWidth(), juce::jmin (r.getHeight(), k));
            break;
    }
}

int BaseDockingPanel::getThickness() const
{
    // The open size stays in the field while the panel is collapsed, so the strip is reported in
    // its place.
    return state == 3 ? getTabStripThickness() : thickness;
}

void BaseDockingPanel::setThickness (int newThickness)
{
    newThickness =
        newThickness < getMinimumThickness() ? getMinimumThickness() : juce::jmin (newThickness, getMaximumThickness());

    if (newThickness == thickness)
        return;

    thickness = newThickness;

    // A collapsed panel only remembers the new size and uses it when it opens.
    if (state != 3)
    {
        if (side < 2)
            setSize (thickness, getHeight());
        else
            setSize (getWidth(), thickness);
    }
}

void BaseDockingPanel::setResizerThickness (int newThickness)
{
    if (newThickness != resizerThickness)
    {
        resizerThickness = newThickness;

        if (isVisible())
            resized();
    }
}

bool BaseDockingPanel::isResizerVisible() const
{
    return resizer != nullptr && resizer->isVisible();
}

void BaseDockingPanel::toggleVisibility()
{
    setVisible (! isVisible());

    // As the host's child, the handle would stay visible if only the panel were hidden.
    if (resizer != nullptr)
        resizer->setVisible (isVisible());
}

void BaseDockingPanel::resizeEnded()
{
    // Taken from the actual bounds, which already respect the constrainer's limits.
    thickness = side < 2 ? getWidth() : getHeight();
    writeSetting (".thickness", thickness);
}

void BaseDockingPanel::resized()
{
    // The pages leave room for the visible handle plus one pixel: a left panel 300 wide with a
    // handle of 6 gives them 293.
    const auto r = isResizerVisible() ? (side < 2 ? resizer->getWidth() : resizer->getHeight()) : 0;
    const auto w = getWidth(), h = getHeight();

    if (pages != nullptr)
    {
        switch (side)
        {
            case 0:
                pages->setBounds (0, 0, w - r - 1, h);
                break;
            case 1:
                pages->setBounds (r + 1, 0, w - r - 1, h);
                break;
            case 2:
                pages->setBounds (0, 0, w, h - r - 1);
                break;
            default:
                pages->setBounds (0, r + 1, w, h - r - 1);
                break;
        }
    }

    placeResizer();

    // A size change uncovers or covers parts of the host that it has to paint anew.
    if (host != nullptr)
        host->repaint();
}

void BaseDockingPanel::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    g.fillAll (lf.barBackgroundColour);

    // A visible handle already marks the inner edge; the two-pixel line stands in for it when the
    // panel is collapsed or not resizable.
    if (isResizerVisible())
        return;

    g.setColour (lf.outlineColour);

    switch (side)
    {
        case 0:
            g.fillRect (getWidth() - 2, 0, 2, getHeight());
            break;
        case 1:
            g.fillRect (0, 0, 2, getHeight());
            break;
        case 2:
            g.fillRect (0, getHeight() - 2, getWidth(), 2);
            break;
        default:
            g.fillRect (0, 0, getWidth(), 2);
            break;
    }
}

void BaseDockingPanel::currentTabChanged (int index, const juce::String&)
{
    // Choosing a tab is also how a collapsed panel is opened. Its state notification is queued
    // first, so listeners hear of the opening before the tab.
    if (state == 3)
        setState (1, true, true);

    postTabNotification (index);
    writeSetting (".tab", index);
}

void BaseDockingPanel::addListener (Listener* l)
{
    // A listener added twice is still called once. The list does not own its listeners, so each
    // must be removed before it is deleted.
    listeners.addIfNotAlreadyThere (l);
}

void BaseDockingPanel::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

template<typename Function>
void BaseDockingPanel::callListeners (Function&& f)
{
    // Runs backwards so that a listener may remove itself: if the third of three does so, the
    // second is still next. The weak reference ends the loop when a listener deletes the panel.
    juce::WeakReference<BaseDockingPanel> self (this);

    for (auto i = listeners.size(); --i >= 0 && self != nullptr;)
        if (i < listeners.size())
            f (*listeners.getUnchecked (i));
}

void BaseDockingPanel::notifyListenersAboutShateChanges()
{
    postStateNotification();
}

void BaseDockingPanel::postTabNotification (int index)
{
    juce::WeakReference<BaseDockingPanel> self (this);
    // The index is captured now, so two quick tab changes arrive as two different indices. The
    // panel may be deleted before then, which the weak reference catches.
    juce::MessageManager::callAsync (
        [self, index]
        {
            if (auto* panel = self.get())
                panel->callListeners ([panel, index] (Listener& l) { l.dockingPanelTabChanged (panel, index); });
        });
}

void BaseDockingPanel::postStateNotification()
{
    juce::WeakReference<BaseDockingPanel> self (this);
    // Unlike the tab index, the state is read on delivery: after a quick open and collapse, both
    // notifications report 3.
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* panel = self.get())
                panel->callListeners ([panel] (Listener& l) { l.dockingPanelStateChanged (panel, panel->state); });
        });
}

void BaseDockingPanel::postOverlapNotification()
{
    juce::WeakReference<BaseDockingPanel> self (this);
    // This mode is also read on delivery, so listeners get the one in force at that moment.
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* panel = self.get())
                panel->callListeners ([panel] (Listener& l)
                                      { l.dockingPanelOverlapModeChanged (panel, panel->floating); });
        });
}

} // namespace cmn
