#include "editor/online/KivConnectionCheck.h"
#include "common/base/OnlineUtils.h"
#include "editor/online/KivForumManager.h"

#include <atomic>

namespace dori
{

namespace
{
constexpr int sitesTried = 2;
constexpr int maxRedirects = 10;
constexpr int pollMs = 20;

/** One site being opened. The opener thread and the one that waits for it both hold it, so whichever lets go
    last deletes the stream, and a cancel never meets a deleted one.
*/
struct SiteOpening
{
    explicit SiteOpening (const juce::String& address)
        : stream (juce::URL (address), false)
    {
        stream.withConnectionTimeout (KivForumManager::connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);
    }

    juce::WebInputStream stream;
    juce::WaitableEvent done{ true };
    std::atomic<bool> opened{ false };
};

/** Opens the site on a thread of its own and waits for it no longer than the connection time-out, nor past
    the stop request: the framework's connect waits for the first bytes of the body, which a site that trickles
    its headers may never send. The stream is closed unread.
*/
bool siteAnswers (const juce::String& address, const std::function<bool()>& shouldStop)
{
    auto opening = std::make_shared<SiteOpening> (address);

    if (! juce::Thread::launch (
            [opening]
            {
                opening->opened = opening->stream.connect (nullptr) && ! opening->stream.isError();
                opening->done.signal();
            }))
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)KivForumManager::connectionTimeoutMs;

    for (;;)
    {
        if (opening->done.wait (pollMs))
            return opening->opened;

        if (juce::Time::getMillisecondCounter() >= deadline || (shouldStop != nullptr && shouldStop()))
            break;
    }

    // The opener notices the cancel at its next step and ends by itself; nobody waits for it.
    opening->stream.cancel();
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

    const auto launched = juce::Thread::launch (
        [shared = state]
        {
            const auto answer = probeSites ([shared] { return shared->cancelled.load(); });
            const juce::ScopedLock sl (shared->lock);
            shared->answer = answer;
            shared->finished = true;
        });

    if (! launched)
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
