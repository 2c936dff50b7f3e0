/*
 * Gives the wizard page on effect settings its sentence and picture id 89.
 */
#include "editor/quick_start/KivEffectSettingsPage.h"

namespace dori
{

KivEffectSettingsPage::KivEffectSettingsPage()
    : KivQuickStartPage ("Edit the selected effect settings.", 89)
{
}

} // namespace dori
