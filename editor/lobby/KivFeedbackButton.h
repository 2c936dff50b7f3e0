#pragma once

#include "editor/lobby/KivLinkButton.h"

namespace dori
{

/** The link that opens a feedback mail to the maker in the user's mail program. */
class KivFeedbackButton : public KivLinkButton
{
public:
    KivFeedbackButton();

    static juce::String makeText();
    static juce::URL makeAddress();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivFeedbackButton)
};

} // namespace dori
