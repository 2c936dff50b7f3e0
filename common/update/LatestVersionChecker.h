#pragma once

#include "common/app/UpdateCheck.h"
#include "common/app/Version.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace cmn
{

/** Fetches the update-information document and decides whether it names a newer version than the
    running one.

    The document is a JSON object with one member per operating system ("Linux" here), each holding
    "version" (three dotted numbers), "notes", "url" and "size". The thread only fetches and parses;
    the decision is made on the message thread, after checkAndWait, or 10 ms after the thread ends
    when nobody waited for it.
*/
class LatestVersionChecker
    : public juce::Thread
    , public juce::Timer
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

    /** Stops the thread: a request under way is cancelled, and the framework kills a thread that has
        not ended after 20000 ms.
    */
    ~LatestVersionChecker() override;

    void run() override;

    /** Decides the outcome from the thread's result and tells the registered listeners. Does nothing
        before the thread has finished, and leaves the listeners untold when the reply is not a JSON
        object. Message thread.
    */
    virtual void processResult();

    /** Starts the check and waits for it for at most the given time, then decides on this thread.
        True when the thread ended in time; a late check finishes alone.
    */
    bool checkAndWait (int milliseconds) override;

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

private:
    /** Cancels the request under way as soon as the thread is asked to stop, so that nobody waits
        for the server's time-out.
    */
    struct RequestCanceller : public juce::Thread::Listener
    {
        explicit RequestCanceller (LatestVersionChecker& c)
            : checker (c)
        {
        }
        void exitSignalSent() override;
        LatestVersionChecker& checker;
    };

    void timerCallback() override { processResult(); }

    const juce::String updateAddress;
    std::atomic<int> statusCode{ -1 };
    juce::var reply;
    std::atomic<bool> finished{ false };
    std::atomic<bool> newVersionFound{ false };
    juce::String downloadAddress;
    juce::String releaseNotes;
    juce::String failureReason;
    juce::int64 downloadSize = 0;
    int majorVersion, minorVersion, buildVersion;
    juce::Array<Listener*> listeners;

    const int runningMajor, runningMinor, runningBuild;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
    RequestCanceller requestCanceller{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LatestVersionChecker)
    JUCE_DECLARE_NON_COPYABLE (LatestVersionChecker)
};

} // namespace cmn
