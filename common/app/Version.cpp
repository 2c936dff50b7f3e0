#include "common/app/Version.h"
#include "common/app/AppBase.h"

namespace cmn
{

Version::Version (const juce::String& text)
    : versionText (text)
{
    // A comma counts as a dot ("4,3,1" is 4.3.1), and a doubled separator adds no part.
    auto parts = juce::StringArray::fromTokens (text, ",.", "");
    parts.trim();
    parts.removeEmptyStrings();
    major = parts[0].getIntValue();
    minor = parts[1].getIntValue();
    build = parts[2].getIntValue();

    if (auto* app = AppBase::getInstanceWithoutCreating())
        suffix = app->getVersionSuffix();
}

const Version& Version::current()
{
    static const Version version (CORVANE_VERSION_TEXT);
    return version;
}

juce::String Version::getFullVersionText() const
{
    return versionText + " " + suffix;
}

} // namespace cmn
