#pragma once

#include "common/panels/BaseDockingPanel.h"

#include <memory>

namespace dori
{

class KivDevice;
class KivDeviceManager;
class KivEffectFactory;
class KivEffectsListEditor;

/** The editor view's right bar: one page, "Device effects", the effects of the device's catalogue. */
class KivRightSideBar : public cmn::BaseDockingPanel
{
public:
    KivRightSideBar (juce::Component* host, KivDeviceManager* deviceManager, KivDevice* device);
    ~KivRightSideBar() override;

    /** The editor view's favourite toggle: the page sets the rank in the catalogue. */
    void setEffectRank (int effectId, int rank);

    KivEffectsListEditor* getEffectsPage() const { return effectsPage.get(); }

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override;
    int getDefaultThickness() const override;
    int getMinimumThickness() const override { return getDefaultThickness(); }
    int getMaximumThickness() const override { return getDefaultThickness(); }
    int getDefaultState() const override { return 1; }

private:
    KivDeviceManager* deviceManager;
    KivDevice* device;
    std::shared_ptr<KivEffectFactory> effectFactory;
    std::shared_ptr<KivEffectsListEditor> effectsPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivRightSideBar)
};

} // namespace dori
