/*
 * Declares static functions that take the look-and-feel as an argument and hold no state of their
 * own. For popup menus the size function gives the room an item needs, and the drawing functions
 * then fill the area or size they are passed.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

// Declared only, since references are all this header needs; the source file includes the full
// class.
class BaseLookAndFeel;

/** How the look-and-feel paints and measures popup menus and the menu bar, all in the menu colours that the
    look-and-feel derives from its palette.
*/
class MenuPainter
{
public:
    static void drawPopupMenuBackground (const BaseLookAndFeel&, juce::Graphics&, int width, int height);
    // A standard height of zero or less means there is none, and the font decides. Both results
    // are written in every case.
    static void getIdealPopupMenuItemSize (BaseLookAndFeel&, const juce::String& text, bool isSeparator,
                                           int standardMenuItemHeight, int& idealWidth, int& idealHeight);
    // The icon and the text colour may be null. A separator uses only the area and ignores the
    // other item arguments.
    static void drawPopupMenuItem (BaseLookAndFeel&, juce::Graphics&, const juce::Rectangle<int>& area,
                                   bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                   const juce::String& text, const juce::String& shortcutKeyText,
                                   const juce::Drawable* icon, const juce::Colour* textColour);
    static void drawPopupMenuSectionHeader (const BaseLookAndFeel&, juce::Graphics&, const juce::Rectangle<int>& area,
                                            const juce::String& sectionName);
    static void drawPopupMenuUpDownArrow (const BaseLookAndFeel&, juce::Graphics&, int width, int height,
                                          bool isScrollUpArrow);
    static void drawPopupMenuColumnSeparator (const BaseLookAndFeel&, juce::Graphics&, const juce::Rectangle<int>&);

    static int getDefaultMenuBarHeight (const BaseLookAndFeel&);
    static juce::Font getMenuBarFont (juce::MenuBarComponent&);
    // The width includes one bar height of padding.
    static int getMenuBarItemWidth (BaseLookAndFeel&, juce::MenuBarComponent&, int itemIndex,
                                    const juce::String& itemText);
    static void drawMenuBarBackground (const BaseLookAndFeel&, juce::Graphics&, int width, int height);
    static void drawMenuBarItem (BaseLookAndFeel&, juce::Graphics&, int width, int height, int itemIndex,
                                 const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                 juce::MenuBarComponent&);
};

} // namespace cmn
