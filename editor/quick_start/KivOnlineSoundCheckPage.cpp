/*
 * Gives the online guide's page on trying a patch its sentence, joined from two literals, and
 * picture id 98.
 */
#include "editor/quick_start/KivOnlineSoundCheckPage.h"

namespace dori
{

KivOnlineSoundCheckPage::KivOnlineSoundCheckPage()
    : KivQuickStartPage ("Click 'Sound Check' button to load a patch into the device's memory to check the sound "
                         "through the connected device.",
                         98)
{
}

} // namespace dori
