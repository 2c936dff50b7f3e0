#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** The column of effect tiles of one category, from which effects are dragged into the effects chain.

    So far it only has what the chain needs of it: a palette tile that the chain adopts is given up through
    replaceTile.
*/
class KivEffectsPalette
    : public juce::Component
    , public juce::DragAndDropContainer
{
public:
    /** Gives up a tile that the chain adopts, leaving a fresh tile of the same effect in its place; a tile the
        palette does not hold changes nothing.
    */
    void replaceTile (juce::Component* tile);

private:
    JUCE_LEAK_DETECTOR (KivEffectsPalette)
};

} // namespace dori
