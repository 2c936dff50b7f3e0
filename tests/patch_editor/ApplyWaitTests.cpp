// An Apply on an n/FOUR pedal that is slow to answer: the store waits on a worker while the program goes on, and a
// foot switch taken meanwhile must neither undo the store in the program's copy nor leave the view on the cell left.

#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/TempHome.h"

namespace
{

// Copies the raw bytes so that cells can be compared by content. A null pointer gives an empty
// block, which then shows up as a mismatch in the comparisons.
juce::MemoryBlock blockOf (const std::shared_ptr<dori::KivRawPresetData>& data)
{
    return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size()) : juce::MemoryBlock();
}

class ApplyWait : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
    }

    // A failed ASSERT returns before closeEditorAndPedals is reached, so the view and the device
    // may still be held here. The view goes first, then the device, both before the base fixture
    // takes down what they were opened on.
    void TearDown() override
    {
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    test::TempHome home;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

} // namespace

TEST_F (ApplyWait, AnApplyWaitingOnASlowPedalStoresTheEditInItsCellThoughTheFootSwitchTakesThePedalElsewhereMeanwhile)
{
    for (const bool switchMeanwhile : { false, true })
    {
        SCOPED_TRACE (switchMeanwhile ? "a foot switch while the store waits" : "no foot switch");
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                auto* pedal = layer->addZxNPedal ("V3i", "2.20");
                ASSERT_TRUE (openEditorOn (pedal != nullptr, "Vora V3i", device, view));
                const auto cell = view->getShownCell();
                ASSERT_GE (cell, 0);
                const auto other = cell + 3;
                const auto otherBefore = pedal->getCellPatch (other);

                auto* volume = view->getVolumeEditor();
                ASSERT_NE (volume, nullptr);
                // JUCE sends no notification for an unchanged value, so a slider at 70 goes to 60
                // and one at another value goes to 70.
                volume->getSlider().setValue (volume->getSlider().getValue() == 70 ? 60 : 70,
                                              juce::sendNotificationSync);
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
                // The edit must have reached the pedal before its replies are slowed, or the Apply
                // would be timed together with the sending of the edit.
                ASSERT_TRUE (test::pumpMessagesUntil (
                    [&] { return pedal->getEditBuffer() == blockOf (device->getCellRawData (cell)); }, 5000));
                ASSERT_TRUE (pedal->waitUntilIdle (3000));
                const auto edit = blockOf (device->getCellRawData (cell));

                pedal->setReplyLatency (300);

                // The timer starts before the 50 ms pump, so about 70 ms of its 120 remain when
                // applyChanges is called. Its callback needs the message loop to run.
                if (switchMeanwhile)
                    juce::Timer::callAfterDelay (120, [pedal, other] { pedal->sendFootswitchSelection (other); });

                test::MessageThreadHoldMeter meter;
                test::pumpMessages (50);
                // Drops what the meter gathered during the warm-up, so that the value read right
                // after applyChanges covers that call alone.
                meter.reset();
                EXPECT_TRUE (view->applyChanges());
                const auto held = meter.getLongestHoldMs();

                const auto settledOn = switchMeanwhile ? other : cell;
                EXPECT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == settledOn; }, 8000));
                // Keeps pumping while the pedal is still slow, then again at full speed, so that a
                // late answer overwriting either copy would land before the checks below.
                test::pumpMessages (1500);
                pedal->setReplyLatency (0);
                test::pumpMessages (500);
                ASSERT_TRUE (pedal->waitUntilIdle (3000));
                test::pumpMessages (300);

                timing.measured ("the Apply held the window while the pedal took its time", held,
                                 test::JobStopWatch::holdLimitMs);
                EXPECT_EQ (pedal->getCellPatch (cell), edit) << "the pedal did not store the edit";
                EXPECT_EQ (blockOf (device->getCellRawData (cell)), edit) << "the program's copy lost the stored edit";
                EXPECT_EQ (pedal->getCellPatch (other), otherBefore);
                EXPECT_EQ (blockOf (device->getCellRawData (other)), otherBefore);
                EXPECT_EQ (view->getShownCell(), settledOn);
                EXPECT_FALSE (view->isModified());

                // The body can run three times per pass and adds a pedal on each run, so it closes
                // the editor and pedals before the next one.
                closeEditorAndPedals (device, view);
            });
    }
}
