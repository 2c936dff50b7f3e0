#pragma once

#include "common/app/ILobbyView.h"

namespace cmn
{

/** The lobby: a list of pages beside the selected page. The client window makes a new one each
    time it slides the lobby in and talks to it only through these virtual operations.
*/
class LobbyViewBase : public ILobbyView
{
public:
    LobbyViewBase();
    ~LobbyViewBase() override;

    /** Called once on a new lobby before it is added to the client window. */
    void setupLobby (int pageId, int sheetId, ClientWndBase* owner) override;

    /** Selects a page (and sheet) in a lobby already shown. */
    void selectPage (int pageId, int sheetId) override;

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
