/*
 * Declares the effect removal page, which adds only a constructor to its base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivRemoveEffectPage : public KivQuickStartPage
{
public:
    KivRemoveEffectPage();
};

} // namespace dori
