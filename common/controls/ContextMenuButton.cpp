/*
 * Ends the hover state with an exit event before the base class handles the click, because an
 * opening menu may take the mouse first.
 */
#include "common/controls/ContextMenuButton.h"
#include "common/controls/MainMouseEvent.h"

namespace cmn
{

ContextMenuButton::ContextMenuButton (bool wantsKeyboardFocus)
    : SvgDrawableButton (21, juce::DrawableButton::ImageFitted, false, 0.22f, 0.75f)
{
    setWantsKeyboardFocus (wantsKeyboardFocus);
}

void ContextMenuButton::clicked()
{
    mouseExit (MainMouseEvent::make (*this));
    SvgDrawableButton::clicked();
}

} // namespace cmn
