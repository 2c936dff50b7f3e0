#pragma once

#include "editor/devices/core/KivHrdwDevice.h"

namespace dori
{

/** The document of one n or FOUR pedal, over the MIDI device.

    This is the family's least body: the port scan can find, identify and list these pedals, and the model
    objects answer what the rest of the program asks of a model (sub-type, model code, model mask, the cell
    layout the pedal starts with). The family's own request/reply exchanges are not spoken here: the device
    answers the identity request only, sends none of the classic family's requests, and refuses to open
    beyond the identity with a message that says so, closing its ports again.
*/
class ZxNDevice : public KivHrdwDevice
{
public:
    /** The family's SysEx device id; every model shares it and the sub-type tells them apart. */
    static constexpr int familyDeviceId = 0x6E;

    /** The device timer's interval of the family (its keepalive rhythm). */
    static constexpr int familyTimerInterval = 250;

    /** Made closed, with device id 0x6E and the given name. */
    ZxNDevice (KivDeviceManager* manager, const juce::String& name);
    ~ZxNDevice() override;

    /** Probing works as for any pedal. A real opening stops after the identity with the failure of
        readDeviceInfo, and the ports are closed again: nothing here could use them.
    */
    juce::Result openDevice (int newOutputIndex, int newInputIndex, bool probeOnly) override;

    juce::String getManufacturerName() const override { return "VORA"; }
    juce::String getPatchFamilyCode() const override { return "vptc"; }
    int getCellCount() const override { return cellCount; }
    int getCellsPerBank() const override { return cellsPerBank; }
    int getMaxEffects() const override { return maxEffects; }
    int getPatchNameLength() const override { return 10; }
    double getMaxDspLoad() const override { return 250.0; }

    /** The family tells its current cell without being asked. */
    void requestCurrentCellNumber (bool) override {}

    //==============================================================================
    // The classic family's transport, which this family replaces: nothing of it goes to the pedal.

    /** The family's keepalive is its own exchange; the classic send queue and poll do not run. */
    void timerCallback() override {}

    juce::Result readDeviceInfo() override;
    void sendEditorModeMessage (bool, bool) override {}
    void handleCellDataRequest (int, bool) override {}
    void requestCurrentPatchData (bool) override {}

    //==============================================================================
    // Operations the family adds, in their fixed order.

    virtual int getFamilyType() const { return 0; }

    /** Guitar first, bass second; 1 where the model is made for that instrument. */
    virtual std::pair<int, int> getInstrumentFlags() const { return { 0, 0 }; }

    /** The model's bit among the family's models, written into every patch header. */
    virtual juce::uint64 getModelMask() const { return 0; }

protected:
    /** The model's layout until the pedal's information replies say otherwise. */
    void setInitialLayout (int numCells, int cellsInBank, int effects);

    int cellCount = 150;
    int cellsPerBank = 3;
    int maxEffects = 7;

private:
    JUCE_DECLARE_NON_COPYABLE (ZxNDevice)
};

} // namespace dori
