#pragma once

#include "common/ui/BaseLookAndFeel.h"

namespace cmn
{

/** The light theme. */
class StandardLookAndFeel : public BaseLookAndFeel
{
public:
    StandardLookAndFeel();

    void updateDerivedColours() override;
};

} // namespace cmn
