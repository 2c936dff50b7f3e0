#include "common/controls/AppGroupComp.h"

namespace cmn
{

AppGroupComp::AppGroupComp (const juce::String& labelText, const juce::String& componentName)
    : juce::GroupComponent (componentName, labelText)
{
}

} // namespace cmn
