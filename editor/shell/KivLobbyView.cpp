#include "editor/shell/KivLobbyView.h"
#include "common/app/ClientWndBase.h"

namespace dori
{

KivLobbyView::KivLobbyView (std::shared_ptr<KivDeviceManager> manager)
    : deviceManager (std::move (manager))
{
    if (deviceManager != nullptr)
    {
        wasActive = deviceManager->isActive();
        deviceManager->setActive (false);
    }
}

KivLobbyView::~KivLobbyView()
{
    if (deviceManager != nullptr)
        deviceManager->setActive (wasActive);
}

void KivLobbyView::createPages (int, cmn::ClientWndBase*)
{
    addExitPage();
}

void KivLobbyView::backButtonPressed()
{
    if (auto* client = findParentComponentOfClass<cmn::ClientWndBase>())
        client->closeLobby();
}

} // namespace dori
