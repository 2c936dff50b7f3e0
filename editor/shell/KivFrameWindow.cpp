/*
 * Applies the kiv.prevent.screensaver setting to the desktop's screen saver when the window is
 * made, and restores the state found at that moment when it is destroyed.
 */
#include "editor/shell/KivFrameWindow.h"

#include "common/app/AppBase.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"

namespace dori
{

KivFrameWindow::KivFrameWindow (const juce::String& title, std::shared_ptr<KivHrdwDeviceManager> manager,
                                std::shared_ptr<KivClientWnd> client)
    : cmn::FrameWndBase (title, std::move (client))
    , savedScreenSaverEnabled (juce::Desktop::isScreenSaverEnabled())
    , deviceManager (std::move (manager))
{
    // Stays false when there is no application object or no settings.
    auto prevent = false;

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        if (auto* settings = app->getSettings())
            prevent = settings->getBoolValue ("kiv.prevent.screensaver", false);

    // Equal values mean a change is needed: enabled (true) with prevent true switches it off.
    if (savedScreenSaverEnabled == prevent)
        juce::Desktop::setScreenSaverEnabled (! prevent);
}

KivFrameWindow::~KivFrameWindow()
{
    if (juce::Desktop::isScreenSaverEnabled() != savedScreenSaverEnabled)
        juce::Desktop::setScreenSaverEnabled (savedScreenSaverEnabled);

    deviceManager.reset();
}

void KivFrameWindow::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

} // namespace dori
