#pragma once

#include "editor/devices/core/KivHrdwDevice.h"

#include <atomic>
#include <memory>
#include <vector>

namespace dori
{

class DoriPatchData;

/** What the two classic families (1on and ZivuvOzoru) share over the MIDI side: beside each cell's raw patch
    message it keeps the decoded patch, and answers names, effect chains and the loaded state from it. It also
    swaps the patches of two cells, switches the pedal's tuner with an on-screen panel, and knows the pedal's
    acknowledgement.

    A cell's decoded patch shares the raw message object that the MIDI side keeps for the cell, so editing a
    name or an effect chain rewrites the very bytes that sendPatchData sends.

    The cells and their decoded patches are guarded by the device lock: workers (a restore, the reading)
    store cells while the message thread paints names.
*/
class BaseDoriDevice : public KivHrdwDevice
{
public:
    /** The tuner switch: control change 74 on channel 1, on and off. */
    static constexpr int tunerController = 0x4A;
    static constexpr int tunerOnValue = 0x41;

    /** A switch-on asked for this soon after a tuner panel closed is ignored: the click that closed the
        panel must not open it again.
    */
    static constexpr juce::int64 tunerReopenGuardMs = 499;

    ~BaseDoriDevice() override;

    //==============================================================================
    juce::String getManufacturerName() const override { return "Vora"; }
    int getPatchNameLength() const override { return 10; }

    /** The decoded patch's name; empty for a cell without one. */
    juce::String getCellName (int cell) override;

    /** Hands the name to the cell's decoded patch, which rewrites the cell's message when the name differs.
        Nothing is sent to the pedal.
    */
    void setCellName (int cell, const juce::String& name) override;

    /** Stores the message through the MIDI side and decodes it into the cell's decoded patch, sharing the
        object. A cell outside the list made at opening is ignored (the device may have closed meanwhile).
    */
    void setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data) override;

    bool isCellLoaded (int cell) override;
    void getCellEffects (int cell, KivEffectInfoSet& effects, int* editSlot) override;
    bool setCellEffects (int cell, const KivEffectInfoSet& effects, int selectedEffect) override;

    bool hasTuner() const override { return true; }
    bool isTunerOn() const override { return tunerOn.load(); }

    /** Switches the pedal's tuner; switching it on opens the "Tuner" panel, whose closing switches it off.
        Message thread. The component is not used.
    */
    void toggleTuner (juce::Component* parent) override;

    /** Exchanges the patches of the current cell and the given one: the pedal gets the other cell's patch
        in its edit buffer, then the given cell is selected and gets the current cell's patch. Message thread.
    */
    void swapPatches (int cell) override;

    /** The classic pedals take no store command: every patch written into the edit buffer is saved into the
        current cell. What the store owes the caller is that every write of the current cell's edits has gone
        out: the writes still queued are sent now. False, with the user told, when some could not be sent.
    */
    bool storeCurrentCell (bool immediate) override;

    /** Moving a dragged patch to the current position exchanges the two patches. */
    void insertCellToCurrentCellPos (int cell) override;

    /** Exactly F0 52 00 dd 00 00 F7. */
    bool isAckMessage (const juce::MidiMessage& message) override;

    /** The model's patch message: 134 bytes on the 1on models, 146 or 105 on the ZivuvOzoru ones. */
    int getPatchMessageLength() const override;

    //==============================================================================
    /** The cell's decoded patch; a shared empty pointer for a cell out of range. The catalogue reads it (under
        the device lock) to find the patches that use an effect.
    */
    const std::shared_ptr<DoriPatchData>& getCellPatchData (int cell);

    /** Text of the message's bytes from start up to (not including) end, stopping at a zero byte or at the
        message's end.
    */
    static juce::String readText (const KivRawPresetData& data, int start, int end);

    /** Writes the text into the message at the given positions: characters below 32 (and above 127) become
        spaces, positions past the text's end get spaces, positions outside the message are skipped.
    */
    static void writeText (KivRawPresetData& data, const juce::String& text, const juce::Array<int>& positions);

    /** Decodes the cell's message again (after its bytes were changed from outside). */
    void decodeCell (int cell);

    /** Encodes the cell's decoded patch into its message; true when the bytes changed. */
    bool encodeCell (int cell);

    //==============================================================================
    /** The wall-clock time (ms) at which the last tuner panel closed, for every device; 0 until then. */
    static juce::int64 getTunerPanelClosedTime();

    /** Tests stand the close time back with it, instead of waiting for the guard to pass. */
    static void setTunerPanelClosedTime (juce::int64 milliseconds);

protected:
    /** Only the family classes make it; the device id is the model's SysEx id. */
    BaseDoriDevice (KivDeviceManager* manager, int deviceId, const juce::String& name);

    /** The editor-mode message of both families. Leaving the mode first selects the neighbouring cell and
        then the current one again, 50 ms apart, so the pedal shows the patch it holds rather than the edit
        buffer the editor last wrote; the caller is held at least 110 ms. Not while a job runs (holdJob): it
        selects every cell itself.
    */
    void sendEditorModeMessageWithRefresh (bool on, bool immediate);

    /** In range: 0 <= cell < getCellCount(). */
    bool isCellInRange (int cell) const { return cell >= 0 && cell < getCellCount(); }

private:
    /** The cell's decoded patch or null; under the device lock. */
    DoriPatchData* findPatch (int cell) const;

    // Filled with getCellCount() empty entries by the first stored cell; never shrinks, so references that
    // getCellPatchData hands out stay valid while the device lives.
    std::vector<std::shared_ptr<DoriPatchData>> cellPatches;

    std::atomic<bool> tunerOn{ false };

    // The SysEx id the model class was made with; the identity's id is forgotten at closing.
    const int modelDeviceId;

    JUCE_DECLARE_NON_COPYABLE (BaseDoriDevice)
};

} // namespace dori
