#pragma once

#include "common/app/FrameWndBase.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/shell/KivClientWnd.h"

namespace dori
{

/** The program's main window, titled with the product name. It keeps the device manager alive for as long
    as it exists, and holds the desktop's screen saver off while it is open when the user asked for that.
*/
class KivFrameWindow : public cmn::FrameWndBase
{
public:
    KivFrameWindow (const juce::String& title, std::shared_ptr<KivHrdwDeviceManager> deviceManager,
                    std::shared_ptr<KivClientWnd> clientWindow);

    /** Gives the screen saver back the state it had when the window was made. */
    ~KivFrameWindow() override;

    void paint (juce::Graphics&) override;

private:
    bool savedScreenSaverEnabled;
    std::shared_ptr<KivHrdwDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivFrameWindow)
};

} // namespace dori
