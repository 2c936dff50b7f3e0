// A classic device closed while a job's worker still runs on it, as the port scan or the manager does when the pedal
// goes: the worker's sends, waits and reads of the cells meet a device whose ports and cells are gone. Run under the
// sanitizers, the worker must touch nothing freed, end within its own waits, and write nothing more to the pedal.

#include "editor/app/KivMain.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/core/KivPatchExchange.h"
#include "editor/model/KivDescManager.h"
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

//==============================================================================
TEST_F (ClassicClosedUnderJob, ASwapEndingAfterAReplugLeavesTheDescriptionsItMovedInTheNewDeviceAndTheFile)
{
    // The application object gives the descriptions their folder.
    dori::KivMain::getInstance();
    auto d = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
    ASSERT_NE (d, nullptr);
    const juce::String texts[] = { "Clean for the verse", "Lead for the solo" };
    juce::MemoryBlock patches[2];

    for (int i = 0; i < 2; ++i)
    {
        const int cell = i == 0 ? 2 : 5;
        storeCell (*d, cell, makePatch (*d, "Cell " + juce::String (cell), { { grit, 1, { cell, 20 } } }));
        patches[i] = cellBytes (*d, cell);
        ASSERT_TRUE (pedal->setCellPatch (cell, patches[i]));
        d->setCellDescription (cell, texts[i]);
    }

    const auto file = d->getDescManager()->getDescriptionsFile();
    ASSERT_TRUE (d->getDescManager()->writeDescriptionsFile());

    const auto fileSays = [&file] (int cell)
    {
        if (const auto list = juce::parseXMLIfTagMatches (file, "desc_list"))
            for (auto* entry : list->getChildIterator())
                if (entry->getStringAttribute ("cell").getHexValue32() == cell)
                    return entry->getStringAttribute ("name");

        return juce::String ("(none)");
    };

    ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 2; }, 2000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // The patch of cell 5 is saved in cell 2 and confirmed; the cable is pulled as the patch of cell 2 goes to cell 5.
    // The swap waits on, its device kept alive.
    pedal->setPatchWriteFault (dori::VirtualPedal::WriteFault::unpluggedBefore, 1);
    auto* first = pedal;
    d->swapPatches (5);
    ASSERT_TRUE (d->isExchanging());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! first->getPorts()->isConnected(); }, 5000));
    ASSERT_TRUE (d->isExchanging());

    // Replugged, the pedal is found again and a new device of the same name opens and reads the descriptions, as the
    // reading of its cells does, while the old one's swap still waits.
    manager->closeDevice();
    std::weak_ptr<dori::KivHrdwDevice> old = d;
    d.reset();
    auto replugged = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
    ASSERT_NE (replugged, nullptr);

    for (int cell = 0; cell < replugged->getCellCount(); ++cell)
        ASSERT_TRUE (pedal->setCellPatch (cell, first->getCellPatch (cell)));

    takeThePedalsPatches (*replugged);
    ASSERT_NE (replugged->getDescManager(), nullptr);

    // The swap ends, and its device with it.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return old.expired(); }, 3 * 2000 + 5000));
    test::pumpMessages (50);

    // Cell 2 holds the patch of cell 5, as the swap knows: the description goes with it, in the device the guitarist
    // now sees, in the file once the old device is gone, and in the file once the new one is gone too.
    ASSERT_EQ (pedal->getCellPatch (2), patches[1]);
    ASSERT_EQ (pedal->getCellPatch (5), patches[1]);
    EXPECT_EQ (replugged->getCellDescription (2), texts[1]);
    EXPECT_EQ (fileSays (2), texts[1]);

    manager->makeCurrent (nullptr);
    device.reset();
    replugged.reset();
    test::pumpMessages (20);
    EXPECT_EQ (fileSays (2), texts[1]);
    EXPECT_EQ (fileSays (5), texts[1]);
}

} // namespace
