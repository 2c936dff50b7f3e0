#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivHrdwDeviceManager;

/** How the adapter builds the main window. The adapter sits below the device and shell libraries
    (they call it for settings and commands), so what it makes of theirs is handed to it from above
    once, at start-up.
*/
class KivMainWindowBuilder
{
public:
    virtual ~KivMainWindowBuilder() = default;

    virtual std::shared_ptr<KivHrdwDeviceManager> createDeviceManager() = 0;

    /** The client window with its initialisation step and the frame window around it; null when
        the client window refuses to initialise.
    */
    virtual juce::ResizableWindow* createFrameWindow (const juce::String& title,
                                                      const std::shared_ptr<KivHrdwDeviceManager>& deviceManager) = 0;

    virtual bool hasDeviceManagerStarted (KivHrdwDeviceManager& deviceManager) = 0;
};

} // namespace dori
