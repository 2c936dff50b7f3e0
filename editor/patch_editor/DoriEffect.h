#pragma once

#include "editor/patch_editor/KivEffectComp.h"

namespace dori
{

/** The effect tile of the classic pedals (1on and ZivuvOzoru); it draws like every tile. */
class DoriEffect : public KivEffectComp
{
public:
    explicit DoriEffect (const std::shared_ptr<KivEffectInfo>& effect);
    ~DoriEffect() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoriEffect)
};

} // namespace dori
