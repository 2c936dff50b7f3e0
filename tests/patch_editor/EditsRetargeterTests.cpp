/*
 * Checks how the edits of the shown cell move to another cell in two calls: begin keeps the shown
 * cell's bytes and asks the pedal to select the target, and finish writes and stores them once the
 * target is the cell that arrives. RequestPedal only records what it is asked for, so the tests
 * play the pedal's part and set the current cell between the two calls. The recorded selections,
 * loads and stores then show what was requested and in what order of cells.
 */
#include "editor/patch_panels/KivEditsRetargeter.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** A pedal that takes selections, loads and stores as requests, and answers the stores as a test says. */
class RequestPedal : public test::StandInDevice
{
public:
    explicit RequestPedal (dori::KivDeviceManager* manager)
        : test::StandInDevice (manager, "Request pedal")
    {
        // Cells 0 to 9 exist, so the targets -1 and 10 used below are the nearest ones outside the
        // list.
        cellCount = 10;
    }

    void selectCell (int cell, bool) override { selections.push_back (cell); }
    void sendPatchData (bool, std::shared_ptr<dori::KivRawPresetData> data) override { loads.push_back (data); }
    bool storeCurrentCell (bool) override
    {
        // The request is recorded before the answer is given, so a refused store leaves its cell
        // number in the list too.
        stores.push_back (getCurrentCell());
        return keeps;
    }

    std::vector<int> selections, stores;
    std::vector<std::shared_ptr<dori::KivRawPresetData>> loads;
    bool keeps = true;
};

std::shared_ptr<dori::KivRawPresetData> bytes (std::initializer_list<juce::uint8> list)
{
    const std::vector<juce::uint8> v (list);
    return std::make_shared<dori::KivRawPresetData> (v.data(), (int)v.size());
}

bool sameBytes (const std::shared_ptr<dori::KivRawPresetData>& a, const std::shared_ptr<dori::KivRawPresetData>& b)
{
    // The sizes are compared first, which keeps memcmp within both blocks. Two null pointers count
    // as different, so a missing load cannot pass as a match.
    return a != nullptr && b != nullptr && a->size() == b->size() &&
           std::memcmp (a->getRawDataPointer(), b->getRawDataPointer(), (size_t)a->size()) == 0;
}

class EditsRetargeter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dori::KivDeviceManager::setForumManagerMaker ({});
        manager = std::make_shared<test::StandInDeviceManager>();
        pedal = std::make_shared<RequestPedal> (manager.get());
        pedal->setCurrentCell (2);
        // Cells 2 and 6 get different bytes, so a move that sent the target's own patch would be
        // noticed. Cell 4 is given none, which the "no bytes" case relies on.
        pedal->setCellRawData (2, bytes ({ 0xF0, 1, 2, 3, 0xF7 }));
        pedal->setCellRawData (6, bytes ({ 0xF0, 9, 9, 9, 0xF7 }));
    }

    std::shared_ptr<test::StandInDeviceManager> manager;
    std::shared_ptr<RequestPedal> pedal;
    dori::KivEditsRetargeter retargeter;
};

} // namespace

TEST_F (EditsRetargeter, AsksNothingOfThePedalForAClosedPedalTheShownCellACellOutsideOrAnEmptyPatch)
{
    struct Case
    {
        const char* name;
        bool open;
        int current, shown, target;
    };

    // The cases share one pedal and one retargeter, so the empty selection list after the last
    // case also covers those before it.
    for (const auto& c : { Case{ "closed", false, 2, 2, 6 }, Case{ "shown cell", true, 2, 2, 2 },
                           Case{ "below the list", true, 2, 2, -1 }, Case{ "past the list", true, 2, 2, 10 },
                           Case{ "shown is not current", true, 3, 2, 6 }, Case{ "no bytes", true, 4, 4, 6 } })
    {
        SCOPED_TRACE (c.name);
        pedal->open = c.open;
        pedal->setCurrentCell (c.current);

        EXPECT_FALSE (retargeter.begin (*pedal, c.shown, c.target));
        EXPECT_FALSE (retargeter.isPending());
        EXPECT_TRUE (pedal->selections.empty());
    }
}

TEST_F (EditsRetargeter, WritesAndStoresTheEditsOnlyWhenTheChosenCellIsShownAndDropsTheMoveAtAnyOtherCell)
{
    ASSERT_TRUE (retargeter.begin (*pedal, 2, 6));
    EXPECT_EQ (pedal->selections, std::vector<int>{ 6 });

    // The cell left arrives again (a change of its own) before the pedal reports the choice: still waiting.
    pedal->setCellRawData (2, bytes ({ 0xF0, 7, 7, 7, 0xF7 }));
    EXPECT_FALSE (retargeter.finish (*pedal, 2));
    EXPECT_TRUE (retargeter.isPending());
    EXPECT_TRUE (pedal->stores.empty());

    pedal->setCurrentCell (6);
    EXPECT_TRUE (retargeter.finish (*pedal, 6));
    EXPECT_FALSE (retargeter.isPending());
    EXPECT_EQ (pedal->stores, std::vector<int>{ 6 });
    ASSERT_EQ (pedal->loads.size(), 1u);
    EXPECT_TRUE (sameBytes (pedal->loads[0], bytes ({ 0xF0, 1, 2, 3, 0xF7 }))) << "the edits as they were chosen";
    // The pedal's overrides leave the cell data alone, so cell 6 can hold the edits here only
    // because finish put them there.
    EXPECT_TRUE (sameBytes (pedal->getCellRawData (6), bytes ({ 0xF0, 1, 2, 3, 0xF7 })));

    // Another cell arriving first drops the move: nothing is written there or later at the chosen cell.
    pedal->setCurrentCell (2);
    ASSERT_TRUE (retargeter.begin (*pedal, 2, 8));
    pedal->setCurrentCell (5);
    EXPECT_FALSE (retargeter.finish (*pedal, 5));
    pedal->setCurrentCell (8);
    EXPECT_FALSE (retargeter.finish (*pedal, 8));
    EXPECT_EQ (pedal->stores, std::vector<int>{ 6 });
    EXPECT_EQ (pedal->loads.size(), 1u);

    // A refused store answers false, and a cancelled move writes nothing.
    pedal->setCurrentCell (2);
    pedal->keeps = false;
    ASSERT_TRUE (retargeter.begin (*pedal, 2, 6));
    pedal->setCurrentCell (6);
    EXPECT_FALSE (retargeter.finish (*pedal, 6));
    pedal->setCurrentCell (2);
    ASSERT_TRUE (retargeter.begin (*pedal, 2, 7));
    retargeter.cancel();
    pedal->setCurrentCell (7);
    EXPECT_FALSE (retargeter.finish (*pedal, 7));
    // The first 6 is the accepted store, the second the refused one; the cancelled move to 7 added
    // nothing.
    EXPECT_EQ (pedal->stores, (std::vector<int>{ 6, 6 }));
}
