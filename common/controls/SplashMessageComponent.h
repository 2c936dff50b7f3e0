#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** A transient message over the main window. It hides itself when its time is up (so that
    visibility listeners learn of it) but never deletes itself: its owner does.
*/
class SplashMessageComponent
    : public juce::Component
    , private juce::Timer
{
public:
    explicit SplashMessageComponent (int maxWidth);
    ~SplashMessageComponent() override;

    void setMessage (const juce::AttributedString& text, int timeMs, bool centreOnMainWindow, bool fadeOut);

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    int maxWidth;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashMessageComponent)
};

} // namespace cmn
