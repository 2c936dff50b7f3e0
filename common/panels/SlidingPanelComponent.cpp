/*
 * Lays all pages side by side on one wide strip and shows a page by moving the strip left by whole
 * page widths. The current index changes first, then the strip follows, at once or through the
 * desktop's animator, and listeners are told when it has arrived. A click on a dot takes the same
 * path but also records that the user chose. Adding a page or switching the dot row on or off lays
 * everything out again through resized.
 */
#include "common/panels/SlidingPanelComponent.h"
#include "common/app/AppBase.h"

namespace cmn
{

SlidingPanelComponent::DotButton::DotButton (SlidingPanelComponent& p, int i)
    : juce::Button ({})
    , panel (p)
    , index (i)
{
}

void SlidingPanelComponent::DotButton::paintButton (juce::Graphics& g, bool, bool)
{
    // A quarter of the width is left free on each side, so a 16 by 16 dot shows a circle 8 across.
    const auto inset = (float)getWidth() / 4.0f;
    auto area = getLocalBounds().toFloat().reduced (inset);
    area.setSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()));
    g.setColour (AppBase::getLookAndFeel().accentColour);

    if (panel.getCurrentPageIndex() == index)
        g.fillEllipse (area);
    else
        g.drawEllipse (area, 1.0f);
}

void SlidingPanelComponent::DotButton::clicked()
{
    panel.dotClicked (index);
}

//==============================================================================
SlidingPanelComponent::SlidingPanelComponent()
{
    dotSize = AppBase::getFontHeightUnit();
    addAndMakeVisible (strip);
}

SlidingPanelComponent::~SlidingPanelComponent()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // The animator belongs to the desktop and outlives the panel, so both the listener and the
    // strip must be taken off it before they go.
    if (listening)
        animator.removeChangeListener (this);

    animator.cancelAnimation (&strip, false);

    // A page that was already deleted elsewhere reads as null through its safe pointer, and
    // deleting null does nothing.
    for (auto* page : pages)
        if (page->deleteWhenRemoved)
            delete page->component.getComponent();

    pages.clear();
}

void SlidingPanelComponent::addPage (const juce::String& name, juce::Component* page, bool deleteWhenRemoved,
                                     int insertIndex)
{
    // An index outside the list, such as -1, appends.
    if (insertIndex < 0 || insertIndex > pages.size())
        insertIndex = pages.size();

    auto* record = new Page();
    record->component = page;
    record->name = name;
    record->deleteWhenRemoved = deleteWhenRemoved;
    record->dot = std::make_unique<DotButton> (*this, insertIndex);
    addAndMakeVisible (record->dot.get());
    pages.insert (insertIndex, record);

    if (page != nullptr)
        strip.addAndMakeVisible (page);

    resized();
}

juce::Component* SlidingPanelComponent::getPage (int index) const
{
    return juce::isPositiveAndBelow (index, pages.size()) ? pages[index]->component.getComponent() : nullptr;
}

SlidingPanelComponent::DotButton* SlidingPanelComponent::getDot (int index) const
{
    return juce::isPositiveAndBelow (index, pages.size()) ? pages[index]->dot.get() : nullptr;
}

void SlidingPanelComponent::setCurrentPageIndex (int index, bool animate)
{
    if (index == currentIndex)
        return;

    currentIndex = index;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Page 2 of a 400 wide panel puts the strip at x -800.
    const auto target = strip.getBounds().withX (-index * getWidth());

    if (animate)
    {
        // Stops a running slide where it is, so the next one starts from there without a jump.
        animator.cancelAnimation (&strip, false);

        if (! listening)
        {
            animator.addChangeListener (this);
            listening = true;
        }

        animator.animateComponent (&strip, target, 1.0f, slideMilliseconds, false, 0.0, 0.0);
    }
    else
    {
        strip.setBounds (target);

        if (index < pages.size())
            sendPageChanged();
    }

    repaint();

    for (auto* page : pages)
        page->dot->repaint();
}

void SlidingPanelComponent::dotClicked (int index)
{
    // Set before the check below, so a click on the current page's dot counts as a pick too.
    userPickedPage = true;

    if (index == currentIndex)
        return;

    setCurrentPageIndex (index, true);
}

void SlidingPanelComponent::setShowDots (bool show)
{
    if (show == showDots)
        return;

    userPickedPage = false;
    showDots = show;
    resized();
}

void SlidingPanelComponent::sendPageChanged()
{
    if (auto* page = getPage (currentIndex))
        listeners.call ([this, page] (Listener& l) { l.pageChanged (currentIndex, page); });
}

void SlidingPanelComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // The animator reports changes for whatever component it moves, so the end of this slide is
    // known only by asking about the strip.
    if (animator.isAnimating (&strip))
        return;

    animator.removeChangeListener (this);
    listening = false;
    sendPageChanged();
}

void SlidingPanelComponent::paint (juce::Graphics& g)
{
    g.fillAll (AppBase::getLookAndFeel().barBackgroundColour);
}

void SlidingPanelComponent::resized()
{
    const auto x = 0, y = 0, w = getWidth(), h = getHeight(), n = pages.size();
    strip.setBounds (-currentIndex * w, strip.getY(), w * n, h);
    auto pageHeight = h;

    if (showDots)
    {
        const auto u = AppBase::getFontHeightUnit();
        // With a unit and dots of 16, the row takes 32 off the page height and leaves dots 16 high
        // with 8 above and below. Three dots at width 400 start at x 176.
        const auto rowHeight = juce::jmin (h, dotSize + u);
        pageHeight = h - rowHeight;
        const auto e = juce::roundToInt ((float)u * 0.5f);
        auto dotX = x + (w - dotSize * n) / 2;

        for (auto* page : pages)
        {
            const auto dotW = juce::jmin (dotSize, w - dotX);
            page->dot->setVisible (true);
            page->dot->setBounds (dotX, y + h - rowHeight + e, juce::jmax (0, dotW), juce::jmax (0, rowHeight - 2 * e));
            dotX += dotW;
        }
    }
    else
    {
        for (auto* page : pages)
            page->dot->setVisible (false);
    }

    for (int i = 0; i < n; ++i)
        if (auto* page = pages[i]->component.getComponent())
            page->setBounds (x + w * i, y, w, pageHeight);
}

} // namespace cmn
