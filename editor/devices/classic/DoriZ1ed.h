#pragma once

#include "editor/devices/classic/Base1onDevice.h"

namespace dori
{

/** The Z1ed guitar pedal. */
class DoriZ1ed : public Base1onDevice
{
public:
    static constexpr int sysExId = 0x63;
    static constexpr int modelIndex = 6;

    /** Its factory patches' descriptions, handed to the description store. */
    static constexpr int descriptionsResource = 46;

    DoriZ1ed (KivDeviceManager* manager, const juce::String& name);
    ~DoriZ1ed() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    void initDescManager (std::shared_ptr<KivDescManager>& store) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriZ1ed)
};

} // namespace dori
