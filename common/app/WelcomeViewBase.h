#pragma once

#include "common/app/ViewBase.h"

namespace cmn
{

/** The view shown while no document is open. Its first appearance on screen is reported once to the
    application object (welcomeViewShown), which may then start what waits for a visible window.
*/
class WelcomeViewBase
    : public ViewBase
    , public juce::Timer
{
public:
    WelcomeViewBase();
    ~WelcomeViewBase() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** Polls until the view is really on screen, then reports it and stops for good. */
    void timerCallback() override;

private:
    bool isOnScreen() const;

    JUCE_DECLARE_NON_COPYABLE (WelcomeViewBase)
};

} // namespace cmn
