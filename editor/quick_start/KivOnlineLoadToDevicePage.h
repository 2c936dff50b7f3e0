/*
 * Declares the patch installing page, with all behaviour left to the base.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivOnlineLoadToDevicePage : public KivQuickStartPage
{
public:
    KivOnlineLoadToDevicePage();
};

} // namespace dori
