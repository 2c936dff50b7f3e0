#include "editor/shell/KivHrdwWelcomeView.h"
#include "common/app/AppBase.h"

namespace dori
{

KivHrdwWelcomeView::KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
    , deviceSelector (deviceManager.get())
{
    addAndMakeVisible (deviceSelector);

    // The view changes rarely but is painted whenever anything over it moves (a splash, a page slide, a
    // spinner): it keeps a picture of itself, and frames in which it did not change only draw that picture.
    setBufferedToImage (true);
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
