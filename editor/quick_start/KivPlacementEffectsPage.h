/*
 * Declares the effect placement page, with all behaviour left to the base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivPlacementEffectsPage : public KivQuickStartPage
{
public:
    KivPlacementEffectsPage();
};

} // namespace dori
