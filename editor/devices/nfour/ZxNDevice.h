#pragma once

#include "editor/devices/core/KivHrdwDevice.h"

#include <memory>

namespace dori
{

class ZxNFileSystem;

/** The document of one n or FOUR pedal, over the MIDI device.

    The family speaks in request/reply exchanges: every request goes out at once and blocks its thread until the
    pedal answers or the reply wait passes. This class holds the exchange, the family's command set (the three
    information requests, editor and hold modes, the memory hold, tempo and parameters, reading, writing and
    loading patches, the tuner, bank and program selection) and, through ZxNFileSystem, the pedal's file system.

    Exchanges of one pedal never overlap: each takes the device's exchange lock, and a step of the file system
    that needs several messages holds it for all of them. While an exchange waits, the first message that can be
    its reply is taken: the pedal's channel messages, its reports of values, patches and the tuner, identity
    replies and the echo of a value sent without waiting are not.

    Opening for editing is not offered yet: the device is found and identified, and its transport works on a
    probed device (whose ports stay open), but the patches of this family are not kept yet, so a full opening
    is refused after the identity with a message that says so.
*/
class ZxNDevice : public KivHrdwDevice
{
public:
    /** The family's SysEx device id; every model shares it and the sub-type tells them apart. */
    static constexpr int familyDeviceId = 0x6E;

    /** The device timer's interval of the family (its keepalive rhythm). */
    static constexpr int familyTimerInterval = 250;

    /** How long an exchange waits for its reply before the pedal counts as lost. */
    static constexpr int replyWaitMs = 5000;

    /** Figures the device holds until the pedal's information replies replace them. */
    static constexpr int defaultCellCount = 150;
    static constexpr int defaultCellsPerBank = 3;
    static constexpr int defaultCellsPerMidiBank = 0;
    static constexpr int defaultMaxEffects = 7;
    static constexpr int defaultPatchDataSize = 736;

    /** Failure texts the user is shown. */
    static constexpr const char* timeoutText = "Device response timeout";
    static constexpr const char* invalidResponseText = "Invalid device response";

    /** Made closed, with device id 0x6E and the given name. */
    ZxNDevice (KivDeviceManager* manager, const juce::String& name);
    ~ZxNDevice() override;

    /** Probing works as for any pedal, and the probed ports stay open for the family's exchanges. A full
        opening stops after the identity with a failure, and the ports are closed again.
    */
    juce::Result openDevice (int newOutputIndex, int newInputIndex, bool probeOnly) override;

    juce::String getManufacturerName() const override { return "VORA"; }
    juce::String getPatchFamilyCode() const override { return "vptc"; }
    int getCellCount() const override { return cellCount.load(); }
    int getCellsPerBank() const override { return cellsPerBank.load(); }
    int getMaxEffects() const override { return maxEffects.load(); }
    int getPatchNameLength() const override { return 10; }
    double getMaxDspLoad() const override { return 250.0; }

    /** Stores the raw patch of a cell below the cell count; the cell list is made on the first store. Empty
        patches and other cells are ignored.
    */
    void setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data) override;

    /** The hold mode (52 / 53), which takes the editor mode off while held and back on when released. */
    juce::Result switchEditorMode (bool on, bool immediate) override;

    /** Counted memory hold: 56 when the count becomes 1 (also on the way down), 57 when it becomes 0. */
    void lockDeviceMemory (bool release) override;

    /** The family's catalogue (ZxNEffectFactory), which also installs and removes effect modules. */
    std::shared_ptr<KivEffectFactory> createEffectFactory() override;
    bool isEffectInstallable (int id) override;
    bool installEffect (int id, IDeviceMemoryHandler* handler) override;
    bool uninstallEffect (int id, IDeviceMemoryHandler* handler) override;
    bool supportsEffectInstall() const override { return true; }

    /** The family tells its current cell without being asked. */
    void requestCurrentCellNumber (bool) override {}

    //==============================================================================
    // The MIDI device's operations that the family replaces.

    /** The family's keepalive is its own exchange; the classic send queue and poll do not run. */
    void timerCallback() override {}

    /** The 15-byte identity reply: F0 7E xx 06 02 52 ... (any channel). */
    bool isIdentityResponse (const juce::MidiMessage& message) override;

    /** VDL Info, Patch Info, AdvPatch Info, then the file-system information; the first failure is returned. */
    juce::Result readDeviceInfo() override;

    /** The editor-mode exchange; its result is dropped. */
    void sendEditorModeMessage (bool on, bool immediate) override;

    void handleCellDataRequest (int, bool) override {}

