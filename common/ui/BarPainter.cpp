/*
 * Computes sizes and paints for scroll bars, tab bars and toolbars, taking colours and fonts from
 * the look-and-feel passed in. Nothing is stored between calls. Tab code works in terms of length
 * along the bar and depth across it, and swaps width and height for vertical bars. Some tab
 * functions call back into the look-and-feel for the font, the overlap or the text, which is why
 * they take it non-const. Shapes with holes, such as the extras button, rely on even-odd filling.
 */
#include "common/ui/BarPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

namespace
{
juce::Colour thumbStateColour (const BaseLookAndFeel& lf, bool isOver, bool isDown)
{
    // Pressed wins over hovered, as the mouse is normally over a thumb it holds down.
    return isDown ? lf.controlDownColour : (isOver ? lf.controlHoverColour : lf.controlColour);
}
} // namespace

int BarPainter::getDefaultScrollbarWidth (const BaseLookAndFeel& lf)
{
    // The added half makes the rounding go up: a unit of 14 gives 12.6 and a width of 13.
    return juce::roundToInt (0.9 * lf.fontHeightUnit + 0.5);
}

void BarPainter::drawScrollbar (const BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int width, int height,
                                bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // A thumb size of zero means there is nothing to scroll, and the bar stays blank.
    if (thumbSize <= 0)
        return;

    // No track: a thumb with round ends, set in from every side by a quarter of the bar's thickness.
    const auto thickness = (float)(isVertical ? width : height);
    // For a bar 12 thick the inset is 3 and the thumb 6 thick; a thumb size of 40 gives a drawn
    // length of 34.
    const auto inset = thickness * 0.25f;
    const auto thumbThickness = thickness - 2.0f * inset;
    const auto length = (float)thumbSize - 2.0f * inset;

    // The inset can use up a very short thumb: a size of 6 in a bar 12 thick leaves no length, and
    // nothing is drawn.
    if (length <= 0.0f || thumbThickness <= 0.0f)
        return;

    // The thumb's start replaces x or y along the scrolling direction, while the other coordinate
    // still comes from the bar.
    const auto thumb =
        isVertical ? juce::Rectangle<float> ((float)x + inset, (float)thumbStart + inset, thumbThickness, length)
                   : juce::Rectangle<float> ((float)thumbStart + inset, (float)y + inset, length, thumbThickness);
    const auto corner = thumbThickness * 0.5f;

    g.setColour (thumbStateColour (lf, isMouseOver, isMouseDown));
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (lf.controlOutlineColour);
    g.drawRoundedRectangle (thumb, corner, 1.0f);
}

void BarPainter::drawScrollbarButton (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height,
                                      int direction, bool isMouseOver, bool isDown)
{
    const auto w = (float)width, h = (float)height;
    juce::Path triangle;

    // The directions are 0 for up, 1 for right, 2 for down, and any other value for left. The
    // corners are fractions of the button's size, so the arrow scales with it.
    if (direction == 0)
        triangle.addTriangle (w * 0.5f, h * 0.2f, w * 0.1f, h * 0.7f, w * 0.9f, h * 0.7f);
    else if (direction == 1)
        triangle.addTriangle (w * 0.8f, h * 0.5f, w * 0.3f, h * 0.1f, w * 0.3f, h * 0.9f);
    else if (direction == 2)
        triangle.addTriangle (w * 0.5f, h * 0.8f, w * 0.1f, h * 0.3f, w * 0.9f, h * 0.3f);
    else
        triangle.addTriangle (w * 0.2f, h * 0.5f, w * 0.7f, h * 0.1f, w * 0.7f, h * 0.9f);

    g.setColour (thumbStateColour (lf, isMouseOver, isDown));
    g.fillPath (triangle);
    g.setColour (lf.controlOutlineColour);
    g.strokePath (triangle, juce::PathStrokeType (1.0f));
}

//==============================================================================
int BarPainter::getTabButtonBestWidth (const BaseLookAndFeel& lf, juce::TabBarButton& button, int tabDepth)
{
    auto width = lf.defaultFont.getStringWidth (button.getButtonText().trim()) * 3 / 2;

    // On a vertical bar the tab's length runs downwards, so there the extra component adds its
    // height.
    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

    // A tab is between two and eight times as long as it is deep: at a depth of 30, a text 30 wide
    // asks for 45 and gets 60, and no text gets more than 240.
    return juce::jlimit (tabDepth * 2, tabDepth * 8, width);
}

