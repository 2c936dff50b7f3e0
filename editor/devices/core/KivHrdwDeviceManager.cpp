#include "editor/devices/core/KivHrdwDeviceManager.h"

#include "common/base/Seam.h"

#include "common/app/AppBase.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/core/LoadDeviceDataThread.h"
#include "editor/devices/core/PortProbeThread.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/document/KivDevice.h"

#include <algorithm>

namespace dori
{

namespace
{
cmn::Seam<KivHrdwDeviceManager::ModelMaker>& classicFamilyMaker()
{
    static cmn::Seam<KivHrdwDeviceManager::ModelMaker> seam (
        "The maker of the classic pedal models (DoriModelFactory::install)");
    return seam;
}

cmn::Seam<KivHrdwDeviceManager::ModelMaker>& fourFamilyMaker()
{
    static cmn::Seam<KivHrdwDeviceManager::ModelMaker> seam (
        "The maker of the n/FOUR pedal models (ZxNModelFactory::install)");
    return seam;
}

/** The scan log is one for the process, like the ports it describes. */
juce::String& scanDiagnosticText()
{
    static juce::String text;
    return text;
}

void showError (const juce::String& text)
{
    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        app->showErrorMessage (juce::Result::fail (text));
}

/** Scans wait while the user is busy with a box or a page slides. A process without the program's
    application object (a test, a benchmark) has only the modal state to go by.
*/
bool isApplicationReadyForScan()
{
    if (KivMain::getInstanceWithoutCreating() == nullptr)
        return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;

    auto* adapter = KivMain::getAppAdapter();
    return adapter == nullptr || (adapter->isAppIdle() && ! adapter->isPageAnimationRunning());
}

juce::String toHex (int value)
{
    return juce::String::toHexString (value);
}
} // namespace

//==============================================================================
bool KivHrdwDeviceManager::DeviceEntry::operator== (const DeviceEntry& other) const
{
    return inputIndex == other.inputIndex && outputIndex == other.outputIndex && deviceId == other.deviceId &&
           subType == other.subType && name == other.name && firmwareVersion == other.firmwareVersion;
}

//==============================================================================
void KivHrdwDeviceManager::setClassicFamilyMaker (ModelMaker maker)
{
    classicFamilyMaker().install (std::move (maker));
}

void KivHrdwDeviceManager::setFourFamilyMaker (ModelMaker maker)
{
    fourFamilyMaker().install (std::move (maker));
}

KivHrdwDeviceManager::KivHrdwDeviceManager() = default;

KivHrdwDeviceManager::~KivHrdwDeviceManager()
{
    stopTimer();
    prober.reset();
    portPairs.clear();
    foundDevices.clear();
}

//==============================================================================
void KivHrdwDeviceManager::timerCallback()
{
    if (scanning || ! isApplicationReadyForScan())
        return;

    scanPorts();
}

void KivHrdwDeviceManager::startScanning()
{
    started = true;

    if (! isTimerRunning())
        startTimer (scanIntervalMs);
}

void KivHrdwDeviceManager::stopScanning()
{
    stopTimer();
}

void KivHrdwDeviceManager::pairPorts (const juce::StringArray& inputNames, const juce::StringArray& outputNames,
                                      std::vector<DeviceEntry>& pairs)
{
    for (int output = 0; output < outputNames.size(); ++output)
    {
        const auto& outputName = outputNames[output];

        if (! outputName.containsIgnoreCase ("dori"))
            continue;

        // Every input of that name: a pedal plugged in twice shows up as two pairs, both worth probing.
        for (int input = 0; input < inputNames.size(); ++input)
            if (inputNames[input].equalsIgnoreCase (outputName))
                pairs.push_back ({ input, output, 0, 0, inputNames[input], {} });
    }
}

std::vector<KivHrdwDeviceManager::DeviceEntry> KivHrdwDeviceManager::listPortPairs()
{
    auto& layer = MidiPortLayer::getInstance();
    std::vector<DeviceEntry> pairs;
    pairPorts (layer.getInputNames(), layer.getOutputNames(), pairs);
    return pairs;
}

void KivHrdwDeviceManager::scanPortsUnlessScanning()
{
    if (! scanning)
        scanPorts();
}

void KivHrdwDeviceManager::scanPorts()
{
    scanning = true;
    const auto previousPairs = portPairs;
    portPairs = listPortPairs();

    if (portPairs != previousPairs || portListForgotten)
    {
        portListForgotten = false;
        scanDiagnosticText().clear();

        // The found list is rebuilt below, so the open device goes. Its user hears of a lost connection only
        // when its ports are gone; a pedal plugged in beside it is no reason for alarm.
        if (isDeviceOpen())
        {
            const auto name = getCurrentDeviceName();
            const bool stillConnected = isOpenDeviceStillConnected (previousPairs);

            // A pedal still there takes its editor's unsaved edit first, or the edit is lost: on a classic pedal,
            // which keeps every write, the cell would keep the edit and the copy a Discard writes back would go.
            // There is no cancel: kept open, the pedal would sit on ports the new list may have moved, beside a
            // found list without the new pedal, and the next tick would ask again. The question runs a message
            // loop, during which this manager stays and the device may close by itself.
            if (stillConnected)
            {
                const auto keep = weak_from_this().lock();
                notifyDeviceClosing();
            }

            closeDevice();

            if (! stillConnected)
                showError ("Device \"" + name + "\": connection lost.");
        }

        foundDevices.clear();

        if (portPairs.empty())
        {
            finishScan ({});
            return;
        }

        // The asking waits on each pedal, up to the identity wait for one that does not answer: on the prober's
        // thread. The scan ends when it has heard from every pair (finishScan).
        std::vector<PortProbeThread::Outcome> asked;

        for (const auto& pair : portPairs)
            asked.push_back ({ pair.inputIndex, pair.outputIndex });

        prober = std::make_unique<PortProbeThread> (
            this, std::move (asked), [this] (std::vector<PortProbeThread::Outcome> found) { finishScan (found); });
        prober->start();
        return;
    }

    endScan();
}

void KivHrdwDeviceManager::finishScan (const std::vector<PortProbeThread::Outcome>& found)
{
    prober.reset();
    juce::StringArray failures;

    for (const auto& outcome : found)
    {
        const auto probe = takeProbe (outcome);

        if (probe.failed())
            failures.add (probe.getErrorMessage());
    }

    // Every refusal is kept, in port order: with two pedals refused, the user learns of both.
    scanDiagnosticText() = failures.joinIntoString ("\n");

    notifyDeviceListChanged();

    if (scanDiagnosticText().isNotEmpty())
        cmn::AppBase::postCommand (showScanLogCommand, true);

    endScan();
}

void KivHrdwDeviceManager::endScan()
{
    startScanning();
    notifyScanFinished();
    scanning = false;
}

bool KivHrdwDeviceManager::isOpenDeviceStillConnected (const std::vector<DeviceEntry>& previousPairs)
{
    if (! isDeviceOpen())
        return false;

    for (const auto& before : previousPairs)
    {
        if (before.inputIndex != currentDevice->getInputIndex() ||
            before.outputIndex != currentDevice->getOutputIndex())
            continue;

        for (const auto& now : portPairs)
            if (now.name == before.name)
                return true;
    }

    return false;
}

juce::Result KivHrdwDeviceManager::takeProbe (const PortProbeThread::Outcome& outcome)
{
    if (outcome.opened.failed())
        return outcome.opened;

    const auto* record = KivModelDescriptor::find (outcome.deviceId, outcome.subType);

    if (record == nullptr)
    {
        const auto portName = MidiPortLayer::getInstance().getInputNames()[outcome.inputIndex];
        const auto shownSubType = outcome.deviceId == KivModelDescriptor::fourFamilyDeviceId ? outcome.subType : 0;

        return juce::Result::fail ("Unsuported device found for the \"" + portName + "\" midi port [" +
                                   toHex (outcome.deviceId) + "/" + toHex (shownSubType) + "]");
    }

    const auto firmwareCheck = record->checkFirmware (outcome.firmware);

    if (firmwareCheck.failed())
        return firmwareCheck;

    auto name = record->displayName;

    for (int counter = 1;; ++counter)
    {
        const auto taken = std::any_of (foundDevices.begin(), foundDevices.end(),
                                        [&name] (const DeviceEntry& found) { return found.name == name; });

        if (! taken)
            break;

        name = record->displayName + "(" + juce::String (counter) + ")";
    }

    foundDevices.push_back (
        { outcome.inputIndex, outcome.outputIndex, outcome.deviceId, outcome.subType, name, outcome.firmware });
    return juce::Result::ok();
}

//==============================================================================
std::shared_ptr<KivDevice> KivHrdwDeviceManager::createDevice (int deviceId, int subType, const juce::String& name)
{
    // The classic models are chosen by the device id alone; the n/FOUR models, which share one id, by the
    // sub-type.
    const auto maker =
        deviceId == KivModelDescriptor::fourFamilyDeviceId ? fourFamilyMaker().get() : classicFamilyMaker().get();
    // An empty maker leaves that family out (tests do that on purpose).
    return maker ? maker (this, deviceId, subType, name) : nullptr;
}

std::shared_ptr<KivDevice> KivHrdwDeviceManager::createFourFamilyDevice (KivDeviceManager* manager, int subType,
                                                                         const juce::String& name)
{
    const auto maker = fourFamilyMaker().get();
    return maker ? maker (manager, KivModelDescriptor::fourFamilyDeviceId, subType, name) : nullptr;
}

//==============================================================================
void KivHrdwDeviceManager::openDevice (int index)
{
    if (index < 0 || index >= (int)foundDevices.size())
        return;

    const auto entry = foundDevices[(size_t)index];

    if (isDeviceOpen() && currentDevice->getDeviceName() == entry.name &&
        currentDevice->getDeviceId() == entry.deviceId && currentDevice->getInputIndex() == entry.inputIndex &&
        currentDevice->getOutputIndex() == entry.outputIndex)
        return;

    // An open posted while another one waits on its pedal behind its window: that one goes on alone.
    if (connecting)
        return;

    openingDevice = createDevice (entry.deviceId, entry.subType, entry.name);

    if (openingDevice == nullptr)
    {
        showError ("Unable to create the device!");
        return;
    }

    // Held here as well: the reading may end, and replace openingDevice, before openDevice returns.
    const auto device = openingDevice;
    const auto hardware = std::dynamic_pointer_cast<KivHrdwDevice> (device);

    // The ports may have another pedal behind them by now (a replug the port names do not show).
    if (hardware != nullptr)
        hardware->expectIdentity (entry.deviceId, entry.subType, entry.firmwareVersion);

    const auto result = hardware != nullptr ? connect (*hardware, entry)
                                            : device->openDevice (entry.outputIndex, entry.inputIndex, false);

    if (result.failed())
    {
        // A device that failed to open is of no further use; released, it lets go of its ports.
        if (openingDevice == device)
            openingDevice.reset();

        // The found list no longer tells who is behind these ports: the next scan probes them again.
        if (hardware != nullptr && hardware->wasAnotherPedalRefused())
            portListForgotten = true;

        showError (result.getErrorMessage());
    }
}

juce::Result KivHrdwDeviceManager::connect (KivHrdwDevice& device, const DeviceEntry& entry)
{
    // Every step of it waits on the pedal (its identity, its information, an n/FOUR pedal's effect lists), up to
    // seconds on one that went silent: on a worker, behind the reading's window once it takes a while, whose cancel
    // and a quit end the waits.
    const juce::ScopedValueSetter<bool> busy (connecting, true);
    auto result = juce::Result::ok();
    const auto title = KivHrdwDevice::LoadDeviceDataThread::getWindowTitle (device);

    const auto finished = cmn::ProgressWindowThread::runWork (
        title,
        [&device, &entry, &result] { result = device.connectDevice (entry.outputIndex, entry.inputIndex, false); },
        connectWindowAfterMs);

    // A cancel that came once the last step had looked at it: the reading goes on, and its own window may be cancelled.
    if (result.wasOk())
        device.startReadingCells();
    else if (! finished)
        return juce::Result::fail (KivHrdwDevice::LoadDeviceDataThread::getCancelledText (entry.name));

    return result;
}

void KivHrdwDeviceManager::handleDeviceOpened (const std::shared_ptr<KivDevice>& device, const juce::Result& result)
{
    openingDevice.reset();

    if (result.failed())
    {
        showError (result.getErrorMessage());
        return;
    }

    closeDevice();
    currentDevice = device;
    notifyDeviceOpened();

    if (currentDevice != nullptr)
        currentDevice->handleDeviceDataLoaded();
}

void KivHrdwDeviceManager::handleConnectionLost()
{
    if (! isDeviceOpen())
        return;

    const auto name = getCurrentDeviceName();
    closeDevice();

    if (name.isNotEmpty())
    {
        showError ("Device \"" + name + "\": connection lost or can't be made");
        portPairs.clear();
        portListForgotten = true;
    }

    startScanning();
}

bool KivHrdwDeviceManager::refreshDeviceList()
{
    if (isDeviceOpen())
        closeDevice();

    // The probes under way finish their scan; the list forgotten, the next tick probes every pair again. The answer
    // is of the ports as they are now.
    if (scanning)
    {
        portListForgotten = true;
        return ! listPortPairs().empty();
    }

    portPairs.clear();
    portListForgotten = true;
    scanPortsUnlessScanning();

    return ! portPairs.empty();
}

//==============================================================================
juce::StringArray KivHrdwDeviceManager::getDeviceNames()
{
    juce::StringArray names;

    for (const auto& found : foundDevices)
        names.add (found.name);

    return names;
}

const juce::String& KivHrdwDeviceManager::getDeviceFirmwareVersion (const juce::String& deviceName)
{
    static const juce::String none;

    for (const auto& found : foundDevices)
        if (found.name == deviceName)
            return found.firmwareVersion;

    return none;
}

juce::String KivHrdwDeviceManager::getDiagnosticText()
{
    return scanDiagnosticText();
}

} // namespace dori
