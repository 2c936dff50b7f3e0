/*
 * Forwards the look-and-feel's requests to the application object if one already exists, and never
 * creates one: without it there is no client component and notices of shown or hidden messages are
 * dropped. The spinner needs no application object.
 */
#include "common/app/AppLookAndFeelHost.h"

#include "common/app/AppBase.h"
#include "common/app/DrawUtils.h"

namespace cmn
{

juce::Component* AppLookAndFeelHost::getClientComponent()
{
    auto* app = AppBase::getInstanceWithoutCreating();
    return app != nullptr ? app->getClientComponent() : nullptr;
}

void AppLookAndFeelHost::messageShown()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->messageShown();
}

void AppLookAndFeelHost::messageHidden()
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
        app->messageHidden();
}

void AppLookAndFeelHost::drawSpinner (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background)
{
    DrawUtils::drawSpinner (g, area, background);
}

void AppLookAndFeelHost::install()
{
    LookAndFeelHost::install (std::make_shared<AppLookAndFeelHost>());
}

} // namespace cmn
