#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace dori
{

/** The look at the internet before a sign-in: the probe sites are opened on a worker thread, one after the
    other, until one answers. A site that stays silent, trickles its headers or answers slowly costs the worker
    up to one connection time-out, never the message thread.

    The answer reaches the callback on the message thread, unless the check was cancelled or destroyed first.
    Cancelling ends the site being opened at once and never waits for the worker: the worker holds only what
    it shares with this object, so it may finish after this object and its owner are gone. Its threads are forum
    request runners (KivForumRequestRunner): the forum manager's end stops them, and the end of the program
    waits for them, so none is left in the network code once the framework has gone.
*/
class KivConnectionCheck : private juce::Timer
{
public:
    /** Given the offline text, or empty when a site answered. */
    using Callback = std::function<void (const juce::String& offlineText)>;

    /** Starts the worker at once; with waitCursor the mouse shows the wait cursor until the check ends. */
    KivConnectionCheck (Callback whenDone, bool waitCursor);

    /** Cancels: the callback is not called after this. */
    ~KivConnectionCheck() override;

    /** Drops the answer and ends the site being opened; returns without waiting for the worker. */
    void cancel();

    /** True from the start until the answer has been handed on or the check was cancelled. */
    bool isRunning() const;

    /** The check itself, on the calling thread: empty when one of the first two probe sites answers, else the
        offline text. Each site is given the connection time-out and no more, whatever it sends, and
        shouldStop, polled while a site is being opened, ends the check early with the offline text.
    */
    static juce::String probeSites (const std::function<bool()>& shouldStop = {});

    /** How long the worker may spend on the check at most: one connection time-out per site, and a little. */
    static int getLongestCheckMs();

private:
    struct State;

    void timerCallback() override;

    void stop();

    std::shared_ptr<State> state;
    Callback callback;
    bool showsWaitCursor = false;

    JUCE_DECLARE_NON_COPYABLE (KivConnectionCheck)
};

} // namespace dori
