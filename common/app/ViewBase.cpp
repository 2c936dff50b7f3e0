#include "common/app/ViewBase.h"

namespace cmn
{

ViewBase::ViewBase()
{
    // A view always fills the whole client area, so nothing behind it ever needs painting.
    setOpaque (true);

    // Key presses travel from the focused component up to the client window, whose key mappings run the commands;
    // with no focused component inside the client window they would stop at the frame and do nothing.
    setWantsKeyboardFocus (true);
}

ViewBase::~ViewBase() = default;

} // namespace cmn
