/*
 * Declares the patch panel page, which adds only a constructor to its base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivOnlinePatchPanelPage : public KivQuickStartPage
{
public:
    KivOnlinePatchPanelPage();
};

} // namespace dori
