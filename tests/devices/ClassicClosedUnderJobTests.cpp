// A classic device closed while a job's worker still runs on it, as the port scan or the manager does when the pedal
// goes: the worker's sends, waits and reads of the cells meet a device whose ports and cells are gone. Run under the
// sanitizers, the worker must touch nothing freed, end within its own waits, and write nothing more to the pedal.

#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/core/KivPatchExchange.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

namespace
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;

class ClassicClosedUnderJob : public test::ClassicPedalFixture
{
protected:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        dori::KivPatchExchange::setMessageSeam ([this] (const juce::String& text) { messages.add (text); });
    }

    void TearDown() override
    {
        dori::KivPatchExchange::setMessageSeam ({});
        ClassicPedalFixture::TearDown();
    }

    juce::StringArray messages;
};

//==============================================================================
TEST_F (ClassicClosedUnderJob, ASwapWhoseDeviceIsClosedAtAnyPointEndsWithinItsWaitsAndWritesNothingAfterTheClose)
{
    // The swap of cells 2 and 5 sends about a dozen messages; the device is closed after each of them in turn, at once
    // and a moment later.
    for (int point = 0; point < 30; ++point)
    {
        SCOPED_TRACE ("closed after message " + juce::String (point / 2) + (point % 2 != 0 ? ", a moment later" : ""));
        auto d = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
        ASSERT_NE (d, nullptr);

        for (int cell : { 2, 5 })
        {
            storeCell (*d, cell, makePatch (*d, "Cell " + juce::String (cell), { { grit, 1, { cell, 20 } } }));
            ASSERT_TRUE (pedal->setCellPatch (cell, cellBytes (*d, cell)));
        }

        ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 2; }, 2000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();

        d->swapPatches (5);
        ASSERT_TRUE (d->isExchanging());
        test::pumpMessagesUntil ([&] { return pedal->getNumReceived() >= point / 2 || ! d->isExchanging(); }, 5000);

        if (point % 2 != 0)
            juce::Thread::sleep (3);

        manager->closeDevice();
        const auto receivedAtClose = pedal->getNumReceived();
        EXPECT_FALSE (d->isDeviceOpen());

        // The worker sees the device closed at its next wait and ends; its completion runs on the closed device.
        EXPECT_TRUE (test::pumpMessagesUntil (
            [&] { return ! d->isExchanging() && findAlert ("Exchanging") == nullptr; }, 3 * 2000 + 5000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        EXPECT_EQ (pedal->getNumReceived(), receivedAtClose) << "the pedal was sent something after the close";

        d.reset();
        takeFreshPedal();
        manager->makeCurrent (nullptr);
    }
}

} // namespace
