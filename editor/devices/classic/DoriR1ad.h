#pragma once

#include "editor/devices/classic/Base1onDevice.h"

namespace dori
{

/** The R1ad bass pedal; its catalogue offers the newer effects only with firmware "1.30". */
class DoriR1ad : public Base1onDevice
{
public:
    static constexpr int sysExId = 0x65;
    static constexpr int modelIndex = 4;

    /** Its factory patches' descriptions, handed to the description store. */
    static constexpr int descriptionsResource = 44;

    DoriR1ad (KivDeviceManager* manager, const juce::String& name);
    ~DoriR1ad() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    void initDescManager (std::shared_ptr<KivDescManager>& store) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriR1ad)
};

} // namespace dori
