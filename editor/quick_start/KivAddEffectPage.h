/*
 * Declares the wizard page whose constructor alone sets sentence and picture.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivAddEffectPage : public KivQuickStartPage
{
public:
    KivAddEffectPage();
};

} // namespace dori
