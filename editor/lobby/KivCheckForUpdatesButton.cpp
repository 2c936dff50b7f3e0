/*
 * Labels the link with its command's registered short name, or a fixed text otherwise.
 */
#include "editor/lobby/KivCheckForUpdatesButton.h"

namespace dori
{

KivCheckForUpdatesButton::KivCheckForUpdatesButton (Width width)
    : KivLinkButton (getCommandShortName (commandToPost, "Check for updates"), commandToPost, width)
{
}

} // namespace dori
