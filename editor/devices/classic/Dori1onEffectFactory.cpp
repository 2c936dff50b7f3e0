#include "editor/devices/classic/Dori1onEffectFactory.h"

namespace dori
{

Dori1onEffectFactory::Dori1onEffectFactory (KivDevice* owner)
    : DoriEffectFactory (owner)
{
}

Dori1onEffectFactory::~Dori1onEffectFactory() = default;

std::shared_ptr<KivEffectProperties>
Dori1onEffectFactory::createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect)
{
    // One name per version digit; the V1id-IV and the D1Adu-Z read the Z1ed's and the Z1Are's digits.
    return makeEffectProperties (effect, { "Z1ed", "Z1Are", "R1ad", "D1Uva" });
}

} // namespace dori
