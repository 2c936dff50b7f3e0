/*
 * Passes name and tooltip straight on to the framework's text button.
 */
#include "common/controls/AppTextButton.h"

namespace cmn
{

AppTextButton::AppTextButton (const juce::String& buttonName, const juce::String& tooltip)
    : juce::TextButton (buttonName, tooltip)
{
}

} // namespace cmn