juce::Rectangle<int> BarPainter::getTabButtonExtraComponentBounds (const juce::TabBarButton& button,
                                                                   juce::Rectangle<int>& textArea,
                                                                   juce::Component& extra)
{
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const auto before = button.getExtraComponentPlacement() == juce::TabBarButton::beforeText;

    // The slice returned is also cut from the caller's text area, so the text and the extra
    // component don't overlap. The text of left-hand tabs reads upwards, so "before" is the bottom
    // there; on the right it reads downwards and "before" is the top.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            return before ? textArea.removeFromBottom (extra.getHeight()) : textArea.removeFromTop (extra.getHeight());
        case juce::TabbedButtonBar::TabsAtRight:
            return before ? textArea.removeFromTop (extra.getHeight()) : textArea.removeFromBottom (extra.getHeight());
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            return before ? textArea.removeFromLeft (extra.getWidth()) : textArea.removeFromRight (extra.getWidth());
    }
}

void BarPainter::drawTabButton (BaseLookAndFeel& lf, juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                bool isMouseDown)
{
    const auto area = button.getActiveArea();
    const auto front = button.isFrontTab();

    // The mouse state takes precedence over the front state, so a hovered front tab shows the
    // hover colour.
    if (isMouseDown)
        g.setColour (lf.controlDownColour);
    else if (isMouseOver)
        g.setColour (lf.controlHoverColour);
    else
        g.setColour (front ? lf.windowBackgroundColour : lf.barBackgroundColour);

    g.fillRect (area);

    if (front)
    {
        // Lines at the tab's two ends along the bar; the first tab has none at its start.
        const auto first = button.getIndex() == 0;
        g.setColour (lf.outlineColour);

        // The ends of a tab are its top and bottom on a vertical bar, and its left and right on a
        // horizontal one.
        if (button.getTabbedButtonBar().isVertical())
        {
            if (! first)
                g.fillRect (area.withHeight (1));

            g.fillRect (area.withTop (area.getBottom() - 1));
        }
        else
        {
            if (! first)
                g.fillRect (area.withWidth (1));

            g.fillRect (area.withLeft (area.getRight() - 1));
        }
    }

    // Asked of the look-and-feel instead of the function below, so that its own handling of tab
    // text applies.
    lf.drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

void BarPainter::drawTabButtonText (BaseLookAndFeel& lf, juce::TabBarButton& button, juce::Graphics& g,
                                    bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    // From here on length follows the reading direction: a vertical tab's text area of 30 by 100
    // gives length 100 and depth 30.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    auto font = lf.getTabButtonFont (button, depth);
    // The underline marks keyboard focus on the tab itself; focus in a child, such as the extra
    // component, doesn't count.
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform transform;

    switch (button.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // A quarter turn anticlockwise sends the text upwards from the origin, which therefore
            // has to move to the area's bottom left corner.
            transform =
                transform.rotated (juce::MathConstants<float>::pi * -0.5f).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            // The clockwise turn sends the text downwards and its depth to the left, so the origin
            // goes to the top right corner.
            transform =
                transform.rotated (juce::MathConstants<float>::pi * 0.5f).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            transform = transform.translated (area.getX(), area.getY());
            break;
    }

    // Disabled is tested first, so even a front tab is dimmed to 0.3 then.
    const auto alpha =
        ! button.isEnabled() ? 0.3f : ((button.isFrontTab() || isMouseOver || isMouseDown) ? 1.0f : 0.6f);
    g.setColour (lf.textColour.withMultipliedAlpha (alpha));
    g.setFont (font);
    // The transform stays on the graphics context after the return, so a caller that draws more
    // with it must save and restore the state around this call.
    g.addTransform (transform);

    // One line below a depth of 24, then one for every full 12 pixels: 30 allows two lines and 36
    // three.
    const auto lines = depth < 24.0f ? 1 : (int)depth / 12;
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int)length, (int)depth, juce::Justification::centred,
                      lines);
}

