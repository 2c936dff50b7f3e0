/*
 * Declares the patch choosing page, its content fixed at construction.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivSelectPatchPage : public KivQuickStartPage
{
public:
    KivSelectPatchPage();
};

} // namespace dori
