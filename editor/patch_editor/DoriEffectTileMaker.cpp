#include "editor/patch_editor/DoriEffectTileMaker.h"

#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/patch_editor/DoriEffect.h"

namespace dori
{

void DoriEffectTileMaker::install()
{
    DoriEffectFactory::setEffectCompMaker (&DoriEffectTileMaker::createEffectComp);
}

KivEffectComp* DoriEffectTileMaker::createEffectComp (const std::shared_ptr<KivEffectInfo>& effect,
                                                      const juce::Image& picture)
{
    if (effect == nullptr)
        return nullptr;

    auto* tile = new DoriEffect (effect);
    // Every tile a catalogue makes stands on its own background, in the chain and in the palette alike.
    tile->setDrawBackground (true);
    tile->setEffectImage (picture);
    return tile;
}

} // namespace dori
