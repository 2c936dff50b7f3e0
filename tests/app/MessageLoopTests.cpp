#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{

/** Runs the message loop as the program's main does, with a first message that runs a loop of its own (as a
    modal box does) until it has nothing left to dispatch, and then asks the loop to stop. Ends the process with
    status 0 once the loop has returned, and by the alarm's signal when it does not return in time. */
void runALoopThatStopsRightAfterANestedOne (int nestedMs)
{
    ::alarm (10);
    auto* messages = juce::MessageManager::getInstance();

    juce::MessageManager::callAsync (
        [messages, nestedMs]
        {
            messages->runDispatchLoopUntil (nestedMs);
            messages->stopDispatchLoop();
        });

    messages->runDispatchLoop();
    std::_Exit (0);
}

TEST (MessageLoop, EndsWhenAMessageThatRanANestedLoopAsksItToStopWithNothingElseToDispatch)
{
    // A fresh process of this binary, as the program has one loop per process and a stopped loop stays stopped.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto nestedMs : { 0, 50 })
    {
        EXPECT_EXIT (runALoopThatStopsRightAfterANestedOne (nestedMs), ::testing::ExitedWithCode (0), "")
            << "a nested loop of " << nestedMs << " ms";
    }
}

} // namespace
