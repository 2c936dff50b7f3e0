#pragma once

#include "editor/lobby/KivLinkButton.h"

namespace dori
{

/** The link to the patch-sharing forum, named as its command is. */
class KivShowForumButton : public KivLinkButton
{
public:
    KivShowForumButton();

    static constexpr int commandToPost = 10040;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivShowForumButton)
};

} // namespace dori
