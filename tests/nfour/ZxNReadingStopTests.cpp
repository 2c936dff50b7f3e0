// The reading of every cell of an n/FOUR pedal, behind its progress window, while the pedal stops answering, answers
// late or loses its cable, asked to stop by a quit, a close or its cancel button: the message thread is never held
// waiting for a cell's answer, the reading ends on its own and the device is left closed.

#include "tests/nfour/NFourPedalFixture.h"
#include "tests/support/JobStopWatch.h"

#include <iostream>

namespace test
{
namespace
{

bool isLoadingWindowUp()
{
    return JobStopWatch::findWindow ("Loading ") != nullptr;
}

TEST (ZxNReadingStop, AReadingAskedToStopWhileThePedalKeepsACellsAnswerNeverHoldsTheWindowAndLeavesTheDeviceClosed)
{
    const auto rows = everyStopRow ({ 2, 40 }, { JobStop::quit, JobStop::close, JobStop::cancel });
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
    JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("a " + describe (row.turn) + " pedal from the reading's message " +
                      std::to_string (row.atMessage) + ", stopped by a " + describe (row.stop));

        measureUpToThreeTimes (
            [&] (TimingTry& timing)
            {
                auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
                auto* pedal = owned->addZxNPedal (config);
                ASSERT_NE (pedal, nullptr);
                dori::MidiPortLayer::setInstance (std::move (owned));

                auto manager = std::make_shared<OpeningManager>();
                auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
                    dori::ZxNModelFactory::createDevice (manager.get(), config.subType, "Vora V3i"));
                ASSERT_NE (device, nullptr);

                // Each answer a little late, so that the reading on its worker is still under way when the pedal
                // turns. The opening's identity and information exchanges are not the reading's: the watch starts as
                // it begins, and the pedal turns at the reading's own message.
                pedal->setReplyLatency (20);
                ASSERT_TRUE (device->openDevice (0, 0, false).wasOk());
                turnPedalAtMessage (*pedal, row.turn, row.atMessage, 700);

                {
                    JobStopWatch watch;
                    ASSERT_TRUE (pumpMessagesUntil ([&] { return pedal->hasTurned(); }, 10000))
                        << "the reading ended before its message " << row.atMessage;

                    pumpMessages (100);
                    const auto ended = watch.stopAndWait (
                        row.stop, "Loading ", [&] { device->closeDevice(); },
                        [&] { return manager->done && ! isLoadingWindowUp(); });

                    watch.finish (tally, timing);
                    ASSERT_TRUE (ended) << "the reading ends";
                }

                EXPECT_TRUE (manager->openResult.failed());
                EXPECT_FALSE (device->isDeviceOpen());
                const auto& copy = device->getCellRawData (0);
                EXPECT_TRUE (copy == nullptr || copy->isEmpty()) << "a closed device keeps no copy of a cell";

                pumpMessages (50);
                device.reset();
                manager.reset();
                dori::MidiPortLayer::setInstance (nullptr);
            });
    }

    std::cout << tally.text() << "\n";
}

} // namespace
} // namespace test
