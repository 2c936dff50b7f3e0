#pragma once

#include "editor/devices/nfour_models/DoriFourBase.h"

namespace dori
{

/** The R1Uv, one of the FOUR pedals. It holds the FOUR models' common sub-type until its identity reply
    stores its own.
*/
class DoriR1Uv : public DoriFourBase
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 13;

    static constexpr juce::uint64 modelMask = 32;

    DoriR1Uv (KivDeviceManager* manager, const juce::String& name);
    ~DoriR1Uv() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 2; }
    std::pair<int, int> getInstrumentFlags() const override { return { 1, 0 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriR1Uv)
};

} // namespace dori
