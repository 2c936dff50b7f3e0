#pragma once

#include "common/app/AppBase.h"
#include "common/controls/CallOutDialog.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "tests/nfour/NFourPedalFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace test
{

/** A virtual n/FOUR pedal opened in full by the family's device, current in a manager of its own, so that its
    popups open as in the program; the pedal's log starts empty once the opening has settled.
*/
class NFourPopupPedal : public ::testing::Test
{
protected:
    void TearDown() override
    {
        dori::KivClock::setSource ({});

        closeAsTheProgramDoes (device, manager, 50);
    }

    void openFully (const juce::String& model = "V3i", const juce::String& firmware = "2.20")
    {
        const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel (model), firmware);
        ASSERT_NO_FATAL_FAILURE (attachAndOpenAsTheProgramDoes (config, "Vora " + model, pedal, manager, device));
        pedal->clearLog();
    }

    /** The current patch gets the Rhythm effect first in its chain (unit 0 on the wire). */
    void putRhythmFirst()
    {
        const juce::ScopedLock sl (device->getLock());
        dori::KivEffectInfoSet set;
        set.volume = 100;
        const auto& rhythm = device->getEffectFactory()->getEffectInfo (dori::ZxNPatchData::rhythmId);
        ASSERT_NE (rhythm, nullptr);
        set.effects.push_back (rhythm->clone());
        ASSERT_TRUE (device->setCellEffects (device->getCurrentCell(), set, 0));
    }

    /** The pedal's own system report 64 <sub> (64 0B tuner on, 64 0C tuner off). */
    void sendSystemReport (int sub)
    {
        const juce::uint8 bytes[] = { 0xF0, 0x52, 0x00, 0x6E, 0x64, (juce::uint8)sub, 0xF7 };
        pedal->sendMessage (juce::MidiMessage (bytes, (int)sizeof (bytes)));
    }

    /** How many tuner-off requests (64 0C) the pedal has received, by its own log. */
    int tunerOffRequests() const
    {
        int count = 0;

        for (auto& m : pedal->getReceivedMessages())
        {
            const auto* d = m.getRawData();

            if (m.getRawDataSize() == 7 && d[0] == 0xF0 && d[4] == 0x64 && d[5] == 0x0C)
                ++count;
        }

        return count;
    }

    /** The call-out that shows the device's popup, or null. */
    cmn::CallOutDialog* callOutOfPopup() const
    {
        auto* popup = device->getPopup();
        return popup != nullptr ? popup->findParentComponentOfClass<cmn::CallOutDialog>() : nullptr;
    }

    std::shared_ptr<OpeningManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    dori::VirtualZxNPedal* pedal = nullptr;
};

} // namespace test
