#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace dori
{

/** The one place that knows which pedal is the current device, and who wants to hear of devices. */
class KivDeviceManager : public std::enable_shared_from_this<KivDeviceManager>
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void deviceScanFinished() {}
        virtual void deviceListChanged() {}
        virtual void deviceOpened() {}
        virtual void deviceClosed() {}
        virtual void currentCellChanged() {}
        virtual void patchChangedOnDevice() {}
        virtual void memoryUsageChanged() {}
        virtual void tunerStateChanged() {}
        virtual void rhythmStateChanged() {}
        virtual void tapTempoStateChanged() {}
    };

    KivDeviceManager();
    virtual ~KivDeviceManager();

    virtual void startScanning();
    virtual bool refreshDeviceList();

    bool isStarted() const { return started; }

    /** The lobby holds the manager inactive while it covers the window. */
    void setActive (bool shouldBeActive) { active = shouldBeActive; }
    bool isActive() const { return active; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    bool started = false;
    bool active = true;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (KivDeviceManager)
};

} // namespace dori
