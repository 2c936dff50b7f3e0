#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{

/** A short-lived message bubble with a drop shadow, centred on the main window. It goes away when its time is
    up (fading out) or, when asked, at the next mouse click anywhere. It hides itself, so that visibility
    listeners learn of it, and deletes itself only when asked to.
*/
class SplashMessageComponent
    : public juce::Component
    , private juce::Timer
{
public:
    explicit SplashMessageComponent (int fadeOutLength);
    ~SplashMessageComponent() override;

    /** Shows the text for the given time (0: until a click or until the owner removes it). */
    void setMessage (const juce::AttributedString& text, int numMillisecondsBeforeRemoving, bool removeWhenMouseClicked,
                     bool deleteSelfAfterUse);

    void setText (const juce::AttributedString& text);
    juce::Rectangle<int> getContentSize() const;
    void paintContent (juce::Graphics&, int w, int h);

    juce::Rectangle<int> getBubbleArea() const { return bubbleArea; }
    void paint (juce::Graphics&) override;

    static constexpr int shadowRadius = 8;

private:
    void timerCallback() override;
    void hide (bool fade);

    juce::Rectangle<int> bubbleArea;
    int fadeOutLength;
    int mouseClickCounter = 0;
    juce::uint32 expiryTime = 0;
    bool deleteAfterUse = false;
    float horizontalMargin = 20.0f, verticalMargin = 14.0f;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashMessageComponent)
};

} // namespace cmn
