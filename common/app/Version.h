#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** The program's identity: names and version, for titles, message boxes, the settings folder and
    the update check.
*/
class Version
{
public:
    explicit Version (const juce::String& versionText);
    virtual ~Version() = default;

    /** The running program's identity. */
    static const Version& current();

    const juce::String& getVersionText() const { return versionText; }

    /** The version text with the application object's suffix (" free"), as shown to the user. */
    juce::String getFullVersionText() const;

    juce::String companyWord{ "Corvane" };
    juce::String productName{ "Corvane Vora" };
    juce::String applicationName{ "Corvane Vora" };
    juce::String noticeLine{
        "Copyright (C) 2026 the Corvane Vora developers. Free software under the GNU GPL v3 or later."
    };
    juce::String displayName{ "Corvane Vora" };
    /** The makers' web site: the welcome view links its pages, and a patch's text listing ends with it. */
    juce::String makerSite{ "https://corvane.example" };
    juce::String versionText;
    int major = 0;
    int minor = 0;
    int build = 0;
    juce::String suffix;
};

} // namespace cmn
