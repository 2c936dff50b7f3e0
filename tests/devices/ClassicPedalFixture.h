#pragma once

#include "common/controls/CallOutDialog.h"
#include "editor/devices/classic/BaseDoriDevice.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/document/KivClock.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/devices/ClassicTestCatalogues.h"
#include "tests/devices/MidiRecorder.h"
#include "tests/support/MessagePump.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace test
{

/** A manager that records how openings end and counts tuner notifications. */
class ClassicTestManager
    : public dori::KivDeviceManager
    , private dori::KivDeviceManager::Listener
{
public:
    ClassicTestManager() { addListener (this); }
    ~ClassicTestManager() override { removeListener (this); }

    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}

    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result& result) override
    {
        openResults.push_back (result);
    }

    /** With closesLostDevice, the device that reports a lost connection is closed at once, as the program's hardware
        manager does: its copies of the cells are emptied while a job on them may still run.
    */
    void handleConnectionLost() override
    {
        ++connectionLostCalls;

        if (closesLostDevice)
            closeDevice();
    }

    void makeCurrent (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }

    std::vector<juce::Result> openResults;
    int tunerNotifications = 0;
    int connectionLostCalls = 0;
    bool closesLostDevice = false;

private:
    void tunerStateChanged() override { ++tunerNotifications; }

    const juce::String none;
};

/** Virtual pedals on in-process ports, small catalogues of known effects in place of the embedded ones,
    and helpers to open a model on a pedal and to make patches.
*/
class ClassicPedalFixture : public ClassicTestCatalogues
{
public:
    // Ids that fit the effect-id bits of every classic record.
    static constexpr int grit = 0x01;
    static constexpr int stack = 0x02; // amplifier: its eighth parameter is the cabinet
    static constexpr int echo = 0x03;
    static constexpr int lateGrit = 0x04; // 1on: R1ad and D1Uva with firmware "1.30" only

    /** The catalogue both families get, with the given version mask on every effect; the 1on one adds an
        effect of the second generation.
    */
    static juce::String catalogueOf (const juce::String& versions, bool withLateGrit)
    {
        const auto lateGrit = withLateGrit ? R"(
    <effect id="0x00000004" name="Late Grit" ver="0x00002200">
      <param name="Gain" type="1" max="100" def="30"/>
    </effect>)"
                                           : "";

        return juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>
<effects>
  <group id="0" name="Bypass">
    <effect id="0x00000000" name="Bypass" ver="VERSIONS"/>
  </group>
  <group id="1" name="Drive">
    <effect id="0x00000001" name="Grit" ver="VERSIONS">
      <param name="Gain" type="1" max="100" def="30"/>
      <param name="Tone" type="1" max="50" def="25"/>
    </effect>LATE_GRIT
  </group>
  <group id="3" name="Amp">
    <effect id="0x00000002" name="Stack" ver="VERSIONS">
      <param name="Gain" type="1" max="100" def="40"/>
      <param name="Bass" type="1" max="100" def="50"/>
      <param name="Middle" type="1" max="100" def="50"/>
      <param name="Treble" type="1" max="100" def="50"/>
      <param name="Presence" type="1" max="100" def="50"/>
      <param name="Level" type="1" max="100" def="80"/>
      <param name="Sag" type="1" max="100" def="0"/>
      <param name="Cabinet" type="1" max="2" def="1"/>
    </effect>
  </group>
  <group id="4" name="Delay">
    <effect id="0x00000003" name="Echo" ver="VERSIONS">
      <param name="Time" type="1" max="2000" def="300"/>
      <param name="Feedback" type="1" max="100" def="20"/>
    </effect>
  </group>
</effects>
)")
            .replace ("LATE_GRIT", lateGrit)
            .replace ("VERSIONS", versions);
    }

    /** What a codec of the device's model reads from the bytes. */
    static std::shared_ptr<dori::DoriPatchData> decode (dori::KivDevice& device, const juce::MemoryBlock& bytes)
    {
        auto codec = std::make_shared<dori::DoriPatchData> (&device);
        codec->setRawData (std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                                     (int)bytes.getSize()));
        return codec;
    }

    static juce::MemoryBlock bytesOf (const std::shared_ptr<dori::KivRawPresetData>& data)
    {
        return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size())
                               : juce::MemoryBlock();
    }

    /** The cell's bytes, copied under the device lock (codecs rewrite them in place). */
    static juce::MemoryBlock cellBytes (dori::KivDevice& device, int cell)
    {
        const juce::ScopedLock sl (device.getLock());
        return bytesOf (device.getCellRawData (cell));
    }

    static void storeCell (dori::KivDevice& device, int cell, const std::shared_ptr<dori::KivRawPresetData>& data)
    {
        const juce::ScopedLock sl (device.getLock());
        device.setCellRawData (cell, data);
    }

    /** Gives the program's copy of every cell the patch the pedal holds there, as reading all cells would. */
    void takeThePedalsPatches (dori::KivDevice& device)
    {
        for (int cell = 0; cell < device.getCellCount(); ++cell)
        {
            const auto patch = pedal->getCellPatch (cell);
            storeCell (device, cell,
                       std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (patch.getData()),
                                                                 (int)patch.getSize()));
        }
    }

    /** The messages the pedal received, as hexadecimal text. */
    static juce::StringArray received (dori::VirtualPedal& pedal)
    {
        juce::StringArray messages;

        for (auto& message : pedal.getReceivedMessages())
            messages.add (toHex (message));

        return messages;
    }

