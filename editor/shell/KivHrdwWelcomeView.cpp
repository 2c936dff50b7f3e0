#include "editor/shell/KivHrdwWelcomeView.h"

#include "common/app/AppBase.h"
#include "editor/lobby/KivCheckForUpdatesButton.h"

namespace dori
{

KivHrdwWelcomeView::KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
    , toolbar (deviceManager.get())
    , appInfoPanel (std::make_shared<KivHrdwAppInfoPanel> (
          std::make_unique<KivCheckForUpdatesButton> (KivLinkButton::Width::fittedWhenPlaced)))
    , howToUsePanel (std::make_shared<KivHrdwHowToUsePanel>())
    , supportedDevicesPanel (std::make_shared<KivHrdwSupportedDevicesPanel>())
    , promotionPanel (std::make_shared<KivHrdwPromotionPanel>())
{
    addAndMakeVisible (toolbar);
    addAndMakeVisible (*appInfoPanel);
    addAndMakeVisible (*howToUsePanel);
    addAndMakeVisible (*supportedDevicesPanel);
    addAndMakeVisible (*promotionPanel);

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
    auto r = getLocalBounds();
    const auto take = [&r] (int amount) { return r.removeFromTop (juce::jmin (amount, r.getHeight())); };

    if (toolbar.isVisible())
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            toolbar.setBounds (take (app->getToolbarHeight()));

    appInfoPanel->setBounds (take (KivHrdwAppInfoPanel::getPreferredHeight()));
    promotionPanel->setBounds (
        r.removeFromBottom (juce::jmin (KivHrdwPromotionPanel::getPreferredHeight(), r.getHeight())));
    howToUsePanel->setBounds (r.removeFromLeft (r.getWidth() / 2));
    supportedDevicesPanel->setBounds (r);
}

} // namespace dori
