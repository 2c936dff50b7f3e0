#pragma once

#include "common/base/FileURL.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace dori
{

class KivDevice;
class KivForumManager;

/** The one place that knows which pedal is the current device, and who wants to hear of devices.

    It owns the current device, turns the codes that devices post into calls on its listeners, and answers a
    few questions about the current device for callers that do not hold it. Finding, probing and opening
    pedals is the hardware manager's work (the pure operations).

    Everything here runs on the message thread, listener calls included; devices post their codes there
    (KivDevice::notifyDeviceManagerAsync). The listener list has no lock.
*/
class KivDeviceManager : public std::enable_shared_from_this<KivDeviceManager>
{
public:
    /** Each operation is called on the message thread, on the last added listener first. Override only
        what you need; a listener asks the manager for the device it wants to look at.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** After every port scan. */
        virtual void deviceScanFinished() {}

        /** A scan found other ports than before and probed them again. */
        virtual void deviceListChanged() {}

        /** A device has become the current device. */
        virtual void deviceOpened() {}

        /** The current device, its pedal still connected, is about to be closed because the port list changed: a
            listener settles now, with no cancel, what it holds of the device unsaved, while it can still be written.
            The settling may run a message loop (a question, a store that waits on the pedal).
        */
        virtual void deviceClosing() {}

        /** The current device was closed; the manager has none any more. */
        virtual void deviceClosed() {}

        virtual void currentCellChanged() {}
        virtual void patchChangedOnDevice() {}
        virtual void memoryUsageChanged() {}
        virtual void tunerStateChanged() {}
        virtual void rhythmStateChanged() {}
        virtual void tapTempoStateChanged() {}
    };

    /** Makes the forum manager for a new device manager (see setForumManagerMaker). */
    using ForumManagerMaker = std::function<std::shared_ptr<KivForumManager> (KivDeviceManager*)>;

    /** The forum manager lives in a library above this one, so the manager makes it through a maker that
        library installs (KivForumManager::install, in the program's one installation call). With an empty
        maker the manager has none; making a manager before any was installed throws, naming the maker.
    */
    static void setForumManagerMaker (ForumManagerMaker maker);

    /** Makes the forum manager, which adds itself as the first listener. Always owned by a shared pointer. */
    KivDeviceManager();

    /** Closes a current device without telling anyone; the listeners are gone by then. */
    virtual ~KivDeviceManager();

    //==============================================================================
    /** A null listener and one already in the list are ignored. */
    void addListener (Listener* listener);

    /** Removes the first entry equal to the pointer; every listener removes itself before it goes. */
    void removeListener (Listener* listener);

    /** The forum manager the constructor made; null when no maker was registered. */
    KivForumManager* getForumManager() const { return forumManager.get(); }

    /** True once scanning has been started; it stays true. */
    bool isStarted() const { return started; }

    //==============================================================================
    // Virtual operations, in their fixed order.

    /** Closes the current device, forgets the port list and scans again; true when a port pair exists. */
    virtual bool refreshDeviceList() = 0;

    /** The names of the found pedals, in the order of openDevice's indices. */
    virtual juce::StringArray getDeviceNames() = 0;

    /** The firmware version listed for a found pedal of this name; empty when none has it. */
    virtual const juce::String& getDeviceFirmwareVersion (const juce::String& deviceName) = 0;

    /** Opens the found pedal with this index; it becomes current through handleDeviceOpened. */
    virtual void openDevice (int index) = 0;

    /** Called by a device when its opening and reading have ended, on the message thread. */
    virtual void handleDeviceOpened (const std::shared_ptr<KivDevice>& device, const juce::Result& result) = 0;

    /** True when a current device exists and both its ports are open. */
    virtual bool isDeviceOpen();

    /** Closes the open current device, drops it and then tells the listeners deviceClosed. Nothing at all
        happens when it is not open (a current device whose ports closed stays current).
    */
    virtual void closeDevice();

    virtual void deviceHook() {}

    /** The current device itself; may be empty. */
    virtual std::shared_ptr<KivDevice>& getCurrentDevice();

    /** The open device's name; empty otherwise. */
    virtual const juce::String& getCurrentDeviceName();

    virtual bool currentDeviceSupportsEffectInstall();
    virtual double getCurrentMemoryUsagePercent();

    virtual bool deviceQuery() { return false; }

    /** The lobby holds the manager inactive while it covers the window and restores what it read; the
        manager itself does not change with it.
    */
    virtual void setActive (bool) {}
    virtual bool isActive() const { return true; }

    virtual void startScanning() = 0;
    virtual void stopScanning() = 0;

    /** What the last scan that probed could not use, as text for the scan log. */
    virtual juce::String getDiagnosticText() = 0;

    virtual void scanHook() = 0;

    virtual void notifyScanFinished();
    virtual void notifyDeviceListChanged();
    virtual void notifyDeviceOpened();
    virtual void notifyDeviceClosed();

    /** Tells the listeners deviceClosing; the device stays current and open. */
    void notifyDeviceClosing();

    /** Code 1 of a device. Nothing here; the hardware manager closes the device and scans again. */
    virtual void handleConnectionLost() {}

    virtual void notifyCurrentCellChanged();
    virtual void notifyPatchChangedOnDevice();
    virtual void notifyMemoryUsageChanged();
    virtual void notifyTunerStateChanged();
    virtual void notifyRhythmStateChanged();
    virtual void notifyTapTempoStateChanged();

    /** The editor view calls it whenever it moves its edits to another cell; the result is not used. */
    virtual bool handleCellSelected (int) { return false; }

    //==============================================================================
    /** Runs the operation of a device's code (KivDevice::NotificationCode) when the current device is
        open; any other code does nothing. The posting device's own state does not count.
    */
    void handleDeviceNotification (int code);

    //==============================================================================
    // Forwarders to the current device. The first four need an open device, the others only a current one;
    // without it they do nothing or answer false.

    /** The device's backup command (its file manager asks where, then writes every cell). */
    void backupCurrentDevice();

    /** Restores the backup at the location into the device through its file manager, which asks the
        overwrite question first; a new, unparented component serves as the restore's context.
    */
    void restoreCurrentDeviceBackup (const cmn::FileURL& location);

    /** Asks the pedal for its identity again, through the send queue. */
    void requestDeviceIdentity();
    void setDeviceEditorMode (bool on);

    bool currentDeviceHasTuner();
    bool isCurrentDeviceTunerOn();
    void toggleCurrentDeviceTuner (juce::Component* parent);
    bool currentDeviceHasRhythm();
    bool isCurrentDeviceRhythmOn();
    void toggleCurrentDeviceRhythm (juce::Component* parent);
    bool currentDeviceHasTapTempo();
    bool isCurrentDeviceTapTempoOn();
    void toggleCurrentDeviceTapTempo (juce::Component* parent);

    //==============================================================================
    // An audio gain state the manager carries for the pedal's sound; it is set up once and read by nobody yet.

    /** The two channel gains of a gain and a pan position. */
    struct ChannelGains
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    /** The linear pan law (the framework's panner calls it "linear"): pan -1 is hard left, 1 hard right, and
        a pan past either edge stays there. The centre gives each channel half the gain, so the level summed
        to mono stays the same wherever the pan is. Muted, both channels are 0.
    */
    static ChannelGains linearPanGains (float gain, float pan, bool muted);

    float getGain() const { return gain; }
    float getPan() const { return pan; }
    bool isMuted() const { return muted; }

    const juce::SmoothedValue<float>& getSmoothedGain() const { return smoothedGain; }
    const juce::SmoothedValue<float>& getLeftChannelGain() const { return leftChannelGain; }
    const juce::SmoothedValue<float>& getRightChannelGain() const { return rightChannelGain; }

protected:
    /** Set by startScanning and never cleared: the start-up retries read it. */
    bool started = false;

    /** The device being opened, not yet current; only the hardware manager sets it. */
    std::shared_ptr<KivDevice> openingDevice;

    std::shared_ptr<KivDevice> currentDevice;
    std::shared_ptr<KivForumManager> forumManager;

    juce::SmoothedValue<float> smoothedGain{ 1.0f };
    bool muted = false;
    float pan = 0.0f;
    float gain = 1.0f;
    juce::SmoothedValue<float> leftChannelGain;
    juce::SmoothedValue<float> rightChannelGain;

    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE (KivDeviceManager)
    JUCE_DECLARE_WEAK_REFERENCEABLE (KivDeviceManager)
};

} // namespace dori