protected:
    void SetUp() override
    {
        serve (catalogueOf ("0x00001111", true), catalogueOf ("0x00000111", false));

        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = owned.get();
        dori::MidiPortLayer::setInstance (std::move (owned));
        manager = std::make_shared<ClassicTestManager>();
    }

    void TearDown() override
    {
        // A reading that a failed test left behind comes to its end before its device goes.
        test::pumpMessagesUntil ([] { return findAlert ("Loading ") == nullptr; }, 5000);
        closeCallOuts();

        if (manager != nullptr)
            manager->makeCurrent (nullptr);

        device.reset();
        manager.reset();
        dori::MidiPortLayer::setInstance (nullptr);
        stopServing();
        dori::KivClock::setSource ({});
        dori::BaseDoriDevice::setTunerPanelClosedTime (0);
        test::pumpMessages (20);
        ClassicTestCatalogues::TearDown();
    }

    /** Ends the case's device (the caller drops its own references first) and gives the next case a pedal of its
        own, fresh from the factory, on new ports.
    */
    void takeFreshPedal()
    {
        manager->makeCurrent (nullptr);
        device.reset();
        test::pumpMessages (20);
        auto fresh = std::make_unique<dori::VirtualMidiPortLayer>();
        layer = fresh.get();
        dori::MidiPortLayer::setInstance (std::move (fresh));
        pedal = nullptr;
    }

    /** Makes the devices' clock stand still until the test moves it. */
    void useStandInClock()
    {
        clockNow = 1000000;
        dori::KivClock::setSource ([this] { return clockNow.load(); });
    }

    /** A pedal of the model on its own ports, and a device of the class on them: identified, with the empty
        cell list of an opening, and current at the manager. The pedal's log starts empty.
    */
    template<class Model>
    std::shared_ptr<ClassicTestDevice<Model>> openIdentified (const juce::String& pedalModel,
                                                              const juce::String& firmware)
    {
        pedal = layer->addPedal (pedalModel, firmware);

        if (pedal == nullptr)
        {
            ADD_FAILURE() << "no virtual " << pedalModel;
            return nullptr;
        }

        const auto index = layer->getInputNames().indexOf (pedal->getPortName());
        auto made = std::make_shared<ClassicTestDevice<Model>> (manager.get(), "Vora " + pedalModel);
        device = made;

        const auto result = made->openDevice (index, index, true);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        made->makeCellList();
        manager->makeCurrent (made);
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
        return made;
    }

    static juce::Component* findAlert (const juce::String& titleStart)
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (alert->getName().startsWith (titleStart))
                    return alert;

        return nullptr;
    }

    static cmn::CallOutDialog* findCallOut()
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* dialog = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i)))
                return dialog;

        return nullptr;
    }

    /** Deletes every call-out still open, as its closing would. */
    static void closeCallOuts()
    {
        // A launched call-out belongs to its modal callback, which deletes it once the modal state ends.
        while (auto* dialog = findCallOut())
        {
            dialog->exitModalState (0);
            dialog->setVisible (false);
            test::pumpMessagesUntil ([dialog] { return findCallOut() != dialog; }, 2000);
        }
    }

    dori::VirtualMidiPortLayer* layer = nullptr;
    dori::VirtualPedal* pedal = nullptr;
    std::shared_ptr<ClassicTestManager> manager;
    std::shared_ptr<dori::KivHrdwDevice> device;
    std::atomic<juce::uint32> clockNow{ 0 };
};

} // namespace test
