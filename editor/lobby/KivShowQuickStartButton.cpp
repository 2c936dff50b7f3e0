#include "editor/lobby/KivShowQuickStartButton.h"

namespace dori
{

KivShowQuickStartButton::KivShowQuickStartButton()
    : KivLinkButton (manualText, juce::URL (manualAddress))
{
}

} // namespace dori
