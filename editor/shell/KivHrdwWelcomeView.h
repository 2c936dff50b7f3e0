#pragma once

#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "editor/toolbars/KivWelcomeToolbar.h"
#include "editor/welcome/KivHrdwAppInfoPanel.h"
#include "editor/welcome/KivHrdwHowToUsePanel.h"
#include "editor/welcome/KivHrdwPromotionPanel.h"
#include "editor/welcome/KivHrdwSupportedDevicesPanel.h"
#include "editor/welcome/KivWelcomeViewBase.h"

namespace dori
{

/** The view shown while no pedal is open: how to connect one, which pedals and firmware the program takes,
    the program's name and version, and the maker's other programs, under the welcome toolbar.
*/
class KivHrdwWelcomeView : public KivWelcomeViewBase
{
public:
    explicit KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> deviceManager);
    ~KivHrdwWelcomeView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The toolbar's selector: it is what opens a found pedal. */
    KivHrdwDeviceSelector& getDeviceSelector() { return *toolbar.getSelector(); }

    KivWelcomeToolbar& getToolbar() { return toolbar; }
    KivHrdwAppInfoPanel& getAppInfoPanel() { return *appInfoPanel; }
    KivHrdwHowToUsePanel& getHowToUsePanel() { return *howToUsePanel; }
    KivHrdwSupportedDevicesPanel& getSupportedDevicesPanel() { return *supportedDevicesPanel; }
    KivHrdwPromotionPanel& getPromotionPanel() { return *promotionPanel; }

private:
    std::shared_ptr<KivHrdwDeviceManager> deviceManager;
    KivWelcomeToolbar toolbar;
    std::shared_ptr<KivHrdwAppInfoPanel> appInfoPanel;
    std::shared_ptr<KivHrdwHowToUsePanel> howToUsePanel;
    std::shared_ptr<KivHrdwSupportedDevicesPanel> supportedDevicesPanel;
    std::shared_ptr<KivHrdwPromotionPanel> promotionPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwWelcomeView)
};

} // namespace dori
