#include "editor/shell/KivLobbyView.h"
#include "common/lobby/LobbyKeyMappingPage.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/lobby/KivLobbyPageBackup.h"
#include "editor/lobby/KivLobbyPageHelp.h"
#include "editor/lobby/KivLobbyPagePrefs.h"
#include "editor/shell/KivClientWnd.h"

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

bool KivLobbyView::isEditingDevice (cmn::ClientWndBase* client)
{
    return client != nullptr && client->getCurrentDocument() != nullptr &&
           client->getPageState() == cmn::ClientWndBase::pageEditor && client->getEditorView() != nullptr;
}

void KivLobbyView::createPages (int, cmn::ClientWndBase* owner)
{
    clientWindow = owner;

    pages.add (new KivLobbyPagePrefs (preferencesPage, this));
    pages.add (new cmn::LobbyKeyMappingPage (shortcutKeysPage, this));

    // Asked once: the lobby is made anew each time it opens.
    if (isEditingDevice (owner))
    {
        pages.add (new KivLobbyPageBackup (backupPage, this,
                                           [] (const cmn::FileURL& location) { restoreIntoCurrentDevice (location); }));
    }

    pages.add (new KivLobbyPageHelp (helpPage, this));
    addExitPage();
}

void KivLobbyView::restoreIntoCurrentDevice (const cmn::FileURL& location)
{
    // The lobby may be gone by now (the page posts the request). The client window's editor view restores, so
    // that the user is asked, shown the progress and brought back to the cell they stood on.
    if (auto* adapter = KivMain::getAppAdapter())
        if (auto* client = dynamic_cast<KivClientWnd*> (adapter->getClientWindow()))
            client->restoreBackupFromFile (location);
}

void KivLobbyView::backButtonPressed()
{
    juce::WeakReference<KivLobbyView> self (this);

    // Posted: leaving destroys the lobby, which must not happen inside its own button or list callback.
    juce::MessageManager::callAsync (
        [self]
        {
            if (self == nullptr)
                return;

            auto* client = self->clientWindow.get();

            if (client == nullptr)
                client = self->findParentComponentOfClass<cmn::ClientWndBase>();

            if (client != nullptr)
                client->closeLobby();
        });
}

} // namespace dori
