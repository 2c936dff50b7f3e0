#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dori
{

/** An open MIDI input: a pedal's port on the framework's MIDI classes, or a virtual pedal's.
    Messages arrive on a thread of the port's own, never on the message thread.
*/
class MidiInputPort
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) = 0;
    };

    virtual ~MidiInputPort() = default;

    virtual juce::String getName() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace dori
