#include "tests/support/TempHome.h"

namespace test
{

TempHome::TempHome()
    // A name of its own every time: test binaries run side by side, and a name checked first and made
    // afterwards could be taken by another one in between.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("corvane-home-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TempHome::~TempHome()
{
    folder.deleteRecursively();
}

juce::File TempHome::getSettingsFile() const
{
    return folder.getChildFile (".config/Corvane Vora/Corvane Vora.cfg");
}

} // namespace test
