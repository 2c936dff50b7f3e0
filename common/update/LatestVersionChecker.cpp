#include "common/update/LatestVersionChecker.h"
#include "common/base/BoundedJson.h"
#include "common/base/BoundedWebRead.h"
#include "common/base/OnlineUtils.h"
#include "common/update/LatestVersionUserDialog.h"

namespace cmn
{

namespace
{
constexpr int requestTimeoutMs = 10000;
constexpr int requestRedirects = 10;
constexpr int watchIntervalMs = 20;

// The document is a few lines; a server that sends more is not the one we asked.
constexpr juce::int64 maxDocumentBytes = 1024 * 1024;
constexpr int maxDocumentNesting = 64;

bool isOlder (int major, int minor, int build, int otherMajor, int otherMinor, int otherBuild)
{
    if (major != otherMajor)
        return major < otherMajor;

    if (minor != otherMinor)
        return minor < otherMinor;

    return build < otherBuild;
}

const juce::String noAnswer ("the update server did not answer.");
const juce::String unreadableAnswer ("the update server's answer could not be read.");

bool isVersionNumber (const juce::String& part)
{
    return part.isNotEmpty() && part.containsOnly ("0123456789");
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
/** One check, shared by the checker and the worker that runs it: whichever goes last frees it. The worker
    writes the result and the phase under the lock; the message thread reads them once the worker has ended,
    and watches the phase's deadline meanwhile, since a connection that waits can only be cut off from
    outside the worker.
*/
struct LatestVersionChecker::Run
{
    enum class Phase
    {
        probing,
        fetching,
        ended
    };

    Run (const juce::String& addressToAsk, int probeMs, int answerMs)
        : address (addressToAsk)
        , probeTimeoutMs (probeMs)
        , answerWaitMs (answerMs)
    {
    }

    /** The worker's whole life: nothing of the checker is touched here. */
    void work();

    /** Asks the worker to stop; its request under way is cancelled at once. Any thread. */
    void stop()
    {
        const juce::ScopedLock sl (lock);
        stopAsked = true;

        if (worker != nullptr)
            worker->signalThreadShouldExit();
    }

    void enter (Phase next, double phaseDeadline)
    {
        const juce::ScopedLock sl (lock);
        phase = next;
        deadline = phaseDeadline;
    }

    Phase getPhase() const
    {
        const juce::ScopedLock sl (lock);
        return phase;
    }

    bool hasEnded() const { return getPhase() == Phase::ended; }

    /** The phase whose deadline has passed, or ended when none has. */
    Phase findOverduePhase() const
    {
        const juce::ScopedLock sl (lock);
        return phase != Phase::ended && now() > deadline ? phase : Phase::ended;
    }

    void end (Ending howItEnded)
    {
        {
            const juce::ScopedLock sl (lock);
            worker = nullptr;
            ending = howItEnded;
            phase = Phase::ended;
        }

        endedEvent.signal();
    }

    const juce::String address;
    const int probeTimeoutMs;
    const int answerWaitMs;
    juce::WaitableEvent endedEvent{ true };

    mutable juce::CriticalSection lock;
    juce::Thread* worker = nullptr;
    bool stopAsked = false;
    Phase phase = Phase::fetching;
    double deadline = 0;

    // Written by the worker before it ends; read on the message thread after.
    Ending ending = Ending::decided;
    int status = -1;
    juce::var reply;

    // Message thread only.
    bool decided = false;

private:
    bool fetch (juce::Thread& thread);
};

void LatestVersionChecker::Run::work()
{
    auto* thread = juce::Thread::getCurrentThread();
    juce::Thread::setCurrentThreadName ("VersionCheker");

    bool watched = false;

    {
        const juce::ScopedLock sl (lock);

        if (! stopAsked && thread != nullptr)
            worker = thread;

        watched = worker != nullptr;
    }

    if (! watched)
    {
        end (Ending::late);
        return;
    }

    if (probeTimeoutMs > 0)
    {
        // Each site may keep its connection waiting for the time-out and a little longer, as the framework rounds
        // it up to whole seconds; a site that goes on sending a head slowly is given up with the whole probe.
        const auto sites = OnlineUtils::getProbeSites().size();
        enter (Phase::probing, now() + sites * (probeTimeoutMs + probeGraceMs));

        if (! OnlineUtils::isInternetAvailable (probeTimeoutMs, thread))
        {
            end (Ending::offline);
            return;
        }
    }

    enter (Phase::fetching, now() + answerWaitMs);
    const bool completed = fetch (*thread);
    end (completed ? Ending::decided : Ending::late);
}

bool LatestVersionChecker::Run::fetch (juce::Thread& thread)
{
    if (thread.threadShouldExit())
        return false;

    BoundedWebRead::Options options;
    options.connectionTimeoutMs = requestTimeoutMs;
    options.maxRedirects = requestRedirects;
    options.maxBytes = maxDocumentBytes;
    options.timeLimitMs = answerWaitMs;

    BoundedWebRead request (juce::URL (address), options, &thread);

    if (thread.threadShouldExit())
        return false;

    const auto answered = request.getStatusCode();
    juce::var parsed;

    if (request.isOpen() && answered == 200)
    {
        juce::MemoryBlock content;
        const auto outcome = request.readBody (content);

        // A body that takes longer than the check's time is a late answer, as a late head is.
        if (outcome == BoundedWebRead::Outcome::cancelled || outcome == BoundedWebRead::Outcome::tooSlow ||
            thread.threadShouldExit())
            return false;

        // A body cut off by a broken connection, too large or too slow is no document, even where it parses.
        // The framework's strings trust their UTF-8: a broken sequence would be read past its end.
        juce::String body;

        if (outcome == BoundedWebRead::Outcome::complete &&
            juce::CharPointer_UTF8::isValidString (static_cast<const char*> (content.getData()),
                                                   (int)content.getSize()))
            body = juce::String::fromUTF8 (static_cast<const char*> (content.getData()), (int)content.getSize());

        // An answer nested beyond any document of ours, or with numbers the reader cannot hold, is none.
        BoundedJson::parse (body, parsed, maxDocumentNesting);
    }

    const juce::ScopedLock sl (lock);
    status = answered;
    reply = parsed;
    return true;
}

//==============================================================================
LatestVersionChecker::LatestVersionChecker (const juce::String& address, const Version& runningVersion)
    : updateAddress (address)
    , majorVersion (runningVersion.major)
    , minorVersion (runningVersion.minor)
    , buildVersion (runningVersion.build)
    , runningMajor (runningVersion.major)
    , runningMinor (runningVersion.minor)
    , runningBuild (runningVersion.build)
{
}

LatestVersionChecker::~LatestVersionChecker()
{
    stopTimer();
    masterReference.clear();
    whenEnded = nullptr;

    // The worker holds its own share of the check: one that has not ended within the wait ends alone.
    if (run != nullptr)
    {
        run->stop();
        run->endedEvent.wait (stopWaitMs);
    }
}

void LatestVersionChecker::install()
{
    UpdateCheck::setMaker ([] (const juce::String& address)
                           { return std::make_unique<LatestVersionChecker> (address); });
}

void LatestVersionChecker::offerNewVersion (const juce::String& applicationName)
{
    LatestVersionUserDialog::show (*this, applicationName, getReleaseNotes());
}

juce::String LatestVersionChecker::getOperatingSystemKey()
{
#if JUCE_MAC
    return "OSX";
#elif JUCE_WINDOWS
    return "Windows";
#elif JUCE_LINUX
    return "Linux";
#else
    return {};
#endif
}

void LatestVersionChecker::launch (int probeTimeoutMs, int answerWaitMs)
{
    finished = false;
    newVersionFound = false;
    checking = true;

    run = std::make_shared<Run> (updateAddress, probeTimeoutMs, answerWaitMs);

    // Until the worker takes over the watch: a worker that never starts is given up as one that never answers.
    run->enter (Run::Phase::fetching, now() + answerWaitMs + (probeTimeoutMs > 0 ? probeTimeoutMs : 0));

    startTimer (watchIntervalMs);

    if (! juce::Thread::launch (juce::Thread::Priority::low, [current = run] { current->work(); }))
        run->end (Ending::late);
}

void LatestVersionChecker::timerCallback()
{
    if (! checking || run == nullptr)
    {
        stopTimer();
        return;
    }

    if (run->hasEnded())
    {
        endCheck (run->ending);
        return;
    }

    const auto overdue = run->findOverduePhase();

    if (overdue == Run::Phase::ended)
        return;

    // The worker is left to end alone, with its own share of the check: its answer, if it still comes, is no one's.
    run->stop();
    run.reset();
    endCheck (overdue == Run::Phase::probing ? Ending::offline : Ending::late);
}

void LatestVersionChecker::endCheck (Ending ending)
{
    stopTimer();
    checking = false;
    juce::WeakReference<LatestVersionChecker> self (this);

    if (ending == Ending::decided)
        processResult();

    if (self == nullptr)
        return;

    const auto toTell = std::move (whenEnded);
    whenEnded = nullptr;

    if (toTell)
        toTell (ending);
}

bool LatestVersionChecker::isChecking() const
{
    return checking;
}

bool LatestVersionChecker::startCheck (int probeTimeoutMs, int answerWaitMs, WhenEnded toTellWhenEnded)
{
    if (checking)
        return false;

    whenEnded = std::move (toTellWhenEnded);
    launch (probeTimeoutMs, answerWaitMs);
    return true;
}

void LatestVersionChecker::processResult()
{
    if (run == nullptr || ! run->hasEnded() || run->decided || run->ending != Ending::decided)
        return;

    run->decided = true;
    statusCode = run->status;
    reply = run->reply;
    finished = true;

    // Until the answer has proved to be a document that names a version, the check has failed.
    if (statusCode <= 0)
        failureReason = noAnswer;
    else if (statusCode != 200)
        failureReason = "the update server answered with HTTP status " + juce::String (statusCode) + ".";
    else
        failureReason = unreadableAnswer;

    // A JSON array is an "object" to juce::var as well; only a real object is a document.
    if (reply.getDynamicObject() == nullptr)
        return;

    if (statusCode == 200)
    {
        const auto entry = reply.getProperty (juce::Identifier (getOperatingSystemKey()), {});

        if (entry.getDynamicObject() != nullptr)
        {
            const auto version = entry.getProperty ("version", {}).toString();
            const auto notes = entry.getProperty ("notes", {}).toString();
            const auto url = entry.getProperty ("url", {}).toString();
            const auto size = entry.getProperty ("size", {}).toString().getLargeIntValue();

            const auto parts = juce::StringArray::fromTokens (version, ".", "");

            // A newer version without an address could not be offered: that answer is no valid one either.
            if (parts.size() == 3 && isVersionNumber (parts[0]) && isVersionNumber (parts[1]) &&
                isVersionNumber (parts[2]))
            {
                const auto newer = isOlder (runningMajor, runningMinor, runningBuild, parts[0].getIntValue(),
                                            parts[1].getIntValue(), parts[2].getIntValue());

                if (! newer || url.isNotEmpty())
                    failureReason.clear();
            }

            if (version.isNotEmpty() && url.isNotEmpty())
            {
                if (parts.size() == 3)
                {
                    majorVersion = parts[0].getIntValue();
                    minorVersion = parts[1].getIntValue();
                    buildVersion = parts[2].getIntValue();

                    if (isOlder (runningMajor, runningMinor, runningBuild, majorVersion, minorVersion, buildVersion))
                    {
                        newVersionFound = true;
                        releaseNotes = notes;
                        downloadAddress = url;
                        downloadSize = size;
                    }
                }
            }
        }
    }

    // The list is emptied before anyone hears: a listener may register again, or delete this checker.
    auto toTell = listeners;
    listeners.clear();
    juce::WeakReference<LatestVersionChecker> self (this);

    for (int i = toTell.size(); --i >= 0 && self != nullptr;)
        toTell.getUnchecked (i)->latestVersionCheckFinished (*this);
}

bool LatestVersionChecker::checkAndWait (int milliseconds)
{
    // A check still under way (a late one among them) is waited for; a new one is decided anew.
    if (! checking)
    {
        whenEnded = nullptr;
        launch (0, requestTimeLimitMs);
    }

    const auto current = run;

    if (current == nullptr || ! current->endedEvent.wait (milliseconds))
        return false;

    endCheck (current->ending);
    return true;
}

void LatestVersionChecker::addListenerAndStart (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);

    if (! checking)
    {
        whenEnded = nullptr;
        launch (0, requestTimeLimitMs);
    }
}

void LatestVersionChecker::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

} // namespace cmn
