#include "common/base/ProgressWindowThread.h"

namespace cmn
{

ProgressWindowThread::ProgressWindowThread (const juce::String& windowTitle, bool hasProgressBar, bool hasCancelButton,
                                            const juce::String& cancelButtonText,
                                            juce::Component* componentToCentreAround)
    : juce::Thread ("Progress window worker")
    , title (windowTitle)
    , withProgressBar (hasProgressBar)
    , withCancelButton (hasCancelButton)
    , cancelText (cancelButtonText)
    , centreAround (componentToCentreAround)
{
}

void ProgressWindowThread::makeWindow()
{
    // Made only when it is to be shown: a worker that ends before its window is due leaves no window behind on the
    // display, and the message thread does not spend the making of one on it.
    if (alertWindow != nullptr)
        return;

    alertWindow.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, {}, cancelText.isEmpty() ? TRANS ("Cancel") : cancelText, {}, {}, juce::MessageBoxIconType::NoIcon,
        withCancelButton ? 1 : 0, centreAround.getComponent()));

    // Without a button the guitarist cannot stop the worker; only the program may, by dismissing the window.
    alertWindow->setEscapeKeyCancels (false);

    if (withProgressBar)
    {
        shownProgress = progress.load();
        alertWindow->addProgressBarComponent (shownProgress);
    }
}

ProgressWindowThread::~ProgressWindowThread()
{
    stopTimer();

    // Not reached while the worker runs, unless its owner went first: waited for then, never killed.
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }
}

void ProgressWindowThread::launchThread (Priority threadPriority)
{
    JUCE_ASSERT_MESSAGE_THREAD

    askedToStop = false;
    startThread (threadPriority);
    showWindow();
}

void ProgressWindowThread::showWindow()
{
    makeWindow();
    startTimer (lookIntervalMs);

    {
        const juce::ScopedLock sl (messageLock);
        alertWindow->setMessage (message);
    }

    alertWindow->enterModalState();
}

bool ProgressWindowThread::runThread (Priority threadPriority)
{
    launchThread (threadPriority);

    while (isTimerRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return ! askedToStop;
}

bool ProgressWindowThread::runThreadShownWhenSlow (int showAfterMs, Priority threadPriority)
{
    JUCE_ASSERT_MESSAGE_THREAD

    askedToStop = false;
    startThread (threadPriority);

    if (waitForThreadToExit (juce::jlimit (0, 100, showAfterMs)))
    {
        threadComplete (false);
        return true;
    }

    showWindow();

    while (isTimerRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return ! askedToStop;
}

bool ProgressWindowThread::runWork (const juce::String& title, std::function<void()> work, int showAfterMs)
{
    struct Worker : public ProgressWindowThread
    {
        Worker (const juce::String& t, std::function<void()> w)
            : ProgressWindowThread (t, false, true)
            , job (std::move (w))
        {
        }

        void run() override { job(); }

        std::function<void()> job;
    };

    Worker worker (title, std::move (work));
    return worker.runThreadShownWhenSlow (showAfterMs);
}

void ProgressWindowThread::setProgress (double newProgress)
{
    progress = newProgress;
}

void ProgressWindowThread::setStatusMessage (const juce::String& newStatusMessage)
{
    const juce::ScopedLock sl (messageLock);
    message = newStatusMessage;
}

void ProgressWindowThread::threadComplete (bool) {}

void ProgressWindowThread::timerCallback()
{
    const bool running = isThreadRunning();

    if (running && ! alertWindow->isCurrentlyModal (false))
    {
        if (! askedToStop)
        {
            askedToStop = true;
            signalThreadShouldExit();
            notify();
        }

        // The worker ends on its own: the window stays until it has, and keeps the program's other commands away.
        alertWindow->enterModalState();
    }

    if (running)
    {
        shownProgress = progress.load();
        const juce::ScopedLock sl (messageLock);
        alertWindow->setMessage (message);
        return;
    }

    stopTimer();
    alertWindow->exitModalState (1);
    alertWindow->setVisible (false);
    threadComplete (askedToStop);
    // This may be deleted now.
}

} // namespace cmn
