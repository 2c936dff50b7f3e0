#include "editor/lobby/KivCheckForUpdatesButton.h"

namespace dori
{

KivCheckForUpdatesButton::KivCheckForUpdatesButton()
    : KivLinkButton (getCommandShortName (commandToPost, "Check for updates"), commandToPost)
{
}

} // namespace dori
