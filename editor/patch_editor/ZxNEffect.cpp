/*
 * Passes the effect through to the base tile and adds nothing.
 */
#include "editor/patch_editor/ZxNEffect.h"

namespace dori
{

ZxNEffect::ZxNEffect (const std::shared_ptr<KivEffectInfo>& shownEffect)
    : KivEffectComp (shownEffect)
{
}

ZxNEffect::~ZxNEffect() = default;

} // namespace dori
