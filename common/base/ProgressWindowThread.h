#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace cmn
{

/** A worker thread behind a modal progress window that the message thread never waits for.

    The framework's own window of this kind, once dismissed (its cancel button, a quit that cancels every modal box,
    the closing of the program's dialogs), asks its worker to stop and then waits for it on the message thread, and
    kills it by force when it has not ended in time: a worker waiting on a pedal or a server froze the program for
    seconds, and one killed in the middle of a write left a false account and its locks taken.

    Here a dismissal while the worker runs only asks it to stop (threadShouldExit, and the thread's listeners hear the
    exit signal); the window stays up, modal again, until the worker has ended on its own, so that nothing else starts
    meanwhile and a quit that cancels modal boxes finds it still there and asks again later. Only then is the window
    hidden and threadComplete called, on the message thread, told whether the worker had been asked to stop. No
    thread is ever killed: every worker must look at threadShouldExit at each of its waits.

    Made, launched and deleted on the message thread. The object may delete itself in threadComplete.
*/
class ProgressWindowThread
    : public juce::Thread
    , private juce::Timer
{
public:
    ProgressWindowThread (const juce::String& windowTitle, bool hasProgressBar, bool hasCancelButton,
                          const juce::String& cancelButtonText = {},
                          juce::Component* componentToCentreAround = nullptr);

    /** A worker that still runs is asked to stop and waited for: it is never killed. The objects of the program are
        deleted only once their worker has ended, in or after threadComplete.
    */
    ~ProgressWindowThread() override;

    /** Starts the worker and shows the window modally; threadComplete follows once the worker has ended. */
    void launchThread (Priority priority = Priority::normal);

    /** As launchThread, then runs the message loop until the window is gone; false when the worker was asked to
        stop before it ended.
    */
    bool runThread (Priority priority = Priority::normal);

    /** As runThread, except that the message thread first waits up to showAfterMs (100 at most) for the worker,
        and a worker that has ended by then shows no window: a job that is over at once does not flash one up,
        and one that waits on a pedal gets its window and its cancel button before the program seems to hang.
    */
    bool runThreadShownWhenSlow (int showAfterMs, Priority priority = Priority::normal);

    /** Runs work on a worker of its own behind a window titled title with a cancel button, shown once the work has
        taken showAfterMs: runThreadShownWhenSlow. The work looks at juce::Thread::currentThreadShouldExit at each of
        its waits. False when it was asked to stop before it ended.
    */
    static bool runWork (const juce::String& title, std::function<void()> work, int showAfterMs);

    /** From the worker: the bar's position, 0 to 1 (-1 for a bar that only moves). */
    void setProgress (double newProgress);

    /** From the worker: the text under the title. */
    void setStatusMessage (const juce::String& newStatusMessage);

    /** Null until the window is first shown. */
    juce::AlertWindow* getAlertWindow() const noexcept { return alertWindow.get(); }

    /** Whether the window was dismissed while the worker ran, which was then asked to stop. Message thread. */
    bool wasAskedToStop() const noexcept { return askedToStop; }

    /** On the message thread once the worker has ended and the window is hidden: whether the worker had been asked
        to stop. The object may delete itself here.
    */
    virtual void threadComplete (bool userPressedCancel);

    /** How often the window looks at its worker and its own state. */
    static constexpr int lookIntervalMs = 50;

private:
    void timerCallback() override;
    void showWindow();
    void makeWindow();

    const juce::String title;
    const bool withProgressBar;
    const bool withCancelButton;
    const juce::String cancelText;
    const juce::Component::SafePointer<juce::Component> centreAround;
    // Written by the worker; the bar reads its own copy, which the message thread takes at each look.
    std::atomic<double> progress{ 0.0 };
    double shownProgress = 0.0;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    juce::String message;
    juce::CriticalSection messageLock;
    bool askedToStop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressWindowThread)
};

} // namespace cmn
