/*
 * Registers a function pointer with the catalogue's factory class and builds the tiles asked for
 * through it.
 */
#include "editor/patch_editor/ZxNEffectTileMaker.h"

#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/patch_editor/ZxNEffect.h"

namespace dori
{

void ZxNEffectTileMaker::install()
{
    // The pointer is to a static function, so no instance has to outlive the registration.
    ZxNEffectFactory::setEffectCompMaker (&ZxNEffectTileMaker::createEffectComp);
}

KivEffectComp* ZxNEffectTileMaker::createEffectComp (const std::shared_ptr<KivEffectInfo>& effect,
                                                     const juce::Image& picture)
{
    if (effect == nullptr)
        return nullptr;

    auto* tile = new ZxNEffect (effect);
    tile->setDrawBackground (true);
    tile->setEffectImage (picture);
    return tile;
}

} // namespace dori
