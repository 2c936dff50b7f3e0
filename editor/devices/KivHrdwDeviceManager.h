#pragma once

#include "editor/devices/KivDeviceManager.h"

namespace dori
{

/** The device manager of real (and virtual) MIDI ports: scan, probe and open.

    For now it lists no pedals: scanning only marks the manager started, and nothing can be opened. A device
    that reports its opening is still made current.
*/
class KivHrdwDeviceManager : public KivDeviceManager
{
public:
    KivHrdwDeviceManager();
    ~KivHrdwDeviceManager() override;

    bool refreshDeviceList() override;
    juce::StringArray getDeviceNames() override;
    const juce::String& getDeviceFirmwareVersion (const juce::String& deviceName) override;
    void openDevice (int index) override;
    void handleDeviceOpened (const std::shared_ptr<KivDevice>& device, const juce::Result& result) override;
    void startScanning() override;
    void stopScanning() override;
    juce::String getDiagnosticText() override;
    void scanHook() override {}
};

} // namespace dori
