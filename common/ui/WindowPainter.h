#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** How the look-and-feel draws top-level windows: background, frame, corner resizer, title bar and its
    buttons.
*/
class WindowPainter
{
public:
    static void drawCornerResizer (juce::Graphics&, int w, int h);
    static void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&);
    static void fillResizableWindowBackground (const BaseLookAndFeel&, juce::Graphics&);
    static void drawDocumentWindowTitleBar (const BaseLookAndFeel&, juce::DocumentWindow&, juce::Graphics&, int w,
                                            int h, int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                            bool drawTitleTextOnLeft);
    /** The font of a title bar of this height. */
    static juce::Font getTitleFont (int titleBarHeight);

    static juce::Button* createDocumentWindowButton (int buttonType);
    static void positionDocumentWindowButtons (int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                               juce::Button* minimiseButton, juce::Button* maximiseButton,
                                               juce::Button* closeButton, bool positionTitleBarButtonsOnLeft);

    /** A title-bar button's glyph: quiet text colour, its own colour while the mouse is over it. */
    static void paintDocumentWindowButton (juce::Graphics&, juce::Button&, juce::Colour ownColour,
                                           const juce::Path& normalShape, const juce::Path& toggledShape,
                                           bool isHighlighted, bool isDown);
};

} // namespace cmn
