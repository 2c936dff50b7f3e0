#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** How the look-and-feel paints progress bars, level meters and meter bars, group outlines, layout resizer
    bars, concertina headers, the key-mapping editor's key buttons and the lasso.
*/
class MeterPainter
{
public:
    static void drawProgressBar (BaseLookAndFeel&, juce::Graphics&, int width, int height, double progress,
                                 const juce::String& textToShow);
    static void drawGroupComponentOutline (const BaseLookAndFeel&, juce::Graphics&, int width, int height,
                                           const juce::String& text, const juce::Justification&, juce::GroupComponent&);
    static void drawLevelMeter (const BaseLookAndFeel&, juce::Graphics&, int width, int height, float level);
    static void drawMeterBar (const BaseLookAndFeel&, juce::Graphics&, int x, int y, int w, int h, double level,
                              bool showClip, bool drawFrame);

    /** The level a meter bar shows for a level: nothing below 0.005, full from 1, a gentle curve between. */
    static double getShownLevel (double level);

    static void drawStretchableLayoutResizerBar (const BaseLookAndFeel&, juce::Graphics&, int w, int h,
                                                 bool isVerticalBar, bool isMouseOver, bool isMouseDragging);
    static void drawConcertinaPanelHeader (juce::Graphics&, const juce::Rectangle<int>& area, bool isMouseOver,
                                           juce::Component& panel);
    static void drawKeymapChangeButton (const BaseLookAndFeel&, juce::Graphics&, int width, int height, juce::Button&,
                                        const juce::String& keyDescription);
    static void drawLasso (const BaseLookAndFeel&, juce::Graphics&, juce::Component& lasso);
};

} // namespace cmn
