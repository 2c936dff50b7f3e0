#pragma once

#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

/** The V3e, one of the n pedals. Until the pedal's information replies arrive it counts 150 cells, three
    to a bank, and seven effect units.
*/
class DoriV3e : public ZxNDevice
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 2;

    static constexpr juce::uint64 modelMask = 2;

    DoriV3e (KivDeviceManager* manager, const juce::String& name);
    ~DoriV3e() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 1; }
    std::pair<int, int> getInstrumentFlags() const override { return { 1, 0 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriV3e)
};

} // namespace dori
