/*
 * Gives the wizard page on adding an effect its sentence and picture id 87.
 */
#include "editor/quick_start/KivAddEffectPage.h"

namespace dori
{

KivAddEffectPage::KivAddEffectPage()
    : KivQuickStartPage (
          "Drag and drop the effect that you want from the 'Available effects' panel to the 'Effects chain' panel.", 87)
{
}

} // namespace dori
