// The editor's own writes to an n/FOUR pedal, sent from the message thread: an Apply's store, an immediate load into
// the edit memory (a Discard, a patch from the online browser) and the edit damper's load after a knob turn. Whatever
// the pedal does as the write arrives, the window is never held while the program waits for its answer, and what the
// program then says and keeps is true of the pedal's memory.

#include "editor/app/KivMain.h"
#include "tests/nfour/ZxNDeviceFixture.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessageThreadHoldMeter.h"

#include <iostream>
#include <memory>

namespace test
{
namespace
{

enum class Road
{
    store,         // an Apply
    immediateLoad, // a Discard's load, or a patch loaded from the online browser
    dampedLoad     // the edit damper's load after a knob turn
};

enum class Turn
{
    silent,    // it answers nothing from this write on, and does not take it
    unplugged, // it takes the write, and the cable is pulled before the answer leaves
    slow       // it answers every message 700 ms late
};

const char* describe (Road road)
{
    return road == Road::store ? "store" : road == Road::immediateLoad ? "immediate load" : "damped load";
}

const char* describe (Turn turn)
{
    return turn == Turn::silent ? "silent" : turn == Turn::unplugged ? "unplugged" : "slow";
}

bool hasReceived (dori::VirtualZxNPedal& pedal, int command)
{
    for (const auto& m : pedal.getReceivedMessages())
        if (m.getRawDataSize() > 5 && m.getRawData()[0] == 0xF0 && m.getRawData()[4] == command)
            return true;

    return false;
}

juce::AlertWindow* findWindowStartingWith (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (window->getName().startsWith (title) && window->isCurrentlyModal (false))
                return window;

    return nullptr;
}

void dismissErrors()
{
    while (auto* alert = findAlert ("Error"))
    {
        alert->exitModalState (0);
        pumpMessages (20);
    }
}

} // namespace

TEST_F (ZxNDeviceOpened,
        AWriteOfTheEditorToAPedalThatGoesSilentUnpluggedOrSlowNeverHoldsTheWindowAndTellsWhatThePedalHolds)
{
    dori::KivMain::getInstance();
    int rows = 0, rowsOverRule = 0;
    double longest = 0;

    for (auto road : { Road::store, Road::immediateLoad, Road::dampedLoad })
        for (auto turn : { Turn::silent, Turn::unplugged, Turn::slow })
        {
            SCOPED_TRACE (std::string (describe (road)) + ", " + describe (turn));
            measureUpToThreeTimes (
                [&] (TimingTry& timing)
                {
                    ASSERT_NO_FATAL_FAILURE (openFully ("V3i", "2.20"));
                    device->setReplyWait (1500);
                    const auto cell = device->getCurrentCell();
                    ASSERT_GE (cell, 0);
                    const auto before = pedal->getCellPatch (cell);
                    editVolumeOf (cell);
                    const auto edit = blockOf (device->getCellRawData (cell).get());
                    ASSERT_NE (edit, before);
                    ASSERT_TRUE (pedal->waitUntilIdle (2000));

                    const auto command = road == Road::store ? 0x45 : 0x28;

                    if (turn == Turn::silent)
                        pedal->setSilentFrom (command, 0);
                    else if (turn == Turn::unplugged)
                        pedal->setUnpluggedAfter (command, 0);
                    else
                        pedal->setReplyLatency (700);

                    MessageThreadHoldMeter meter;
                    pumpMessages (50);
                    meter.reset();
                    const auto start = juce::Time::getMillisecondCounter();
                    bool taken = false;

                    if (road == Road::store)
                        taken = device->storeCurrentCell (true);
                    else
                        device->sendPatchData (road == Road::immediateLoad, nullptr);

                    EXPECT_TRUE (pumpMessagesUntil ([this, command] { return hasReceived (*pedal, command); }, 3000));

                    // The pedal's own wait would hold the message thread: its answers are pumped for instead.
                    if (turn == Turn::slow)
                        pumpMessages (1000);
                    else
                        EXPECT_TRUE (pumpMessagesUntil ([this] { return manager->connectionLostCalls > 0; }, 6000))
                            << "the lost pedal was not told to the manager";

                    pumpMessages (200);
                    // As in the stop tables: a try is over at twice the rule, and the tries over the rule are counted.
                    // The error box a lost store shows is made on the message thread, slowly under the sanitizers.
                    const auto held = meter.getLongestHoldMs();
                    timing.measured ("the message thread waited in one go (" +
                                         std::to_string (juce::Time::getMillisecondCounter() - start) + " ms in all)",
                                     held, JobStopWatch::holdLimitMs);
                    ++rows;
                    rowsOverRule += held > JobStopWatch::ruleMs ? 1 : 0;
                    longest = juce::jmax (longest, held);
                    std::cout << describe (road) << ", " << describe (turn) << ": held " << juce::roundToInt (held)
                              << " ms\n";
                    EXPECT_TRUE (pedal->waitUntilIdle (3000));

                    if (road == Road::store)
                    {
                        // Saved only when the pedal is known to hold the edit; otherwise it stays changed.
                        EXPECT_EQ (pedal->getCellPatch (cell), turn == Turn::silent ? before : edit);
                        EXPECT_EQ (taken, turn == Turn::slow);
                        EXPECT_EQ (device->isModified(), turn != Turn::slow);
                    }
                    else
                    {
                        EXPECT_EQ (pedal->getCellPatch (cell), before) << "a load stored the edit";
                        EXPECT_EQ (pedal->getEditBuffer() == edit, turn != Turn::silent);
                    }

                    dismissErrors();
                    closeAsTheProgramDoes (device, manager, 20);
                });
        }

    std::cout << rows << " tries of its rows (" << rowsOverRule << " over 100 ms); the message thread held at most "
              << juce::roundToInt (longest) << " ms in one go\n";
}

TEST_F (ZxNDeviceOpened, AStoreWaitingOnASilentPedalEndsAtItsWindowsCancelAndKeepsTheEditAsChanged)
{
    dori::KivMain::getInstance();
    measureUpToThreeTimes (
        [&] (TimingTry& timing)
        {
            ASSERT_NO_FATAL_FAILURE (openFully ("V3i", "2.20"));
            device->setReplyWait (3000);
            const auto cell = device->getCurrentCell();
            const auto before = pedal->getCellPatch (cell);
            editVolumeOf (cell);
            device->setModified (true);
            ASSERT_TRUE (pedal->waitUntilIdle (2000));
            pedal->setSilentFrom (0x45, 0);

            // Shared with the timer: a try that ended early leaves nothing for it to write into.
            const auto cancelled = std::make_shared<bool> (false);
            juce::Timer::callAfterDelay (400,
                                         [cancelled]
                                         {
                                             if (auto* window = findWindowStartingWith ("Storing patch"))
                                             {
                                                 window->exitModalState (0);
                                                 *cancelled = true;
                                             }
                                         });

            MessageThreadHoldMeter meter;
            pumpMessages (50);
            meter.reset();
            const auto start = juce::Time::getMillisecondCounter();
            const auto taken = device->storeCurrentCell (true);
            const auto took = juce::Time::getMillisecondCounter() - start;

            EXPECT_TRUE (*cancelled) << "no window showed while the store waited";
            EXPECT_FALSE (taken);
            EXPECT_TRUE (device->isModified());
            timing.measured ("the store took, its cancel pressed after 400 ms", took, 1500);
            timing.measured ("the message thread waited in one go", meter.getLongestHoldMs(),
                             JobStopWatch::holdLimitMs);
            EXPECT_EQ (pedal->getCellPatch (cell), before);
            dismissErrors();
            closeAsTheProgramDoes (device, manager, 20);
        });
}

} // namespace test
