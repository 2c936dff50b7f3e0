#pragma once

#include "editor/devices/classic/BaseDoriDevice.h"

namespace dori
{

/** What the six 1on models share: 100 cells labelled A0 to J9, five effects per patch with a patch volume,
    the 1on effect catalogue, and the refresh of the pedal when the editor mode is left. The model classes add
    only their identity.
*/
class Base1onDevice : public BaseDoriDevice
{
public:
    static constexpr int cellCount = 100;
    static constexpr int maxEffects = 5;

    ~Base1onDevice() override;

    std::shared_ptr<KivEffectFactory> createEffectFactory() override;
    int getCellCount() const override { return cellCount; }
    int getMaxEffects() const override { return maxEffects; }

    /** A letter from A (cells 0 to 9) to J (90 to 99), then the cell's last digit. */
    juce::String getCellNumberText (int cell) const override;

    bool hasPatchVolume() const override { return true; }

    /** Leaving the mode selects the neighbouring cell and the current one again before the off message. */
    void sendEditorModeMessage (bool on, bool immediate) override;

    bool isModelMessage (const juce::MidiMessage&) override { return false; }
    void handleModelMessage (const juce::MidiMessage&, bool) override {}

protected:
    Base1onDevice (KivDeviceManager* manager, int deviceId, const juce::String& name);

private:
    JUCE_DECLARE_NON_COPYABLE (Base1onDevice)
};

} // namespace dori
