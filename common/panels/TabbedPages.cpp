/*
 * Joins a strip of tabs to a list of pages whose indices run in step with the tabs. Selecting a
 * tab goes to the strip, which calls back through ButtonBar into changeCurrentPage, where the
 * attached page is swapped. Pages are held by safe pointers, so one deleted by its owner turns
 * into null, and a mark in a page's own properties tells whether it is deleted here. Changes to
 * depth, outline, indent or orientation end in resized, which gives all pages the same area.
 */
#include "common/panels/TabbedPages.h"
#include "common/app/AppBase.h"

namespace cmn
{

const juce::Identifier TabbedPages::deleteWhenNotNeededProperty ("deleteWhenNotNeeded");

//==============================================================================
TabbedPages::ButtonBar::ButtonBar (TabbedPages& o, int barOrientation)
    : TabbedPagesBar (barOrientation)
    , owner (o)
{
}

void TabbedPages::ButtonBar::currentTabChanged (int index, const juce::String& name)
{
    if (index >= 0 && index < owner.pages.size())
        owner.changeCurrentPage (index, name);
}

void TabbedPages::ButtonBar::popupMenuClickOnTab (int index, const juce::String& name)
{
    owner.popupMenuClickOnTab (index, name);
}

TabbedPagesButton* TabbedPages::ButtonBar::createTabButton (const juce::String& name, int index)
{
    return owner.createTabButton (name, index);
}

//==============================================================================
TabbedPages::InitialPanelVisiblityChecker::InitialPanelVisiblityChecker (TabbedPages& p)
    : pages (&p)
{
    // Looks every 20 ms until the pages are on screen, then stops for good.
    startTimer (20);
}

void TabbedPages::InitialPanelVisiblityChecker::timerCallback()
{
    auto* p = pages.get();

    if (p == nullptr || ! (p->isShowing() || p->isOnDesktop()))
        return;

    stopTimer();

    if (auto* page = p->getCurrentPage(); page != nullptr && ! page->isVisible())
        page->setVisible (true);
}

//==============================================================================
TabbedPages::TabbedPages (int orientation)
{
    strip = std::make_unique<ButtonBar> (*this, orientation);
    addAndMakeVisible (strip.get());
    checker = std::make_unique<InitialPanelVisiblityChecker> (*this);
}

TabbedPages::~TabbedPages()
{
    // clearTabs still talks to the strip, so the strip must go after it.
    clearTabs();
    strip.reset();
    checker.reset();
}

TabbedPagesBar& TabbedPages::getTabStrip()
{
    return *strip;
}

TabbedPagesButton* TabbedPages::createTabButton (const juce::String& name, int)
{
    return new TabbedPagesButton (name, *strip);
}

bool TabbedPages::shouldDelete (juce::Component* page)
{
    // A page without the mark yields an empty value, which converts to false.
    return page != nullptr && (bool)page->getProperties()[deleteWhenNotNeededProperty];
}

int TabbedPages::addTab (const juce::String& name, juce::Colour tabColour, juce::Component* page,
                         bool deleteWhenNotNeeded, int insertIndex)
{
    if (insertIndex < 0 || insertIndex > pages.size())
        insertIndex = pages.size();

    // The page goes in before its tab, so that a tab change reported while the strip adds it
    // already finds the page at its index. A null page leaves the tab empty.
    pages.insert (insertIndex, page);

    if (deleteWhenNotNeeded && page != nullptr)
        page->getProperties().set (deleteWhenNotNeededProperty, true);

    const auto index = strip->addTab (name, tabColour, insertIndex);
    resized();
    return index;
}

void TabbedPages::removeTab (int index)
{
    if (! juce::isPositiveAndBelow (index, pages.size()))
        return;

    auto* page = pages[index].getComponent();

    if (page == currentPage.getComponent())
        currentPage = nullptr;

    if (shouldDelete (page))
        delete page;

    // The page leaves the list before the tab goes, so a tab change the strip reports during the
    // removal is looked up in the shortened list.
    pages.remove (index);
    strip->removeTab (index, false);
}

void TabbedPages::clearTabs()
{
    // Detached first, since a page without the delete mark lives on with its caller and must not
    // stay attached here.
    if (auto* page = currentPage.getComponent())
    {
        page->setVisible (false);
        removeChildComponent (page);
    }

    currentPage = nullptr;
    strip->clearTabs();

    for (auto i = pages.size(); --i >= 0;)
        if (auto* page = pages[i].getComponent(); shouldDelete (page))
            delete page;

    pages.clear();
}

int TabbedPages::getNumTabs() const
{
    return strip->getNumTabs();
}

juce::StringArray TabbedPages::getTabNames() const
{
    return strip->getTabNames();
}

int TabbedPages::getCurrentTabIndex() const
{
    return strip->getCurrentTabIndex();
}

juce::String TabbedPages::getCurrentTabName() const
{
    return strip->getCurrentTabName();
}

juce::Colour TabbedPages::getTabBackgroundColour (int index) const
{
    return strip->getTabBackgroundColour (index);
}

void TabbedPages::setCurrentTab (int index, bool notify)
{
    // Asks the strip only; the page follows when the strip reports the change to ButtonBar.
    strip->setCurrentTab (index, notify);
}

void TabbedPages::setTabName (int index, const juce::String& name)
{
    strip->setTabName (index, name);
}

void TabbedPages::setTabBackgroundColour (int index, juce::Colour colour)
{
    strip->setTabBackgroundColour (index, colour);

    if (index == getCurrentTabIndex())
        repaint();
}

juce::Component* TabbedPages::getPage (int index) const
{
    return juce::isPositiveAndBelow (index, pages.size()) ? pages[index].getComponent() : nullptr;
}

// Finds the tab whose page is the component or holds it at any depth, so a nested component can
// rename its tab. The search runs from the last tab and stops at the first match; a null component
// matches nothing.
void TabbedPages::setTabNameForPage (juce::Component* component, const juce::String& name)
{
    for (auto i = pages.size(); --i >= 0;)
    {
        auto* page = pages[i].getComponent();

        if (page == nullptr)
            continue;

        auto matches = page == component;

        for (auto* child : page->getChildren())
            if (! matches && component != nullptr && child->isParentOf (component))
                matches = true;

        if (! matches && component != nullptr && page->isParentOf (component))
            matches = true;

        if (matches)
        {
            setTabName (i, name);
            return;
        }
    }
}

void TabbedPages::changeCurrentPage (int index, const juce::String& name)
{
    // The strip's own current index decides here; the index passed in is only handed on to
    // currentTabChanged.
    auto* newPage = getPage (strip->getCurrentTabIndex());

    if (newPage != currentPage.getComponent())
    {
        if (auto* old = currentPage.getComponent())
        {
            old->setVisible (false);
            removeChildComponent (old);
        }

        currentPage = newPage;

        if (newPage != nullptr)
        {
            addAndMakeVisible (newPage);
            // The argument also asks for the keyboard focus.
            newPage->toFront (true);
        }

        repaint();
    }

    // Laid out before the hook runs, so an override of currentTabChanged sees the new page at its
    // final size. The hook also runs when the page stayed the same.
    resized();
    currentTabChanged (index, name);
}

void TabbedPages::setOrientation (int orientation)
{
    strip->setOrientation (orientation);
    resized();
}

void TabbedPages::setTabBarDepth (int depth)
{
    if (depth != tabDepth)
    {
        tabDepth = depth;
        resized();
    }
}

void TabbedPages::setOutlineThickness (int thickness)
{
    outlineThickness = thickness;
    resized();
    repaint();
}

void TabbedPages::setIndent (int indent)
{
    edgeIndent = indent;
    resized();
    repaint();
}

void TabbedPages::setSliding (bool isSliding)
{
    sliding = isSliding;
    strip->setSliding (isSliding);
}

void TabbedPages::setCollapseExpandButtons (int collapseImageId, int expandImageId)
{
    strip->setCollapseExpandButtons (collapseImageId, expandImageId);
}

void TabbedPages::setExpandButtonVisible (bool visible)
{
    strip->setExpandButtonVisible (visible);
}

void TabbedPages::resized()
{
    auto content = getLocalBounds();
    const auto x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();
    const auto d = tabDepth, t = outlineThickness;
    juce::BorderSize<int> outline (t);

    switch (strip->getOrientation())
    {
        // At 400 by 300 with depth 30, outline 1 and no indent, the strip takes the top 30 and the
        // page gets 398 by 269 at (1, 30): no room is kept for the outline on the side touching
        // the strip.
        case 0:
            strip->setBounds (x, y, w, juce::jmin (h, d));
            content.removeFromTop (juce::jmin (h, d));
            outline.setTop (0);
            break;
        case 1:
            strip->setBounds (x, y + h - juce::jmin (h, d), w, juce::jmin (h, d));
            content.removeFromBottom (juce::jmin (h, d));
            outline.setBottom (0);
            break;
        case 2:
            strip->setBounds (x, y, juce::jmin (w, d), h);
            content.removeFromLeft (juce::jmin (w, d));
            outline.setLeft (0);
            break;
        // Any value other than 0, 1 or 2 puts the strip on the right.
        default:
            strip->setBounds (x + w - juce::jmin (w, d), y, juce::jmin (w, d), h);
            content.removeFromRight (juce::jmin (w, d));
            outline.setRight (0);
            break;
    }

    content = outline.subtractedFrom (content).reduced (edgeIndent);

    // Detached pages are sized as well, so a page already has its bounds when its tab is picked.
    for (auto& page : pages)
        if (auto* p = page.getComponent())
            p->setBounds (content);
}

void TabbedPages::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    g.fillAll (lf.barBackgroundColour);

    if (outlineThickness > 0)
    {
        g.setColour (lf.outlineColour);
        juce::RectangleList<int> frame (getLocalBounds());
        frame.subtract (getLocalBounds().reduced (outlineThickness));
        g.fillRectList (frame);
    }
}

void TabbedPages::visibilityChanged()
{
    // Detached pages get the flag too, but do not appear here until changeCurrentPage attaches
    // them.
    for (auto i = pages.size(); --i >= 0;)
        if (auto* p = pages[i].getComponent())
            p->setVisible (isVisible());
}

void TabbedPages::lookAndFeelChanged()
{
    // A page's reaction may delete this object; the weak reference is then null and the loop ends
    // before touching the pages again.
    juce::WeakReference<TabbedPages> self (this);

    // The attached page hears of the change as a child, so only the detached ones are told here.
    for (auto i = pages.size(); --i >= 0 && self != nullptr;)
        if (auto* p = pages[i].getComponent(); p != nullptr && p->getParentComponent() != this)
            p->sendLookAndFeelChange();
}

} // namespace cmn
