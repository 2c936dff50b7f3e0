#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEffectComp;
class KivEffectFactory;

/** The scrolling column of effect tiles of one category, from which effects are dragged into the effects
    chain.

    Its tiles are square, centred in the column and sorted as the catalogue sorts them, favourites first. The
    palette is the drag container of its tiles: when the chain adopts a dragged tile, the palette gives it up and
    puts a fresh tile of the same effect in its place, so that the palette always offers every effect.
*/
class KivEffectsPalette
    : public juce::Component
    , public juce::DragAndDropContainer
{
public:
    /** The tiles of the category, each with its parameters at their defaults; without a catalogue it holds
        none.
    */
    explicit KivEffectsPalette (std::shared_ptr<KivEffectFactory> factory = nullptr, int groupId = 0);
    ~KivEffectsPalette() override;

    int getGroupId() const { return groupId; }

    int getNumTiles() const { return tiles.size(); }
    /** Null outside 0..count-1. */
    KivEffectComp* getTile (int index) const { return tiles[index]; }

    juce::Viewport& getViewport() { return viewport; }

    /** Gives up a tile that the chain adopts, leaving a fresh tile of the same effect in its place; a tile the
        palette does not hold changes nothing.
    */
    void replaceTile (juce::Component* tile);

    /** Makes a tile of the effect at the index (at the end when beyond it), its parameters at their defaults;
        nothing when the catalogue makes no tile of it. Does not lay out.
    */
    void insertTile (int effectId, int index);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    void addTileToContent (KivEffectComp* tile, int index);

    std::shared_ptr<KivEffectFactory> effectFactory;
    int groupId = 0;
    juce::Viewport viewport;
    // Last, so the tiles go before the content they lie in.
    juce::OwnedArray<KivEffectComp> tiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectsPalette)
};

} // namespace dori
