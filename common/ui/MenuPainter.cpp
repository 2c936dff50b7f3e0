/*
 * Measures and paints popup menu items and the menu bar, drawing directly into the context it is
 * given. Measuring and painting are separate calls that have to agree: both limit the popup font
 * to the item height divided by 1.3, and both ask the look-and-feel for the menu bar font. A
 * change to the margins or fonts on one side therefore needs the matching change on the other, or
 * texts get squeezed or cut. Nothing is kept between calls.
 */
#include "common/ui/MenuPainter.h"

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

void MenuPainter::drawPopupMenuBackground (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height)
{
    g.fillAll (lf.menuColours.background);
    g.setColour (lf.menuColours.outline);
    g.drawRect (0, 0, width, height, 1);
}

void MenuPainter::getIdealPopupMenuItemSize (BaseLookAndFeel& lf, const juce::String& text, bool isSeparator,
                                             int standardHeight, int& idealWidth, int& idealHeight)
{
    // A separator ignores the text and the font. Its height is half the standard one, so 24 gives
    // 12, or 10 when there is no standard height.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardHeight > 0 ? standardHeight / 2 : 10;
        return;
    }

    auto font = lf.getPopupMenuFont();

    if (standardHeight > 0)
    {
        idealHeight = standardHeight;

        // The font shrinks to fit but never grows: a standard height of 26 allows at most 20.
        if (font.getHeight() > (float)standardHeight / 1.3f)
            font.setHeight ((float)standardHeight / 1.3f);
    }
    else
    {
        // Without a standard height the font decides: a height of 20 gives an item of 26.
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // Two item heights are added for what stands beside the text. For an item 26 high that is 52,
    // of which drawPopupMenuItem() uses 31 on the left before the text starts.
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void MenuPainter::drawPopupMenuItem (BaseLookAndFeel& lf, juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                     bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto& colours = lf.menuColours;

    if (isSeparator)
    {
        g.setColour (colours.separator.withMultipliedAlpha (0.5f));
        g.fillRect (area.getX() + 5, area.getY() + area.getHeight() / 2 - 1, area.getWidth() - 10, 1);
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (colours.highlightedBackground);
        g.fillRect (r);
        g.setColour (colours.highlightedText);
    }
    else
    {
        // An item's own text colour applies only while it isn't highlighted; the highlight colour
        // wins so that the text stays matched to its background.
        g.setColour (textColour != nullptr ? *textColour : colours.text);
    }

    // This has to follow the colour choice, because setting a colour afterwards would bring its
    // own alpha back. The tick, arrow, text and shortcut below are all drawn in the colour left
    // here.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = lf.getPopupMenuFont();
    const auto maxFontHeight = (float)area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // For an item 26 high, r is 24 high, the column is 30 wide and the icon area is 24 by 18. The
    // lower limits of zero keep very small items from giving negative sizes.
    const auto iconColumn = juce::jmin (r.getWidth(), r.getHeight() * 5 / 4);
    const juce::Rectangle<int> iconArea (area.getX() + 4, area.getY() + 4, juce::jmax (0, iconColumn - 6),
                                         juce::jmax (0, r.getHeight() - 6));

    // An icon takes the place of the tick, so an item having both shows only the icon. Small icons
    // are centred at their own size and never enlarged.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked && ! iconArea.isEmpty())
    {
        const auto tick = lf.getTickGlyph();
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.toFloat(), true));
    }

    if (hasSubMenu)
    {
        // Taking the strip off r also shortens the text area computed below, which keeps the text
        // and the shortcut clear of the arrow. The arrow is sized from the menu font before the
        // height limit is applied.
        const auto arrowHeight = 0.6f * lf.getPopupMenuFont().getAscent();
        const auto x = (float)r.removeFromRight ((int)arrowHeight).getX();
        const auto middle = (float)r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x, middle - arrowHeight * 0.5f, x, middle + arrowHeight * 0.5f, x + arrowHeight * 0.6f,
                           middle);
        g.fillPath (arrow);
    }

    const auto textX = area.getX() + iconColumn + 1;
    // The text and the shortcut share this area from opposite ends. For a 200 by 26 item at the
    // origin without a submenu, it starts at 31 and is 199 - 31 - 3 = 165 wide.
    const juce::Rectangle<int> textArea (textX, r.getY(), r.getRight() - textX - 3, r.getHeight());
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Derived from the already limited font, so the shortcut stays smaller than the text in
        // low items too.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.8f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawFittedText (shortcutKeyText, textArea, juce::Justification::centredRight, 1);
    }
}

