#pragma once

#include "editor/devices/classic/Base1onDevice.h"

namespace dori
{

/** The Z1Are guitar pedal, with an expression pedal. */
class DoriZ1Are : public Base1onDevice
{
public:
    static constexpr int sysExId = 0x64;
    static constexpr int modelIndex = 7;

    /** Its factory patches' descriptions, handed to the description store. */
    static constexpr int descriptionsResource = 47;

    DoriZ1Are (KivDeviceManager* manager, const juce::String& name);
    ~DoriZ1Are() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    void initDescManager (std::shared_ptr<KivDescManager>& store) override;
    bool hasExpressionPedal() const override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriZ1Are)
};

} // namespace dori
