#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dori
{

/** What the effect properties panel shows about one effect; filled by the device's effect catalogue. A
    text left empty leaves its row out of the panel.
*/
class KivEffectProperties
{
public:
    /** One patch that uses the effect. */
    struct Use
    {
        int cell = 0;
        juce::String cellText;
        juce::String patchName;
    };

    KivEffectProperties();

    int effectId = 0;
    juce::String name;
    juce::String category;
    juce::String dspText;
    juce::String version;
    juce::String installed;
    /** "yes" or "no". */
    juce::String favorite;
    /** The names of the models that offer the effect. */
    juce::StringArray compatibleModels;
    /** One entry per patch that uses the effect. */
    std::vector<Use> usedInPatches;
};

} // namespace dori
