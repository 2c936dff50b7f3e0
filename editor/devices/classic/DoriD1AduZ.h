#pragma once

#include "editor/devices/classic/Base1onDevice.h"

namespace dori
{

/** The D1Adu-Z guitar pedal, with an expression pedal; it shares its online model number and built-in descriptions with
 * the Z1Are. */
class DoriD1AduZ : public Base1onDevice
{
public:
    static constexpr int sysExId = 0x73;
    static constexpr int modelIndex = 7;

    /** Its factory patches' descriptions, handed to the description store. */
    static constexpr int descriptionsResource = 47;

    DoriD1AduZ (KivDeviceManager* manager, const juce::String& name);
    ~DoriD1AduZ() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    void initDescManager (std::shared_ptr<KivDescManager>& store) override;
    bool hasExpressionPedal() const override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriD1AduZ)
};

} // namespace dori
