/*
 * Declares the sound check page, which adds only a constructor to its base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivOnlineSoundCheckPage : public KivQuickStartPage
{
public:
    KivOnlineSoundCheckPage();
};

} // namespace dori
