#include "editor/devices/classic/DoriR1ad.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

namespace
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;

/** A classic pedal whose poll the test ticks on the stand-in clock: the pedal's answers wait on the message
    thread until the test lets them in, so that an answer can be made to arrive after later requests went out.
*/
class EditBufferReadBack : public test::ClassicPedalFixture
{
protected:
    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        useStandInClock();
        r1ad = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");
        ASSERT_NE (r1ad, nullptr);

        // The program's copy of every cell is what the pedal holds, as after an opening.
        for (int cell = 0; cell < r1ad->getCellCount(); ++cell)
            storeCell (*r1ad, cell, dataOf (pedal->getCellPatch (cell)));

        ASSERT_TRUE (pedal->sendFootswitchProgramChange (1));
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return r1ad->getCurrentCell() == 1; }, 5000));
    }

    static std::shared_ptr<dori::KivRawPresetData> dataOf (const juce::MemoryBlock& bytes)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                         (int)bytes.getSize());
    }

    /** A tick once the poll is due: it asks for the current cell and for the edit buffer. */
    void poll()
    {
        clockNow += dori::KivHrdwDevice::pollAfterMs;
        r1ad->timerCallback();
    }

    /** Lets the pedal answer everything it was sent, then runs the handlers of all its answers. */
    void takeAnswers()
    {
        ASSERT_TRUE (pedal->waitUntilIdle (5000));

        // Posted after every answer: once it has run, so have they.
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([handled] { return handled->load(); }, 5000));
    }

    std::shared_ptr<R1ad> r1ad;
};

//==============================================================================
TEST_F (EditBufferReadBack, AnAnswerOvertakenByAWriteAndASelectionLeavesTheWrittenPatchInItsCell)
{
    const auto former = pedal->getCellPatch (1);
    const auto written = dori::VirtualPedal::makeFixedPatch (pedal->getModel(), 3);
    ASSERT_NE (written, former);

    // The poll asks for the edit buffer of cell 1; its answer is slow to be taken.
    poll();
    ASSERT_TRUE (pedal->waitUntilIdle (5000));

    // Meanwhile the cell is written and the next one selected, as a restore goes, and the next poll asks again.
    {
        const juce::ScopedLock sl (r1ad->getLock());
        r1ad->setCellRawData (1, dataOf (written));
        r1ad->sendPatchData (true, dataOf (written));
    }

    r1ad->selectCell (2, true);
    poll();
    takeAnswers();
    ASSERT_EQ (r1ad->getCurrentCell(), 2);

    // The first answer holds cell 1 as it was before the write: the pedal and the program keep the written one.
    EXPECT_EQ (pedal->getCellPatch (1), written);
    EXPECT_EQ (cellBytes (*r1ad, 1), written)
        << (cellBytes (*r1ad, 1) == former ? "the program's copy holds the cell's former patch" : "");
    EXPECT_EQ (cellBytes (*r1ad, 2), pedal->getCellPatch (2));
}

struct LostAnswersCase
{
    const char* name;
    int lostPolls;
    juce::uint32 quietAfterMs; ///< before the selection, on the stand-in clock
    int pollsToTake;           ///< polls after the selection by which the pedal's patch is in the program's copy
};

class EditBufferReadBackAfterLostAnswers
    : public EditBufferReadBack
    , public ::testing::WithParamInterface<LostAnswersCase>
{
};

// An answer is judged by the oldest request still unanswered. One lost on the way makes the next answer look
// older than it is: after a change that one is not taken, the answer after it is. Requests unanswered for as
// long as a silent pedal is given count as lost and are judged no more.
TEST_P (EditBufferReadBackAfterLostAnswers, KeepNoLaterAnswerOutOfItsCellForLong)
{
    const auto& param = GetParam();

    for (int i = 0; i < param.lostPolls; ++i)
    {
        // Both answers of the poll: the current cell and the edit buffer.
        pedal->dropNextReplies (2);
        poll();
        takeAnswers();
    }

    clockNow += param.quietAfterMs;

    // Cell 2 was changed on the pedal, behind the program's back; the program then selects it.
    const auto changed = dori::VirtualPedal::makeFixedPatch (pedal->getModel(), 5);
    ASSERT_NE (changed, pedal->getCellPatch (2));
    ASSERT_TRUE (pedal->setCellPatch (2, changed));
    r1ad->selectCell (2, true);
    takeAnswers();
    ASSERT_EQ (r1ad->getCurrentCell(), 2);

    int polls = 0;

    while (polls < param.pollsToTake && cellBytes (*r1ad, 2) != changed)
    {
        poll();
        takeAnswers();
        ++polls;
    }

    EXPECT_EQ (cellBytes (*r1ad, 2), changed) << "not after " << polls << " polls";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, EditBufferReadBackAfterLostAnswers,
    ::testing::Values (LostAnswersCase{ "NoneLost", 0, 0, 1 }, LostAnswersCase{ "OnePollLost", 1, 0, 2 },
                       LostAnswersCase{ "ThreePollsLostLongAgo", 3, dori::KivHrdwDevice::silenceLimitMs, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
