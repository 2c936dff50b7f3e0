#pragma once

#include "common/app/ClientWndBase.h"
#include "common/base/FileURL.h"
#include "common/lobby/LobbyViewBase.h"
#include "editor/document/KivDeviceManager.h"

namespace dori
{

/** The program's lobby: Preferences, Shortcut keys, Backup/Restore (only over the editor of a connected
    pedal), Help and Quit. While it is shown the device manager stands still.
*/
class KivLobbyView : public cmn::LobbyViewBase
{
public:
    enum PageIds
    {
        preferencesPage = 0,
        shortcutKeysPage = 3,
        backupPage = 4,
        helpPage = 5
    };

    explicit KivLobbyView (std::shared_ptr<KivDeviceManager> deviceManager);
    ~KivLobbyView() override;

    void createPages (int pageId, cmn::ClientWndBase* owner) override;
    void backButtonPressed() override;

    /** Whether the client window shows the editor of a current device: only then is there a pedal to back
        up or restore.
    */
    static bool isEditingDevice (cmn::ClientWndBase* client);

private:
    /** Restores a backup file into the current pedal, through its file manager (question, progress and
        messages are the file manager's).
    */
    static void restoreIntoCurrentDevice (const cmn::FileURL& location);

    std::shared_ptr<KivDeviceManager> deviceManager;
    juce::WeakReference<cmn::ClientWndBase> clientWindow;
    bool wasActive = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivLobbyView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivLobbyView)
};

} // namespace dori
