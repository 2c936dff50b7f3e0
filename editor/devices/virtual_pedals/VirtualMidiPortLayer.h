#pragma once

#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortPair.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"

#include <memory>
#include <vector>

namespace dori
{

/** In-process MIDI ports: a registry of named port pairs, listed in the order they were added, each name
    once as an input and once as an output. Virtual pedals made here live as long as their pair is
    registered; removing a pair is unplugging it (ports the program still holds go silent).
*/
class VirtualMidiPortLayer : public MidiPortLayer
{
public:
    VirtualMidiPortLayer();
    ~VirtualMidiPortLayer() override;

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPort::Callback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

    //==============================================================================
    /** Registers an empty pair (no device at its far end yet); null when the name is empty or taken. */
    std::shared_ptr<VirtualMidiPortPair> addPortPair (const juce::String& name);

    /** Makes a pedal of a classic model (see VirtualPedal::findModel) on a new pair named "dori <model> <n>", n
        being the lowest number from 1 that no pair of that model has. Null for any other model.
    */
    VirtualPedal* addPedal (const juce::String& modelName, const juce::String& firmware);

    /** Makes an n or FOUR pedal (see VirtualZxNPedal::findModel) on a new pair named as addPedal names them,
        with the model's layout; null for any other model.
    */
    VirtualZxNPedal* addZxNPedal (const juce::String& modelName, const juce::String& firmware);

    /** The same with a configuration of its own (the model name chooses the port name). */
    VirtualZxNPedal* addZxNPedal (const VirtualZxNPedal::Config& config);

    /** Adds a pedal for each comma-separated "model:firmware" entry (e.g. "R1ad:1.30,V3i:2.20"): the model
        as VirtualPedal or VirtualZxNPedal knows it (letter case ignored), the firmware four ASCII characters;
        blanks around either are ignored, and so are empty entries. A malformed entry or an unknown model is
        skipped with a line in problems. Returns the port names of the pedals added, in order.
    */
    juce::StringArray addPedalsFromText (const juce::String& text, juce::StringArray& problems);

    /** Registers the maker of the default port layer's virtual pedals (the CORVANE_VIRTUAL_PEDALS text);
        part of the program's one installation call.
    */
    static void install();

    /** Unplugs the pair of this name and destroys its pedal; false when there is none. */
    bool removePortPair (const juce::String& name);

    /** The classic pedal on the pair of this name; null when it has none or another kind. */
    VirtualPedal* getPedal (const juce::String& portName) const;
    std::vector<VirtualPedal*> getPedals() const;

    /** The n/FOUR pedal on the pair of this name; null when it has none or another kind. */
    VirtualZxNPedal* getZxNPedal (const juce::String& portName) const;
    std::vector<VirtualZxNPedal*> getZxNPedals() const;
    std::shared_ptr<VirtualMidiPortPair> getPortPair (const juce::String& name) const;

private:
    struct Entry
    {
        std::shared_ptr<VirtualMidiPortPair> ports;
        std::unique_ptr<VirtualPedal> pedal;
        std::unique_ptr<VirtualZxNPedal> zxnPedal;
    };

    /** Registers "dori <model> <n>" with the lowest free n; under the lock. */
    std::shared_ptr<VirtualMidiPortPair> addNumberedPortPair (const juce::String& modelName);

    std::shared_ptr<VirtualMidiPortPair> getPortPair (int index) const;

    mutable juce::CriticalSection lock;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiPortLayer)
};

} // namespace dori
