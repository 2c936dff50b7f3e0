/*
 * Implements a single tab, which keeps no index of its own but asks the strip that owns it for its
 * index, orientation and selection. The strip calls getBestTabLength to plan the layout, sets
 * overlapPixels and the bounds, and marks the current tab through setFrontTab. The geometry builds
 * on getActiveArea: text, extra component, outline and hit test are derived from it, so they have
 * to be changed together.
 */
#include "common/panels/TabbedPagesButton.h"
#include "common/app/AppBase.h"
#include "common/panels/TabbedPagesBar.h"

namespace cmn
{

TabbedPagesButton::TabbedPagesButton (const juce::String& name, TabbedPagesBar& o)
    : juce::Button (name)
    , owner (o)
{
    // Clicking a tab leaves the keyboard focus where it was.
    setWantsKeyboardFocus (false);
}

TabbedPagesButton::~TabbedPagesButton() = default;

// Takes ownership of the component and destroys the former one. Placement is 0 for the start of
// the text and 1 for its end; other values do not work, as getExtraSlice tests for 0 and the
// vertical part of getTextArea for 1.
void TabbedPagesButton::setExtraComponent (juce::Component* component, int placement)
{
    extraComponent.reset (component);
    extraPlacement = placement;

    if (component != nullptr)
        addAndMakeVisible (component);

    resized();
}

int TabbedPagesButton::getIndex() const
{
    return owner.indexOfTabButton (this);
}

juce::Colour TabbedPagesButton::getTabBackgroundColour() const
{
    return owner.getTabBackgroundColour (getIndex());
}

int TabbedPagesButton::getDepth() const
{
    return owner.isVertical() ? getWidth() : getHeight();
}

// The margin is left out on the side facing the pages, so the tab reaches the strip's edge there
// and can cover the line behind it.
juce::Rectangle<int> TabbedPagesButton::getActiveArea() const
{
    auto r = getLocalBounds();
    const auto s = getLookAndFeel().getTabButtonSpaceAroundImage();

    switch (owner.getOrientation())
    {
        case 0:
            r = r.withTrimmedLeft (s).withTrimmedRight (s).withTrimmedTop (s);
            break;
        case 1:
            r = r.withTrimmedLeft (s).withTrimmedRight (s).withTrimmedBottom (s);
            break;
        case 2:
            r = r.withTrimmedLeft (s).withTrimmedTop (s).withTrimmedBottom (s);
            break;
        default:
            r = r.withTrimmedRight (s).withTrimmedTop (s).withTrimmedBottom (s);
            break;
    }

    return r;
}

// The toggle state serves as the front flag that isFrontTab reads. It is set without notification,
// so marking a tab does not count as a click.
void TabbedPagesButton::setFrontTab (bool isFront)
{
    setToggleState (isFront, juce::dontSendNotification);
}

// Cuts the extra component's part from one end of the tab, at most as long as the area. In a 100
// wide area a component 20 wide with placement 1 gets the right 20, and getTextArea keeps the left
// 80.
juce::Rectangle<int> TabbedPagesButton::getExtraSlice() const
{
    auto area = getActiveArea();
    const auto o = getLookAndFeel().getTabButtonOverlap (getDepth());

    if (o > 0)
        area = owner.isVertical() ? area.reduced (0, o) : area.reduced (o, 0);

    if (extraComponent == nullptr)
        return {};

    if (! owner.isVertical())
    {
        const auto len = juce::jmin (extraComponent->getWidth(), area.getWidth());
        return extraPlacement == 0 ? area.removeFromLeft (len) : area.removeFromRight (len);
    }

    const auto len = juce::jmin (extraComponent->getHeight(), area.getHeight());

    // On the left strip the text reads upwards, so its start is at the bottom; on the right strip
    // it reads downwards and starts at the top.
    if (owner.getOrientation() == 2)
        return extraPlacement == 0 ? area.removeFromBottom (len) : area.removeFromTop (len);

    return extraPlacement == 0 ? area.removeFromTop (len) : area.removeFromBottom (len);
}

juce::Rectangle<int> TabbedPagesButton::getTextArea() const
{
    auto area = getActiveArea();
    const auto o = getLookAndFeel().getTabButtonOverlap (getDepth());

    if (o > 0)
        area = owner.isVertical() ? area.reduced (0, o) : area.reduced (o, 0);

    if (extraComponent == nullptr)
        return area;

    const auto slice = getExtraSlice();

    if (! owner.isVertical())
        return extraPlacement == 0 ? area.withTrimmedLeft (slice.getWidth()) : area.withTrimmedRight (slice.getWidth());

    // Trims the end that getExtraSlice used: the top for orientation 2 with placement 1 and for
    // orientation 3 with placement 0, otherwise the bottom.
    const auto fromTop = (owner.getOrientation() == 2) == (extraPlacement == 1);
    return fromTop ? area.withTrimmedTop (slice.getHeight()) : area.withTrimmedBottom (slice.getHeight());
}

// Half as much again as the text, plus the extra component, held between 2 and 8 times the depth.
// At depth 30 with no indent, text 80 wide gives 120, while text 20 wide gives 30 and is raised to
// 60.
int TabbedPagesButton::getBestTabLength (int depth)
{
    const auto& font = AppBase::getLookAndFeel().defaultFont;
    const auto w = font.getStringWidth (getButtonText().trim()) + 2 * getTabIndent (depth);
    auto length = w * 3 / 2;

    if (extraComponent != nullptr)
        length += owner.isVertical() ? extraComponent->getHeight() : extraComponent->getWidth();

    return juce::jlimit (2 * depth, 8 * depth, length);
}

// The outline is relative to the corner of the active area, so callers must shift their
// coordinates as hitTest does. It runs 4 pixels past the side facing the pages.
void TabbedPagesButton::createTabShape (juce::Path& p)
{
    const auto area = getActiveArea();
    const auto w = (float)area.getWidth(), h = (float)area.getHeight();
    const auto i = (float)getTabIndent (getDepth());

    switch (owner.getOrientation())
    {
        case 0:
            p.startNewSubPath (0, h);
            p.lineTo (i, 0);
            p.lineTo (w - i, 0);
            p.lineTo (w, h);
            p.lineTo (w + 4, h + 4);
            p.lineTo (-4, h + 4);
            break;
        case 1:
            p.startNewSubPath (0, 0);
            p.lineTo (i, h);
            p.lineTo (w - i, h);
            p.lineTo (w, 0);
            p.lineTo (w + 4, -4);
            p.lineTo (-4, -4);
            break;
        case 2:
            p.startNewSubPath (w, 0);
            p.lineTo (0, i);
            p.lineTo (0, h - i);
            p.lineTo (w, h);
            p.lineTo (w + 4, h + 4);
            p.lineTo (w + 4, -4);
            break;
        default:
            p.startNewSubPath (0, 0);
            p.lineTo (w, i);
            p.lineTo (w, h - i);
            p.lineTo (0, h);
            p.lineTo (-4, h + 4);
            p.lineTo (-4, -4);
            break;
    }

    p.closeSubPath();
}

// With 0 the tab is a plain rectangle. An override that returns more slants the sides in
// createTabShape and lengthens the tab by way of getBestTabLength.
int TabbedPagesButton::getTabIndent (int) const
{
    return 0;
}

// The middle of the tab hits at any depth, and just the ends, where neighbours overlap, need the
// exact outline. With an area from 0 to 100 and overlapPixels at 5, x from 5 to 94 hits at once.
bool TabbedPagesButton::hitTest (int x, int y)
{
    const auto area = getActiveArea();

    if (owner.isVertical())
    {
        if (juce::isPositiveAndBelow (x, getWidth()) && y >= area.getY() + overlapPixels &&
            y < area.getBottom() - overlapPixels)
            return true;
    }
    else if (juce::isPositiveAndBelow (y, getHeight()) && x >= area.getX() + overlapPixels &&
             x < area.getRight() - overlapPixels)
    {
        return true;
    }

    juce::Path shape;
    createTabShape (shape);
    return shape.contains ((float)(x - area.getX()), (float)(y - area.getY()));
}

void TabbedPagesButton::resized()
{
    if (extraComponent == nullptr)
        return;

    const auto slice = getExtraSlice();

    // The slice is computed from the component's present size, so an empty one must not be
    // applied: a length of 0 would stay 0 in later layouts.
    if (! slice.isEmpty())
        extraComponent->setBounds (slice);
}

// A new size of the extra component changes the tab's best length, so the whole strip is laid out
// again. Placing the component can lead back here, which ends once its bounds no longer change.
void TabbedPagesButton::childBoundsChanged (juce::Component* child)
{
    if (child == extraComponent.get())
    {
        owner.resized();
        resized();
    }
}

void TabbedPagesButton::clicked (const juce::ModifierKeys& modifiers)
{
    const auto index = getIndex();

    if (modifiers.isPopupMenu())
    {
        owner.popupMenuClickOnTab (index, getButtonText());
        return;
    }

    // The click does not set the toggle state itself; setCurrentTab does so for the tabs of the
    // strip by calling setFrontTab.
    if (index == owner.getCurrentTabIndex())
        owner.callCollapse();
    else
        owner.setCurrentTab (index, true);
}

void TabbedPagesButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    auto& lf = AppBase::getLookAndFeel();
    auto area = getActiveArea();
    const auto front = isFrontTab();

