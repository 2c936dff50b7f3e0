#pragma once

#include "editor/devices/classic/BaseZoDevice.h"

namespace dori
{

/** The DU-50V pedal: six effects per patch. Its patches go to no other model. */
class DoriDu50v : public BaseZoDevice
{
public:
    static constexpr int sysExId = 0x58;
    static constexpr int modelIndex = 1;

    DoriDu50v (KivDeviceManager* manager, const juce::String& name);
    ~DoriDu50v() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriDu50v)
};

} // namespace dori
