#pragma once

#include "editor/devices/classic/Base1onDevice.h"

namespace dori
{

/** The D1Uva bass pedal, with an expression pedal; its catalogue offers the newer effects only with firmware "1.30". */
class DoriD1Uva : public Base1onDevice
{
public:
    static constexpr int sysExId = 0x66;
    static constexpr int modelIndex = 5;

    /** Its factory patches' descriptions, handed to the description store. */
    static constexpr int descriptionsResource = 45;

    DoriD1Uva (KivDeviceManager* manager, const juce::String& name);
    ~DoriD1Uva() override;

    int getModelIndex() const override { return modelIndex; }
    juce::String getModelCode() const override;
    juce::StringArray getCompatibleModelCodes() const override;
    void initDescManager (std::shared_ptr<KivDescManager>& store) override;
    bool hasExpressionPedal() const override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE (DoriD1Uva)
};

} // namespace dori
