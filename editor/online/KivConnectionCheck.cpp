#include "editor/online/KivConnectionCheck.h"
#include "common/base/BoundedWebRead.h"
#include "common/base/OnlineUtils.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivForumRequestRunner.h"

#include <atomic>

namespace dori
{

namespace
{
constexpr int sitesTried = 2;
constexpr int maxRedirects = 10;
constexpr int pollMs = 20;

/** Opens the site on a thread of its own and waits for it no longer than the connection time-out, nor past
    the stop request: the framework's connect waits for the first bytes of the body, which a site that trickles
    its headers may never send. The stream is closed unread.

    The thread is a forum request's runner: kept by their list until it has ended, stopped with them when the
    forum manager goes, and waited for by the end of the program, so that it is never still in the network code
    once the framework's singletons have gone. Asked to stop, its connection is cut off at once.
*/
bool siteAnswers (const juce::String& address, const std::function<bool()>& shouldStop)
{
    if (shouldStop != nullptr && shouldStop())
        return false;

    const auto opener = KivForumRequestRunner::start (
        [address] (juce::Thread* thread)
        {
            cmn::BoundedWebRead::Options options;
            options.connectionTimeoutMs = KivForumManager::connectionTimeoutMs;
            options.maxRedirects = maxRedirects;
            const cmn::BoundedWebRead site (juce::URL (address), options, thread);
            return site.isOpen() ? juce::String ("answered") : juce::String();
        });

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)KivForumManager::connectionTimeoutMs;

    for (;;)
    {
        // A thread that could not be started has ended too, with no answer.
        if (opener->waitForThreadToExit (pollMs))
            return opener->getResult().isNotEmpty();

        if (juce::Time::getMillisecondCounter() >= deadline || (shouldStop != nullptr && shouldStop()))
            break;
    }

    // The opener ends by itself once its connection is cut off; nobody here waits for it.
    opener->signalThreadShouldExit();
    return false;
}
} // namespace

//==============================================================================================================
struct KivConnectionCheck::State
{
    std::atomic<bool> cancelled{ false };
    std::atomic<bool> finished{ false };
    juce::CriticalSection lock;
    juce::String answer; // under lock
};

KivConnectionCheck::KivConnectionCheck (Callback whenDone, bool waitCursor)
    : state (std::make_shared<State>())
    , callback (std::move (whenDone))
    , showsWaitCursor (waitCursor)
{
    if (showsWaitCursor)
        juce::MouseCursor::showWaitCursor();

    // On a forum request's runner, which the forum manager's end stops and the end of the program waits for.
    const auto worker = KivForumRequestRunner::start (
        [shared = state] (juce::Thread* thread)
        {
            const auto answer =
                probeSites ([shared, thread] { return shared->cancelled.load() || thread->threadShouldExit(); });
            const juce::ScopedLock sl (shared->lock);
            shared->answer = answer;
            shared->finished = true;
            return juce::String();
        });

    // A thread that could not be started neither runs nor has finished.
    if (! worker->isThreadRunning() && ! worker->hasFinished())
    {
        const juce::ScopedLock sl (state->lock);
        state->answer = KivForumManager::getOfflineMessage();
        state->finished = true;
    }

    // The answer is collected by polling, so nothing the worker posts can outlive this object.
    startTimer (pollMs);
}

KivConnectionCheck::~KivConnectionCheck()
{
    cancel();
}

void KivConnectionCheck::cancel()
{
    state->cancelled = true;
    stop();
}

void KivConnectionCheck::stop()
{
    if (! isTimerRunning())
        return;

    stopTimer();

    if (showsWaitCursor)
        juce::MouseCursor::hideWaitCursor();
}

bool KivConnectionCheck::isRunning() const
{
    return isTimerRunning();
}

void KivConnectionCheck::timerCallback()
{
    if (! state->finished)
        return;

    stop();

    juce::String answer;
    {
        const juce::ScopedLock sl (state->lock);
        answer = state->answer;
    }

    // The callback may well delete this object: nothing of it is touched afterwards.
    const auto toCall = callback;

    if (toCall != nullptr && ! state->cancelled)
        toCall (answer);
}

juce::String KivConnectionCheck::probeSites (const std::function<bool()>& shouldStop)
{
    if (cmn::OnlineUtils::isCurlAvailable())
    {
        auto sites = cmn::OnlineUtils::getProbeSites();
        sites.removeRange (sitesTried, sites.size());

        for (const auto& site : sites)
        {
            if (shouldStop != nullptr && shouldStop())
                break;

            if (siteAnswers (site, shouldStop))
                return {};
        }
    }

    return KivForumManager::getOfflineMessage();
}

int KivConnectionCheck::getLongestCheckMs()
{
    return sitesTried * KivForumManager::connectionTimeoutMs + 500;
}

} // namespace dori
