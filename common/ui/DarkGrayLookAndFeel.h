#pragma once

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

/** The dark theme, the program's default. */
class DarkGrayLookAndFeel : public BaseLookAndFeel
{
public:
    DarkGrayLookAndFeel();

    void updateDerivedColours() override;
    bool isDarkTheme() const override { return true; }
    bool getDarkFlag() const override { return darkFlag; }

    bool darkFlag = false;
};

} // namespace cmn