void MenuPainter::drawPopupMenuSectionHeader (const BaseLookAndFeel& lf, juce::Graphics& g,
                                              const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (lf.boldFont);
    g.setColour (lf.menuColours.headerText);
    // The margins are 12 on the left and 4 on the right, which puts the centred title 4 to the
    // right of the item's middle.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, area.getHeight(),
                      juce::Justification::centred, 1);
}

void MenuPainter::drawPopupMenuUpDownArrow (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height,
                                            bool isScrollUpArrow)
{
    const auto background = lf.menuColours.background;
    // The background is solid at the outer edge of the arrow strip and fully transparent from the
    // middle on, so menu items seem to fade out beneath it. The edge is the top for scrolling up
    // and the bottom for scrolling down.
    const auto edge = isScrollUpArrow ? 0.0f : (float)height;
    const auto middle = (float)height * 0.5f;

    g.setGradientFill (juce::ColourGradient::vertical (background, edge, background.withAlpha (0.0f), middle));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto halfWidth = (float)height * 0.3f;
    const auto centreX = (float)width * 0.5f;
    const auto top = (float)height * 0.3f;
    const auto bottom = (float)height * 0.6f;

    juce::Path arrow;

    if (isScrollUpArrow)
        arrow.addTriangle (centreX, top, centreX + halfWidth, bottom, centreX - halfWidth, bottom);
    else
        arrow.addTriangle (centreX - halfWidth, top, centreX + halfWidth, top, centreX, bottom);

    g.setColour (lf.menuColours.text.withAlpha (0.5f));
    g.fillPath (arrow);
}

void MenuPainter::drawPopupMenuColumnSeparator (const BaseLookAndFeel& lf, juce::Graphics& g,
                                                const juce::Rectangle<int>& bounds)
{
    g.setColour (lf.menuColours.separator.withMultipliedAlpha (0.5f));
    g.fillRect (bounds.getCentreX(), bounds.getY() + 5, 1, bounds.getHeight() - 10);
}

//==============================================================================
int MenuPainter::getDefaultMenuBarHeight (const BaseLookAndFeel& lf)
{
    // A font height of 15 gives a bar of 20.
    return juce::roundToInt (lf.defaultFont.getHeight() * 4.0f / 3.0f);
}

juce::Font MenuPainter::getMenuBarFont (juce::MenuBarComponent& menuBar)
{
    return juce::Font ((float)menuBar.getHeight() * 0.7f);
}

int MenuPainter::getMenuBarItemWidth (BaseLookAndFeel& lf, juce::MenuBarComponent& menuBar, int itemIndex,
                                      const juce::String& itemText)
{
    // The font is asked from the look-and-feel, as drawMenuBarItem() does, so the width fits the
    // text as drawn. The extra bar height leaves half of it on each side of the centred text.
    return lf.getMenuBarFont (menuBar, itemIndex, itemText).getStringWidth (itemText) + menuBar.getHeight();
}

void MenuPainter::drawMenuBarBackground (const BaseLookAndFeel& lf, juce::Graphics& g, int width, int height)
{
    g.fillAll (lf.menuColours.background);
    g.setColour (lf.menuColours.outline);
    g.drawRect (0, 0, width, height, 1);
}

void MenuPainter::drawMenuBarItem (BaseLookAndFeel& lf, juce::Graphics& g, int width, int height, int itemIndex,
                                   const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                   juce::MenuBarComponent& menuBar)
{
    const auto& colours = lf.menuColours;

    // Tested first, so a disabled bar shows no highlight under the mouse.
    if (! menuBar.isEnabled())
    {
        g.setColour (colours.text.withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (colours.highlightedBackground);
        g.setColour (colours.highlightedText);
    }
    else
    {
        g.setColour (colours.text);
    }

    g.setFont (lf.getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

} // namespace cmn
