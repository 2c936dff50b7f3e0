#pragma once

#include "common/ui/LookAndFeelHost.h"

namespace cmn
{

/** The frame's side of the look-and-feel: the application object's client component and shown-message
    count, and the frame's busy spinner.
*/
class AppLookAndFeelHost : public LookAndFeelHost
{
public:
    juce::Component* getClientComponent() override;
    void messageShown() override;
    void messageHidden() override;
    void drawSpinner (juce::Graphics&, juce::Rectangle<int> area, juce::Colour background) override;

    /** Installs the host for the look-and-feel; part of the program's one installation call. */
    static void install();
};

} // namespace cmn
