#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

class BaseLookAndFeel;

/** How the look-and-feel builds and draws alert boxes, and draws call-outs, bubbles, tooltips and the shadows
    and focus outlines of floating windows.
*/
class AlertPainter
{
public:
    /** A new alert box over the associated component, or over the application's client component when none is
        given. While it is visible the application counts it as a shown message.
    */
    static juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                                 const juce::String& button1, const juce::String& button2,
                                                 const juce::String& button3, juce::MessageBoxIconType iconType,
                                                 int numButtons, juce::Component* associatedComponent);
    static void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                              juce::TextLayout&);
    static juce::Array<int> getWidthsForTextButtons (BaseLookAndFeel&, const juce::Array<juce::TextButton*>&);
    static int getAlertWindowButtonHeight (const BaseLookAndFeel&);

    static void drawCallOutBoxBackground (const BaseLookAndFeel&, juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                          juce::Image& cachedImage);
    static void drawBubble (const BaseLookAndFeel&, juce::Graphics&, const juce::Point<float>& tip,
                            const juce::Rectangle<float>& body);

    static juce::TextLayout layoutTooltipText (const BaseLookAndFeel&, const juce::String& text, juce::Colour colour);
    static juce::Rectangle<int> getTooltipBounds (const BaseLookAndFeel&, const juce::String& tipText,
                                                  juce::Point<int> screenPos, juce::Rectangle<int> parentArea);
    static void drawTooltip (const BaseLookAndFeel&, juce::Graphics&, const juce::String& text, int width, int height);

    static std::unique_ptr<juce::DropShadower> createDropShadower (const BaseLookAndFeel&);
    static std::unique_ptr<juce::FocusOutline> createFocusOutline (const BaseLookAndFeel&);
};

} // namespace cmn
