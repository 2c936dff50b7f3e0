/*
 * Runs each request function on a thread of its own and keeps every thread made by start in one
 * process-wide list until it has ended. The worker publishes its text and the finished flag
 * together under its own lock, and a waiter reads them through the handle that start returned. A
 * second lock guards the list, so starting and stopping take turns.
 */
#include "editor/online/KivForumRequestRunner.h"

#include <algorithm>

namespace dori
{

KivForumRequestRunner::KivForumRequestRunner (Request requestToRun)
    : juce::Thread ("Forum request")
    , request (std::move (requestToRun))
{
}

KivForumRequestRunner::~KivForumRequestRunner()
{
    waitForThreadToExit (-1);
}

void KivForumRequestRunner::run()
{
    // The request runs before the lock is taken, so hasFinished and getResult can answer at once
    // while it is still going.
    auto text = request (this);
    const juce::ScopedLock sl (lock);
    result = text;
    finished = true;
}

bool KivForumRequestRunner::hasFinished() const
{
    const juce::ScopedLock sl (lock);
    return finished;
}

juce::String KivForumRequestRunner::getResult() const
{
    const juce::ScopedLock sl (lock);
    return result;
}

std::shared_ptr<KivForumRequestRunner> KivForumRequestRunner::start (Request request)
{
    const juce::ScopedLock sl (getRunnersLock());
    // Must come before the push: a runner whose thread has not started yet counts as not running
    // and would be erased.
    releaseFinished();
    auto& list = getRunners();
    list.push_back (std::make_shared<KivForumRequestRunner> (std::move (request)));
    list.back()->startThread();
    return list.back();
}

void KivForumRequestRunner::stopAll (int waitMs)
{
    const juce::ScopedLock sl (getRunnersLock());

    for (auto& runner : getRunners())
        runner->signalThreadShouldExit();

    // One deadline serves all runners: with waitMs 1000 and a first runner that takes 700, the
    // second gets about 300. Past the deadline the wait is 0, since a negative one would wait
    // without limit.
    const auto end = juce::Time::getMillisecondCounterHiRes() + waitMs;

    for (auto& runner : getRunners())
        runner->waitForThreadToExit (juce::jmax (0, (int)(end - juce::Time::getMillisecondCounterHiRes())));

    releaseFinished();
}

std::vector<std::shared_ptr<KivForumRequestRunner>>& KivForumRequestRunner::getRunners()
{
    static std::vector<std::shared_ptr<KivForumRequestRunner>> runners;
    return runners;
}

juce::CriticalSection& KivForumRequestRunner::getRunnersLock()
{
    static juce::CriticalSection runnersLock;
    return runnersLock;
}

void KivForumRequestRunner::releaseFinished()
{
    auto& list = getRunners();
    list.erase (std::remove_if (list.begin(), list.end(),
                                [] (const std::shared_ptr<KivForumRequestRunner>& runner)
                                { return ! runner->isThreadRunning(); }),
                list.end());
}

} // namespace dori
