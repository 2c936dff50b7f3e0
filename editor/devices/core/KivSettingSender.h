#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace dori
{

/** Sends a pedal's settings (its tempo, its tuner) from a thread of its own, one at a time in the order asked: each
    waits for the pedal's answer, up to the whole reply wait on a pedal that has just gone, which the message thread
    must not spend on a knob turn or a tap.

    A setting asked for again before its last asking went replaces it: a run of taps or a knob's drag sends only the
    latest value. Each sending looks at juce::Thread::currentThreadShouldExit at its waits; stop drops what has not
    gone and asks the one under way to end.
*/
class KivSettingSender : private juce::Thread
{
public:
    explicit KivSettingSender (const juce::String& name);

    /** Stops, and waits for a sending under way: its waits end once asked, and at once on a closed device. */
    ~KivSettingSender() override;

    /** Queues the sending of a setting of this kind, in place of one of the same kind not yet gone. Any thread;
        nothing once stopped.
    */
    void send (int kind, std::function<void()> sending);

    /** Drops what has not gone, and asks the sending under way to end. Later asks are dropped. Never waits. */
    void stop();

    /** Takes asks again after a stop, once the sending that was under way has ended (its waits end at a stop, and at
        once on a closed device). Not on the message thread.
    */
    void resume();

    /** Whether a sending is queued or under way. Any thread. */
    bool isBusy() const;

private:
    void run() override;

    juce::CriticalSection lock;
    std::vector<std::pair<int, std::function<void()>>> queued;
    bool sending = false;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (KivSettingSender)
};

} // namespace dori
