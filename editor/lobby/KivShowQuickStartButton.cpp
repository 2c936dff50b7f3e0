/*
 * Joins the current version's maker site and the manual's page into the link's address.
 */
#include "editor/lobby/KivShowQuickStartButton.h"

#include "common/app/Version.h"

namespace dori
{

KivShowQuickStartButton::KivShowQuickStartButton()
    : KivLinkButton (manualText, juce::URL (cmn::Version::current().makerSite + manualPage))
{
}

} // namespace dori
