/*
 * Declares a set of static painting and measuring functions that need no instance. The
 * look-and-feel is passed to those that use its colours, fonts or metrics, while the rest work
 * from the component or graphics context alone. Tab painting is split so that shape, fill and text
 * can be called separately.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

// A forward declaration is enough, since the class is used here by reference only.
class BaseLookAndFeel;

/** How the look-and-feel paints scroll bars, the framework's tab bars and toolbars. */
class BarPainter
{
public:
    static int getDefaultScrollbarWidth (const BaseLookAndFeel&);
    // The thumb's start is in the same coordinates as x and y, not relative to them.
    static void drawScrollbar (const BaseLookAndFeel&, juce::Graphics&, int x, int y, int width, int height,
                               bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                               bool isMouseDown);
    static void drawScrollbarButton (const BaseLookAndFeel&, juce::Graphics&, int width, int height,
                                     int buttonDirection, bool isMouseOverButton, bool isButtonDown);

    static int getTabButtonBestWidth (const BaseLookAndFeel&, juce::TabBarButton&, int tabDepth);
    // Changes textArea: the part returned for the extra component is removed from it.
    static juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton&,
                                                                  juce::Rectangle<int>& textArea,
                                                                  juce::Component& extraComp);
    static void drawTabButton (BaseLookAndFeel&, juce::TabBarButton&, juce::Graphics&, bool isMouseOver,
                               bool isMouseDown);
    static void drawTabButtonText (BaseLookAndFeel&, juce::TabBarButton&, juce::Graphics&, bool isMouseOver,
                                   bool isMouseDown);
    static void drawTabAreaBehindFrontButton (const BaseLookAndFeel&, juce::TabbedButtonBar&, juce::Graphics&, int w,
                                              int h);
    // Adds to the given path, in coordinates relative to the tab's active area.
    static void createTabButtonShape (BaseLookAndFeel&, juce::TabBarButton&, juce::Path&);
    static void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&);

    /** A disc with a double chevron cut out: the button that offers a bar's hidden items. */
    static juce::Button* createExtrasButton();

    static void paintToolbarButtonBackground (const BaseLookAndFeel&, juce::Graphics&, bool isMouseOver,
                                              bool isMouseDown);
    static void paintToolbarButtonLabel (const BaseLookAndFeel&, juce::Graphics&, int x, int y, int width, int height,
                                         const juce::String& text, juce::ToolbarItemComponent&);
    static void fillToolbarBackground (const BaseLookAndFeel&, juce::Graphics&, juce::Rectangle<int> area,
                                       bool isVertical, bool useGradient, bool windowColoured);
    // Takes no colour: set it on the graphics context before the call. Sides of zero thickness are
    // skipped.
    static void fillEdgeBorders (juce::Graphics&, int width, int height, const juce::BorderSize<int>&);
};

} // namespace cmn
