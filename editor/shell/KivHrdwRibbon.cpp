/*
 * Passes the client window on to the ribbon's base class.
 */
#include "editor/shell/KivHrdwRibbon.h"

namespace dori
{

KivHrdwRibbon::KivHrdwRibbon (KivClientWnd& clientWindow)
    : KivRibbonBase (clientWindow)
{
}

KivHrdwRibbon::~KivHrdwRibbon() = default;

} // namespace dori
