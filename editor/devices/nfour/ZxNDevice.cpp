#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

ZxNDevice::ZxNDevice (KivDeviceManager* manager, const juce::String& name)
    : KivHrdwDevice (manager, familyDeviceId, name)
{
    timerInterval = familyTimerInterval;
}

ZxNDevice::~ZxNDevice() = default;

juce::Result ZxNDevice::openDevice (int newOutputIndex, int newInputIndex, bool probeOnly)
{
    auto result = KivHrdwDevice::openDevice (newOutputIndex, newInputIndex, probeOnly);

    // The base keeps the ports of a device whose information could not be read; this one will never read it.
    if (result.failed() && ! probeOnly)
        closeDevice();

    return result;
}

juce::Result ZxNDevice::readDeviceInfo()
{
    return juce::Result::fail ("Device \"" + getDisplayName() +
                               "\": this version of the editor finds the pedal but cannot edit it yet.");
}

void ZxNDevice::setInitialLayout (int numCells, int cellsInBank, int effects)
{
    cellCount = numCells;
    cellsPerBank = cellsInBank;
    maxEffects = effects;
}

} // namespace dori
