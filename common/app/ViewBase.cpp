#include "common/app/ViewBase.h"

namespace cmn
{

ViewBase::ViewBase()
{
    // A view always fills the whole client area, so nothing behind it ever needs painting.
    setOpaque (true);
}

ViewBase::~ViewBase() = default;

} // namespace cmn
