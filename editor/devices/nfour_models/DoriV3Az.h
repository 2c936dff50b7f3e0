#pragma once

#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

/** The V3Az, one of the n pedals. Until the pedal's information replies arrive it counts 150 cells, three
    to a bank, and seven effect units.
*/
class DoriV3Az : public ZxNDevice
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 3;

    static constexpr juce::uint64 modelMask = 4;

    DoriV3Az (KivDeviceManager* manager, const juce::String& name);
    ~DoriV3Az() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 1; }
    std::pair<int, int> getInstrumentFlags() const override { return { 1, 0 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriV3Az)
};

} // namespace dori
