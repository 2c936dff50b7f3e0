/*
 * Lists and opens the system's MIDI ports through JUCE and wraps each opened port in the program's
 * own port interface. Names and open calls both start from the same device list, so a name's
 * position is the index that opens its port. The list is fetched anew for each call and is empty
 * where no sequencer is available, which makes every index out of range.
 */
#include "editor/devices/midi/FrameworkMidiPortLayer.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace dori
{

namespace
{
class FrameworkInput
    : public MidiInputPort
    , private juce::MidiInputCallback
{
public:
    FrameworkInput (const juce::MidiDeviceInfo& info, MidiInputPort::Callback& cb)
        : callback (cb)
    {
        // Gives null when the device cannot be opened. The other methods use the pointer
        // unchecked, so isOpen must be asked before the object is handed out.
        input = juce::MidiInput::openDevice (info.identifier, this);
    }

    bool isOpen() const { return input != nullptr; }

    juce::String getName() const override { return input->getName(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // Passes this wrapper as the source, so the receiver can compare it with the port it got
        // from openInput.
        callback.handleIncomingMidiMessage (this, message);
    }

    MidiInputPort::Callback& callback;
    std::unique_ptr<juce::MidiInput> input; // last member: closed first, before the callback goes
};

class FrameworkOutput : public MidiOutputPort
{
public:
    explicit FrameworkOutput (std::unique_ptr<juce::MidiOutput> out)
        : output (std::move (out))
    {
    }

    juce::String getName() const override { return output->getName(); }
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

// Keeps the order and number of the devices, since callers use a name's position as the index to
// open. Two devices called "Pedal" are listed as "Pedal (1)" and "Pedal (2)".
juce::StringArray getNames (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;

    for (auto& d : devices)
        names.add (d.name);

    // As the framework's own name lists do.
    names.appendNumbersToDuplicates (true, true);
    return names;
}

juce::Array<juce::MidiDeviceInfo> getInputDevices()
{
    return FrameworkMidiPortLayer::isSequencerAvailable() ? juce::MidiInput::getAvailableDevices()
                                                          : juce::Array<juce::MidiDeviceInfo>();
}

juce::Array<juce::MidiDeviceInfo> getOutputDevices()
{
    return FrameworkMidiPortLayer::isSequencerAvailable() ? juce::MidiOutput::getAvailableDevices()
                                                          : juce::Array<juce::MidiDeviceInfo>();
}
} // namespace

FrameworkMidiPortLayer::FrameworkMidiPortLayer() = default;
FrameworkMidiPortLayer::~FrameworkMidiPortLayer() = default;

bool FrameworkMidiPortLayer::isSequencerAvailable()
{
#if JUCE_LINUX || JUCE_BSD
    // Looked up at each call, so a sequencer that appears later is found at the next listing.
    return juce::File ("/dev/snd/seq").exists();
#else
    return true;
#endif
}

juce::StringArray FrameworkMidiPortLayer::getInputNames()
{
    return getNames (getInputDevices());
}

juce::StringArray FrameworkMidiPortLayer::getOutputNames()
{
    return getNames (getOutputDevices());
}

std::unique_ptr<MidiInputPort> FrameworkMidiPortLayer::openInput (int index, MidiInputPort::Callback* callback)
{
    // The index counts in the list as it is now: a device plugged in or removed since the names
    // were read can shift it to another port.
    const auto devices = getInputDevices();

    if (callback == nullptr || ! juce::isPositiveAndBelow (index, devices.size()))
        return {};

    auto port = std::make_unique<FrameworkInput> (devices.getReference (index), *callback);

    if (! port->isOpen())
        return {};

    return port;
}

std::unique_ptr<MidiOutputPort> FrameworkMidiPortLayer::openOutput (int index)
{
    const auto devices = getOutputDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return {};

    // Opened by identifier, not by the numbered name, which is made up for the list. The wrapper
    // is built only around an open output, so its methods need no null check.
    if (auto output = juce::MidiOutput::openDevice (devices.getReference (index).identifier))
        return std::make_unique<FrameworkOutput> (std::move (output));

    return {};
}

} // namespace dori
