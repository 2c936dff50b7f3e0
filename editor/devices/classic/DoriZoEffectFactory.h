#pragma once

#include "editor/devices/classic/DoriEffectFactory.h"

namespace dori
{

/** The effect catalogue of the ZivuvOzoru pedals (DU-50V, RA-60Z, RU-70ROZ). */
class DoriZoEffectFactory : public DoriEffectFactory
{
public:
    explicit DoriZoEffectFactory (KivDevice* device);
    ~DoriZoEffectFactory() override;

    /** Lists the ZivuvOzoru models by the digits of the effect's version mask: "DU-50V", "RA-60Z", "RU-70ROZ". */
    std::shared_ptr<KivEffectProperties> createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriZoEffectFactory)
};

} // namespace dori