    /** Asks for the current patch (64 13) at once; the pedal's answer is a report, not a reply. */
    void requestCurrentPatchData (bool immediate) override;

    /** Once the pedal has identified itself every message comes here, on the port's thread: an exchange that
        waits takes it as its reply.
    */
    void handleDeviceResponseAsync (const juce::MidiMessage& message, bool posted) override;

    //==============================================================================
    // Operations the family adds, in their fixed order.

    virtual int getFamilyType() const { return 0; }

    /** Guitar first, bass second; 1 where the model is made for that instrument. */
    virtual std::pair<int, int> getInstrumentFlags() const { return { 0, 0 }; }

    /** The model's bit among the family's models, written into every patch header. */
    virtual juce::uint64 getModelMask() const { return 0; }

    //==============================================================================
    // The exchange.

    /** Sends the request at once and waits for the reply; a time-out marks the pedal lost. */
    juce::Result sendAndWaitResponse (const juce::MidiMessage& request, juce::MidiMessage& reply);

    /** The waiting half of the exchange. */
    juce::Result waitDeviceResponse (int milliseconds, juce::MidiMessage& reply);

    /** An acknowledgement: exactly F0 52 00 6E xx code F7; code 0 is success, 1 to 12 have their texts. */
    static juce::Result checkDeviceResponse (const juce::MidiMessage& reply);

    /** The failure text of an acknowledgement code (1 to 127). */
    static juce::String getAcknowledgementText (int code);

    /** A SysEx message F0 52 00 6E <command>. */
    bool isReplyTo (const juce::MidiMessage& reply, int command) const;

    /** Held by every exchange; hold it over several exchanges that must follow each other unbroken. Never
        take the device lock while holding it.
    */
    juce::CriticalSection& getExchangeLock() const { return exchangeLock; }

    /** Tests only: how long an exchange waits (replyWaitMs by default). */
    void setReplyWait (int milliseconds) { replyWait = juce::jmax (1, milliseconds); }

    //==============================================================================
    // Information and modes.

    juce::Result requestVdlInfo();
    juce::Result requestPatchInfo();
    juce::Result requestAdvPatchInfo();

    /** The editor (PC) mode, 50 / 51; on also reads the tempo. Nothing when lost or already so. */
    juce::Result switchEditorModeAndWait (bool on);

    bool isPcMode() const { return pcMode.load(); }
    bool isHoldMode() const { return holdMode.load(); }
    int getMemoryHoldCount() const;

    //==============================================================================
    // Tempo, parameters, patches.

    juce::Result setTempo (int bpm);
    int getTempo() const { return tempo.load(); }

    /** 64 03 00 <unit> <parameter + 2> <value in two 7-bit groups>; with waiting, the echo must come back. */
    juce::Result setParameter (int unit, int parameter, int value, bool waitForReply);

    /** Reads the patch at this address (46 -> 45). */
    juce::Result getPatchData (int midiBank, int bank, int index, std::shared_ptr<KivRawPresetData>& patch);

    /** Reads a cell into the device; a failure marks the pedal lost. The cell event is signalled either way. */
    juce::Result readCellPatchData (int cell);

    /** Stores a patch in the pedal's cell at this address (45 -> acknowledgement). */
    juce::Result writePatchData (int midiBank, int bank, int index, const KivRawPresetData& patch);
    juce::Result writeCellPatchData (int cell, const KivRawPresetData& patch);

    /** Sends the cell's patch into the pedal's edit memory (28 -> acknowledgement). */
    juce::Result loadPatchToDeviceMemory (int cell);

    /** A patch data message F0 52 00 6E 45 <address> <length> <7-in-8 patch> <crc> F7: the patch, or empty when
        the message is too short, its CRC does not match or the patch's length differs from its length field.
    */
    static std::shared_ptr<KivRawPresetData> parsePatchDataMessage (const juce::uint8* data, int length, int& midiBank,
                                                                    int& bank, int& index);

    //==============================================================================
    // Cell addresses. A pedal that counts 0 cells per bank or per MIDI bank has a single one.

    int cellFromAddress (int midiBank, int bank, int index) const;
    int midiBankOfCell (int cell) const;
    int bankOfCell (int cell) const;
    int indexOfCell (int cell) const;

    int getCellsPerMidiBank() const { return cellsPerMidiBank.load(); }
    int getPatchDataSize() const { return patchDataSize.load(); }

    /** B0 00 <MIDI bank> (only when it differs from the current cell's), B0 20 <bank>, C0 <index>. Nothing is
        sent for a cell whose address does not fit a channel message.
    */
    void sendCellProgramChange (int cell);

