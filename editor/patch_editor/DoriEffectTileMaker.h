#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEffectComp;
class KivEffectInfo;
class KivEffectProperties;

/** Makes the effect tiles and the properties records of the classic effect catalogues. The catalogue lives
    in the device library, below this one, so it asks for them through the makers that install() registers.
*/
class DoriEffectTileMaker
{
public:
    DoriEffectTileMaker() = delete;

    /** Registers createEffectComp and createEffectProperties with the classic catalogues. */
    static void install();

    /** A new classic tile for the effect copy, drawn with its background and the given picture; null for
        no effect. The caller owns it.
    */
    static KivEffectComp* createEffectComp (const std::shared_ptr<KivEffectInfo>& effect, const juce::Image& picture);

    /** An empty properties record for the catalogue to fill. */
    static std::shared_ptr<KivEffectProperties> createEffectProperties();
};

} // namespace dori
