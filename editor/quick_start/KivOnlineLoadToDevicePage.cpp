/*
 * Gives the online guide's page on installing a patch its sentence and picture id 95.
 */
#include "editor/quick_start/KivOnlineLoadToDevicePage.h"

namespace dori
{

KivOnlineLoadToDevicePage::KivOnlineLoadToDevicePage()
    : KivQuickStartPage ("Click 'Load to Device' button to install the patch to your device.", 95)
{
}

} // namespace dori
