#include "editor/shell/KivFrameWindow.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"

namespace dori
{

KivFrameWindow::KivFrameWindow (const juce::String& title, std::shared_ptr<KivHrdwDeviceManager> manager,
                                std::shared_ptr<KivClientWnd> client)
    : cmn::FrameWndBase (title, client)
    , deviceManager (std::move (manager))
    , clientWindow (std::move (client))
    , screenSaverWasEnabled (juce::Desktop::isScreenSaverEnabled())
{
    const auto prevent = KivMain::getAppAdapter()->getPreventScreensaver();

    if (screenSaverWasEnabled == prevent)
        juce::Desktop::setScreenSaverEnabled (! prevent);
}

KivFrameWindow::~KivFrameWindow() = default;

} // namespace dori
