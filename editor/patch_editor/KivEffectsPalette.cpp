#include "editor/patch_editor/KivEffectsPalette.h"

namespace dori
{

void KivEffectsPalette::replaceTile (juce::Component*)
{
    // The palette holds no tiles of its own yet, so every tile is one it does not hold.
}

} // namespace dori
