/*
 * Declares the page on going back to editing, its content fixed at construction.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivOnlineReturnToEditorPage : public KivQuickStartPage
{
public:
    KivOnlineReturnToEditorPage();
};

} // namespace dori
