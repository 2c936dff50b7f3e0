#pragma once

#include "editor/devices/classic/BaseZoDevice.h"

namespace dori
{

/** The RU-70ROZ pedal: six effects per patch. Its patches go to no other model. */
class DoriRu70roz : public BaseZoDevice
{
public:
    static constexpr int sysExId = 0x61;
    static constexpr int modelIndex = 3;

    DoriRu70roz (KivDeviceManager* manager, const juce::String& name);
    ~DoriRu70roz() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriRu70roz)
};

} // namespace dori
