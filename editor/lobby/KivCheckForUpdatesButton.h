#pragma once

#include "editor/lobby/KivLinkButton.h"

namespace dori
{

/** The link that asks for an update check, named as its command is. */
class KivCheckForUpdatesButton : public KivLinkButton
{
public:
    explicit KivCheckForUpdatesButton (Width width = Width::fittedNow);

    static constexpr int commandToPost = 10039;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivCheckForUpdatesButton)
};

} // namespace dori
