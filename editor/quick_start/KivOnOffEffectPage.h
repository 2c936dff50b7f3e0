/*
 * Declares the effect switching page, which adds only a constructor to its base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivOnOffEffectPage : public KivQuickStartPage
{
public:
    KivOnOffEffectPage();
};

} // namespace dori
