/*
 * Keeps a lobby page's id and view, and paints its plain background.
 */
#include "common/lobby/LobbyPageBase.h"
#include "common/app/AppBase.h"

namespace cmn
{

LobbyPageBase::LobbyPageBase (int pageId, LobbyViewBase* view, const juce::String& pageName)
    : juce::Component (pageName)
    , owningView (view)
    , lobbyPageId (pageId)
{
    // Obliges paint() to cover every pixel, since JUCE skips drawing whatever lies behind.
    setOpaque (true);
}

LobbyPageBase::~LobbyPageBase() = default;

void LobbyPageBase::paint (juce::Graphics& g)
{
    g.fillAll (AppBase::getListBackgroundColour());
}

} // namespace cmn
