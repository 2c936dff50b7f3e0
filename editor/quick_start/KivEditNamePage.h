/*
 * Declares the patch naming page, which differs from its base only in construction.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivEditNamePage : public KivQuickStartPage
{
public:
    KivEditNamePage();
};

} // namespace dori
