/*
 * Declares the topic page, created without arguments because its content is fixed.
 */
#pragma once

#include "editor/quick_start/KivQuickStartPage.h"

namespace dori
{

class KivOnlineChooseTopicPage : public KivQuickStartPage
{
public:
    KivOnlineChooseTopicPage();
};

} // namespace dori
