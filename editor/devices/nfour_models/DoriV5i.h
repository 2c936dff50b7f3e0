#pragma once

#include "editor/devices/nfour/ZxNDevice.h"

namespace dori
{

/** The V5i, one of the n pedals. Until the pedal's information replies arrive it counts 200 cells, four
    to a bank, and nine effect units.
*/
class DoriV5i : public ZxNDevice
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 0;

    static constexpr juce::uint64 modelMask = 1;

    DoriV5i (KivDeviceManager* manager, const juce::String& name);
    ~DoriV5i() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 1; }
    std::pair<int, int> getInstrumentFlags() const override { return { 1, 0 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriV5i)
};

} // namespace dori
