#pragma once

#include "common/app/WelcomeViewBase.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"

namespace dori
{

/** The view shown while no pedal is open. */
class KivHrdwWelcomeView : public cmn::WelcomeViewBase
{
public:
    explicit KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> deviceManager);
    ~KivHrdwWelcomeView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    KivHrdwDeviceSelector& getDeviceSelector() { return deviceSelector; }

private:
    std::shared_ptr<KivHrdwDeviceManager> deviceManager;

    // Until the welcome toolbar exists, the view holds the selector itself: it is what opens a found pedal.
    KivHrdwDeviceSelector deviceSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwWelcomeView)
};

} // namespace dori
