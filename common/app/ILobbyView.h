#pragma once

#include "common/app/ViewBase.h"

namespace cmn
{

class ClientWndBase;

/** The lobby as the client window sees it. The lobby's classes live in the lobby library, above the frame;
    the client window makes, shows and drops a lobby only through these operations.
*/
class ILobbyView : public ViewBase
{
public:
    /** Called once on a new lobby before it is added to the client window. */
    virtual void setupLobby (int pageId, int sheetId, ClientWndBase* owner) = 0;

    /** Selects a page (and sheet) in a lobby already shown. */
    virtual void selectPage (int pageId, int sheetId) = 0;
};

} // namespace cmn
