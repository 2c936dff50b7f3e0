/*
 * Lays out and runs a strip of tab buttons, keeping the tabs in order and the current one as an
 * index, with -1 for none. Changes to the tab list, a name, the scale or the size lead to
 * updateTabPositions, which scales the tabs, hides those that overflow and restacks the buttons.
 * Clicks come back through setCurrentTab or callCollapse, and choices from the overflow menu
 * through extraItemChosen. Code that inserts, erases or moves tabs has to correct currentTabIndex
 * before the next layout reads it.
 */
#include "common/panels/TabbedPagesBar.h"
#include "common/app/AppBase.h"
#include "common/controls/SvgDrawableButton.h"

namespace cmn
{

namespace
{
// The size is read again before each call because a callback may shorten the array. If the
// listener at index 2 removes itself, the loop goes on at index 1 and skips nobody; counting
// upwards, the next listener would slide into the slot just passed.
template<typename Function>
void callListenersLastFirst (juce::Array<TabbedPagesBar::Listener*>& listeners, Function&& f)
{
    // From the last added to the first, tolerating listeners that remove themselves on the way.
    for (auto i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
            continue;

        f (*listeners.getUnchecked (i));
    }
}
} // namespace

//==============================================================================
TabbedPagesBar::BehindFrontTabComp::BehindFrontTabComp (TabbedPagesBar& o)
    : owner (o)
{
    // This component covers the whole strip and lies above the tabs that are not in front, so it
    // has to let clicks fall through to them.
    setInterceptsMouseClicks (false, false);
}

void TabbedPagesBar::BehindFrontTabComp::paint (juce::Graphics& g)
{
    g.setColour (AppBase::getLookAndFeel().outlineColour);

    // The line runs along the side that touches the pages. The front tab is stacked above it and
    // paints over its part, so the current tab looks joined to its page.
    switch (owner.getOrientation())
    {
        case 0:
            g.fillRect (0, getHeight() - 1, getWidth(), 1);
            break;
        case 1:
            g.fillRect (0, 0, getWidth(), 1);
            break;
        case 2:
            g.fillRect (getWidth() - 1, 0, 1, getHeight());
            break;
        default:
            g.fillRect (0, 0, 1, getHeight());
            break;
    }
}

void TabbedPagesBar::BehindFrontTabComp::buttonClicked (juce::Button*)
{
    owner.showExtraItemsMenu();
}

//==============================================================================
TabbedPagesBar::TabbedPagesBar (int o)
    : orientation (o)
{
    // The strip takes no clicks itself but its children do, so a click on an empty stretch goes to
    // whatever lies behind.
    setInterceptsMouseClicks (false, true);
    behindFrontTab = std::make_unique<BehindFrontTabComp> (*this);
    addAndMakeVisible (behindFrontTab.get());
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
}

TabbedPagesBar::~TabbedPagesBar()
{
    // The tab buttons refer to this bar and the extras button has behindFrontTab as its listener,
    // so they are destroyed while both still exist.
    tabs.clear();
    extrasButton.reset();
}

// An override must return a new, non-null button: addTab takes ownership of it and uses it
// unchecked. The button is not in the list yet, so its getIndex gives -1 at this point.
TabbedPagesButton* TabbedPagesBar::createTabButton (const juce::String& name, int)
{
    return new TabbedPagesButton (name, *this);
}

int TabbedPagesBar::addTab (const juce::String& name, juce::Colour colour, int insertIndex)
{
    if (name.isEmpty())
        return -1;

    const auto count = (int)tabs.size();

    // A negative index or one past the last tab appends. With 3 tabs, 2 inserts before the last
    // one, while 3 or -1 adds at the end.
    if (insertIndex < 0 || insertIndex > count - 1)
        insertIndex = count;

    // The current tab is remembered by its address because inserting shifts indices. With tab 1
    // current, an insertion at 0 makes the search below find the same tab at 2.
    auto* current = juce::isPositiveAndBelow (currentTabIndex, count) ? tabs[(size_t)currentTabIndex].get() : nullptr;

    auto info = std::make_unique<TabInfo>();
    info->name = name;
    info->colour = colour;
    info->button.reset (createTabButton (name, insertIndex));
    auto* button = info->button.get();
    tabs.insert (tabs.begin() + insertIndex, std::move (info));

    currentTabIndex = -1;

    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].get() == current)
            currentTabIndex = (int)i;

    addAndMakeVisible (button, insertIndex);
    resized();

    // Nothing was selected before, as with the first tab added, so tab 0 becomes current,
    // whichever tab was inserted.
    if (currentTabIndex < 0)
        setCurrentTab (0, true);

    return insertIndex;
}

