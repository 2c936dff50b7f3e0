#pragma once

#include "editor/devices/nfour_models/DoriFourBase.h"

namespace dori
{

/** The Z1u, one of the FOUR pedals; its identity sub-type is the one every FOUR model holds from
    construction.
*/
class DoriZ1u : public DoriFourBase
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 12;

    static constexpr juce::uint64 modelMask = 16;

    DoriZ1u (KivDeviceManager* manager, const juce::String& name);
    ~DoriZ1u() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 2; }
    std::pair<int, int> getInstrumentFlags() const override { return { 1, 0 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriZ1u)
};

} // namespace dori
