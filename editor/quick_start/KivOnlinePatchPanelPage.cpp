/*
 * Gives the online guide's page on the patch panel its sentence and picture id 96.
 */
#include "editor/quick_start/KivOnlinePatchPanelPage.h"

namespace dori
{

KivOnlinePatchPanelPage::KivOnlinePatchPanelPage()
    : KivQuickStartPage ("If the selected topic contains a compatible patch the 'Patch Panel' will appear.", 96)
{
}

} // namespace dori
