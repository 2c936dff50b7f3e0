/*
 * Keeps a panel at one side edge of its parent and slides it in and out. placeInParent turns the
 * shown flag into bounds, and showOrHide, a new parent and a change of the parent's size all take
 * their bounds from there. A drag moves the panel directly, and letting go hands the decision back
 * to showOrHide. Content and title bar share one replacement routine that also settles who deletes
 * them.
 */
#include "common/panels/SideBarComp.h"
#include "common/app/AppBase.h"

namespace cmn
{

// Only side 1 means left; every other value puts the panel on the right.
SideBarComp::SideBarComp (const juce::String& title, int width, int side)
    : onLeft (side == 1)
    , panelWidth (width)
{
    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    juce::Path cross;
    cross.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.15f);
    cross.addLineSegment ({ 0.0f, 1.0f, 1.0f, 0.0f }, 0.15f);
    dismissButton.setShape (cross, false, true, false);
    dismissButton.onClick = [this] { showOrHide (false); };
    addAndMakeVisible (dismissButton);
}

SideBarComp::~SideBarComp()
{
    if (watchedParent != nullptr)
        watchedParent->removeComponentListener (this);

    replace (content, contentOwned, nullptr, false);
    replace (titleBar, titleBarOwned, nullptr, false);
}

// An owned component is deleted before next is attached, so next must be a different one.
// deleteWhenRemoved applies to next, while owned still describes the component leaving the slot.
void SideBarComp::replace (juce::Component*& slot, bool& owned, juce::Component* next, bool deleteWhenRemoved)
{
    if (slot != nullptr)
    {
        removeChildComponent (slot);

        if (owned)
            delete slot;
    }

    slot = next;
    owned = deleteWhenRemoved;

    if (slot != nullptr)
        addAndMakeVisible (slot);
}

void SideBarComp::setContent (juce::Component* c, bool deleteWhenRemoved)
{
    replace (content, contentOwned, c, deleteWhenRemoved);
    resized();
}

void SideBarComp::setTitleBarComponent (juce::Component* c, bool keepDismissButton, bool deleteWhenRemoved)
{
    replace (titleBar, titleBarOwned, c, deleteWhenRemoved);
    showDismissButton = keepDismissButton;
    dismissButton.setVisible (keepDismissButton);
    resized();
}

void SideBarComp::setShadowWidth (int w)
{
    shadowWidth = w;
    resized();
}

void SideBarComp::setTitleBarHeight (int h)
{
    titleBarHeight = h;
    resized();
}

// A hidden panel lies just outside its edge. For a 300 wide panel in an 800 wide parent, the right
// side gives x 500 shown and 800 hidden, the left side 0 and -300.
juce::Rectangle<int> SideBarComp::placeInParent() const
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return getBounds();

    const auto w = juce::jmin (panelWidth, parent->getWidth());
    const auto h = parent->getHeight();

    if (onLeft)
        return shown ? juce::Rectangle<int> (0, 0, w, h) : juce::Rectangle<int> (-panelWidth, 0, w, h);

    return shown ? juce::Rectangle<int> (parent->getWidth() - w, 0, w, h)
                 : juce::Rectangle<int> (parent->getWidth(), 0, w, h);
}

void SideBarComp::showOrHide (bool show)
{
    if (getParentComponent() == nullptr)
        return;

    shown = show;
    const auto target = placeInParent();

    // The animator slides a snapshot, so the contents need not repaint at each step; an invisible
    // panel is placed at once.
    if (isVisible())
        juce::Desktop::getInstance().getAnimator().animateComponent (this, target, 1.0f, 250, true, 1.0, 0.0);
    else
        setBounds (target);

    if (onPanelShowHide)
        onPanelShowHide (show);
}

void SideBarComp::parentHierarchyChanged()
{
    // The call also comes when a more distant ancestor changes, which must not register the
    // listener anew.
    if (watchedParent == getParentComponent())
        return;

    if (watchedParent != nullptr)
        watchedParent->removeComponentListener (this);

    watchedParent = getParentComponent();

    if (watchedParent != nullptr)
    {
        watchedParent->addComponentListener (this);
        setBounds (placeInParent());
    }
}

void SideBarComp::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (placeInParent());
}

void SideBarComp::moved()
{
    if (onPanelMove)
        onPanelMove();
}

void SideBarComp::resized()
{
    auto area = getLocalBounds();

    if (onLeft)
        area.removeFromRight (shadowWidth);
    else
        area.removeFromLeft (shadowWidth);

    // For a left panel 300 wide with a shadow of 15, 285 remain: the button gets x 255 to 275, and
    // the label ends at 245.
    auto bar = area.removeFromTop (titleBarHeight);
    auto buttonArea = onLeft ? bar.removeFromRight (30) : bar.removeFromLeft (30);
    dismissButton.setBounds (onLeft ? buttonArea.withTrimmedRight (10) : buttonArea.withTrimmedLeft (10));

    auto labelArea = getLocalBounds().withTrimmedLeft (onLeft ? 0 : shadowWidth);
    labelArea = labelArea.withWidth (juce::jmax (0, getWidth() - shadowWidth)).removeFromTop (titleBarHeight);
    labelArea = onLeft ? labelArea.withTrimmedRight (40) : labelArea.withTrimmedLeft (40);

    if (titleBar != nullptr)
        titleBar->setBounds (labelArea);

    titleLabel.setBounds (labelArea);

    if (content != nullptr)
        content->setBounds (area);
}

void SideBarComp::paint (juce::Graphics& g)
{
    auto& lf = AppBase::getLookAndFeel();
    auto area = getLocalBounds();
    const auto strip = onLeft ? area.removeFromRight (shadowWidth) : area.removeFromLeft (shadowWidth);
    const auto shadow = lf.shadowColour;
    const auto edge = onLeft ? (float)strip.getX() : (float)strip.getRight();
    const auto outer = onLeft ? (float)strip.getRight() : (float)strip.getX();

    g.setGradientFill (
        juce::ColourGradient (shadow.withAlpha (0.7f), edge, 0.0f, shadow.withAlpha (0.0f), outer, 0.0f, false));
    g.fillRect (strip);
    g.setColour (lf.windowBackgroundColour);
    g.fillRect (area);
}

void SideBarComp::mouseDrag (const juce::MouseEvent& e)
{
    if (! shown)
        return;

    if (! dragging)
    {
        if (! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
            return;

        dragging = true;
        // Each drag event gives the whole distance since the press, so the panel is placed from
        // these fixed bounds rather than from where the last event left it.
        dragStartBounds = getBounds();
    }

    const auto dx = e.getDistanceFromDragStartX();
    amountMoved = onLeft ? juce::jmax (0, -dx) : juce::jmax (0, dx);
    setBounds (dragStartBounds.translated (onLeft ? -amountMoved : amountMoved, 0));
}

void SideBarComp::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    // With a 300 wide panel, 149 pixels bring it back and 150 hide it. The show/hide callback runs
    // in both cases.
    showOrHide (amountMoved < panelWidth / 2);
    amountMoved = 0;
}

} // namespace cmn
