#include "editor/shell/KivHrdwWelcomeView.h"
#include "common/app/AppBase.h"

namespace dori
{

KivHrdwWelcomeView::KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
    , deviceSelector (deviceManager.get())
{
    addAndMakeVisible (deviceSelector);
}

KivHrdwWelcomeView::~KivHrdwWelcomeView() = default;

void KivHrdwWelcomeView::paint (juce::Graphics& g)
{
    g.fillAll (cmn::AppBase::getLookAndFeel().windowBackgroundColour);
}

void KivHrdwWelcomeView::resized()
{
    deviceSelector.setBounds (getLocalBounds().removeFromTop (40).withSizeKeepingCentre (320, 28));
}

} // namespace dori
