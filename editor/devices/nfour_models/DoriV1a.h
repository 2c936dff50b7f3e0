#pragma once

#include "editor/devices/nfour_models/DoriFourBase.h"

namespace dori
{

/** The V1a, one of the FOUR pedals. It holds the FOUR models' common sub-type until its identity reply
    stores its own.
*/
class DoriV1a : public DoriFourBase
{
public:
    /** The sub-type of the pedal's identity reply, by which the device manager makes this class. */
    static constexpr int identitySubType = 14;

    static constexpr juce::uint64 modelMask = 64;

    DoriV1a (KivDeviceManager* manager, const juce::String& name);
    ~DoriV1a() override;

    /** The model code of the model's identity record. */
    juce::String getModelCode() const override;

    juce::uint64 getModelMask() const override { return modelMask; }
    int getFamilyType() const override { return 2; }
    std::pair<int, int> getInstrumentFlags() const override { return { 0, 1 }; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriV1a)
};

} // namespace dori
