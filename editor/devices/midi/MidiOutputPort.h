#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dori
{

/** An open MIDI output; sends go out at once, on the calling thread. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual juce::String getName() const = 0;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

} // namespace dori
