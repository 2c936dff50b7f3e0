#pragma once

#include "common/app/ViewBase.h"

namespace cmn
{

class ClientWndBase;

/** The lobby: a list of pages beside the selected page. The client window makes a new one each
    time it slides the lobby in and talks to it only through these virtual operations.
*/
class LobbyViewBase : public ViewBase
{
public:
    LobbyViewBase();
    ~LobbyViewBase() override;

    /** Called once on a new lobby before it is added to the client window. */
    virtual void setupLobby (int pageId, int sheetId, ClientWndBase* owner);

    /** Selects a page (and sheet) in a lobby already shown. */
    virtual void selectPage (int pageId, int sheetId);

    /** Leaving the lobby is the subclass's business. */
    virtual void backButtonPressed() {}

    int getSelectedPageId() const { return selectedPageId; }
    int getSelectedSheetId() const { return selectedSheetId; }

private:
    int selectedPageId = 0;
    int selectedSheetId = 0;
    bool floatingWindowsHidden = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyViewBase)
};

} // namespace cmn
