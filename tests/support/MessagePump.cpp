#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's Linux run loop step: dispatches one ready event source and answers whether there was one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test
{

namespace
{
void dispatchOrWait()
{
    if (!juce::dispatchNextMessageOnSystemQueue (true))
        juce::Thread::sleep (1);
}
} // namespace

void pumpMessages (int milliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        dispatchOrWait();
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        dispatchOrWait();
    }

    return true;
}

} // namespace test
