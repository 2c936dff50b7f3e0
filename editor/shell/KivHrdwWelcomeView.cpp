#include "editor/shell/KivHrdwWelcomeView.h"

#include "common/app/AppBase.h"

namespace dori
{

namespace
{
constexpr int checkForUpdatesCommand = 10039;

/** The update-check link: its text is the command's short name, a click posts the command. */
class UpdateCheckLink : public juce::HyperlinkButton
{
public:
    UpdateCheckLink()
        : juce::HyperlinkButton (getCommandName(), {})
    {
        setTooltip ({});
        setFont (cmn::AppBase::getLookAndFeel().defaultFont, false, juce::Justification::bottomLeft);
        setSize (10, juce::roundToInt (1.7 * cmn::AppBase::getFontHeightUnit()));
        changeWidthToFitText();
    }

    void clicked() override { cmn::AppBase::postCommand (checkForUpdatesCommand, true); }

private:
    static juce::String getCommandName()
    {
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            if (auto* commands = app->getCommandManager())
                if (auto name = commands->getNameOfCommand (checkForUpdatesCommand); name.isNotEmpty())
                    return name;

        return "Check for updates";
    }
};
} // namespace

KivHrdwWelcomeView::KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
    , toolbar (deviceManager.get())
    , appInfoPanel (std::make_shared<KivHrdwAppInfoPanel> (std::make_unique<UpdateCheckLink>()))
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
