#pragma once

#include "common/controls/AppToolbar.h"
#include "editor/document/KivDeviceManager.h"

#include <juce_events/juce_events.h>

namespace dori
{

class KivClientWnd;
class KivDevice;
class KivHrdwDeviceSelector;

/** A single strip of the client window's commands: the editor and online modes, backup and restore, the
    pedal's tuner and tap tempo, the browser's back, forward and refresh, the device selector with rescan and
    eject, options and help.

    Its buttons only post their commands (cmn::AppBase::postCommand); the client window's command table
    decides what happens. A command that would do nothing in the client window's present state shows a
    disabled twin in its button's place instead, so the strip never moves under the mouse: Editor leads back
    from the online browser and Online to it, backup, restore and the tuner need a pedal's editor, tap tempo
    its editor mode (the command refuses it in the browser), and the tuner and tap tempo a pedal that has
    them. The browser's buttons are there all the time and work only while the browser is shown. Rescan
    shows while no pedal's editor is, Eject the reverse, as in the editor view's toolbar.

    The state follows the client window's change messages (page and mode switches) and the device manager's
    notifications. The client window's device manager must outlive the ribbon.

    Message thread only.
*/
class KivRibbonBase
    : public cmn::AppToolbar
    , public KivDeviceManager::Listener
    , private juce::ChangeListener
{
public:
    enum CommandIDs
    {
        editorModeCommand = 10000,
        onlineModeCommand = 10001,
        createBackupCommand = 10002,
        restoreBackupCommand = 10003,
        tunerCommand = 10004,
        tapTempoCommand = 10005,
        browserBackCommand = 10006,
        browserForwardCommand = 10007,
        browserRefreshCommand = 10008,
        ejectDeviceCommand = 10010,
        rescanDevicesCommand = 10011,
        optionsCommand = 10012,
        helpCommand = 10014
    };

    explicit KivRibbonBase (KivClientWnd& clientWindow);
    ~KivRibbonBase() override;

    /** Shows each button or its twin, the browser's buttons, Rescan or Eject, and the toggle states, from
        the client window and its pedal as they are now.
    */
    void updateState();

    void buttonClicked (juce::Button*) override;

    void deviceOpened() override;
    void deviceClosed() override;
    void tunerStateChanged() override;
    void rhythmStateChanged() override;
    void tapTempoStateChanged() override;

    /** Null once the client window is gone. */
    KivClientWnd* getClientWindow() const;
    KivHrdwDeviceSelector* getSelector() const { return selector; }

    /** The button that posts the command; null for a command the ribbon has no button of. */
    juce::Button* getCommandButton (int commandId) const;

    /** The disabled button shown in the command button's place while the command would do nothing; null for
        a command without one.
    */
    juce::Button* getTwinOf (int commandId) const;

private:
    struct CommandButton
    {
        juce::Button* button;
        juce::Button* twin;
        int commandId;
    };

    juce::Button* addCommandButton (int commandId, int imageId, bool withTwin);
    juce::Button* addDisabledImage();
    void showButtonOrTwin (int commandId, bool usable);
    void updateToggleStates();
    std::shared_ptr<KivDevice> currentDevice() const;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Component::SafePointer<KivClientWnd> client;
    KivDeviceManager* deviceManager;
    KivHrdwDeviceSelector* selector = nullptr;
    juce::Array<CommandButton> commandButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivRibbonBase)
};

} // namespace dori
