#pragma once

#include <juce_core/juce_core.h>

namespace test
{

/** A fresh folder that is deleted with the object: a HOME for a started program, or a place for files. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& getFolder() const { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    /** The program's settings file as it lies under this HOME. */
    juce::File getSettingsFile() const;

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};

} // namespace test
