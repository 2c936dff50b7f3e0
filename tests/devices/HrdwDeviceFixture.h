#pragma once

// The plain MIDI device on a virtual R1ad with a stand-in clock, shared by its tests (HrdwDeviceTests.cpp) and
// those of its silence (HrdwDeviceSilenceTests.cpp).

#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/document/KivClock.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace test
{

using Bytes = std::vector<juce::uint8>;

inline Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

inline Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline Bytes bytesOf (const dori::KivRawPresetData& patch)
{
    return Bytes (patch.begin(), patch.end());
}

inline juce::MidiMessage makeMessage (const Bytes& bytes)
{
    return juce::MidiMessage (bytes.data(), (int)bytes.size());
}

/** The model's cell count is the test's: the classic families answer theirs, the plain MIDI side none. */
class TestDevice : public dori::KivHrdwDevice
{
public:
    TestDevice (dori::KivDeviceManager* manager, const juce::String& portName, int cellCount)
        : KivHrdwDevice (manager, 0x65, portName)
        , count (cellCount)
    {
    }

    int getCellCount() const override { return count; }

    /** What a full opening leaves before the reading: the cell list, here with the given patches. */
    void makeCells (const std::vector<juce::MemoryBlock>& patches)
    {
        const juce::ScopedLock sl (getLock());
        cells.clear();

        for (auto& patch : patches)
            cells.add (std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (patch.getData()),
                                                                 (int)patch.getSize()));
    }

    int getListSize() const
    {
        const juce::ScopedLock sl (getLock());
        return cells.size();
    }

    bool switchFails = false;

    juce::Result switchEditorMode (bool on, bool immediate) override
    {
        if (switchFails)
            return juce::Result::fail ("refused");

        return KivHrdwDevice::switchEditorMode (on, immediate);
    }

private:
    const int count;
};

/** The manager's own part; opening results and connection losses are noted. */
class TestManager : public dori::KivDeviceManager
{
public:
    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>& device, const juce::Result& result) override
    {
        openedDevices.push_back (device);
        openResults.push_back (result);
    }
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}
    void handleConnectionLost() override { ++connectionLostCalls; }

    void makeCurrent (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }

    int connectionLostCalls = 0;
    std::vector<std::shared_ptr<dori::KivDevice>> openedDevices;
    std::vector<juce::Result> openResults;

private:
    const juce::String none;
};

struct CountingListener
    : public dori::KivDeviceManager::Listener
    , public juce::ChangeListener
{
    void currentCellChanged() override { ++cellChanges; }
    void patchChangedOnDevice() override { ++patchChanges; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++documentChanges; }

    int cellChanges = 0;
    int patchChanges = 0;
    int documentChanges = 0;
};

inline std::atomic<juce::uint32> fakeNow{ 0 };

inline const Bytes identityRequest{ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 };
inline const Bytes editorModeOn{ 0xF0, 0x52, 0x00, 0x65, 0x50, 0xF7 };
inline const Bytes editorModeOff{ 0xF0, 0x52, 0x00, 0x65, 0x51, 0xF7 };
inline const Bytes cellNumberRequest{ 0xF0, 0x52, 0x00, 0x65, 0x33, 0xF7 };
inline const Bytes currentPatchRequest{ 0xF0, 0x52, 0x00, 0x65, 0x29, 0xF7 };

//==============================================================================
/** A virtual R1ad on its port pair, a device on those ports and a stand-in clock that moves only when the
    test moves it. The device's timer is never started here: the test ticks it.
*/
class HrdwDevice : public ::testing::Test
{
protected:
    static constexpr int numCells = 4;

    void SetUp() override
    {
        if (useFakeClock)
        {
            fakeNow = 1000000;
            dori::KivClock::setSource ([] { return fakeNow.load(); });
        }

        auto layer = std::make_unique<dori::VirtualMidiPortLayer>();
        pedal = layer->addPedal ("R1ad", "1.30");
        ASSERT_NE (pedal, nullptr);
        dori::MidiPortLayer::setInstance (std::move (layer));

        manager = std::make_shared<TestManager>();
        manager->addListener (&listener);
    }

    void TearDown() override
    {
        if (device != nullptr)
            device->removeChangeListener (&listener);

        manager->removeListener (&listener);
        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        dori::KivClock::setSource ({});
    }

    std::shared_ptr<TestDevice> makeDevice (const juce::String& name)
    {
        device = std::make_shared<TestDevice> (manager.get(), name, numCells);
        device->addChangeListener (&listener);
        return device;
    }

    /** Opens the ports and exchanges the identity only, then gives the device its cells (the pedal's own
        patches) and makes it the manager's current device; the pedal's log starts empty.
    */
    void openIdentified()
    {
        makeDevice (pedal->getPortName());
        const auto result = device->openDevice (0, 0, true);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        std::vector<juce::MemoryBlock> patches;

        for (int cell = 0; cell < numCells; ++cell)
            patches.push_back (pedal->getCellPatch (cell));

        device->makeCells (patches);
        manager->makeCurrent (device);

        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
        openedAt = fakeNow.load();
    }

    void advanceTo (juce::uint32 offset) { fakeNow = openedAt + offset; }

    void tickAt (juce::uint32 offset)
    {
        advanceTo (offset);
        device->timerCallback();
    }

    /** Messages the pedal received, with their time on the stand-in clock relative to the opening. */
    std::vector<std::pair<Bytes, int>> received() const
    {
        std::vector<std::pair<Bytes, int>> result;

        for (auto& entry : pedal->getLog())
            if (entry.direction == dori::VirtualPedal::Direction::received)
                result.emplace_back (bytesOf (entry.message), (int)(entry.time - openedAt));

        return result;
    }

    std::vector<dori::VirtualPedal::LogEntry> receivedEntries() const
    {
        std::vector<dori::VirtualPedal::LogEntry> result;

        for (auto& entry : pedal->getLog())
            if (entry.direction == dori::VirtualPedal::Direction::received)
                result.push_back (entry);

        return result;
    }

    Bytes patchOf (int cell) const { return bytesOf (pedal->getCellPatch (cell)); }

    Bytes lastEditorModeMessage() const
    {
        Bytes last;

        for (auto& message : pedal->getReceivedMessages())
        {
            const auto bytes = bytesOf (message);

            if (bytes == editorModeOn || bytes == editorModeOff)
                last = bytes;
        }

        return last;
    }

    bool useFakeClock = true;
    dori::VirtualPedal* pedal = nullptr;
    std::shared_ptr<TestManager> manager;
    std::shared_ptr<TestDevice> device;
    CountingListener listener;
    juce::uint32 openedAt = 0;
};

} // namespace test
