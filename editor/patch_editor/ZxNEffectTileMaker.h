#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivEffectComp;
class KivEffectInfo;

/** Makes the effect tiles of the n/FOUR catalogue. The catalogue lives in the device library, below this one,
    so it asks for them through the maker that install() registers.
*/
class ZxNEffectTileMaker
{
public:
    ZxNEffectTileMaker() = delete;

    /** Registers createEffectComp with the n/FOUR catalogues; part of the program's one installation call. */
    static void install();

    /** A new n/FOUR tile for the effect copy, drawn with its background and the given picture; null for no
        effect. The caller owns it.
    */
    static KivEffectComp* createEffectComp (const std::shared_ptr<KivEffectInfo>& effect, const juce::Image& picture);
};

} // namespace dori
