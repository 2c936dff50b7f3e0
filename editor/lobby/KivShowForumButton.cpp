/*
 * One command id supplies both the link's text and its command.
 */
#include "editor/lobby/KivShowForumButton.h"

namespace dori
{

KivShowForumButton::KivShowForumButton()
    : KivLinkButton (getCommandShortName (commandToPost, "Corvane Community Forum"), commandToPost)
{
}

} // namespace dori
