#pragma once

#include "common/app/WelcomeViewBase.h"

namespace dori
{

/** The program's welcome-view base: opaque, its children cover it. */
class KivWelcomeViewBase : public cmn::WelcomeViewBase
{
public:
    KivWelcomeViewBase();
    ~KivWelcomeViewBase() override;

private:
    JUCE_DECLARE_NON_COPYABLE (KivWelcomeViewBase)
};

} // namespace dori
