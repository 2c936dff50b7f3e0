/*
 * Makes a device that reports its opening the current one, or shows its error; scanning only sets
 * the started flag, and names, firmware versions and diagnostic text come back empty.
 */
#include "editor/devices/KivHrdwDeviceManager.h"

#include "common/app/AppBase.h"
#include "editor/devices/KivDevice.h"

namespace dori
{

KivHrdwDeviceManager::KivHrdwDeviceManager() = default;

KivHrdwDeviceManager::~KivHrdwDeviceManager() = default;

bool KivHrdwDeviceManager::refreshDeviceList()
{
    closeDevice();
    return false;
}

juce::StringArray KivHrdwDeviceManager::getDeviceNames()
{
    return {};
}

const juce::String& KivHrdwDeviceManager::getDeviceFirmwareVersion (const juce::String&)
{
    static const juce::String none;
    return none;
}

void KivHrdwDeviceManager::openDevice (int) {}

void KivHrdwDeviceManager::handleDeviceOpened (const std::shared_ptr<KivDevice>& device, const juce::Result& result)
{
    openingDevice.reset();

    if (result.failed())
    {
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->showErrorMessage (result);

        return;
    }

    // A failed opening has returned by now, so the previous device is closed only once its
    // replacement has opened.
    closeDevice();
    currentDevice = device;
    notifyDeviceOpened();

    // A successful result may still carry a null device.
    if (currentDevice != nullptr)
        currentDevice->handleDeviceDataLoaded();
}

void KivHrdwDeviceManager::startScanning()
{
    started = true;
}

void KivHrdwDeviceManager::stopScanning() {}

juce::String KivHrdwDeviceManager::getDiagnosticText()
{
    return {};
}

} // namespace dori
