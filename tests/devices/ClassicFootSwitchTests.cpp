// A classic pedal saves every patch written into the cell it is on. Foot switches pressed in a burst, before the
// program has taken the first report, must never make the program write a cell that no edit crossed into, and once
// things settle the program's copy of every cell is what the pedal holds.

#include "editor/devices/classic/DoriR1ad.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;

class ClassicFootSwitch : public test::ClassicPedalFixture
{
protected:
    /** An R1ad whose copy of every cell is the pedal's, on the cell given, pedal and program alike. */
    std::shared_ptr<R1ad> openOn (int cell)
    {
        auto d = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");

        if (d == nullptr)
            return nullptr;

        for (int c = 0; c < d->getCellCount(); ++c)
        {
            const auto held = pedal->getCellPatch (c);
            storeCell (*d, c,
                       std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (held.getData()),
                                                                 (int)held.getSize()));
        }

        d->setCurrentCell (cell);
        EXPECT_TRUE (pedal->sendFootswitchProgramChange (cell));
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (50);
        return d;
    }

    /** An edit of the cell the program believes current: a new name in its copy, written to the pedal at once. */
    static void editCurrent (R1ad& d, const juce::String& name)
    {
        d.setCellName (d.getCurrentCell(), name);
        d.sendPatchData (true, nullptr);
    }

    /** The pedal has answered everything and the program has taken every answer, twice in a row. */
    bool settle (R1ad& d, int last)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 5000;
        int traffic = -1, calm = 0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            test::pumpMessages (20);
            const auto now = pedal->getNumReceived() + pedal->getNumSent();
            const auto still = now == traffic && pedal->waitUntilIdle (0) && d.getCurrentCell() == last;
            traffic = now;
            calm = still ? calm + 1 : 0;

            if (calm >= 3)
                return true;
        }

        return false;
    }
};

//==============================================================================
TEST_F (ClassicFootSwitch, ABurstOfPressesWritesNoCellNoEditCrossedIntoAndLeavesEveryCopyAsThePedalHoldsIt)
{
    struct Case
    {
        const char* what;
        int edited;
        std::vector<int> presses;
        int editAfterPress; // -1: the edit reached the pedal before the first press
        std::vector<int> told;
        std::vector<int> lost; // cells whose own edit did not reach them: the guitarist is told
    };

    // An edit that crossed a press is gone from its own cell unless the pedal comes back to that cell, where the
    // program writes it again once the pedal has said it is there.
    const Case cases[] = {
        { "up twice after an edit the pedal had", 0, { 1, 2 }, -1, {}, {} },
        { "up and back after an edit the pedal had", 2, { 3, 2 }, -1, {}, {} },
        { "up three times after an edit the pedal had", 0, { 1, 2, 3 }, -1, {}, {} },
        { "an edit that crossed the first of two presses", 0, { 1, 2 }, 0, { 1 }, { 0 } },
        { "an edit that crossed the only press", 4, { 5 }, 0, {}, { 4 } },
        { "an edit that crossed the way up, then back", 2, { 3, 2 }, 0, { 3 }, {} },
        { "an edit that crossed the second of three presses", 6, { 7, 8, 9 }, 1, { 8 }, { 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto d = openOn (c.edited);
        ASSERT_NE (d, nullptr);
        const auto count = d->getCellCount();

        if (c.editAfterPress < 0)
        {
            editCurrent (*d, "Edited");
            ASSERT_TRUE (pedal->waitUntilIdle (2000));
            test::pumpMessages (50);
        }

        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < count; ++cell)
            before.push_back (pedal->getCellPatch (cell));

        // The presses come before the program takes any report: nothing is pumped in between. An edit sent after a
        // press is still meant for the cell the program believes current, and reaches the pedal before the next.
        for (size_t i = 0; i < c.presses.size(); ++i)
        {
            ASSERT_TRUE (pedal->sendFootswitchProgramChange (c.presses[i]));

            if ((int)i == c.editAfterPress)
            {
                editCurrent (*d, "Crossing");
                ASSERT_TRUE (pedal->waitUntilIdle (2000));
            }
        }

        const auto last = c.presses.back();
        ASSERT_TRUE (settle (*d, last));
        EXPECT_EQ (pedal->getCurrentCell(), last);

        const auto told = d->getCellsThatTookCrossedEdits();

        // An edit the pedal had before the presses leaves even its own cell as it was; one sent after a press may
        // reach its own cell late, and nothing else.
        for (int cell = 0; cell < count; ++cell)
        {
            const auto mayChange = told.contains (cell) || (cell == c.edited && c.editAfterPress >= 0);

            if (! mayChange)
            {
                EXPECT_EQ (pedal->getCellPatch (cell), before[(size_t)cell])
                    << "the pedal's cell " << cell << " was written";
            }

            EXPECT_EQ (cellBytes (*d, cell), pedal->getCellPatch (cell)) << "the copy of cell " << cell;
        }

        EXPECT_EQ (std::vector<int> (told.begin(), told.end()), c.told);

        // A cell named as having lost its edit holds, on the pedal, what it held before the edit.
        const auto& lost = d->getCellsThatLostEdits();
        EXPECT_EQ (std::vector<int> (lost.begin(), lost.end()), c.lost);

        for (int cell : c.lost)
            EXPECT_EQ (pedal->getCellPatch (cell), before[(size_t)cell]) << "cell " << cell << " was named in vain";

        for (int cell : c.told)
            EXPECT_NE (pedal->getCellPatch (cell), before[(size_t)cell]) << "cell " << cell << " was named in vain";

        d.reset();
        takeFreshPedal();
    }
}

TEST_F (ClassicFootSwitch, APressWhileThePedalAnswersARequestLateLeavesTheCellPressedToAsThePedalHoldsIt)
{
    // The pedal is on cell 4 and answers 40 ms late; the program asks for its current patch, and the guitarist
    // presses cell 2 once the pedal has the request, before the answer (cell 4's patch) has left it.
    auto d = openOn (4);
    ASSERT_NE (d, nullptr);
    const auto count = d->getCellCount();
    ASSERT_NE (pedal->getCellPatch (4), pedal->getCellPatch (2));

    std::vector<juce::MemoryBlock> before;

    for (int cell = 0; cell < count; ++cell)
        before.push_back (pedal->getCellPatch (cell));

    pedal->setReplyLatency (40);
    const auto received = pedal->getNumReceived();
    d->requestCurrentPatchData (true);

    const auto end = juce::Time::getMillisecondCounterHiRes() + 2000;

    while (pedal->getNumReceived() == received && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (1);

    juce::Thread::sleep (5);
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
    ASSERT_TRUE (settle (*d, 2));

    // Nobody edited anything: every cell of the pedal holds what it held, and every copy of the program is it.
    for (int cell = 0; cell < count; ++cell)
    {
        EXPECT_EQ (pedal->getCellPatch (cell), before[(size_t)cell]) << "the pedal's cell " << cell << " was written";
        EXPECT_EQ (cellBytes (*d, cell), before[(size_t)cell])
            << "the copy of cell " << cell << (cellBytes (*d, cell) == before[4] ? ", which holds cell 4's patch" : "");
    }
}

} // namespace