    auto fill = lf.barBackgroundColour;

    // The order gives precedence: the front tab keeps its colour under the mouse, and pressed wins
    // over hovered.
    if (front)
        fill = lf.windowBackgroundColour;
    else if (isMouseDown)
        fill = lf.controlDownColour;
    else if (isMouseOver)
        fill = lf.controlHoverColour;

    g.setColour (fill);
    g.fillRect (area);

    if (front)
    {
        g.setColour (lf.outlineColour);

        // The first tab gets no left line. Each line drawn is cut from the area, so the accent bar
        // fits between them: at index 1 with an area 100 wide, it is 98 wide.
        if (getIndex() > 0)
        {
            g.fillRect (area.getX(), area.getY(), 1, area.getHeight());
            area.removeFromLeft (1);
        }

        g.fillRect (area.getRight() - 1, area.getY(), 1, area.getHeight());
        area.removeFromRight (1);

        g.setColour (lf.accentColour);
        g.fillRect (area.getX(), area.getY() + 1, area.getWidth(), juce::jmin (3, area.getHeight()));
    }

    drawTabText (g, getTextArea().toFloat(), isMouseOver, isMouseDown);
}

void TabbedPagesButton::drawTabText (juce::Graphics& g, const juce::Rectangle<float>& textArea, bool isMouseOver,
                                     bool isMouseDown)
{
    auto& lf = AppBase::getLookAndFeel();
    auto font = lf.defaultFont;

    if (hasKeyboardFocus (false))
        font.setUnderline (true);

    // Tabs that are neither in front nor under the mouse are dimmed to 0.6, and disabling halves
    // the value, to 0.3 or 0.5.
    auto alpha = isFrontTab() || isMouseOver || isMouseDown ? 1.0f : 0.6f;

    if (! isEnabled())
        alpha *= 0.5f;

    const auto vertical = owner.isVertical();
    const auto length = vertical ? textArea.getHeight() : textArea.getWidth();
    const auto depth = vertical ? textArea.getWidth() : textArea.getHeight();
    juce::AffineTransform t;

    // The text is laid out in an upright box of length by depth at the origin and then moved into
    // place. Turning left puts the box's origin at the bottom left of the text area, turning right
    // at the top right.
    if (owner.getOrientation() == 2)
        t = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                .translated (textArea.getX(), textArea.getBottom());
    else if (owner.getOrientation() == 3)
        t = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                .translated (textArea.getRight(), textArea.getY());
    else
        t = juce::AffineTransform::translation (textArea.getX(), textArea.getY());

    g.setColour (lf.textColour.withMultipliedAlpha (alpha));
    g.setFont (font);
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (t);
    // One line of text is allowed per 12 pixels of depth, and at least one: a depth of 30 allows
    // 2, a depth of 10 still 1.
    g.drawFittedText (getButtonText().trim(), 0, 0, (int)length, (int)depth, juce::Justification::centred,
                      juce::jmax (1, (int)depth / 12));
}

} // namespace cmn
