/*
 * Gives the wizard's page on choosing a patch its sentence and picture id 93.
 */
#include "editor/quick_start/KivSelectPatchPage.h"

namespace dori
{

KivSelectPatchPage::KivSelectPatchPage()
    : KivQuickStartPage ("Click the patch that you want to edit.", 93)
{
}

} // namespace dori
