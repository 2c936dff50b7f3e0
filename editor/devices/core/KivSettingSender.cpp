/*
 * Runs queued jobs one by one on a thread that the first send starts: send fills the queue, run
 * takes from its front. The lock guards the queue and both flags but is not held during a job.
 * After stop, new jobs are dropped until resume has seen the thread end.
 */
#include "editor/devices/core/KivSettingSender.h"

#include <algorithm>

namespace dori
{

KivSettingSender::KivSettingSender (const juce::String& name)
    : juce::Thread (name)
{
}

KivSettingSender::~KivSettingSender()
{
    stop();
    waitForThreadToExit (-1);
}

void KivSettingSender::send (int kind, std::function<void()> work)
{
    {
        const juce::ScopedLock sl (lock);

        if (stopped)
            return;

        auto same = std::find_if (queued.begin(), queued.end(), [kind] (const auto& q) { return q.first == kind; });

        // Keeps the older job's place: with kinds 1 and 2 queued, a new 1 still goes before 2.
        if (same != queued.end())
            same->second = std::move (work);
        else
            queued.emplace_back (kind, std::move (work));
    }

    if (! isThreadRunning())
        startThread();

    notify();
}

void KivSettingSender::stop()
{
    {
        const juce::ScopedLock sl (lock);
        stopped = true;
        queued.clear();
    }

    signalThreadShouldExit();
    notify();
}

void KivSettingSender::resume()
{
    {
        const juce::ScopedLock sl (lock);

        if (! stopped)
            return;
    }

    // Waits without the lock, which run takes again after its job; stopped is still set and keeps
    // send from restarting the thread.
    waitForThreadToExit (-1);

    const juce::ScopedLock sl (lock);
    stopped = false;
}

bool KivSettingSender::isBusy() const
{
    const juce::ScopedLock sl (lock);
    return sending || ! queued.empty();
}

void KivSettingSender::run()
{
    while (! threadShouldExit())
    {
        std::function<void()> work;

        {
            const juce::ScopedLock sl (lock);

            if (! queued.empty())
            {
                work = std::move (queued.front().second);
                queued.erase (queued.begin());
                // Set under the same lock as the removal, so isBusy sees no gap between them.
                sending = true;
            }
        }

        if (work == nullptr)
        {
            wait (-1);
            continue;
        }

        work();

        const juce::ScopedLock sl (lock);
        sending = false;
    }
}

} // namespace dori
