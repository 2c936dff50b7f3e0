#include "editor/patch_editor/KivEffectOverlay.h"

#include "editor/patch_editor/KivEffectComp.h"

namespace dori
{

KivEffectOverlay::KivEffectOverlay()
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
    // Until the overlay handles the gestures itself, a press must still select the tile below it.
    setInterceptsMouseClicks (false, false);
}

KivEffectOverlay::~KivEffectOverlay() = default;

void KivEffectOverlay::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void KivEffectOverlay::setHover (bool hover)
{
    if (auto* tile = dynamic_cast<KivEffectComp*> (getParentComponent()))
    {
        tile->hovered = hover;
        tile->repaint();
    }
}

} // namespace dori
