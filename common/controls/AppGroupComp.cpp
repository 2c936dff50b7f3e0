/*
 * Hands its two texts to the framework's group frame, which takes them in the opposite order.
 */
#include "common/controls/AppGroupComp.h"

namespace cmn
{

AppGroupComp::AppGroupComp (const juce::String& labelText, const juce::String& name)
    : juce::GroupComponent (name, labelText)
{
}

} // namespace cmn