void TabbedPagesBar::removeTab (int index, bool animate)
{
    if (! juce::isPositiveAndBelow (index, (int)tabs.size()))
        return;

    // Removing the current tab leaves none selected instead of picking a neighbour. Removing one
    // before it lowers the index by one: with 3 current, removing 1 gives 2.
    auto newCurrent = currentTabIndex;

    if (index == currentTabIndex)
        newCurrent = -1;
    else if (index < currentTabIndex)
        newCurrent = currentTabIndex - 1;

    tabs.erase (tabs.begin() + index);
    // Goes through setCurrentTab even when the same tab stays current, which stores the shifted
    // index and reports it to the listeners.
    setCurrentTab (newCurrent, true);
    updateTabPositions (animate);
}

void TabbedPagesBar::moveTab (int from, int to, bool animate)
{
    const auto count = (int)tabs.size();

    if (from == to || ! juce::isPositiveAndBelow (from, count))
        return;

    // A negative target means the last place. The value is the tab's final index, as the insertion
    // follows the erasure: moving 0 to 2 in A B C gives B C A.
    to = juce::jlimit (0, count - 1, to < 0 ? count - 1 : to);
    auto* current = juce::isPositiveAndBelow (currentTabIndex, count) ? tabs[(size_t)currentTabIndex].get() : nullptr;
    auto moved = std::move (tabs[(size_t)from]);
    tabs.erase (tabs.begin() + from);
    tabs.insert (tabs.begin() + to, std::move (moved));

    // The same tab stays current under a possibly new index, and this method does not report that
    // to the listeners.
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].get() == current)
            currentTabIndex = (int)i;

    updateTabPositions (animate);
}

void TabbedPagesBar::clearTabs()
{
    tabs.clear();
    extrasButton.reset();
    setCurrentTab (-1, true);
}

// The notify flag governs just the change message, which JUCE delivers later. The listeners and
// the virtual currentTabChanged are called directly on each call, also when the index is the same
// as before.
void TabbedPagesBar::setCurrentTab (int index, bool notify)
{
    if (index >= (int)tabs.size() || index < 0)
    {
        // With no current tab updateTabPositions leaves the collapse button alone, so it has to be
        // hidden here.
        if (collapseButton != nullptr)
            collapseButton->setVisible (false);

        index = -1;
    }

    currentTabIndex = index;

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->button->setFrontTab ((int)i == index);

    resized();

    if (notify)
        sendChangeMessage();

    // The name is copied before the callbacks, which may change the tabs. The weak reference tells
    // afterwards whether this bar still exists for the virtual call.
    const auto name = getCurrentTabName();
    juce::WeakReference<TabbedPagesBar> self (this);
    callListenersLastFirst (listeners, [&] (Listener& l) { l.currentTabChanged (index, name); });

    if (self != nullptr)
        currentTabChanged (index, name);
}

void TabbedPagesBar::setTabName (int index, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (index, (int)tabs.size()) || tabs[(size_t)index]->name == name)
        return;

    tabs[(size_t)index]->name = name;
    tabs[(size_t)index]->button->setButtonText (name);
    // The best length of a tab depends on its text, so a new name can move the other tabs or
    // change how many fit.
    resized();
}

juce::StringArray TabbedPagesBar::getTabNames() const
{
    juce::StringArray names;

    for (auto& t : tabs)
        names.add (t->name);

    return names;
}

