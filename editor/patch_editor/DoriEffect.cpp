/*
 * Hands the shown effect to KivEffectComp, adding no behaviour of its own.
 */
#include "editor/patch_editor/DoriEffect.h"

namespace dori
{

DoriEffect::DoriEffect (const std::shared_ptr<KivEffectInfo>& shownEffect)
    : KivEffectComp (shownEffect)
{
}

DoriEffect::~DoriEffect() = default;

} // namespace dori
