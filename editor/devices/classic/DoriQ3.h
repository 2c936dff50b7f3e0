#pragma once

#include "editor/devices/classic/BaseZoDevice.h"

namespace dori
{

/** An older model on the ZivuvOzoru base: 100 cells labelled A0 to J9 and three effects per patch. Its
    identity record exists, but the probe never chooses it, so nothing in the program makes one; it shares
    the DU-50V's device id and catalogue.
*/
class DoriQ3 : public BaseZoDevice
{
public:
    static constexpr int sysExId = 0x58;
    static constexpr int modelIndex = 1;

    DoriQ3 (KivDeviceManager* manager, const juce::String& name);
    ~DoriQ3() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    int getCellCount() const override { return 100; }
    int getMaxEffects() const override { return 3; }

    /** A letter from A to J by the cell's tens (clamped), then its last digit. */
    juce::String getCellNumberText (int cell) const override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriQ3)
};

} // namespace dori
