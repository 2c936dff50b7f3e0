#pragma once

#include "editor/devices/midi/MidiPortLayer.h"

namespace dori
{

/** The machine's MIDI ports through the framework's MIDI classes (on Linux the ALSA sequencer). Names are
    listed the way the framework's name lists give them: duplicates get a number, so that two pedals of
    one model pair their own input with their own output. Incoming messages arrive on the framework's
    MIDI input thread.

    Without a sequencer device (no /dev/snd/seq, as in containers and on build machines) there are no
    ports, and the framework is not asked: it would try to open the sequencer at every listing.
*/
class FrameworkMidiPortLayer : public MidiPortLayer
{
public:
    FrameworkMidiPortLayer();
    ~FrameworkMidiPortLayer() override;

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPort::Callback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

    /** Whether the system has a MIDI sequencer for the framework to use. */
    static bool isSequencerAvailable();

private:
    JUCE_DECLARE_NON_COPYABLE (FrameworkMidiPortLayer)
};

} // namespace dori
