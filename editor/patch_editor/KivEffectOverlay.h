#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dori
{

/** The hover overlay of an effect tile with an editing role: a transparent component that covers the tile. The
    tile makes it when it gets an overlay mode and deletes it when the mode goes back to none.

    So far it only covers the tile and keeps the tile's hover state; it lets the mouse through to the tile until
    it takes the editing gestures (drags, the on/off click, the small buttons) itself.
*/
class KivEffectOverlay
    : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    KivEffectOverlay();
    ~KivEffectOverlay() override;

    /** The layout: the overlay covers its parent. */
    void parentSizeChanged() override;

    /** Sets the tile's hover state and repaints the tile. */
    void setHover (bool hover);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivEffectOverlay)
};

} // namespace dori