void BarPainter::drawTabAreaBehindFrontButton (const BaseLookAndFeel& lf, juce::TabbedButtonBar& bar, juce::Graphics& g,
                                               int w, int h)
{
    g.setColour (lf.outlineColour);

    // The line lies on the edge towards the content: the right edge for tabs at the left, the
    // bottom edge for tabs at the top.
    switch (bar.getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            g.fillRect (w - 1, 0, 1, h);
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            g.fillRect (0, 0, 1, h);
            break;
        case juce::TabbedButtonBar::TabsAtBottom:
            g.fillRect (0, 0, w, 1);
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        default:
            g.fillRect (0, h - 1, w, 1);
            break;
    }
}

void BarPainter::createTabButtonShape (BaseLookAndFeel& lf, juce::TabBarButton& button, juce::Path& p)
{
    const auto activeArea = button.getActiveArea();
    const auto w = (float)activeArea.getWidth();
    const auto h = (float)activeArea.getHeight();
    const auto depth = button.getTabbedButtonBar().isVertical() ? w : h;
    const auto indent = (float)lf.getTabButtonOverlap ((int)depth);
    // Takes the closing edge four pixels past the tab on the content side, so its outline lies
    // outside the tab's own area.
    const auto overhang = 4.0f;

    switch (button.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            p.startNewSubPath (w, 0.0f);
            p.lineTo (0.0f, indent);
            p.lineTo (0.0f, h - indent);
            p.lineTo (w, h);
            p.lineTo (w + overhang, h + overhang);
            p.lineTo (w + overhang, -overhang);
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (w, indent);
            p.lineTo (w, h - indent);
            p.lineTo (0.0f, h);
            p.lineTo (-overhang, h + overhang);
            p.lineTo (-overhang, -overhang);
            break;

        case juce::TabbedButtonBar::TabsAtBottom:
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (indent, h);
            p.lineTo (w - indent, h);
            p.lineTo (w, 0.0f);
            p.lineTo (w + overhang, -overhang);
            p.lineTo (-overhang, -overhang);
            break;

        case juce::TabbedButtonBar::TabsAtTop:
        default:
            // With a width of 100, a height of 30 and an indent of 5, the outline rises from (0,
            // 30) to (5, 0), runs to (95, 0) and falls to (100, 30). The other cases are the same
            // shape turned to their side.
            p.startNewSubPath (0.0f, h);
            p.lineTo (indent, 0.0f);
            p.lineTo (w - indent, 0.0f);
            p.lineTo (w, h);
            p.lineTo (w + overhang, h + overhang);
            p.lineTo (-overhang, h + overhang);
            break;
    }

    p.closeSubPath();
    // The rounded copy replaces the whole path, including anything the caller had put in it
    // before.
    p = p.createPathWithRoundedCorners (3.0f);
}

