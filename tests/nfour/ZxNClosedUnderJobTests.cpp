// A device closed, as the port scan closes it, under an n/FOUR job whose exchange waits the real reply wait on a
// pedal that stopped answering: the close takes the window's message thread no longer than a moment, the job ends
// on its own, and a pedal that still listens is under none of the job's holds.

#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "tests/nfour/ZxNDeviceFixture.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/TimingTry.h"

namespace test
{
namespace
{

enum class Job
{
    move,
    restore,
    moduleInstall
};

enum class Stop
{
    unplugged,     ///< the cable pulled as the write arrives: the pedal does it and nothing more comes or goes
    answerWithheld ///< the pedal does the write and still listens, but its answer never comes
};

struct MemoryHandler : public dori::KivDevice::IDeviceMemoryHandler
{
    void memoryOperationFinished (bool, const juce::Result&) override { ++calls; }
    int calls = 0;
};

/** The names of the windows shown: a job's progress window among them while it runs (an ended job's may stay on the
    desktop, hidden, until its owner lets it go).
*/
juce::StringArray windowsUp()
{
    juce::StringArray names;

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (window->isVisible())
                names.add (window->getName());

    return names;
}

bool isProgressWindowUp()
{
    for (const auto& name : windowsUp())
        if (name.startsWith ("Moving patch") || name.startsWith ("Restoring ") || name.startsWith ("Loading the "))
            return true;

    return false;
}

int countReceived (const dori::VirtualZxNPedal& pedal, int command)
{
    int count = 0;

    for (const auto& m : pedal.getReceivedMessages())
        count += m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[4] == command ? 1 : 0;

    return count;
}

} // namespace

TEST_F (ZxNDeviceOpened, ACloseUnderAJobWaitingOnAPedalThatStoppedAnsweringHoldsTheWindowNoLongerThanAMoment)
{
    struct Case
    {
        Job job;
        Stop stop;
        int command; ///< the job's write the pedal stops at
        int after;   ///< how many of them it answers first
    };

    const Case cases[] = {
        { Job::move, Stop::unplugged, 0x45, 1 },          { Job::move, Stop::answerWithheld, 0x45, 1 },
        { Job::restore, Stop::unplugged, 0x45, 1 },       { Job::restore, Stop::answerWithheld, 0x45, 1 },
        { Job::moduleInstall, Stop::unplugged, 0x60, 6 }, { Job::moduleInstall, Stop::answerWithheld, 0x60, 6 },
    };

    static const char* const jobNames[] = { "move", "restore", "module install" };
    static const char* const stopNames[] = { "unplugged", "answer withheld" };
    // Each job's account comes once it has ended; the restore's context outlives every restore.
    int accounts = 0;
    dori::ZxNPatchMover::setMessageSeam ([&] (const juce::String&) { ++accounts; });
    dori::KivRestoreBackupThread::setMessageSeam ([&] (bool, const juce::String&) { ++accounts; });
    std::unique_ptr<juce::Component> restoreContext;
    double longestOfAll = 0.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (jobNames[(int)c.job]) + ", " + stopNames[(int)c.stop]);
        measureUpToThreeTimes (
            [&] (TimingTry& timing)
            {
                ASSERT_NO_FATAL_FAILURE (openFully ("V3i", "2.20"));
                pedal->sendFootswitchSelection (12);
                ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 12; }, 3000));
                test::pumpMessages (dori::ZxNDevice::selectionDamperMs + 100);
                device->refreshMemoryUsage();
                ASSERT_TRUE (pedal->waitUntilIdle (2000));

                // Counted from here: the job's own writes.
                if (c.stop == Stop::unplugged)
                    pedal->setUnpluggedAfter (c.command, c.after);
                else
                    pedal->loseAcknowledgements (c.command, 1, c.after);

                MemoryHandler handler;
                const auto accountsBefore = accounts;

                switch (c.job)
                {
                    case Job::move:
                        device->insertCellToCurrentCellPos (4);
                        break;

                    case Job::restore:
                    {
                        // Four records, each the patch of the cell after its own.
                        dori::KivRestoreBackupThread::PresetList records;

                        for (int cell = 0; cell < 4; ++cell)
                        {
                            auto record = std::make_shared<dori::KivPresetInfo>();
                            record->readFromDevice (device.get(), cell + 1);
                            record->setIndex (cell);
                            records.push_back (record);
                        }

                        (new dori::KivRestoreBackupThread (
                             device.get(), records,
                             cmn::FileURL (juce::String ("/tmp/closed under a restore.V3i_Backup")), restoreContext))
                            ->launch();
                        break;
                    }

                    case Job::moduleInstall:
                    {
                        const auto factory =
                            std::dynamic_pointer_cast<dori::ZxNEffectFactory> (device->getEffectFactory());
                        ASSERT_NE (factory, nullptr);
                        const auto leftOut = dori::VirtualZxNContent::getLeftOutModule (pedal->getConfig());
                        juce::Array<int> ids;
                        factory->getVisibleEffectIds (ids);
                        int id = -1;

                        for (auto candidate : ids)
                            if (factory->getEffectInfo (candidate)->getFileName() == leftOut)
                                id = candidate;

                        ASSERT_GE (id, 0);
                        ASSERT_TRUE (device->installEffect (id, &handler));
                        break;
                    }
                }

                // The job's exchange waits for the answer that never comes: the port scan closes the device then.
                ASSERT_TRUE (
                    test::pumpMessagesUntil ([&] { return countReceived (*pedal, c.command) > c.after; }, 20000));
                test::pumpMessages (200);
                ASSERT_TRUE (isProgressWindowUp()) << "the job ended before the close";

                MessageThreadHoldMeter meter;
                test::pumpMessages (50);
                meter.reset();
                const auto asked = juce::Time::getMillisecondCounterHiRes();
                manager->closeDevice();
                const auto closeTook = juce::Time::getMillisecondCounterHiRes() - asked;

                EXPECT_TRUE (test::pumpMessagesUntil (
                    [&] { return ! isProgressWindowUp() && (accounts > accountsBefore || handler.calls > 0); }, 20000))
                    << "the job never ended; windows up: " << windowsUp().joinIntoString (", ");
                test::pumpMessages (100);
                const auto longest = meter.getLongestHoldMs();
                longestOfAll = juce::jmax (longestOfAll, longest);

                timing.measured ("the close took", closeTook, 100.0);
                timing.measured ("the message thread was held in one go", longest, 100.0);

                // The pedal that still listens is let go of by a program that let go of it.
                if (pedal->getPorts()->isConnected())
                {
                    ASSERT_TRUE (pedal->waitUntilIdle (2000));
                    EXPECT_FALSE (pedal->isMemoryHeld());
                    EXPECT_FALSE (pedal->isHoldMode());
                }

                closeAsTheProgramDoes (device, manager, 50);
            });
    }

    RecordProperty ("LongestHoldMs", juce::String (longestOfAll, 1).toStdString());
    dori::ZxNPatchMover::setMessageSeam ({});
    dori::KivRestoreBackupThread::setMessageSeam ({});
}

} // namespace test
