#pragma once

#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>

namespace test
{

/** Both themes ready to switch to, with the standard one the default for the test's components. */
class ThemesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        standard.updateDerivedColours();
        dark.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&standard);
    }

    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
};

} // namespace test
