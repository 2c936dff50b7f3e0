#pragma once

#include "common/app/AppBase.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPopup.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/wiring/KivWiring.h"
#include "tests/devices/MidiRecorder.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace test
{

/** The manager's own part; connection losses and memory notices are counted. */
class NFourTestManager : public dori::KivDeviceManager
{
public:
    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result&) override {}
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}
    /** With closesLostDevice, the device that reports a lost connection is closed at once, as the program's hardware
        manager does: its copies of the cells are emptied while a job on them may still run.
    */
    void handleConnectionLost() override
    {
        ++connectionLostCalls;

        if (closesLostDevice)
            closeDevice();
    }

    void notifyMemoryUsageChanged() override { ++memoryNotices; }

    void makeCurrent (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }

    int connectionLostCalls = 0;
    int memoryNotices = 0;
    bool closesLostDevice = false;

private:
    const juce::String none;
};

/** A manager that makes an opened device current and tells it so, as the program's manager does. */
class OpeningManager : public NFourTestManager
{
public:
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>& opened, const juce::Result& result) override
    {
        openResult = result;
        done = true;

        if (result.wasOk())
        {
            makeCurrent (opened);
            opened->handleDeviceDataLoaded();
        }
    }

    juce::Result openResult = juce::Result::ok();
    bool done = false;
};

/** Makes the family's device for the virtual pedal's ports and opens it as the program does (editor mode, its
    patches and tempo read), current in the manager. No cell is remembered from an earlier test: the catalogue's
    set-up makes the application object, whose settings live as long as the process. It returns past the
    selection damper, which the opening's own selection may still be going through. Call it inside
    ASSERT_NO_FATAL_FAILURE.
*/
inline void openAsTheProgramDoes (const dori::VirtualZxNPedal::Config& config, const juce::String& deviceName,
                                  dori::VirtualZxNPedal& pedal, std::shared_ptr<OpeningManager>& manager,
                                  std::shared_ptr<dori::ZxNDevice>& device)
{
    manager = std::make_shared<OpeningManager>();
    device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (manager.get(), config.subType, deviceName));
    ASSERT_NE (device, nullptr);

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        if (auto* settings = app->getSettings())
            settings->removeValue (device->getModelCode());

    const auto result = device->openDevice (0, 0, false);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_TRUE (test::pumpMessagesUntil ([&manager] { return manager->done; }, 60000));
    ASSERT_TRUE (manager->openResult.wasOk()) << manager->openResult.getErrorMessage();
    test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
    ASSERT_TRUE (pedal.waitUntilIdle (2000));
}

/** The pedal of the configuration on a port layer of its own, its device opened as the program does. */
inline void attachAndOpenAsTheProgramDoes (const dori::VirtualZxNPedal::Config& config, const juce::String& deviceName,
                                           dori::VirtualZxNPedal*& pedal, std::shared_ptr<OpeningManager>& manager,
                                           std::shared_ptr<dori::ZxNDevice>& device)
{
    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    pedal = owned->addZxNPedal (config);
    dori::MidiPortLayer::setInstance (std::move (owned));

    ASSERT_NO_FATAL_FAILURE (openAsTheProgramDoes (config, deviceName, *pedal, manager, device));
}

/** Closes a device opened so, lets its messages settle for the given time, and lets the pedal's port layer go. */
inline void closeAsTheProgramDoes (std::shared_ptr<dori::ZxNDevice>& device, std::shared_ptr<OpeningManager>& manager,
                                   int settleMs)
{
    if (device != nullptr)
        device->closeDevice();

    test::pumpMessages (settleMs);
    device.reset();
    manager.reset();
    dori::MidiPortLayer::setInstance (nullptr);
}

/** A virtual n/FOUR pedal on its port pair and the family's device on those ports, identified (the ports
    stay open as after a probe), current in a manager of its own. The pedal's log starts empty.

    The transport works on an identified device: the family's full opening is not offered yet.
*/
class NFourPedal : public ::testing::Test
{
protected:
    void TearDown() override { close(); }

    /** The pedal of the model with its default layout, changed by the given function before it is made. */
    void open (const juce::String& model = "V3i", const juce::String& firmware = "2.20",
               const std::function<void (dori::VirtualZxNPedal::Config&)>& configure = {})
    {
        const auto* found = dori::VirtualZxNPedal::findModel (model);
        ASSERT_NE (found, nullptr) << model;

        auto config = dori::VirtualZxNPedal::makeConfig (*found, firmware);

        if (configure)
            configure (config);

        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        pedal = owned->addZxNPedal (config);
        ASSERT_NE (pedal, nullptr);
        dori::MidiPortLayer::setInstance (std::move (owned));

        manager = std::make_shared<NFourTestManager>();
        device = std::dynamic_pointer_cast<dori::ZxNDevice> (
            dori::ZxNModelFactory::createDevice (manager.get(), config.subType, "Vora " + config.modelName));
        ASSERT_NE (device, nullptr);

        const auto result = device->openDevice (0, 0, true);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        manager->makeCurrent (device);

        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
    }

    /** open(), then the three information replies and the file-system information, as the device reads them. */
    void openAndReadInfo (const juce::String& model = "V3i", const juce::String& firmware = "2.20",
                          const std::function<void (dori::VirtualZxNPedal::Config&)>& configure = {})
    {
        open (model, firmware, configure);

        if (device == nullptr)
            return;

        const auto result = device->readDeviceInfo();
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
    }

    /** For binaries without a display: the popups that the pedal's own reports open (its tuner's when it is
        switched on) are made by no one until close(), as no window can be made without a display. The device's
        own handling of those reports goes on as ever.
    */
    void withoutPopupWindows()
    {
        dori::ZxNPopup::setMaker ({});
        popupsWithheld = true;
    }

    void close()
    {
        // Posted notices of the device must not outlive the manager they would reach.
        test::pumpMessages (10);
        device.reset();
        manager.reset();

        if (std::exchange (popupsWithheld, false))
            dori::KivWiring::install();

        dori::MidiPortLayer::setInstance (nullptr);
        layer = nullptr;
        pedal = nullptr;
    }

    /** What the program sent, as hexadecimal text, in order; the identity requests aside. */
    juce::StringArray received() const
    {
        pedal->waitUntilIdle (2000);
        juce::StringArray result;

        for (auto& m : pedal->getReceivedMessages())
            result.add (toHex (m));

        return result;
    }

    /** The requests of the program as their first bytes after F0 52 00 6E ("60 25", "46", "B0 20 05" ...). */
    juce::StringArray requestHeads() const
    {
        juce::StringArray heads;

        for (auto& hex : received())
        {
            if (! hex.startsWith ("F0 52 00 6E "))
            {
                heads.add (hex);
                continue;
            }

            auto bytes = juce::StringArray::fromTokens (hex.substring (12), " ", {});
            const auto count = bytes[0] == "60" || bytes[0] == "64" ? 2 : 1;
            bytes.removeRange (count, bytes.size());
            heads.add (bytes.joinIntoString (" "));
        }

        return heads;
    }

    dori::VirtualMidiPortLayer* layer = nullptr;
    dori::VirtualZxNPedal* pedal = nullptr;
    std::shared_ptr<NFourTestManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    bool popupsWithheld = false;
};

/** Bytes of a memory block as an array, for comparisons with the codecs' output. */
inline juce::MemoryBlock blockOf (const dori::KivRawPresetData* data)
{
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size());
}

} // namespace test
