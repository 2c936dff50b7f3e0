/*
 * Marks the welcome view as opaque, leaving its children to cover it.
 */
#include "editor/welcome/KivWelcomeViewBase.h"

namespace dori
{

KivWelcomeViewBase::KivWelcomeViewBase()
{
    setOpaque (true);
}

KivWelcomeViewBase::~KivWelcomeViewBase() = default;

} // namespace dori
