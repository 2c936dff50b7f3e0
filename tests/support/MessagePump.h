#pragma once

#include <functional>

namespace test
{

/** Runs the message loop on the calling (message) thread for the given time, so that posted calls, change
    messages, timers and window events are delivered inside a test.
*/
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition's last answer. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

} // namespace test
