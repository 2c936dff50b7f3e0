/*
 * Gives the wizard page on patch naming its sentence and picture id 88.
 */
#include "editor/quick_start/KivEditNamePage.h"

namespace dori
{

KivEditNamePage::KivEditNamePage()
    : KivQuickStartPage ("Edit the patch name and description on the 'Patch' panel.", 88)
{
}

} // namespace dori
