#pragma once

#include "editor/devices/midi/MidiInputPort.h"
#include "editor/devices/midi/MidiOutputPort.h"

#include <memory>

namespace dori
{

/** One in-process MIDI port pair: an input and an output of the same name with a device at the far end,
    the way a USB pedal shows up as one port pair. What the program sends on the output reaches the device;
    what the device sends reaches every open, started input.

    Make it with std::make_shared: open ports keep it alive, so a port stays safe to use (and to destroy)
    after its pair was unplugged or its device destroyed.
*/
class VirtualMidiPortPair : public std::enable_shared_from_this<VirtualMidiPortPair>
{
public:
    /** The far end of the pair: a virtual pedal, or a stand-in in tests. */
    class Device
    {
    public:
        virtual ~Device() = default;

        /** A message the program sent on the output. Runs on the sender's thread, so it must not block. */
        virtual void handleMessageFromProgram (const juce::MidiMessage& message) = 0;
    };

    explicit VirtualMidiPortPair (const juce::String& portName);
    ~VirtualMidiPortPair();

    const juce::String& getName() const { return name; }

    /** Attaches the far end; null detaches it. When this returns, no call into the previous device runs. */
    void setDevice (Device* newDevice);

    /** The program's side. The input delivers on the thread that sends to it, never on the opener's. */
    std::unique_ptr<MidiInputPort> openInput (MidiInputPort::Callback* callback);
    std::unique_ptr<MidiOutputPort> openOutput();

    /** Unplugs the pair: from now on nothing sent by either side arrives. Open ports stay valid. */
    void disconnect();
    bool isConnected() const;

    /** The device's side: calls the callback of every open, started input on the calling thread and returns
        how many were reached. Destroying an input waits for a call into its callback to finish, so once an
        input is gone its callback is never called again.
    */
    int sendToProgram (const juce::MidiMessage& message);

    /** What the program's output does: hands the message to the device, if one is attached, after the
        message's wire time (see setWireTime) spent on the sender's thread.
    */
    void sendToDevice (const juce::MidiMessage& message);

    /** Makes every message the program sends take the time a MIDI cable needs for it: bytes × 10 bits at
        the given rate (31250 is the MIDI cable's; 0, the default, sends at once). Sends that overlap on
        the wire (a second sender starting before the first has finished) are counted.
    */
    void setWireTime (int bitsPerSecond);
    int getWireTime() const { return wireBitsPerSecond.load(); }

    /** How many sends started while another send on this pair's output was still on the wire. */
    int getOverlappingSends() const { return overlappingSends.load(); }

    int getNumOpenInputs() const;
    int getNumOpenOutputs() const;

private:
    class Input;
    class Output;

    void removeInput (Input* input);

    const juce::String name;
    std::atomic<bool> connected{ true };
    std::atomic<int> numOpenOutputs{ 0 };
    std::atomic<int> wireBitsPerSecond{ 0 };
    std::atomic<int> sendsOnWire{ 0 };
    std::atomic<int> overlappingSends{ 0 };

    juce::CriticalSection deviceLock;
    Device* device = nullptr;

    // Held while an input's callback runs; recursive, so a callback may close its own port.
    juce::CriticalSection inputLock;
    juce::Array<Input*> inputs;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiPortPair)
};

} // namespace dori
