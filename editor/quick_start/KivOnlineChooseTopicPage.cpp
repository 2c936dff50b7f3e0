/*
 * Gives the online guide's page on topics its sentence and picture id 94.
 */
#include "editor/quick_start/KivOnlineChooseTopicPage.h"

namespace dori
{

KivOnlineChooseTopicPage::KivOnlineChooseTopicPage()
    : KivQuickStartPage ("Choose a topic you are interested in.", 94)
{
}

} // namespace dori
