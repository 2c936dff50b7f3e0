#pragma once

#include "editor/patch_editor/KivEffectComp.h"

namespace dori
{

/** The effect tile of the n and FOUR pedals; it draws like every tile. */
class ZxNEffect : public KivEffectComp
{
public:
    explicit ZxNEffect (const std::shared_ptr<KivEffectInfo>& effect);
    ~ZxNEffect() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNEffect)
};

} // namespace dori
