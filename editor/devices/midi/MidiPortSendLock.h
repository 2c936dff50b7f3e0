#pragma once

#include "editor/devices/midi/MidiOutputPort.h"

#include <memory>
#include <mutex>

namespace dori
{

/** One sender at a time on a MIDI output. The device's timer (its queue and its poll) and a worker (a backup
    restore, the reading of the cells) send on the same output, each on its own thread; bytes of two messages
    must never meet on one cable, and the framework's output keeps one encoder per port that two threads
    must not share. Every send of the program goes through the lock of its output.

    The lock belongs to the output's name, not to one open port object: a second device object that opens
    the same output (a probe beside an open device, a device opened again) shares it.
*/
class MidiPortSendLock
{
public:
    /** The lock of the output of that name: the same object for everybody while anybody holds it. */
    static std::shared_ptr<MidiPortSendLock> forOutput (const juce::String& outputName);

    /** Sends the message on the port, holding the lock for the whole send: a second sender waits until the
        first has finished writing.
    */
    void send (MidiOutputPort& port, const juce::MidiMessage& message);

    /** As send, calling beforeSend under the lock just before the message goes out: what it records about the
        send keeps the order of the wire.
    */
    template<typename Callback>
    void send (MidiOutputPort& port, const juce::MidiMessage& message, Callback&& beforeSend)
    {
        const std::lock_guard<std::mutex> sending (mutex);
        beforeSend();
        port.sendMessageNow (message);
    }

    MidiPortSendLock() = default;

private:
    std::mutex mutex;

    JUCE_DECLARE_NON_COPYABLE (MidiPortSendLock)
};

} // namespace dori
