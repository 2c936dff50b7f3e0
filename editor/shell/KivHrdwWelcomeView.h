#pragma once

#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/shell/KivHrdwDeviceSelector.h"
#include "editor/welcome/KivHrdwAppInfoPanel.h"
#include "editor/welcome/KivHrdwHowToUsePanel.h"
#include "editor/welcome/KivHrdwPromotionPanel.h"
#include "editor/welcome/KivHrdwSupportedDevicesPanel.h"
#include "editor/welcome/KivWelcomeViewBase.h"

namespace dori
{

/** The view shown while no pedal is open: how to connect one, which pedals and firmware the program takes,
    the program's name and version, and the maker's other programs.
*/
class KivHrdwWelcomeView : public KivWelcomeViewBase
{
public:
    explicit KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> deviceManager);
    ~KivHrdwWelcomeView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    KivHrdwDeviceSelector& getDeviceSelector() { return deviceSelector; }
    KivHrdwAppInfoPanel& getAppInfoPanel() { return *appInfoPanel; }
    KivHrdwHowToUsePanel& getHowToUsePanel() { return *howToUsePanel; }
    KivHrdwSupportedDevicesPanel& getSupportedDevicesPanel() { return *supportedDevicesPanel; }
    KivHrdwPromotionPanel& getPromotionPanel() { return *promotionPanel; }

private:
    std::shared_ptr<KivHrdwDeviceManager> deviceManager;

    // Until the welcome toolbar exists, the view holds the selector itself, in the toolbar's strip: it is what
    // opens a found pedal.
    KivHrdwDeviceSelector deviceSelector;

    std::shared_ptr<KivHrdwAppInfoPanel> appInfoPanel;
    std::shared_ptr<KivHrdwHowToUsePanel> howToUsePanel;
    std::shared_ptr<KivHrdwSupportedDevicesPanel> supportedDevicesPanel;
    std::shared_ptr<KivHrdwPromotionPanel> promotionPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwWelcomeView)
};

} // namespace dori
