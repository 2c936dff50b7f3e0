/*
 * Gives the online guide's page on leaving the online mode its sentence and picture id 97.
 */
#include "editor/quick_start/KivOnlineReturnToEditorPage.h"

namespace dori
{

KivOnlineReturnToEditorPage::KivOnlineReturnToEditorPage()
    : KivQuickStartPage ("Press 'Device Patch Editor' toolbar button to return to the patch editor mode.", 97)
{
}

} // namespace dori
