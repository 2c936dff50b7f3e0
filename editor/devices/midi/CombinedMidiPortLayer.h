#pragma once

#include "editor/devices/midi/MidiPortLayer.h"

#include <vector>

namespace dori
{

/** Several port layers seen as one: the ports of the first layer, then those of the next, and so on.
    An index is resolved against the layers' lists as they are when the port is opened.
*/
class CombinedMidiPortLayer : public MidiPortLayer
{
public:
    CombinedMidiPortLayer();
    ~CombinedMidiPortLayer() override;

    /** Appends a layer; its ports are listed after those of the layers added before. */
    void addLayer (std::unique_ptr<MidiPortLayer> layer);
    int getNumLayers() const;
    MidiPortLayer* getLayer (int index) const;

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiInputPort::Callback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    std::vector<std::unique_ptr<MidiPortLayer>> layers;

    JUCE_DECLARE_NON_COPYABLE (CombinedMidiPortLayer)
};

} // namespace dori
