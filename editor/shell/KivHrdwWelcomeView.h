#pragma once

#include "common/app/WelcomeViewBase.h"
#include "editor/devices/KivHrdwDeviceManager.h"

namespace dori
{

/** The view shown while no pedal is open. */
class KivHrdwWelcomeView : public cmn::WelcomeViewBase
{
public:
    explicit KivHrdwWelcomeView (std::shared_ptr<KivHrdwDeviceManager> deviceManager);
    ~KivHrdwWelcomeView() override;

    void paint (juce::Graphics&) override;

private:
    std::shared_ptr<KivHrdwDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHrdwWelcomeView)
};

} // namespace dori
