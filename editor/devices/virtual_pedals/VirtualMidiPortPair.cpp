/*
 * Links the program's open MIDI ports to one attached device inside the process. An output hands
 * each message to sendToDevice, which calls the device on the sender's thread; sendToProgram goes
 * the other way and calls the callbacks of the started inputs. The two directions use separate
 * locks, so a device can answer while a send to it is still in progress. The port objects own a
 * shared reference to the pair, and the pair keeps plain pointers to its inputs, which they
 * withdraw when destroyed.
 */
#include "editor/devices/virtual_pedals/VirtualMidiPortPair.h"

#include <chrono>
#include <thread>

namespace dori
{

class VirtualMidiPortPair::Input : public MidiInputPort
{
public:
    Input (std::shared_ptr<VirtualMidiPortPair> pair, MidiInputPort::Callback* cb)
        : owner (std::move (pair))
        , callback (cb)
    {
    }

    // Takes inputLock, which sendToProgram holds during callbacks, so this blocks while another
    // thread is delivering.
    ~Input() override { owner->removeInput (this); }

    juce::String getName() const override { return owner->getName(); }
    void start() override { started = true; }
    void stop() override { started = false; }

    std::shared_ptr<VirtualMidiPortPair> owner;
    MidiInputPort::Callback* const callback;
    std::atomic<bool> started{ false };
};

class VirtualMidiPortPair::Output : public MidiOutputPort
{
public:
    explicit Output (std::shared_ptr<VirtualMidiPortPair> pair)
        : owner (std::move (pair))
    {
        ++owner->numOpenOutputs;
    }

    ~Output() override { --owner->numOpenOutputs; }

    juce::String getName() const override { return owner->getName(); }
    void sendMessageNow (const juce::MidiMessage& message) override { owner->sendToDevice (message); }

    std::shared_ptr<VirtualMidiPortPair> owner;
};

//==============================================================================
VirtualMidiPortPair::VirtualMidiPortPair (const juce::String& portName)
    : name (portName)
{
}

VirtualMidiPortPair::~VirtualMidiPortPair()
{
    // Every port holds a shared reference, so none can be open any more.
    jassert (inputs.isEmpty() && numOpenOutputs == 0);
}

void VirtualMidiPortPair::setDevice (Device* newDevice)
{
    const juce::ScopedLock sl (deviceLock);
    device = newDevice;
}

std::unique_ptr<MidiInputPort> VirtualMidiPortPair::openInput (MidiInputPort::Callback* callback)
{
    if (callback == nullptr)
        return {};

    // shared_from_this needs a pair that a shared_ptr already owns; on any other it throws.
    auto input = std::make_unique<Input> (shared_from_this(), callback);

    const juce::ScopedLock sl (inputLock);
    inputs.add (input.get());
    return input;
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortPair::openOutput()
{
    return std::make_unique<Output> (shared_from_this());
}

void VirtualMidiPortPair::disconnect()
{
    connected = false;
}

bool VirtualMidiPortPair::isConnected() const
{
    return connected;
}

int VirtualMidiPortPair::sendToProgram (const juce::MidiMessage& message)
{
    if (! connected)
        return 0;

    const juce::ScopedLock sl (inputLock);
    int reached = 0;

    // A callback may close its own port or another one of this pair (the lock is recursive), so each
    // input is looked up again before its call.
    const auto snapshot = inputs;

    for (auto* input : snapshot)
    {
        // The snapshot may hold pointers to inputs destroyed by an earlier callback, so the lookup
        // must come before anything is read through the pointer. A callback may also have stopped
        // an input or unplugged the pair.
        if (! inputs.contains (input) || ! input->started || ! connected)
            continue;

        input->callback->handleIncomingMidiMessage (input, message);
        ++reached;
    }

    return reached;
}

void VirtualMidiPortPair::setWireTime (int bitsPerSecond)
{
    wireBitsPerSecond = juce::jmax (0, bitsPerSecond);
}

void VirtualMidiPortPair::sendToDevice (const juce::MidiMessage& message)
{
    if (! connected)
        return;

    if (const auto rate = wireBitsPerSecond.load(); rate > 0)
    {
        // A real port's write blocks while the bytes go out; a second sender meanwhile would interleave
        // its bytes with ours on the cable.
        if (sendsOnWire.fetch_add (1) > 0)
            ++overlappingSends;

        // For example, 3 bytes at 31250 bits per second take 3 * 10 * 1000000 / 31250 = 960
        // microseconds. The product is made in long long because it passes the 32-bit range from
        // 215 bytes on.
        const auto micros = (long long)message.getRawDataSize() * 10 * 1000000 / rate;
        std::this_thread::sleep_for (std::chrono::microseconds (micros));
        --sendsOnWire;
    }

    // Held through the device call, so setDevice cannot return while the old device is still
    // working. It is taken after the wire time, so detaching need not wait for the sleep.
    const juce::ScopedLock sl (deviceLock);

    if (device != nullptr)
        device->handleMessageFromProgram (message);
}

int VirtualMidiPortPair::getNumOpenInputs() const
{
    const juce::ScopedLock sl (inputLock);
    return inputs.size();
}

int VirtualMidiPortPair::getNumOpenOutputs() const
{
    return numOpenOutputs;
}

void VirtualMidiPortPair::removeInput (Input* input)
{
    const juce::ScopedLock sl (inputLock);
    inputs.removeFirstMatchingValue (input);
}

} // namespace dori
