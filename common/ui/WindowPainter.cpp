/*
 * Draws window frames, backgrounds and title bars, and makes, places and paints the title-bar
 * buttons. Sizes are derived from the title bar's height or the component's size, so everything
 * scales with them. Button glyphs are built once as paths in a unit square and handed to the
 * button; at paint time they are fitted to its current bounds, with the toggle state choosing
 * between the normal and the toggled path. No state is kept here between calls.
 */
#include "common/ui/WindowPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

void WindowPainter::drawCornerResizer (juce::Graphics& g, int w, int h)
{
    // The thickness is 7.5% of the shorter side: 1.2 for a 16 by 16 corner.
    const auto lineThickness = (float)juce::jmin (w, h) * 0.075f;

    for (int step = 0; step < 4; ++step)
    {
        // Gives 0, 0.3, 0.6 and 0.9, so each diagonal from the bottom edge to the right edge is
        // shorter and nearer the corner. At 16 wide they start at x = 0, 4.8, 9.6 and 14.4.
        const auto i = (float)step * 0.3f;

        g.setColour (juce::Colour (0xFFD3D3D3));
        g.drawLine ((float)w * i, (float)h + 1.0f, (float)w + 1.0f, (float)h * i, lineThickness);

        g.setColour (juce::Colour (0xFF555555));
        // The dark line lies one thickness nearer the corner than the light one, which makes the
        // pair look like a ridge.
        g.drawLine ((float)w * i + lineThickness, (float)h + 1.0f, (float)w + 1.0f, (float)h * i + lineThickness,
                    lineThickness);
    }
}

void WindowPainter::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    if (border.isEmpty())
        return;

    const juce::Rectangle<int> fullSize (0, 0, w, h);
    const auto centreArea = border.subtractedFrom (fullSize);

    // Restores the clip region on return, so the excluded centre does not affect later painting
    // with the same context.
    juce::Graphics::ScopedSaveState state (g);
    g.excludeClipRegion (centreArea);

    g.setColour (juce::Colour (0x50000000));
    g.drawRect (fullSize);

    g.setColour (juce::Colour (0x19000000));
    // Grown by one pixel because the centre itself is clipped out; a frame drawn on its own edge
    // would not show.
    g.drawRect (centreArea.expanded (1, 1));
}

void WindowPainter::fillResizableWindowBackground (const BaseLookAndFeel& lf, juce::Graphics& g)
{
    g.fillAll (lf.contentBackgroundColour);
}

juce::Font WindowPainter::getTitleFont (int titleBarHeight)
{
    // A title bar 26 high gets a bold font 16.9 high.
    return { (float)titleBarHeight * 0.65f, juce::Font::bold };
}