juce::String TabbedPagesBar::getCurrentTabName() const
{
    return juce::isPositiveAndBelow (currentTabIndex, (int)tabs.size()) ? tabs[(size_t)currentTabIndex]->name
                                                                        : juce::String();
}

TabbedPagesButton* TabbedPagesBar::getTabButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int)tabs.size()) ? tabs[(size_t)index]->button.get() : nullptr;
}

int TabbedPagesBar::indexOfTabButton (const TabbedPagesButton* button) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->button.get() == button)
            return (int)i;

    return -1;
}

juce::Colour TabbedPagesBar::getTabBackgroundColour (int index) const
{
    return juce::isPositiveAndBelow (index, (int)tabs.size()) ? tabs[(size_t)index]->colour
                                                              : juce::Colours::transparentBlack;
}

void TabbedPagesBar::setTabBackgroundColour (int index, juce::Colour colour)
{
    if (juce::isPositiveAndBelow (index, (int)tabs.size()) && tabs[(size_t)index]->colour != colour)
    {
        tabs[(size_t)index]->colour = colour;
        repaint();
    }
}

// Gives the place where a moving tab will come to rest, not where it is now. A button that is null
// or not in this strip gives an empty rectangle.
juce::Rectangle<int> TabbedPagesBar::getTargetBounds (TabbedPagesButton* button) const
{
    if (button == nullptr || indexOfTabButton (button) < 0)
        return {};

    auto& animator = juce::Desktop::getInstance().getAnimator();
    return animator.isAnimating (button) ? animator.getComponentDestination (button) : button->getBounds();
}

void TabbedPagesBar::setOrientation (int newOrientation)
{
    orientation = newOrientation;

    // The tabs place their extra component by the strip's orientation, and JUCE calls resized by
    // itself just when a size changes, so they are told explicitly.
    for (auto* child : getChildren())
        child->resized();

    resized();
}

void TabbedPagesBar::setMinimumTabScale (double scale)
{
    minimumScale = scale;
    resized();
}

// While sliding is on, tabs that do not fit stay visible and run past the end, and there is no
// "More..." button.
void TabbedPagesBar::setSliding (bool isSliding)
{
    if (sliding != isSliding)
    {
        sliding = isSliding;
        resized();
    }
}

void TabbedPagesBar::setCollapseExpandButtons (int collapseImageId, int expandImageId)
{
    const auto make = [this] (int id, const juce::String& tip)
    {
        auto b = std::make_unique<SvgDrawableButton> (id, juce::DrawableButton::ImageFitted, false, 0.26f, 1.0f);
        b->setWantsKeyboardFocus (false);
        b->setTooltip (tip);
        b->addListener (this);
        addAndMakeVisible (b.get());
        return b;
    };

    collapseButton = make (collapseImageId, "Collapse panel");
    expandButton = make (expandImageId, "Expand panel");
    resized();
}

void TabbedPagesBar::setExpandButtonVisible (bool visible)
{
    if (expandButton != nullptr)
    {
        expandButton->setVisible (visible);
        resized();
    }
}

// Defined here because the conversion to juce::Button needs the complete SvgDrawableButton type,
// which the header just forward-declares.
juce::Button* TabbedPagesBar::getCollapseButton() const
{
    return collapseButton.get();
}

juce::Button* TabbedPagesBar::getExpandButton() const
{
    return expandButton.get();
}

// The pointer is neither owned nor checked, so a listener must not be null and has to remove
// itself before it is destroyed. Adding it twice still gives one call per event.
void TabbedPagesBar::addListener (Listener* l)
{
    listeners.addIfNotAlreadyThere (l);
}

void TabbedPagesBar::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

void TabbedPagesBar::callCollapse()
{
    callListenersLastFirst (listeners, [] (Listener& l) { l.collapse(); });
}

void TabbedPagesBar::callExpand()
{
    callListenersLastFirst (listeners, [] (Listener& l) { l.expand(); });
}

