#pragma once

#include "editor/lobby/KivLinkButton.h"

namespace dori
{

/** The link to the quick-start manual on the maker's web site. */
class KivShowQuickStartButton : public KivLinkButton
{
public:
    KivShowQuickStartButton();

    static constexpr const char* manualText = "Quick Start Manual";
    /** The manual's page on the maker's site (cmn::Version::makerSite). */
    static constexpr const char* manualPage = "/vora/quick-start";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivShowQuickStartButton)
};

} // namespace dori
