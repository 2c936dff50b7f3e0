#include "common/app/WelcomeViewBase.h"

#include "common/app/AppBase.h"

namespace cmn
{

WelcomeViewBase::WelcomeViewBase()
{
    startTimer (500);
}

WelcomeViewBase::~WelcomeViewBase()
{
    stopTimer();
}

void WelcomeViewBase::timerCallback()
{
    if (! isOnScreen())
        return;

    stopTimer();

    // Posted rather than called, so the application object never runs its start-up work inside this timer.
    // It is looked up when the message arrives: by then it may have gone.
    juce::MessageManager::callAsync (
        []
        {
            if (auto* app = AppBase::getInstanceWithoutCreating())
                app->welcomeViewShown();
        });
}

bool WelcomeViewBase::isOnScreen() const
{
    if (! isShowing())
        return false;

    auto* peer = getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

} // namespace cmn
