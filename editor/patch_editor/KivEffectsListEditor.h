#pragma once

#include "editor/param_controls/KivBaseEditor.h"

#include <memory>

namespace dori
{

class KivEffectFactory;

/** "Device effects", the page of the right side bar. For now it holds the device's catalogue, takes the
    favourite ranks the editor view sets and shows how many effects the catalogue offers; the category box
    and the palette of effect tiles to drag into the chain are not here yet.
*/
class KivEffectsListEditor : public KivBaseEditor
{
public:
    KivEffectsListEditor (KivDeviceManager* deviceManager, KivDevice* device);
    ~KivEffectsListEditor() override;

    juce::String getTitle() override { return "Device effects"; }

    /** Sets the effect's favourite rank in the catalogue (which saves the rank file); false when nothing
        changed.
    */
    bool setEffectRank (int effectId, int rank);

    /** Sets the favourite rank of a palette tile's effect (its star was clicked). */
    void setTileEffectRank (juce::Component* tile, int rank) { juce::ignoreUnused (tile, rank); }
    /** The number of effects the catalogue shows, over all categories; 0 without a catalogue. */
    int getEffectCount() const;

    const std::shared_ptr<KivEffectFactory>& getEffectFactory() const { return effectFactory; }

    void paint (juce::Graphics&) override;

private:
    std::shared_ptr<KivEffectFactory> effectFactory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectsListEditor)
};

} // namespace dori
