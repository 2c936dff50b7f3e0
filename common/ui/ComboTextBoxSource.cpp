/*
 * Keeps a map from each live source's combo box to that source: construction enters it,
 * destruction removes it, and findFor() only looks it up.
 */
#include "common/ui/ComboTextBoxSource.h"

#include <map>

namespace cmn
{

namespace
{
std::map<const juce::ComboBox*, ComboTextBoxSource*>& sources()
{
    // Being local to the function, the map is built on first use.
    static std::map<const juce::ComboBox*, ComboTextBoxSource*> registered;
    return registered;
}
} // namespace

ComboTextBoxSource::ComboTextBoxSource (juce::ComboBox& box)
    : owner (box)
{
    sources()[&owner] = this;
}

ComboTextBoxSource::~ComboTextBoxSource()
{
    sources().erase (&owner);
}

ComboTextBoxSource* ComboTextBoxSource::findFor (const juce::ComboBox& box)
{
    const auto found = sources().find (&box);
    return found != sources().end() ? found->second : nullptr;
}

} // namespace cmn