void BarPainter::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path)
{
    const auto front = button.isFrontTab();
    const auto tabColour = button.getTabBackgroundColour();

    g.setColour (front ? tabColour : tabColour.withMultipliedAlpha (0.9f));
    g.fillPath (path);

    // A front tab differs from the others in its outline colour id and in a line twice as thick; a
    // disabled tab has its outline at half strength.
    g.setColour (button
                     .findColour (front ? juce::TabbedButtonBar::frontOutlineColourId
                                        : juce::TabbedButtonBar::tabOutlineColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (path, juce::PathStrokeType (front ? 1.0f : 0.5f));
}

juce::Button* BarPainter::createExtrasButton()
{
    const auto thickness = 7.0f;
    const auto indent = 22.0f;

    juce::Path disc;
    // The pale disc reaches 10 units beyond the glyph's circle on each side, leaving a rim, and
    // shows through the cut-out chevrons.
    disc.addEllipse (-10.0f, -10.0f, 120.0f, 120.0f);

    juce::DrawablePath background;
    background.setPath (disc);
    background.setFill (juce::Colour (0x99FFFFFF));

    // A double chevron pointing down, cut out of a circle.
    juce::Path glyph;
    glyph.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);

    // The first chevron runs from (28, 28) through (50, 50) to (72, 28), and the second lies 22
    // units lower.
    for (const auto top : { 28.0f, 50.0f })
    {
        juce::Path chevron;
        chevron.startNewSubPath (indent + 6.0f, top);
        chevron.lineTo (50.0f, top + 22.0f);
        chevron.lineTo (100.0f - indent - 6.0f, top);
        // Only an area can be cut out, so the open line is turned into the outline of a stroke 9.8
        // units wide; source and destination may be the same path.
        juce::PathStrokeType (thickness * 1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (chevron, chevron);
        glyph.addPath (chevron);
    }

    glyph.setUsingNonZeroWinding (false);

    juce::DrawablePath mark;
    mark.setPath (glyph);
    mark.setFill (juce::Colour (0x59000000));

    juce::DrawableComposite normal;
    // A composite deletes its children, so each one gets heap copies of its own. The copy also
    // keeps its fill when the mark is recoloured below.
    normal.addAndMakeVisible (background.createCopy().release());
    normal.addAndMakeVisible (mark.createCopy().release());

    mark.setFill (juce::Colour (0xCC000000));

    juce::DrawableComposite over;
    over.addAndMakeVisible (background.createCopy().release());
    over.addAndMakeVisible (mark.createCopy().release());

    auto* button = new juce::DrawableButton ({}, juce::DrawableButton::ImageFitted);
    // The button makes its own copies, so the local drawables may go out of scope. Without a
    // pressed image it falls back to the hover one. The caller takes ownership of the button.
    button->setImages (&normal, &over, nullptr);
    return button;
}

//==============================================================================
void BarPainter::paintToolbarButtonBackground (const BaseLookAndFeel& lf, juce::Graphics& g, bool isMouseOver,
                                               bool isMouseDown)
{
    // An idle button paints nothing and lets the toolbar's background show.
    if (isMouseDown)
        g.fillAll (lf.controlDownColour);
    else if (isMouseOver)
        g.fillAll (lf.controlHoverColour);
}

void BarPainter::paintToolbarButtonLabel (const BaseLookAndFeel& lf, juce::Graphics& g, int x, int y, int width,
                                          int height, const juce::String& text, juce::ToolbarItemComponent& item)
{
    g.setColour (lf.textColour.withAlpha (item.isEnabled() ? 1.0f : 0.25f));

    // The font shrinks on low items but never grows past the default: a height of 12 allows at
    // most 10.2.
    const auto font = lf.defaultFont.withHeight (juce::jmin ((float)height * 0.85f, lf.defaultFont.getHeight()));
    g.setFont (font);
    // As many lines as fit, but at least one: a height of 40 with a font of 15 gives two.
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred,
                      juce::jmax (1, (int)((float)height / font.getHeight())));
}

void BarPainter::fillToolbarBackground (const BaseLookAndFeel& lf, juce::Graphics& g, juce::Rectangle<int> area,
                                        bool isVertical, bool useGradient, bool windowColoured)
{
    const auto flat = windowColoured ? lf.windowBackgroundColour : lf.barBackgroundColour;

    if (! useGradient)
    {
        g.setColour (flat);
        g.fillRect (area);
        return;
    }

    // In these themes the gradient has its own two colours, and windowColoured has no effect on
    // it.
    const auto darkLook = lf.isDarkTheme() || lf.isAlternateTheme();
    const auto from = darkLook ? lf.controlColour.brighter (0.05f) : flat;
    const auto to = darkLook ? lf.barBackgroundColour.darker (0.4f) : flat.darker (0.2f);
    const auto r = area.toFloat();

    // The gradient runs across the bar's thickness, from left to right on a vertical bar and from
    // top to bottom on a horizontal one.
    g.setGradientFill (isVertical ? juce::ColourGradient::horizontal (from, r.getX(), to, r.getRight())
                                  : juce::ColourGradient::vertical (from, r.getY(), to, r.getBottom()));
    g.fillRect (area);
}

void BarPainter::fillEdgeBorders (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border)
{
    // Painted in the colour already set on the graphics context. The sides overlap at the corners,
    // so a translucent colour comes out stronger there.
    if (border.getTop() > 0)
        g.fillRect (0, 0, width, border.getTop());

    if (border.getBottom() > 0)
        g.fillRect (0, height - border.getBottom(), width, border.getBottom());

    if (border.getLeft() > 0)
        g.fillRect (0, 0, border.getLeft(), height);

    if (border.getRight() > 0)
        g.fillRect (width - border.getRight(), 0, border.getRight(), height);
}

} // namespace cmn
