#pragma once

#include "editor/document/KivDeviceManager.h"

namespace bench
{

/** A device manager with no ports to scan and no one to tell: the benches make their devices themselves and
    note what the manager hears of them in their own handlers.
*/
class QuietDeviceManager : public dori::KivDeviceManager
{
public:
    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}
    void notifyMemoryUsageChanged() override {}

private:
    const juce::String none;
};

} // namespace bench
