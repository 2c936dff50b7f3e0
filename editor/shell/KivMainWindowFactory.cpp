/*
 * Makes the program's main objects on request: the device manager, then a client window that must
 * initialize before a frame window is built around it. install() hands an instance to the app
 * adapter, which calls it through the builder interface.
 */
#include "editor/shell/KivMainWindowFactory.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"

namespace dori
{

std::shared_ptr<KivHrdwDeviceManager> KivMainWindowFactory::createDeviceManager()
{
    return std::make_shared<KivHrdwDeviceManager>();
}

juce::ResizableWindow*
KivMainWindowFactory::createFrameWindow (const juce::String& title,
                                         const std::shared_ptr<KivHrdwDeviceManager>& deviceManager)
{
    auto client = std::make_shared<KivClientWnd> (deviceManager.get(), true);

    // A client that fails to initialize is released on return, and the caller gets null instead of
    // a window.
    if (! client->initialize())
        return nullptr;

    return new KivFrameWindow (title, deviceManager, client);
}

bool KivMainWindowFactory::hasDeviceManagerStarted (KivHrdwDeviceManager& deviceManager)
{
    return deviceManager.isStarted();
}

void KivMainWindowFactory::install()
{
    KivAppAdapter::setMainWindowBuilder (std::make_unique<KivMainWindowFactory>());
}

} // namespace dori