void WindowPainter::drawDocumentWindowTitleBar (const BaseLookAndFeel& lf, juce::DocumentWindow& window,
                                                juce::Graphics& g, int w, int h, int titleSpaceX, int titleSpaceW,
                                                const juce::Image* icon, bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    const auto isActive = window.isActiveWindow();
    const auto background = window.getBackgroundColour();

    // Fades from the window's background at the top to a contrasting shade at the bottom, more
    // strongly for the active window.
    g.setGradientFill (
        juce::ColourGradient::vertical (background, 0.0f, background.contrasting (isActive ? 0.15f : 0.05f), (float)h));
    g.fillAll();

    const auto font = getTitleFont (h);
    g.setFont (font);

    auto textW = font.getStringWidth (window.getName());
    auto iconW = 0;
    auto iconH = 0;

    if (icon != nullptr && icon->isValid())
    {
        iconH = (int)font.getHeight();
        // Keeps the icon's proportions at the height of the font and adds 4 pixels of spacing: a
        // 32 by 32 icon at height 16 takes 20. The validity check above keeps out a null image,
        // whose height of 0 would be the divisor.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // From here textW covers icon and title as one block, so that they are centred together and
    // cut to the title space.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    // Centring is relative to the whole window, so the block can run into the buttons. With w =
    // 400, a space from 10 to 310 and a block 250 wide, x = 75 would end at 325 and is moved back
    // to 60.
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        // Hands the rest of the block to the title, which is shortened with an ellipsis if it does
        // not fit.
        textX += iconW;
        textW -= iconW;
    }

    // A title colour set on the window cannot be read back; a window that asks for one gets ordinary text.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (lf.textColour);
    else
        g.setColour (background.contrasting (isActive ? 0.7f : 0.4f));

    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

// Returns a new button that the caller owns, or null for an unknown type. Close and minimise pass
// the same shape twice, since their glyph does not change with the toggle state.
juce::Button* WindowPainter::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.18f);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.18f);
        return new BaseLookAndFeel::DocumentWindowButton ("Close", juce::Colour (0xFFDD1100), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        // A line at the middle of a unit square, so that fitting the shape keeps it there.
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.15f);
        // These two empty sub-paths fill nothing; they stretch the path's bounds to the whole unit
        // square.
        shape.startNewSubPath (0.0f, 0.0f);
        shape.startNewSubPath (1.0f, 1.0f);
        return new BaseLookAndFeel::DocumentWindowButton ("Minimise", juce::Colour (0xFFAA8811), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
        shape.addRectangle (0.12f, 0.12f, 0.76f, 0.76f);
        // With the even-odd rule the inner rectangle becomes a hole, leaving a frame 0.12 thick.
        shape.setUsingNonZeroWinding (false);

        // Maximised: two frames, the back one peeping out above and to the right.
        juce::Path restored;
        restored.addRectangle (0.0f, 0.3f, 0.7f, 0.7f);
        restored.addRectangle (0.1f, 0.4f, 0.5f, 0.5f);
        restored.addRectangle (0.3f, 0.0f, 0.7f, 0.1f);
        restored.addRectangle (0.9f, 0.0f, 0.1f, 0.7f);
        restored.setUsingNonZeroWinding (false);

        return new BaseLookAndFeel::DocumentWindowButton ("Maximise", juce::Colour (0xFF119911), shape, restored);
    }

    return nullptr;
}

void WindowPainter::positionDocumentWindowButtons (int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                                   juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                   juce::Button* closeButton, bool onLeft)
{
    // A bar 26 high gives buttons 23 wide. On the right of a bar 400 wide starting at 0, close
    // goes to x = 372, maximise to 344 and minimise to 321; on the left the places are 4, 27 and
    // 50.
    const auto buttonW = titleBarH - titleBarH / 8;
    auto x = onLeft ? titleBarX + 4 : titleBarX + titleBarW - buttonW - buttonW / 4;

    // A missing button takes no space: the next one moves into its place.
    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x += onLeft ? buttonW : -(buttonW + buttonW / 4);
    }

    // Makes the order on the left close, minimise, maximise. Only the local pointers are swapped,
    // so below this line each name may hold the other button.
    if (onLeft)
        std::swap (minimiseButton, maximiseButton);

    if (maximiseButton != nullptr)
    {
        maximiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x += onLeft ? buttonW : -buttonW;
    }

    if (minimiseButton != nullptr)
        minimiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
}

void WindowPainter::paintDocumentWindowButton (juce::Graphics& g, juce::Button& button, juce::Colour ownColour,
                                               const juce::Path& normalShape, const juce::Path& toggledShape,
                                               bool isHighlighted, bool isDown)
{
    // The button may be under a look-and-feel of another class, which has no textColour; black is
    // used then.
    auto* lf = dynamic_cast<BaseLookAndFeel*> (&button.getLookAndFeel());
    const auto text = lf != nullptr ? lf->textColour : juce::Colours::black;

    auto colour = text.withAlpha (button.isEnabled() ? 0.5f : 0.6f);

    // The button's own colour needs the mouse over it; being held down without that only shrinks
    // the glyph.
    if (isHighlighted)
        colour = isDown ? ownColour.brighter (0.4f) : ownColour.withAlpha (0.75f);

    // The halves are whole numbers: a button 23 by 26 gives 11 * 0.65 = 7.15, and so a square of
    // about 10.7, or 9.9 while pressed.
    const auto size = (float)juce::jmin (button.getWidth() / 2, button.getHeight() / 2) * (isDown ? 0.6f : 0.65f);
    const auto square = button.getLocalBounds().toFloat().withSizeKeepingCentre (size * 1.5f, size * 1.5f);
    const auto& shape = button.getToggleState() ? toggledShape : normalShape;

    g.setColour (colour);
    // Passing true keeps the shape's proportions when it is fitted into the square.
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}

} // namespace cmn
