#pragma once

#include "editor/devices/midi/MidiInputPort.h"
#include "editor/devices/midi/MidiOutputPort.h"

#include <functional>
#include <memory>

namespace dori
{

/** The MIDI ports the program sees: the ordered lists of input and output names, opened by index.
    The process-wide instance lists the framework's real ports and, after them, the virtual pedals that
    the environment names (CORVANE_VIRTUAL_PEDALS), so the whole program runs without a pedal.
*/
class MidiPortLayer
{
public:
    virtual ~MidiPortLayer() = default;

    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    /** Null when the port cannot be opened (gone, index out of range). */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPort::Callback* callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;

    /** The process-wide layer, made on first use. */
    static MidiPortLayer& getInstance();

    /** Replaces the process-wide layer (tests); null goes back to the default on the next use. */
    static void setInstance (std::unique_ptr<MidiPortLayer> layer);

    /** Makes the layer of the virtual pedals that a text such as "R1ad:1.30,V3i:2.20" names, adding a line
        to the problems for every entry it cannot make.
    */
    using VirtualLayerMaker =
        std::function<std::unique_ptr<MidiPortLayer> (const juce::String& pedals, juce::StringArray& problems)>;

    /** The virtual pedals live in a library above this one; they install their maker in the program's one
        installation call (VirtualMidiPortLayer::install). The default layer throws without it.
    */
    static void setVirtualLayerMaker (VirtualLayerMaker maker);
};

} // namespace dori
