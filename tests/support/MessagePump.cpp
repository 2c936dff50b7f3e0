/*
 * Drives the JUCE message loop from the message thread in 5 ms slices, testing the condition
 * between them.
 */
#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace test
{

void pumpMessages (int milliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! condition())
    {
        // Checked after the condition, so a zero timeout still asks it without running the loop.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        pumpMessages (5);
    }

    return true;
}

} // namespace test