    /** B0 00 00, B0 20 <bank>, C0 <index>, whatever the current cell. */
    juce::Result reselectCell (int cell);

    /** 64 0B / 64 0C; only a time-out fails. */
    juce::Result setPedalTuner (bool on);

    //==============================================================================
    // The pedal's file system (ZxNFileSystem).

    juce::Result findFile (const juce::String& name, juce::uint32& size, juce::String& foundName);
    bool fileExists (const juce::String& name, juce::uint32* size);
    juce::Result openFile (const juce::String& name, bool forReading, juce::uint32& handle);
    juce::Result closeFile (juce::uint32 handle);
    juce::Result readFile (juce::uint32 handle, juce::int64 size, juce::MemoryBlock& out);
    juce::Result readWholeFile (const juce::String& name, juce::MemoryBlock& out);
    juce::Result writeFile (const juce::String& name, const juce::MemoryBlock& data);
    juce::Result deleteFile (const juce::String& name);
    juce::Result fileListFlush();
    juce::Result getFileSystemInfo();
    juce::Result getMemoryUsage (juce::uint32& total, juce::uint32& available);

    /** Reads the memory figures into the device (0 when the request fails), then tells the device manager. */
    void refreshMemoryUsage();

    /** 0xFFFFFFFF and 0 until the first reading. */
    juce::uint32 getTotalMemory() const { return totalMemory.load(); }
    juce::uint32 getFreeMemory() const { return availableMemory.load(); }

    //==============================================================================
    /** What the information replies told beyond the layout; kept, not used. */
    struct PedalInfo
    {
        juce::uint32 vdlWord = 0;
        juce::uint64 vdlMask = 0;
        juce::MemoryBlock vdlBlock;
        int vdlByte = 0;
        juce::uint32 patchInfoWord = 1;
        juce::uint64 patchInfoMask = 0;
        int advFlags[2] = { 0, 0 };
    };

    PedalInfo getPedalInfo() const;

protected:
    /** The model's layout until the pedal's information replies say otherwise. */
    void setInitialLayout (int numCells, int cellsInBank, int effects);

    std::atomic<int> cellCount{ defaultCellCount };
    std::atomic<int> cellsPerBank{ defaultCellsPerBank };
    std::atomic<int> maxEffects{ defaultMaxEffects };
    std::atomic<int> cellsPerMidiBank{ defaultCellsPerMidiBank };
    std::atomic<int> patchDataSize{ defaultPatchDataSize };

private:
    friend class ZxNFileSystem;

    /** The message F0 52 00 6E <bytes> F7. */
    static juce::MidiMessage makeRequest (std::initializer_list<int> bytes);

    /** Sends on the output, one sender at a time; optionally pauses afterwards (sends that get no reply). */
    void sendToPedal (const juce::MidiMessage& message, bool pauseAfter);

    /** Exchanges the request; a reply shorter than minLength brings the same request once more. */
    juce::Result requestInfo (const juce::MidiMessage& request, int replyCommand, int minLength,
                              juce::MidiMessage& reply, const char* failureText);

    /** Not the awaited reply: channel messages, identity replies, the pedal's reports (values, the current
        patch, a patch unless a patch was asked for, the tuner unless it was switched), and value-change echoes
        other than that of the change now waiting. Under the reply lock.
    */
    bool isStrayMessage (const juce::MidiMessage& message);

    /** What a time-out does: the pedal counts as lost and the device manager is told. */
    void handleTimeout();

    void splitCell (int cell, int& midiBank, int& bank, int& index) const;

    std::unique_ptr<ZxNFileSystem> fileSystem;

    mutable juce::CriticalSection exchangeLock;

    juce::CriticalSection replyLock;
    juce::WaitableEvent replyEvent;
    juce::MidiMessage replySlot;
    juce::MidiMessage awaitedRequest;
    bool awaitingReply = false;
    bool replyArrived = false;
    std::atomic<int> replyWait{ replyWaitMs };

    std::atomic<bool> pcMode{ false };
    std::atomic<bool> holdMode{ false };
    std::atomic<int> tempo{ 0 };

    mutable juce::CriticalSection memoryHoldLock;
    int memoryHoldCount = 0;

    std::atomic<juce::uint32> totalMemory{ 0xFFFFFFFFu };
    std::atomic<juce::uint32> availableMemory{ 0 };

    mutable juce::CriticalSection infoLock;
    PedalInfo pedalInfo;
    bool patchInfoMaskRead = false;

    JUCE_DECLARE_NON_COPYABLE (ZxNDevice)
};

} // namespace dori
