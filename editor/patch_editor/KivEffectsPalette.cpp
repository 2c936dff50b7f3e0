/*
 * Builds one tile for each effect the factory can create in a group and stacks them in a scrolling
 * column. The tiles array sets the order, while the viewport's content component is their parent
 * on screen, so both get a new tile at the same index. When a tile is taken away, replaceTile puts
 * a fresh one for the same effect in its place, which keeps the palette complete.
 */
#include "editor/patch_editor/KivEffectsPalette.h"

#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivEffectComp.h"

namespace dori
{

namespace
{
constexpr int gap = 8;
} // namespace

KivEffectsPalette::KivEffectsPalette (std::shared_ptr<KivEffectFactory> factory, int shownGroupId)
    : effectFactory (std::move (factory))
    , groupId (shownGroupId)
{
    // The viewport owns the content component and deletes it.
    viewport.setViewedComponent (new juce::Component(), true);

    if (effectFactory != nullptr)
    {
        juce::Array<int> ids;
        effectFactory->getSortedEffectIds (groupId, ids);

        for (const auto id : ids)
            insertTile (id, tiles.size());
    }

    addAndMakeVisible (viewport);
}

KivEffectsPalette::~KivEffectsPalette() = default;

void KivEffectsPalette::insertTile (int effectId, int index)
{
    if (effectFactory == nullptr)
        return;

    auto* tile = effectFactory->createEffectCompById (effectId);

    if (tile == nullptr)
        return;

    // The catalogue entry carries whatever values it last had; the palette offers every effect as new.
    tile->resetEffectToDefaults();
    // With three tiles, index 1 inserts before the second, while 3 or -1 appends.
    const auto at = juce::isPositiveAndBelow (index, tiles.size()) ? index : tiles.size();
    tiles.insert (at, tile);
    addTileToContent (tile, at);
}

void KivEffectsPalette::addTileToContent (KivEffectComp* tile, int index)
{
    if (auto* content = viewport.getViewedComponent())
        content->addAndMakeVisible (tile, index);

    tile->setOverlayMode (KivEffectComp::paletteOverlay);
}

void KivEffectsPalette::replaceTile (juce::Component* tile)
{
    // A component that is not a tile casts to null, which is never in the array, so it ends here
    // too.
    const auto index = tiles.indexOf (dynamic_cast<KivEffectComp*> (tile));

    if (index < 0)
        return;

    // The chain owns the tile from now on; it takes it out of the content when it adds it to itself.
    auto* adopted = tiles.removeAndReturn (index);

    if (adopted->getEffect() != nullptr)
        insertTile (adopted->getEffectId(), index);

    resized();
}

void KivEffectsPalette::paint (juce::Graphics& g)
{
    g.setColour (cmn::AppBase::getLookAndFeel().controlColour);
    g.fillRect (getLocalBounds());
}

void KivEffectsPalette::resized()
{
    viewport.setBounds (getLocalBounds().reduced (1));

    // A viewport 200 wide with a 12 pixel scroll bar gives cw = 180 and th = 144. A tile 100 wide
    // then sits at x = 8 + 40 = 48, and the second row starts at y = 160.
    const auto cw = juce::jmax (viewport.getWidth() - viewport.getScrollBarThickness() - gap, 0);
    const auto th = cw * 4 / 5;
    const auto style = effectFactory != nullptr ? effectFactory->getEffectTileStyle() : KivEffectComp::pictureStyle;
    auto y = gap;

    for (int i = 0; i < tiles.size(); ++i)
    {
        auto* tile = tiles.getUnchecked (i);
        tile->setTileStyle (style);
        int size = 0, minimum = 0, maximum = 0;

        // A tile that reports no layout size keeps its old bounds and takes up no row.
        if (! tile->getLayoutSize (th, true, size, minimum, maximum))
            continue;

        tile->setBounds (size < cw ? gap + (cw - size) / 2 : gap, y, size, th);

        if (i < tiles.size() - 1)
            y += th + gap;
    }

    if (auto* content = viewport.getViewedComponent())
        content->setSize (cw, y + th + gap);
}

// The manager is looked up at each drag; outside one, nothing happens.
void KivEffectsPalette::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    // Floating bars cover the chain the tile is dragged to.
    if (auto* view = findParentComponentOfClass<KivEditorManager>())
        view->collapseFloatingSideBars();
}

} // namespace dori
