#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{

/** What the look-and-feel needs of the application frame, which sits above it.

    Alert boxes open over the application's client component when nobody names one, and count as shown
    messages while they are visible (the application holds its background work meanwhile); a progress bar of
    unknown progress shows the frame's busy spinner. The frame installs its implementation in the program's
    one installation call; asking before that throws, naming the seam.
*/
class LookAndFeelHost
{
public:
    virtual ~LookAndFeelHost() = default;

    /** The application's client component, or null while there is none. */
    virtual juce::Component* getClientComponent() = 0;

    /** An alert box became visible, or was hidden. */
    virtual void messageShown() = 0;
    virtual void messageHidden() = 0;

    /** The frame's busy spinner as it stands now, on the background colour. */
    virtual void drawSpinner (juce::Graphics&, juce::Rectangle<int> area, juce::Colour background) = 0;

    static void install (std::shared_ptr<LookAndFeelHost> host);

    /** The installed host; throws std::logic_error when none was installed. */
    static std::shared_ptr<LookAndFeelHost> get();
};

} // namespace cmn
