/*
 * Gives the wizard page on removing effects its sentence and picture id 92.
 */
#include "editor/quick_start/KivRemoveEffectPage.h"

namespace dori
{

KivRemoveEffectPage::KivRemoveEffectPage()
    : KivQuickStartPage ("Remove effects by dragging them outside 'Effects chain' panel.", 92)
{
}

} // namespace dori
