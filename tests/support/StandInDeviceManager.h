#pragma once

#include "editor/document/KivDevice.h"
#include "editor/document/KivDeviceManager.h"

#include <map>
#include <vector>

namespace test
{

/** A pedal document without a MIDI side whose answers a test sets: open or not, its cells, its features and
    the free share of its memory.
*/
class StandInDevice : public dori::KivDevice
{
public:
    StandInDevice (dori::KivDeviceManager* manager, const juce::String& name)
        : dori::KivDevice (manager, name, 0x58)
    {
    }

    bool isDeviceOpen() const override { return open; }
    void closeDevice() override { open = false; }
    int getCellCount() const override { return cellCount; }
    bool hasTuner() const override { return tuner; }
    bool isTunerOn() const override { return tunerOn; }
    bool hasTapTempo() const override { return tapTempo; }
    bool isTapTempoOn() const override { return tapTempoOn; }
    bool supportsEffectInstall() const override { return effectInstall; }
    double getMemoryUsagePercent() const override { return freeMemoryPercent; }

    void setCurrentCell (int cell) { currentCell = cell; }

    bool open = true;
    int cellCount = 50;
    bool tuner = true, tunerOn = false, tapTempo = true, tapTempoOn = false;
    bool effectInstall = false;
    double freeMemoryPercent = 0.0;
};

/** A device manager whose found pedals, current device and notifications a test sets; it records the
    openings asked of it instead of opening anything. Always owned by a std::shared_ptr.
*/
class StandInDeviceManager : public dori::KivDeviceManager
{
public:
    ~StandInDeviceManager() override { currentDevice.reset(); }

    /** Lists a found pedal with its firmware version. */
    void addFound (const juce::String& name, const juce::String& firmware)
    {
        names.add (name);
        firmwares[name] = firmware;
    }

    /** Makes a device current (and tells nobody); returns it for the test to set. */
    std::shared_ptr<StandInDevice> makeCurrent (const juce::String& name)
    {
        auto device = std::make_shared<StandInDevice> (this, name);
        currentDevice = device;
        return device;
    }

    bool refreshDeviceList() override { return ! names.isEmpty(); }
    juce::StringArray getDeviceNames() override { return names; }

    const juce::String& getDeviceFirmwareVersion (const juce::String& name) override
    {
        static const juce::String none;
        const auto found = firmwares.find (name);
        return found != firmwares.end() ? found->second : none;
    }

    void openDevice (int index) override { openings.push_back (index); }
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result&) override {}
    void startScanning() override { started = true; }
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}

    juce::StringArray names;
    std::map<juce::String, juce::String> firmwares;
    std::vector<int> openings;
};

} // namespace test
