#pragma once

#include "common/app/ClientWndBase.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"

namespace dori
{

/** The program's client window: the welcome view, the editor of the current pedal and the lobby,
    with the program's command table.
*/
class KivClientWnd
    : public cmn::ClientWndBase
    , public KivDeviceManager::Listener
    , public juce::ChangeBroadcaster
    , private juce::Timer
{
public:
    enum CommandIDs
    {
        rescanDevices = 10011,
        showScanLog = 10043,
        initOnStartup = 10100
    };

    KivClientWnd (KivHrdwDeviceManager* deviceManager, bool isMainClient);
    ~KivClientWnd() override;

    bool initialize() override;

    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override;

    juce::String getLatestVersionURL() override;
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override;
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override;
    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override;
    void currentDocumentChanged (std::shared_ptr<cmn::DocBase> document) override;
    void currentViewChanged (std::shared_ptr<cmn::ViewBase> view) override;

    bool hasCopiedPatch() const { return false; }

private:
    void timerCallback() override;
    void startDeviceManager();
    void showScanLogCallOut();
    std::shared_ptr<KivHrdwDeviceManager> getSharedDeviceManager() const;

    KivHrdwDeviceManager* deviceManager;
    std::shared_ptr<cmn::DocBase> shownDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivClientWnd)
};

} // namespace dori
