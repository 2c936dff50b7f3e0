/*
 * Joins several port layers into one list by asking the layers in the order they were added. Names
 * are concatenated in that order, and the open methods walk the same order to turn a combined
 * index back into a layer and its own index.
 */
#include "editor/devices/midi/CombinedMidiPortLayer.h"

namespace dori
{

CombinedMidiPortLayer::CombinedMidiPortLayer() = default;

CombinedMidiPortLayer::~CombinedMidiPortLayer()
{
    // The last added go first (the virtual pedals before the framework's ports).
    while (! layers.empty())
        layers.pop_back();
}

void CombinedMidiPortLayer::addLayer (std::unique_ptr<MidiPortLayer> layer)
{
    // A null layer is dropped here, so the loops below can call through each pointer unchecked.
    if (layer != nullptr)
        layers.push_back (std::move (layer));
}

int CombinedMidiPortLayer::getNumLayers() const
{
    return (int)layers.size();
}

MidiPortLayer* CombinedMidiPortLayer::getLayer (int index) const
{
    return juce::isPositiveAndBelow (index, getNumLayers()) ? layers[(size_t)index].get() : nullptr;
}

juce::StringArray CombinedMidiPortLayer::getInputNames()
{
    juce::StringArray names;

    for (auto& layer : layers)
        names.addArray (layer->getInputNames());

    return names;
}

juce::StringArray CombinedMidiPortLayer::getOutputNames()
{
    juce::StringArray names;

    for (auto& layer : layers)
        names.addArray (layer->getOutputNames());

    return names;
}

std::unique_ptr<MidiInputPort> CombinedMidiPortLayer::openInput (int index, MidiInputPort::Callback* callback)
{
    for (auto& layer : layers)
    {
        // Without this a negative index would pass the test against the count and reach the first
        // layer.
        if (index < 0)
            break;

        const auto count = layer->getInputNames().size();

        if (index < count)
            return layer->openInput (index, callback);

        // With layers of 2 and 3 inputs, index 3 becomes 1 here and opens the second layer's input
        // 1.
        index -= count;
    }

    return {};
}

std::unique_ptr<MidiOutputPort> CombinedMidiPortLayer::openOutput (int index)
{
    for (auto& layer : layers)
    {
        if (index < 0)
            break;

        const auto count = layer->getOutputNames().size();

        if (index < count)
            return layer->openOutput (index);

        index -= count;
    }

    return {};
}

} // namespace dori
