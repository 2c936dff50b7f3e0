#pragma once

#include "editor/devices/classic/BaseDoriDevice.h"

namespace dori
{

/** What the ZivuvOzoru models share: 50 cells labelled 01 to 50, six effects per patch, the ZivuvOzoru
    effect catalogue, and the refresh of the pedal when the editor mode is left. The model classes add their
    identity (and the RA-60Z its smaller chain).
*/
class BaseZoDevice : public BaseDoriDevice
{
public:
    static constexpr int cellCount = 50;
    static constexpr int maxEffects = 6;

    ~BaseZoDevice() override;

    std::shared_ptr<KivEffectFactory> createEffectFactory() override;
    int getCellCount() const override { return cellCount; }
    int getMaxEffects() const override { return maxEffects; }

    /** The cell's number counted from 1, two digits up to 09. */
    juce::String getCellNumberText (int cell) const override;

    /** Leaving the mode selects the neighbouring cell and the current one again before the off message. */
    void sendEditorModeMessage (bool on, bool immediate) override;

    bool isModelMessage (const juce::MidiMessage&) override { return false; }
    void handleModelMessage (const juce::MidiMessage&, bool) override {}

protected:
    BaseZoDevice (KivDeviceManager* manager, int deviceId, const juce::String& name);

private:
    JUCE_DECLARE_NON_COPYABLE (BaseZoDevice)
};

} // namespace dori
