#pragma once

#include <functional>

namespace test
{

/** Runs the message loop on the calling (message) thread for the given time, so that posted calls, change
    messages, timers and window events are delivered inside a test. The framework's own modal loops are off in
    this build, so its runDispatchLoopUntil is not there to do this.
*/
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition's last answer. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

} // namespace test
