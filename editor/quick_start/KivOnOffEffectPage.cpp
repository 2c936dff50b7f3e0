/*
 * Gives the wizard page on switching effects its sentence and picture id 90.
 */
#include "editor/quick_start/KivOnOffEffectPage.h"

namespace dori
{

KivOnOffEffectPage::KivOnOffEffectPage()
    : KivQuickStartPage ("Click the ON / OFF button to toggle the effect activity.", 90)
{
}

} // namespace dori