void TabbedPagesBar::resized()
{
    updateTabPositions (false);

    if (expandButton != nullptr && expandButton->isVisible())
    {
        // The square button ends a third of the strip's depth before the far end: on a 300 by 30
        // strip it starts at 300 - 40 = 260 and is 30 wide.
        const auto depth = getDepth();

        if (isVertical())
            expandButton->setBounds (0, getHeight() - (4 * getWidth()) / 3, depth, depth);
        else
            expandButton->setBounds (getWidth() - (4 * getHeight()) / 3, 0, depth, depth);
    }
}

void TabbedPagesBar::updateTabPositions (bool animate)
{
    auto& lf = getLookAndFeel();
    const auto length = getLength();
    const auto depth = getDepth();
    const auto overlap = lf.getTabButtonOverlap (depth) + 2 * lf.getTabButtonSpaceAroundImage();

    // Neighbours share the overlap, so n tabs take the sum of their lengths less n - 1 overlaps.
    // Three tabs of 100 with an overlap of 10 give 10 + 3 * 90 = 280.
    auto total = juce::jmax (0, overlap);
    std::vector<int> best;

    for (auto& t : tabs)
    {
        best.push_back (t->button->getBestTabLength (depth));
        total += best.back() - overlap;
        t->button->overlapPixels = overlap < 2 ? 0 : overlap / 2;
    }

    const auto hasCollapse = collapseButton != nullptr && currentTabIndex >= 0;

    if (hasCollapse)
        total += depth;

    auto scale = 1.0;

    // Tabs shrink to fit but not below minimumScale. A total of 280 in a length of 210 gives 0.75;
    // in 140 it would need 0.5, so the default 0.7 holds and the tabs are too long at about 196.
    if (total > length)
        scale = juce::jmax (minimumScale, (double)length / (double)total);

    const auto count = (int)tabs.size();
    auto numVisible = count;
    const auto tooFull = length < (int)((double)total * scale);

    if (tooFull && ! sliding)
    {
        if (extrasButton == nullptr)
        {
            extrasButton.reset (lf.createTabBarExtrasButton());
            addAndMakeVisible (extrasButton.get());
            extrasButton->addListener (behindFrontTab.get());
            extrasButton->setAlwaysOnTop (true);
            extrasButton->setTriggeredOnMouseDown (true);
            extrasButton->setTooltip ("More...");
        }

        // The tabs get the space up to the button's centre, p. On a 300 by 30 strip the size is 21
        // and p is 300 - 10 - 4 = 286; the button is kept on top, so it stays visible over a tab
        // reaching beneath it.
        const auto size = juce::jmin (juce::roundToInt (getWidth() * 0.7), juce::roundToInt (getHeight() * 0.7));
        extrasButton->setSize (size, size);
        int p;

        if (isVertical())
        {
            extrasButton->setCentrePosition (getWidth() / 2, getHeight() - size / 2 - 4);
            p = getHeight() - size / 2 - 4;
        }
        else
        {
            extrasButton->setCentrePosition (getWidth() - size / 2 - 4, getHeight() / 2);
            p = getWidth() - size / 2 - 4;
        }

        // The first tab stays visible even if it does not fit. Others join while they fit at the
        // minimum scale: with the three tabs above and p at 140, two need 190 * 0.7 = 133 and
        // stay, three need 196 and do not.
        numVisible = 1;
        auto sum = count > 0 ? best[0] : 0;

        for (int i = 1; i < count; ++i)
        {
            const auto next = sum - overlap + best[(size_t)i];

            if ((double)next * minimumScale > p)
                break;

            sum = next;
            ++numVisible;
        }

        // The visible tabs are then stretched back to fill the space: two tabs take 2 * 90 + 10 =
        // 190, so the scale becomes 140 / 190, about 0.74.
        auto visibleLength = 0;

        for (int i = 0; i < numVisible && i < count; ++i)
            visibleLength += best[(size_t)i] - overlap;

        if (numVisible < count)
            visibleLength += overlap;

        if (visibleLength > 0)
            scale = juce::jmax (minimumScale, (double)p / (double)visibleLength);
    }
    else
    {
        extrasButton.reset();
    }

    visibleTabs = numVisible;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    auto pos = 0;
    TabbedPagesButton* front = nullptr;

    for (int i = 0; i < count; ++i)
    {
        auto* button = tabs[(size_t)i]->button.get();
        const auto tabLength = juce::roundToInt (scale * best[(size_t)i]);

        if (i < numVisible)
        {
            const auto bounds = isVertical() ? juce::Rectangle<int> (0, pos, getWidth(), tabLength)
                                             : juce::Rectangle<int> (pos, 0, tabLength, getHeight());

            if (animate && button->isShowing())
            {
                animator.animateComponent (button, bounds, 1.0f, 200, false, 3.0, 0.0);
            }
            else
            {
                // An animation still running would carry the button away from the bounds set next.
                animator.cancelAnimation (button, false);
                button->setBounds (bounds);
            }

            // Sending the tabs to the back in order puts each one beneath the one before it, so
            // earlier tabs cover the overlap.
            button->toBack();
            button->setVisible (true);

            if (i == currentTabIndex)
                front = button;
        }
        else
        {
            button->setVisible (false);
        }

        pos += tabLength - overlap;
    }

    if (hasCollapse)
    {
        // The total still counts the hidden tabs, so on overflow this holds and the collapse
        // button gives way; showExtraItemsMenu then offers collapsing as an entry.
        if ((double)length < (double)total * scale)
        {
            collapseButton->setVisible (false);
        }
        else
        {
            const auto bounds = isVertical() ? juce::Rectangle<int> (0, length - depth, depth, depth)
                                             : juce::Rectangle<int> (length - depth, 0, depth, depth);

            if (animate && collapseButton->isShowing())
                animator.animateComponent (collapseButton.get(), bounds, 1.0f, 200, false, 3.0, 0.0);
            else
                collapseButton->setBounds (bounds);

            collapseButton->setVisible (true);
        }
    }

    behindFrontTab->setBounds (getLocalBounds());

    if (front != nullptr)
    {
        // The stacking ends as front tab, edge line, other tabs. If the current tab is hidden or
        // there is none, the line stays above the tabs, which were sent to the back.
        front->toFront (false);
        behindFrontTab->toBehind (front);
    }
}

