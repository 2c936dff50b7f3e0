#pragma once

#include "common/app/FrameWndBase.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/shell/KivClientWnd.h"

namespace dori
{

/** The program's main window, titled with the product name. */
class KivFrameWindow : public cmn::FrameWndBase
{
public:
    KivFrameWindow (const juce::String& title, std::shared_ptr<KivHrdwDeviceManager> deviceManager,
                    std::shared_ptr<KivClientWnd> clientWindow);
    ~KivFrameWindow() override;

private:
    std::shared_ptr<KivHrdwDeviceManager> deviceManager;
    std::shared_ptr<KivClientWnd> clientWindow;
    bool screenSaverWasEnabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivFrameWindow)
};

} // namespace dori
