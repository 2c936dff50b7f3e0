#pragma once

#include "editor/devices/nfour_models/DoriFourBase.h"

namespace dori
{

/** The R1Ov, one of the FOUR pedals. It holds the FOUR models' common sub-type until its identity reply
    stores its own.
*/
class DoriR1Ov : public DoriFourBase
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 15;

    static constexpr juce::uint64 modelMask = 128;

    DoriR1Ov (KivDeviceManager* manager, const juce::String& name);
    ~DoriR1Ov() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 2; }
    std::pair<int, int> getInstrumentFlags() const override { return { 0, 1 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriR1Ov)
};

} // namespace dori
