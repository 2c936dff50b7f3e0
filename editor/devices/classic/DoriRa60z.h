#pragma once

#include "editor/devices/classic/BaseZoDevice.h"

namespace dori
{

/** The RA-60Z pedal: four effects per patch, in a shorter patch message. Its patches go to no other model. */
class DoriRa60z : public BaseZoDevice
{
public:
    static constexpr int sysExId = 0x5F;
    static constexpr int modelIndex = 2;

    DoriRa60z (KivDeviceManager* manager, const juce::String& name);
    ~DoriRa60z() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    int getMaxEffects() const override { return 4; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriRa60z)
};

} // namespace dori
