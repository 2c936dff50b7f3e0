#include "common/lobby/LobbyViewBase.h"
#include "common/app/FloatingWindow.h"

namespace cmn
{

LobbyViewBase::LobbyViewBase() = default;

LobbyViewBase::~LobbyViewBase()
{
    if (floatingWindowsHidden)
        FloatingWindow::showAll();
}

void LobbyViewBase::setupLobby (int pageId, int sheetId, ClientWndBase*)
{
    // The floating windows stay hidden while the lobby covers the window; a set-up that replaces an
    // earlier one gives back the earlier hiding first, so the counts stay balanced.
    if (floatingWindowsHidden)
        FloatingWindow::showAll();

    FloatingWindow::hideAll();
    floatingWindowsHidden = true;
    selectPage (pageId, sheetId);
}

void LobbyViewBase::selectPage (int pageId, int sheetId)
{
    selectedPageId = pageId;
    selectedSheetId = sheetId;
}

} // namespace cmn
