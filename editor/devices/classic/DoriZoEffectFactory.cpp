/*
 * Hands an effect to the inherited makeEffectProperties with three fixed model names, and keeps no
 * state of its own between calls.
 */
#include "editor/devices/classic/DoriZoEffectFactory.h"

namespace dori
{

DoriZoEffectFactory::DoriZoEffectFactory (KivDevice* owner)
    : DoriEffectFactory (owner)
{
}

DoriZoEffectFactory::~DoriZoEffectFactory() = default;

std::shared_ptr<KivEffectProperties>
DoriZoEffectFactory::createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect)
{
    return makeEffectProperties (effect, { "DU-50V", "RA-60Z", "RU-70ROZ" });
}

} // namespace dori
