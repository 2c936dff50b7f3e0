// The pedal's word, as a swap or a restore waits for it around each write: a classic pedal answers in the order it is
// asked, but an answer may come late, after the asker gave up and asked again, or never. A write is judged only from
// what the pedal said after it: the cell as the pedal holds it once the write has reached it.

#include "editor/devices/classic/DoriR1ad.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

namespace
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;

class ClassicPedalWord : public test::ClassicPedalFixture
{
protected:
    static constexpr int cell = 4;

    /** An R1ad whose copy of every cell is the pedal's, both on the cell. */
    std::shared_ptr<R1ad> openOnCell()
    {
        auto d = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");

        if (d == nullptr)
            return nullptr;

        for (int c = 0; c < d->getCellCount(); ++c)
            storeCell (*d, c, dataOf (pedal->getCellPatch (c)));

        EXPECT_TRUE (pedal->sendFootswitchProgramChange (cell));
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        d->setCurrentCell (cell);
        return d;
    }

    static std::shared_ptr<dori::KivRawPresetData> dataOf (const juce::MemoryBlock& bytes)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                         (int)bytes.getSize());
    }
};

//==============================================================================
TEST_F (ClassicPedalWord, AWriteIsJudgedOnlyFromWhatThePedalSaidAfterItWhetherAnswersComeLateOrNotAtAll)
{
    struct Case
    {
        const char* what;
        int latencyMs;      // every answer leaves this long after its question arrived
        int lostBeforeOn;   // answers lost of the question asked before the write
        int lostAfterWrite; // answers lost of the question asked after it
        bool refused;       // the pedal does not take the write
    };

    // Late answers come after the asker has given the question up (two seconds) and asked again.
    const Case cases[] = {
        { "answers on time, the write refused", 0, 0, 0, true },
        { "answers on time, the write taken", 0, 0, 0, false },
        { "every answer late, the write refused", 2500, 0, 0, true },
        { "every answer late, the write taken", 2500, 0, 0, false },
        { "the answers before the write lost, the write refused", 0, 2, 0, true },
        { "the first answers after the write lost, the write refused", 0, 0, 3, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto d = openOnCell();
        ASSERT_NE (d, nullptr);

        const auto before = pedal->getCellPatch (cell);
        const auto written = dori::VirtualPedal::makeFixedPatch (pedal->getModel(), cell + 1);
        ASSERT_NE (written, before);

        pedal->setReplyLatency (c.latencyMs);
        pedal->dropNextReplies (c.lostBeforeOn);

        // As a swap or a restore goes: the pedal's word that it is on the cell, the write, its word after the write.
        const auto on = d->awaitPedalsWord (cell, false, 0, {});
        ASSERT_TRUE (on.answered);
        ASSERT_EQ (on.cellNow, cell);

        if (c.refused)
            pedal->setPatchWriteFault (dori::VirtualPedal::WriteFault::refused, 0);

        d->sendPatchData (true, dataOf (written));
        pedal->dropNextReplies (c.lostAfterWrite);
        const auto landed = d->awaitPedalsWord (cell, true, on.point, {});
        const auto held = pedal->getCellPatch (cell);
        ASSERT_EQ (held, c.refused ? before : written) << "the pedal";

        // Answered, the word holds the cell as the pedal does now; the write counts as landed only when it did.
        EXPECT_TRUE (landed.answered);
        EXPECT_TRUE (landed.stayedOn (cell));
        EXPECT_NE (landed.held, nullptr) << "a write judged without the pedal's read of the cell after it";
        EXPECT_TRUE (bytesOf (landed.held) == held) << "the word holds another patch than the pedal";

        // The late answers still on their way reach nothing before the next case's pedal.
        pedal->setReplyLatency (0);
        ASSERT_TRUE (pedal->waitUntilIdle (8000));
        d.reset();
        takeFreshPedal();
    }
}

} // namespace
