#include "editor/devices/core/PortProbeThread.h"

#include "editor/devices/core/KivHrdwDevice.h"

#include <juce_events/juce_events.h>

namespace dori
{

PortProbeThread::PortProbeThread (KivDeviceManager* deviceManager, std::vector<Outcome> pairs, Completion onCompletion)
    : juce::Thread ("Port probe")
    , manager (deviceManager)
    , outcomes (std::move (pairs))
    , completion (std::move (onCompletion))
{
}

PortProbeThread::~PortProbeThread()
{
    // Posted but not yet delivered, the completion must not reach an object that is gone.
    alive->store (false);
    signalThreadShouldExit();
    stopThread (-1);
}

void PortProbeThread::start()
{
    startThread();
}

void PortProbeThread::run()
{
    for (auto& outcome : outcomes)
    {
        if (threadShouldExit())
            return;

        // A local object: nothing may keep it, and its replies are handled on the port's thread while it waits. Its
        // destruction closes the ports.
        KivHrdwDevice probe (manager, 0, "Check");
        outcome.opened = probe.openDevice (outcome.outputIndex, outcome.inputIndex, true);

        if (outcome.opened.wasOk())
        {
            const juce::ScopedLock sl (probe.getLock());
            outcome.deviceId = probe.getDeviceId();
            outcome.subType = probe.getDeviceSubType();
            outcome.firmware = probe.getFirmwareVersion();
        }
    }

    if (threadShouldExit())
        return;

    juce::MessageManager::callAsync (
        [this, stillAlive = alive, found = outcomes]() mutable
        {
            if (! stillAlive->load() || ! completion)
                return;

            // The completion may delete this object: it runs from a copy of its own.
            const auto call = completion;
            call (std::move (found));
        });
}

} // namespace dori