void TabbedPagesBar::lookAndFeelChanged()
{
    // The look and feel made this button, so it is dropped and the layout asks the new one for
    // another if the tabs still overflow.
    extrasButton.reset();
    resized();
}

void TabbedPagesBar::buttonClicked (juce::Button* button)
{
    if (button == collapseButton.get())
        callCollapse();
    else if (button == expandButton.get())
        callExpand();
}

void TabbedPagesBar::showExtraItemsMenu()
{
    juce::PopupMenu menu;

    // Item ids are the tab index plus one, since the menu returns 0 when dismissed. With 5 tabs
    // and 3 visible, the tabs get 4 and 5 and the collapse entry 6.
    for (int i = visibleTabs; i < (int)tabs.size(); ++i)
        menu.addItem (i + 1, tabs[(size_t)i]->name, true, i == currentTabIndex);

    if (collapseButton != nullptr && currentTabIndex >= 0 && ! collapseButton->isVisible())
        menu.addItem ((int)tabs.size() + 1, collapseButton->getTooltip());

    // The menu answers after this method has returned, when the bar may be gone, so the callback
    // holds a weak reference.
    juce::WeakReference<TabbedPagesBar> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (extrasButton.get()),
                        [self] (int result)
                        {
                            if (auto* bar = self.get())
                                bar->extraItemChosen (result);
                        });
}

void TabbedPagesBar::extraItemChosen (int result)
{
    if (result <= 0)
        return;

    if (result <= (int)tabs.size())
        setCurrentTab (result - 1, true);
    else
        callCollapse();
}

} // namespace cmn
