// An Apply stores the current cell of an n/FOUR pedal from a worker behind a progress window, whose modal loop takes
// the pedal's reports meanwhile: a foot switch taken as the store starts moves the program's current cell, and the
// store must still write the cell the edit was made in, which the guitarist is told was stored.

#include "editor/app/KivMain.h"
#include "editor/devices/nfour_models/DoriV3i.h"
#include "tests/nfour/ZxNDeviceFixture.h"
#include "tests/support/AlertWindows.h"

#include <atomic>

namespace test
{
namespace
{

/** A V3i whose pedal selects another cell by its foot switch as the store's worker first looks at the cells (the
    current cell, or the count a cell is checked against); the worker goes on once the message thread has taken that
    report, which is the latest a report can be taken before the store writes.
*/
class V3iSwitchedAsTheStoreStarts : public dori::DoriV3i
{
public:
    using DoriV3i::DoriV3i;

    int getCurrentCell() const override
    {
        switchIfTheStoreLooks();
        return DoriV3i::getCurrentCell();
    }

    int getCellCount() const override
    {
        switchIfTheStoreLooks();
        return DoriV3i::getCellCount();
    }

    dori::VirtualZxNPedal* pedal = nullptr;
    mutable std::atomic<int> switchTo{ -1 };
    mutable std::atomic<bool> switched{ false };

private:
    void switchIfTheStoreLooks() const
    {
        auto* thread = juce::Thread::getCurrentThread();

        if (thread == nullptr || thread->getThreadName() != "Progress window worker")
            return;

        const auto cell = switchTo.exchange (-1);

        if (cell < 0)
            return;

        pedal->sendFootswitchSelection (cell);
        const auto start = juce::Time::getMillisecondCounter();

        while (DoriV3i::getCurrentCell() != cell && juce::Time::getMillisecondCounter() - start < 5000)
            juce::Thread::sleep (1);

        switched = DoriV3i::getCurrentCell() == cell;
    }
};

/** The cells the pedal was asked to store a patch in (45), in their order. */
juce::String cellsWritten (dori::VirtualZxNPedal& pedal, const dori::ZxNDevice& device)
{
    juce::StringArray cells;

    for (const auto& m : pedal.getReceivedMessages())
    {
        int midiBank = 0, bank = 0, index = 0;

        if (m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[4] == 0x45 &&
            dori::ZxNDevice::parsePatchDataMessage (m.getRawData(), m.getRawDataSize(), midiBank, bank, index) !=
                nullptr)
            cells.add (juce::String (device.cellFromAddress (midiBank, bank, index)));
    }

    return cells.joinIntoString (",");
}

} // namespace

TEST_F (ZxNDeviceOpened, AFootSwitchTakenAsTheStoreStartsLeavesTheEditGoingToTheCellItWasMadeIn)
{
    dori::KivMain::getInstance();

    // Opened as the program opens a pedal, but on the device above.
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    pedal = owned->addZxNPedal (config);
    dori::MidiPortLayer::setInstance (std::move (owned));
    manager = std::make_shared<OpeningManager>();
    auto switching = std::make_shared<V3iSwitchedAsTheStoreStarts> (manager.get(), "Vora V3i");
    switching->pedal = pedal;
    device = switching;

    if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
        if (auto* settings = app->getSettings())
            settings->removeValue (device->getModelCode());

    ASSERT_TRUE (device->openDevice (0, 0, false).wasOk());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->done; }, 60000));
    ASSERT_TRUE (manager->openResult.wasOk()) << manager->openResult.getErrorMessage();
    test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    const auto edited = device->getCurrentCell();
    ASSERT_GE (edited, 0);
    const auto other = (edited + 7) % device->getCellCount();
    const auto before = pedal->getCellPatch (edited);
    const auto otherBefore = pedal->getCellPatch (other);

    editVolumeOf (edited);
    const auto edit = blockOf (device->getCellRawData (edited).get());
    ASSERT_NE (edit, before);
    pedal->clearLog();

    // An error box an earlier test left open would be taken for this store's.
    while (auto* alert = findAlert ("Error"))
    {
        alert->exitModalState (0);
        test::pumpMessages (20);
    }

    switching->switchTo = other;
    const auto taken = device->storeCurrentCell (true);
    test::pumpMessages (200);
    pedal->waitUntilIdle (2000);

    // The foot switch was taken while the store ran: the program is on the other cell now.
    ASSERT_TRUE (switching->switched.load());
    EXPECT_EQ (device->getCurrentCell(), other);

    const auto holds = [&] (int cell) -> juce::String
    {
        const auto patch = pedal->getCellPatch (cell);
        return patch == edit          ? "the edit"
               : patch == before      ? "the edited cell's patch before"
               : patch == otherBefore ? "the other cell's patch before"
                                      : "another patch";
    };

    // Told stored, and stored where it was made; the other cell is not written.
    EXPECT_TRUE (taken);
    EXPECT_EQ (findAlert ("Error"), nullptr);
    EXPECT_EQ (holds (edited), juce::String ("the edit"));
    EXPECT_EQ (holds (other), juce::String ("the other cell's patch before"));
    EXPECT_EQ (cellsWritten (*pedal, *device), juce::String (edited)) << "edited " << edited << ", other " << other;
}

} // namespace test
