#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dori
{

class KivDeviceManager;

/** Asks each port pair of a scan for its pedal's identity, on a thread of its own: a pair whose far end does not
    answer keeps the asking waiting up to the identity wait (2000 ms), which the message thread must not spend.

    What it learnt reaches the completion on the message thread, once every pair has been asked, unless the object
    has gone by then. Asked to stop (its destruction), it asks no further pair and its wait ends at once.
*/
class PortProbeThread : private juce::Thread
{
public:
    /** One pair as the scan gave it, and what its probe found. */
    struct Outcome
    {
        int inputIndex = -1;
        int outputIndex = -1;
        juce::Result opened = juce::Result::ok(); ///< the probe's failure: no port, no identity, another pedal
        int deviceId = 0;
        int subType = 0;
        juce::String firmware;
    };

    using Completion = std::function<void (std::vector<Outcome>)>;

    /** The manager only stands behind the probes' devices; it is not called from the thread. Made on the message
        thread; start begins the asking.
    */
    PortProbeThread (KivDeviceManager* manager, std::vector<Outcome> pairs, Completion completion);

    /** Asks the thread to stop and waits for it: a probe's waits look at the request, so this is short. */
    ~PortProbeThread() override;

    void start();

private:
    void run() override;

    KivDeviceManager* manager;
    std::vector<Outcome> outcomes;
    Completion completion;

    /** Cleared by the destruction (both on the message thread): a completion posted earlier then calls nobody. */
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (PortProbeThread)
};

} // namespace dori
