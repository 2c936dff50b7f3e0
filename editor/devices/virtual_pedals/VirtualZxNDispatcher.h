#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dori
{

class VirtualZxNPedal;

/** The requests of a virtual n/FOUR pedal, worked on one by one on the pedal's thread: each is told by its bytes,
    checked as strictly as the hardware checks it, carried out on what the pedal holds and answered through the
    pedal's reply path (latency, faults and stray messages included). The file system's requests go to the
    pedal's VirtualZxNFileSystem.

    What it answers is listed with VirtualZxNPedal.
*/
class VirtualZxNDispatcher
{
public:
    explicit VirtualZxNDispatcher (VirtualZxNPedal& pedal);

    /** A message from the program, with the time it arrived (high-resolution milliseconds). */
    void handleRequest (const juce::MidiMessage& message, double arrival);

private:
    void handleChannelMessage (const juce::uint8* data, int size, double arrival);
    void handleSysEx (const juce::uint8* data, int size, double arrival);
    void handleSystemCommand (const juce::uint8* data, int size, double arrival);
    void handleFileSystem (const juce::uint8* data, int size, double arrival);

    /** A command without data that only changes a mode: acknowledged, and done unless a fault says otherwise. */
    template<typename Change>
    void acknowledgeChange (int command, int size, double arrival, Change&& change);

    /** An information reply, cut short while the fault switch asks for it. */
    void sendInformation (juce::MemoryBlock block, double arrival);
    juce::MemoryBlock makeVdlInfo() const;
    juce::MemoryBlock makePatchInfo() const;
    juce::MemoryBlock makeAdvPatchInfo() const;

    void readCell (const juce::uint8* data, int size, double arrival);
    void writeCell (const juce::uint8* data, int size, double arrival);
    void loadEditBuffer (const juce::uint8* data, int size, double arrival);

    VirtualZxNPedal& pedal;

    JUCE_DECLARE_NON_COPYABLE (VirtualZxNDispatcher)
};

} // namespace dori
