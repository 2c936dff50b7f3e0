#include "editor/shell/KivHrdwWelcomeView.h"
#include "common/app/AppBase.h"

namespace dori
{

KivHrdwWelcomeView::KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
{
}

KivHrdwWelcomeView::~KivHrdwWelcomeView() = default;

void KivHrdwWelcomeView::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

} // namespace dori
