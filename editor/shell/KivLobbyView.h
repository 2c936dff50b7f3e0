#pragma once

#include "common/lobby/LobbyViewBase.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

/** The program's lobby. While it is shown the device manager stands still. */
class KivLobbyView : public cmn::LobbyViewBase
{
public:
    explicit KivLobbyView (std::shared_ptr<KivDeviceManager> deviceManager);
    ~KivLobbyView() override;

    void createPages (int pageId, cmn::ClientWndBase* owner) override;
    void backButtonPressed() override;

private:
    std::shared_ptr<KivDeviceManager> deviceManager;
    bool wasActive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLobbyView)
};

} // namespace dori
