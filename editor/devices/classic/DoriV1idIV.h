#pragma once

#include "editor/devices/classic/Base1onDevice.h"

namespace dori
{

/** The V1id-IV guitar pedal; it shares its online model number and built-in descriptions with the Z1ed. */
class DoriV1idIV : public Base1onDevice
{
public:
    static constexpr int sysExId = 0x71;
    static constexpr int modelIndex = 6;

    /** Its factory patches' descriptions, handed to the description store. */
    static constexpr int descriptionsResource = 46;

    DoriV1idIV (KivDeviceManager* manager, const juce::String& name);
    ~DoriV1idIV() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    void initDescManager (std::shared_ptr<KivDescManager>& store) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DoriV1idIV)
};

} // namespace dori
