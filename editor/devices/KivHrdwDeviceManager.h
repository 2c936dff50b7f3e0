#pragma once

#include "editor/devices/KivDeviceManager.h"

namespace dori
{

/** The device manager of real (and virtual) MIDI ports: scan, probe and open. */
class KivHrdwDeviceManager : public KivDeviceManager
{
public:
    KivHrdwDeviceManager();
    ~KivHrdwDeviceManager() override;

    void startScanning() override;
};

} // namespace dori
