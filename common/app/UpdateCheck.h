#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace cmn
{

/** The check for a newer version of the program, as the client window runs it.

    The checker and its dialogs live in the update library above the frame, so the frame reaches them only
    through this interface; that library installs its maker (LatestVersionChecker::install) in the program's
    one installation call. Making one before that throws, naming the maker.
*/
class UpdateCheck
{
public:
    virtual ~UpdateCheck() = default;

    /** How a check that startCheck began has ended. */
    enum class Ending
    {
        decided, ///< the update server's answer, or its failure, came in time: see isNewVersionFound, getFailureReason
        offline, ///< no reachability site answered, and the update server was not asked
        late     ///< the time given passed first: the check was stopped, and its late answer reaches no one
    };

    using WhenEnded = std::function<void (Ending)>;

    /** Starts the check on a worker and returns at once; false, starting nothing, while a check runs. With a
        probe time-out above 0 the worker first tries the reachability sites with it (OnlineUtils), each for a
        bounded time. The update server's answer is awaited for the given time from its request on. whenEnded is
        called on the message thread when the check ends, and never once this object is gone: its destruction
        asks the worker to stop and does not wait for it beyond a few tens of milliseconds. Message thread.
    */
    virtual bool startCheck (int probeTimeoutMs, int answerWaitMs, WhenEnded whenEnded) = 0;

    /** Starts the check (without the probe) and waits for it on this thread for at most the given time, then
        decides on this thread. True when the check ended in time; a late check finishes alone. For tests: the
        client window uses startCheck.
    */
    virtual bool checkAndWait (int milliseconds) = 0;

    /** Whether the decided check found a version newer than the running one. */
    virtual bool isNewVersionFound() const = 0;

    /** Why the decided check got no valid answer, as the end of a sentence ("the update server did not
        answer."); empty when it got one. Without a valid answer nothing is known of the versions.
    */
    virtual juce::String getFailureReason() const = 0;

    /** Tells the user of the newer version found, with its release notes, and offers its download. */
    virtual void offerNewVersion (const juce::String& applicationName) = 0;

    using Maker = std::function<std::unique_ptr<UpdateCheck> (const juce::String& updateAddress)>;

    static void setMaker (Maker maker);

    /** A check of the update document at this address; throws std::logic_error when no maker was installed. */
    static std::unique_ptr<UpdateCheck> make (const juce::String& updateAddress);
};

} // namespace cmn
