/*
 * Gives the wizard page on reordering effects its sentence, joined from two literals, and picture
 * id 91.
 */
#include "editor/quick_start/KivPlacementEffectsPage.h"

namespace dori
{

KivPlacementEffectsPage::KivPlacementEffectsPage()
    : KivQuickStartPage ("Specify the placement of the effects on the 'Effects chain' panel by dragging and dropping "
                         "existing effects.",
                         91)
{
}

} // namespace dori
