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
    static constexpr const char* manualAddress = "https://corvane.example/vora/quick-start";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivShowQuickStartButton)
};

} // namespace dori
