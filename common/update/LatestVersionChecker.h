#pragma once

#include "common/app/UpdateCheck.h"
#include "common/app/Version.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace cmn
{

/** Fetches the update-information document and decides whether it names a newer version than the
    running one.

    The document is a JSON object with one member per operating system ("Linux" here), each holding
    "version" (three dotted numbers), "notes", "url" and "size". Each check runs on a worker of its own
    that only probes, fetches and parses: the decision is made on the message thread, after checkAndWait,
    or by a timer that watches the worker when nobody waited for it.

    The worker owns what it works on, shared with this checker, and nothing else: destroying the checker
    asks it to stop (which cuts off its request at once) and waits for it a few tens of milliseconds at
    most. A worker that has not ended by then ends alone, soon after, and tells no one; no worker is
    ever killed.
*/
class LatestVersionChecker
    : public juce::Timer
    , public UpdateCheck
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the message thread once a result has been decided. */
        virtual void latestVersionCheckFinished (LatestVersionChecker& checker) = 0;
    };

    /** Compares against the running version; a test may name another one. */
    explicit LatestVersionChecker (const juce::String& updateAddress,
                                   const Version& runningVersion = Version::current());

    /** Asks a check under way to stop, which cancels its request, and waits for its worker no longer
        than stopWaitMs.
    */
    ~LatestVersionChecker() override;

    /** Decides the outcome from the worker's result and tells the registered listeners. Does nothing
        before the worker has finished, or once the result was decided, and leaves the listeners untold
        when the reply is not a JSON object. Message thread.
    */
    virtual void processResult();

    bool startCheck (int probeTimeoutMs, int answerWaitMs, WhenEnded whenEnded) override;

    /** Starts the check unless one runs and waits for it for at most the given time, then decides on
        this thread. True when the worker ended in time; a late check finishes alone.
    */
    bool checkAndWait (int milliseconds) override;

    /** Whether a check has been started and has neither ended nor been given up. */
    bool isChecking() const;

    /** Shows the dialog that names the new version with its release notes and offers its download. */
    void offerNewVersion (const juce::String& applicationName) override;

    /** Registers the maker of the client window's update check, in the program's one installation call. */
    static void install();

    /** Registers the listener (once) and starts the check without waiting. */
    void addListenerAndStart (Listener* listener);
    void removeListener (Listener* listener);

    bool isFinished() const { return finished; }
    bool isNewVersionFound() const override { return finished && newVersionFound; }
    juce::String getFailureReason() const override { return failureReason; }
    int getStatusCode() const { return statusCode; }
    const juce::var& getReply() const { return reply; }
    const juce::String& getDownloadAddress() const { return downloadAddress; }
    const juce::String& getReleaseNotes() const { return releaseNotes; }
    juce::int64 getDownloadSize() const { return downloadSize; }
    const juce::String& getUpdateAddress() const { return updateAddress; }

    /** The running version's numbers, or the received version's once a received version text had
        three parts.
    */
    int getMajorVersion() const { return majorVersion; }
    int getMinorVersion() const { return minorVersion; }
    int getBuildVersion() const { return buildVersion; }

    /** The member of the document that this operating system reads. */
    static juce::String getOperatingSystemKey();

    /** How long the destructor waits for a worker it asked to stop: a stopped worker ends within the
        framework's 50 ms poll of its connection, as a rule.
    */
    static constexpr int stopWaitMs = 60;

    /** How long a reachability site may take beyond the probe's time-out before the check gives up, and
        the time limit of a check that checkAndWait or addListenerAndStart began.
    */
    static constexpr int probeGraceMs = 1000;
    static constexpr int requestTimeLimitMs = 20000;

private:
    struct Run;

    void launch (int probeTimeoutMs, int answerWaitMs);
    void timerCallback() override;
    void endCheck (Ending ending);

    const juce::String updateAddress;
    std::shared_ptr<Run> run;
    WhenEnded whenEnded;
    bool checking = false;
    int statusCode = -1;
    juce::var reply;
    bool finished = false;
    bool newVersionFound = false;
    juce::String downloadAddress;
    juce::String releaseNotes;
    juce::String failureReason;
    juce::int64 downloadSize = 0;
    int majorVersion, minorVersion, buildVersion;
    juce::Array<Listener*> listeners;

    const int runningMajor, runningMinor, runningBuild;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LatestVersionChecker)
    JUCE_DECLARE_NON_COPYABLE (LatestVersionChecker)
};

} // namespace cmn
