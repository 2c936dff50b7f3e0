/*
 * Declares the effect settings page, with all behaviour left to the base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivEffectSettingsPage : public KivQuickStartPage
{
public:
    KivEffectSettingsPage();
};

} // namespace dori
