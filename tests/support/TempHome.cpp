#include "tests/support/TempHome.h"

namespace test
{

TempHome::TempHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("corvane-home-", "", false))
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
