#pragma once

#include "editor/devices/classic/DoriEffectFactory.h"

namespace dori
{

/** The effect catalogue of the 1on pedals (R1ad, D1Uva, Z1ed, V1id-IV, Z1Are, D1Adu-Z). */
class Dori1onEffectFactory : public DoriEffectFactory
{
public:
    explicit Dori1onEffectFactory (KivDevice* device);
    ~Dori1onEffectFactory() override;

    /** Lists the 1on models by the digits of the effect's version mask: "Z1ed", "Z1Are", "R1ad", "D1Uva". */
    std::shared_ptr<KivEffectProperties> createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect) override;

private:
    JUCE_DECLARE_NON_COPYABLE (Dori1onEffectFactory)
};

} // namespace dori
