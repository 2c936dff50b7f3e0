#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace dori
{

/** The thread a forum request runs on. It is never killed: when the user closes the progress window it is only
    asked to stop, finishes on its own, and nobody reads its result. A killed request could leave the device's
    busy count raised or a lock held, and the pedal's keepalive would then stop for good.

    Runners are kept by one list for the whole process, so a runner outlives whoever started it; the end of the
    process waits for those still going (each has been asked to stop, and its reads end when asked). The list lets
    go of a runner once its thread has ended, which may be between two looks of whoever waits for it: that one
    holds the runner too, through the handle start gives.
*/
class KivForumRequestRunner : public juce::Thread
{
public:
    using Request = std::function<juce::String (juce::Thread*)>;

    explicit KivForumRequestRunner (Request requestToRun);
    ~KivForumRequestRunner() override;

    void run() override;

    bool hasFinished() const;
    juce::String getResult() const;

    /** Starts a runner kept by the list of live runners; finished ones are released on the way. */
    static std::shared_ptr<KivForumRequestRunner> start (Request request);

    /** Asks every runner to stop and waits at most waitMs for them in all: a stopped read ends at once, but one
        in the framework's wait for a socket can take up to a second. Runners still going stay in the list,
        which the next start or the end of the process releases.
    */
    static void stopAll (int waitMs);

private:
    static std::vector<std::shared_ptr<KivForumRequestRunner>>& getRunners();
    static juce::CriticalSection& getRunnersLock();
    static void releaseFinished();

    Request request;
    mutable juce::CriticalSection lock;
    juce::String result;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (KivForumRequestRunner)
};

} // namespace dori
