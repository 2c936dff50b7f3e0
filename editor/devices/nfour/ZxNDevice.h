#pragma once

#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNPopup.h"

#include <functional>
#include <memory>
#include <vector>

namespace dori
{

class KivEffectInfo;
class ZxNCellTransfer;
class ZxNExchange;
class ZxNFarewell;
class ZxNInfoReader;
class ZxNMemoryLoadDamper;
class ZxNPatchData;
class ZxNPatchMover;
class ZxNPatchStorer;
class ZxNPedalHolds;
class ZxNPedalReports;
class ZxNPopupHost;

/** The document of one n or FOUR pedal, over the MIDI device.

    The family speaks in request/reply exchanges: every request goes out at once and blocks its thread until the
    pedal answers or the reply wait passes. This class holds the exchange, the family's command set (the three
    information requests, editor and hold modes, the memory hold, tempo and parameters, reading, writing and
    loading patches, the tuner, bank and program selection) and, through ZxNFileSystem, the pedal's file system.

    Exchanges of one pedal never overlap: each takes the device's exchange lock, and a step of the file system
    that needs several messages holds it for all of them. While an exchange waits, the first message that can be
    its reply is taken: the pedal's channel messages, its reports of values, patches and the tuner, identity
    replies and the echo of a value sent without waiting are not.

    Opened for editing, it reads the pedal's layout and every cell, keeps one parsed patch (ZxNPatchData) per
    cell, selects cells through a damper against rapid repeats, sends edits to the pedal's edit memory through a
    second damper, stores patches, watches the connection with an identity request after half a second of
    silence, and remembers the selected cell between runs (the settings key is the model code). What the pedal
    reports on its own (foot switches, knobs, tuner, tempo, rhythm) changes the cells here.

    A cell whose patch does not parse keeps its bytes as they came and is refused for editing until a patch
    that parses replaces it: rebuilding a chain that was never read would send the pedal a damaged patch.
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
    /** How long the message thread waits for a store or an immediate load before its window shows. */
    static constexpr int exchangeWindowAfterMs = 20;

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

    /** Selections closer than this are merged: the first goes at once, the last this long after its request. */
    static constexpr int selectionDamperMs = 400;

    /** Edits reach the edit memory this long after the last one, once the device is current. */
    static constexpr int editDamperMs = 200;

    /** Silence after which the keepalive asks for the identity, and the wait for its answer. */
    static constexpr int keepaliveSilenceMs = 500;

    /** A tuner popup does not reopen within this time of closing. */
    static constexpr int tunerReopenGuardMs = 500;

    static constexpr const char* connectionLostText = "Device \"_DEVICE_\": connection lost or can't be made";
    static constexpr const char* unreadableCellText =
        "The patch in cell _CELL_ could not be read (_ERROR_): it can't be edited until it is replaced.";

    /** Probing works as for any pedal, and the probed ports stay open for the family's exchanges. */
    juce::Result connectDevice (int newOutputIndex, int newInputIndex, bool probeOnly) override;

    std::shared_ptr<KivEffectFactory> createEffectFactory() override;
    std::shared_ptr<KivDescManager> createDescManager() override;

    /** Writes the current cell back to the pedal and remembers it, when it is a real cell; then closes. */
    void closeDevice() override;

    /** Memory figures, the edit damper, and the remembered cell selected. */
    void handleDeviceDataLoaded() override;

    /** The pedal selects the program's current cell (unless it has gone silent): a restore writes each cell by
        its address and moves only the program's current cell, leaving the pedal on its own cell with the last
        record sent in its edit memory.
    */
    void endBackupRestore() override;
    void broadcastDeviceChange() override;

    int getModelIndex() const override { return traits.modelIndex; }
    juce::StringArray getCompatibleModelCodes() const override { return traits.compatibleCodes; }
    juce::String getCellNumberText (int cell) const override;
    juce::String getCellName (int cell) override;
    void setCellName (int cell, const juce::String& name) override;
    juce::String getCellDescription (int cell) override;
    void setCellDescription (int cell, const juce::String& description) override;
    const std::shared_ptr<KivRawPresetData>& getCellRawData (int cell) override;
    void getCellEffects (int cell, KivEffectInfoSet& effects, int* position) override;

    /** Refused, with a message, for a cell whose patch could not be read. */
    bool setCellEffects (int cell, const KivEffectInfoSet& effects, int position) override;

    bool hasPatchVolume() const override { return true; }
    bool supportsEffectInstall() const override { return true; }
    double getMemoryUsagePercent() const override;
    bool hasTuner() const override { return hasFeatures(); }
    bool hasRhythm() const override { return hasFeatures(); }
    bool hasTapTempo() const override { return hasFeatures(); }
    bool isTunerOn() const override;
    bool isRhythmOn() const override;
    bool isTapTempoOn() const override;
    void toggleTuner (juce::Component* parent) override;
    void toggleRhythm (juce::Component* parent) override;
    void toggleTapTempo (juce::Component* parent) override;
    double getCellDspLoad (int cell) const override;

    void selectCell (int cell, bool force) override;
    void sendPatchData (bool immediate, std::shared_ptr<KivRawPresetData> data) override;
    /** The current cell's patch stored in the pedal's cell (ZxNPatchStorer); a failure is shown and the document
        stays modified, except during a restore, which tells the user itself. A store whose answer went missing asks
        the pedal what its cell holds: stored there, it is taken; otherwise the guitarist is told whether the pedal
        kept it or whether that is not known.
    */
    bool storeCurrentCell (bool immediate) override;

    /** The same store, shown to no one: the pedal's acknowledgement with an error code is a refusal, and a patch that
        went out without an answer may have been stored.
    */
    StoreAnswer storeCurrentCellAnswered (bool immediate) override;

    /** readCellPatchData, within the reply wait. */
    bool readCellFromPedal (int cell) override;

    /** A written patch stays in the pedal's edit memory until a store; a selection drops it. */
    bool keepsEveryPatchWrite() const override { return false; }

    /** Exchanges the current cell's patch with the cell's, on the pedal first. */
    void swapPatches (int cell) override;

    /** Moves the current patch to the cell, the patches between one place towards it. */
    void insertCellToCurrentCellPos (int cell) override;

    //==============================================================================
    /** Runs work here, or from the message thread on a worker behind a window shown once it has taken
        exchangeWindowAfterMs (cmn::ProgressWindowThread::runWork).
    */
    void waitOffMessageThread (const juce::String& title, const std::function<void()>& work);

    /** The cell's parsed patch (a shared empty entry out of range). Under the device lock. */
    const std::shared_ptr<ZxNPatchData>& getCellPatchData (int cell) const;
    void setCellPatchData (int cell, const std::shared_ptr<ZxNPatchData>& patch);
    void createCellPatchData (int cell, const std::shared_ptr<KivRawPresetData>& data);

    /** Whether the cell's patch parsed. */
    bool isCellReadable (int cell) const;

    /** For a device made only to read patches with: the identity a pedal of the model would give. */
    void setReadingIdentity (int subType, const juce::String& firmware);

    /** Tests only: how long a keepalive probe waits (keepaliveSilenceMs by default). */
    void setKeepaliveSilence (int milliseconds) { keepaliveSilence = milliseconds; }

    /** The bank last reported by the pedal (controller 32), and the MIDI bank its next echo is read in: the one
        it last reported (controller 0), or the one of the program's last selection.
    */
    int getReportedBank() const { return reportedBank.load(); }
    int getReportedMidiBank() const { return reportedMidiBank.load(); }

    //==============================================================================
    // Popups (message thread).

    void showTunerPopup (bool show, bool switchPedalTuner, juce::Component* parent);
    void openTunerPopup (bool switchPedalTuner, juce::Component* parent);
    void showTapTempoPopup (bool show, juce::Component* parent);
    void showRhythmPopup (bool show, juce::Component* parent, bool sendState);
    ZxNPopup* getPopup() const;

    /** Closes the open popup, if any. */
    void closePopup();

    static const juce::StringArray& getTunerNoteNames();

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

    /** The hold mode (52 / 53), which takes the editor mode off while held and back on when released. Nothing is
        sent while the pedal has gone silent; a release owed so, or after a hold whose answer went missing, goes as
        the memory hold's does.
    */
    juce::Result switchEditorMode (bool on, bool immediate) override;

    /** Counted memory hold: 56 when the count becomes 1 (also on the way down), 57 when it becomes 0; counted,
        but not sent, while the pedal has gone silent. A 57 the pedal did not answer, or did not get because it looked
        silent, stays owed until the pedal speaks again (the keepalive sends it) or the device is closed.
    */
    void lockDeviceMemory (bool release) override;

    /** Effect modules, through the catalogue (ZxNEffectFactory): started behind a progress window. */
    bool isEffectInstallable (int id) override;
    bool installEffect (int id, IDeviceMemoryHandler* handler) override;
    bool uninstallEffect (int id, IDeviceMemoryHandler* handler) override;

    /** The family tells its current cell without being asked. */
    void requestCurrentCellNumber (bool) override {}

    //==============================================================================
    // The MIDI device's operations that the family replaces.

    /** The pedal's messages: a sign of life; its own reports while the editor is not held; then the reply slot. */
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    /** The keepalive: an identity request after half a second of silence, the connection lost when that too
        goes unanswered. The classic send queue and poll do not run.
    */
    void timerCallback() override;

    /** The 15-byte identity reply: F0 7E xx 06 02 52 ... (any channel). */
    bool isIdentityResponse (const juce::MidiMessage& message) override;

    /** VDL Info, Patch Info, AdvPatch Info, then the file-system information; the first failure is returned. */
    juce::Result readDeviceInfo() override;

    /** The editor-mode exchange; its result is dropped. */
    void sendEditorModeMessage (bool on, bool immediate) override;

    /** Reads the cell with the editor held: on the calling worker, or on the message thread when asked there. */
    void handleCellDataRequest (int cell, bool immediate) override;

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

    /** The same with a wait of the caller's (at least 1 ms) instead of the reply wait. */
    juce::Result sendAndWaitResponse (const juce::MidiMessage& request, juce::MidiMessage& reply, int milliseconds);

    /** The waiting half of the exchange. */
    juce::Result waitDeviceResponse (int milliseconds, juce::MidiMessage& reply);

    /** An acknowledgement: exactly F0 52 00 6E xx code F7; code 0 is success, 1 to 12 have their texts. */
    static juce::Result checkDeviceResponse (const juce::MidiMessage& reply);

    /** The failure text of an acknowledgement code (1 to 127). */
    static juce::String getAcknowledgementText (int code);

    /** A SysEx message F0 52 00 6E <command>. */
    bool isReplyTo (const juce::MidiMessage& reply, int command) const;

    /** A patch data message (45), as Get Patch Data is answered; its addresses and CRC are not looked at. */
    bool isPatchDataReply (const juce::MidiMessage& reply) const;

    /** A reply with command byte 00, as a written patch is answered; its code is checkDeviceResponse's. */
    bool isAcknowledgementReply (const juce::MidiMessage& reply) const;

    /** Held by every exchange; hold it over several exchanges that must follow each other unbroken. Never
        take the device lock while holding it.
    */
    juce::CriticalSection& getExchangeLock() const;

    /** Tests only: how long an exchange waits (replyWaitMs by default). */
    void setReplyWait (int milliseconds);

    //==============================================================================
    // Information and modes.

    juce::Result requestVdlInfo();
    juce::Result requestPatchInfo();
    juce::Result requestAdvPatchInfo();

    /** The editor (PC) mode, 50 / 51; on also reads the tempo. Nothing when lost or already so. */
    juce::Result switchEditorModeAndWait (bool on);

    bool isPcMode() const { return pcMode.load(); }

    /** A request went unanswered (an exchange's reply wait or the keepalive's) and the pedal has sent nothing
        since: the holds, loads and stores that would only wait out another reply wait are not sent. A pedal that
        lost one reply but still speaks is sent them again, so that it is not left held.
    */
    bool hasGoneSilent() const { return unanswered.load(); }

    /** Whether the pedal was lost to a silence of its own: a reply wait it let pass whole, a cell it did not give, or
        the keepalive's probe unanswered. A wait the guitarist stopped (a job's window cancelled, a quit) counts the
        pedal lost only until it next speaks: it may answer late, and then still listens.
    */
    bool isLostToSilence() const;

    /** How many waits gave up because their thread was asked to stop, not because the pedal stayed silent. */
    int getStoppedGiveUps() const;

    /** For a job after one of its answers went missing: whether the pedal still listens, before anything more is
        written to it or waited for. The system state (64 0A), which the pedal answers at once, is asked with the
        keepalive's short wait, and asked again once: a single answer lost on the cable would otherwise leave a pedal
        that still listens with the job's writes not put back, and held. False at once for a closed device. A release
        of a hold asks only once (see ZxNPedalHolds).
    */
    bool stillAnswers (int attempts = 2);
    bool isHoldMode() const { return holdMode.load(); }
    int getMemoryHoldCount() const;

    //==============================================================================
    // Tempo, parameters, patches.

    juce::Result setTempo (int bpm);
    int getTempo() const { return tempo.load(); }

    /** setTempo from the setting sender's thread: a knob or a tap does not wait on the pedal's answer, and a run of
        them sends the latest tempo.
    */
    void sendTempoLater (int bpm);

    /** setPedalTuner from the setting sender's thread, the latest of a run. A tuner this program switched on and
        has not seen switched off is switched off by the close, with its other farewells.
    */
    void switchPedalTunerLater (bool on);

    /** Whether a setting is queued or on its way to the pedal. Any thread. */
    bool isSendingSettings() const;

    /** Reads the tempo between switching the editor mode on and off (50, 64 0A, 51), all three unbroken by
        other exchanges; the editor mode is off afterwards. Off is sent even when the read failed, unless the
        pedal was lost. Nothing is sent to a pedal already lost, as for every editor-mode switch.
    */
    juce::Result readTempoInEditorMode();

    /** 64 03 00 <unit> <parameter + 2> <value in two 7-bit groups>; with waiting, the echo must come back. */
    juce::Result setParameter (int unit, int parameter, int value, bool waitForReply);

    /** Reads a cell into the device; a failure marks the pedal lost. The cell event is signalled either way. */
    juce::Result readCellPatchData (int cell);

    /** Stores a patch in the pedal's cell (45 -> acknowledgement). */
    juce::Result writeCellPatchData (int cell, const KivRawPresetData& patch);

    /** Sends the cell's patch into the pedal's edit memory (28 -> acknowledgement); fails at once while the
        pedal has gone silent, as the next one does.
    */
    juce::Result loadPatchToDeviceMemory (int cell);

    /** Sends the given patch into the pedal's edit memory (28 -> acknowledgement); no cell changes. */
    juce::Result loadPatchDataToDeviceMemory (const KivRawPresetData& patch);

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

    /** B0 00 <MIDI bank>, B0 20 <bank>, C0 <index>, whatever the current cell. */
    juce::Result reselectCell (int cell);

    /** 64 0B / 64 0C; only a time-out fails. */
    juce::Result setPedalTuner (bool on);

    //==============================================================================
    // The pedal's file system (ZxNFileSystem).

    juce::Result findFile (const juce::String& name, juce::uint32& size, juce::String& foundName)
    {
        return fileSystem->findFile (name, size, foundName);
    }
    bool fileExists (const juce::String& name, juce::uint32* size) { return fileSystem->fileExists (name, size); }
    juce::Result openFile (const juce::String& name, bool forReading, juce::uint32& handle)
    {
        return fileSystem->openFile (name, forReading, handle);
    }
    juce::Result closeFile (juce::uint32 handle) { return fileSystem->closeFile (handle); }
    juce::Result readFile (juce::uint32 handle, juce::int64 size, juce::MemoryBlock& out)
    {
        return fileSystem->readFile (handle, size, out);
    }
    juce::Result readWholeFile (const juce::String& name, juce::MemoryBlock& out)
    {
        return fileSystem->readWholeFile (name, out);
    }
    juce::Result writeFile (const juce::String& name, const juce::MemoryBlock& data,
                            const std::function<bool()>& shouldStop = {})
    {
        return fileSystem->writeFile (name, data, shouldStop);
    }
    juce::Result deleteFile (const juce::String& name) { return fileSystem->deleteFile (name); }
    juce::Result fileListFlush() { return fileSystem->fileListFlush(); }
    juce::Result getFileSystemInfo() { return fileSystem->getFileSystemInfo(); }
    juce::Result getMemoryUsage (juce::uint32& total, juce::uint32& available);

    /** Reads the memory figures into the device (0 when the request fails), then tells the device manager. */
    void refreshMemoryUsage();

    /** The memory figures read into the device (0 when the request fails), nobody told. Any thread. */
    void readMemoryUsage();

    /** Tells the device manager and the listeners that the memory figures changed. */
    void tellMemoryUsage();

    /** The memory figures, read on the reading's worker once the cells are. */
    void readAfterCells() override;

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

    /** What tells the models apart beyond their class constants. */
    struct ModelTraits
    {
        int modelIndex = 0;
        juce::StringArray compatibleCodes;
        const char* featureFirmware = "9.99"; ///< tuner, rhythm and tap tempo from this firmware on
    };

    void setModelTraits (ModelTraits newTraits) { traits = std::move (newTraits); }

    /** Tuner, rhythm and tap tempo: the firmware is at least the model's threshold (text order). */
    bool hasFeatures() const { return getFirmwareVersion().compare (traits.featureFirmware) >= 0; }

    std::atomic<int> cellCount{ defaultCellCount };
    std::atomic<int> cellsPerBank{ defaultCellsPerBank };
    std::atomic<int> maxEffects{ defaultMaxEffects };
    std::atomic<int> cellsPerMidiBank{ defaultCellsPerMidiBank };
    std::atomic<int> patchDataSize{ defaultPatchDataSize };

private:
    friend class ZxNCellTransfer;
    friend class ZxNExchange;
    friend class ZxNFarewell;
    friend class ZxNFileSystem;
    friend class ZxNInfoReader;
    friend class ZxNMemoryLoadDamper;
    friend class ZxNPatchMover;
    friend class ZxNPatchStorer;
    friend class ZxNPedalHolds;
    friend class ZxNPedalReports;

    /** The message F0 52 00 6E <bytes> F7. */
    static juce::MidiMessage makeRequest (std::initializer_list<int> bytes);

    /** Sends on the output, one sender at a time; optionally pauses afterwards (sends that get no reply). */
    void sendToPedal (const juce::MidiMessage& message, bool pauseAfter);

    /** What a time-out does: the pedal counts as lost and the device manager is told, unless a job runs (holdJob),
        whose own wait decides. A wait given up because its thread was asked to stop counts the pedal lost only until
        it next speaks, and tells nobody: the keepalive finds a pedal that stays silent.
    */
    void handleTimeout (bool stopped);

    /** Raises the lost count; one raised by a stopped wait is taken back when the pedal next speaks. */
    void countLoss (bool stopped);

    /** The pedal spoke: a loss a stopped wait counted is taken back. */
    void forgiveStoppedLosses();

    /** Under the output's send lock: what changes the edit memory, and the current-patch requests
        (ZxNPedalReports).
    */
    void noteEditBufferSend (const juce::MidiMessage& message) override;

    void splitCell (int cell, int& midiBank, int& bank, int& index) const;

    /** reselectCell's messages (none for a cell without an address); the MIDI bank they name counts as told. */
    std::vector<juce::MidiMessage> makeReselection (int cell);

    /** 50 or 51 and its acknowledgement; the stored editor mode follows only a success. */
    juce::Result exchangeEditorMode (bool on);

    /** 64 0A -> 64 09 <tempo>: the tempo is stored. */
    juce::Result readSystemState();

    std::unique_ptr<ZxNFileSystem> fileSystem;

    std::unique_ptr<ZxNExchange> exchange;
    std::unique_ptr<ZxNInfoReader> infoReader;
    std::unique_ptr<ZxNCellTransfer> cellTransfer;
    std::unique_ptr<ZxNPopupHost> popupHost;

    std::atomic<bool> pcMode{ false };
    std::atomic<bool> holdMode{ false };

    std::atomic<int> tempo{ 0 };

    std::atomic<juce::uint32> totalMemory{ 0xFFFFFFFFu };
    std::atomic<juce::uint32> availableMemory{ 0 };

    ModelTraits traits;

    /** The cell vector, made with the cell count on the first store. Under the device lock. */
    std::vector<std::shared_ptr<ZxNPatchData>> cellPatches;
    std::unique_ptr<ZxNMemoryLoadDamper> memoryLoadDamper;
    std::unique_ptr<ZxNPatchMover> patchMover;
    std::unique_ptr<ZxNPedalReports> pedalReports;
    std::unique_ptr<ZxNPedalHolds> holds;
    std::unique_ptr<ZxNFarewell> farewell;
    std::unique_ptr<ZxNPatchStorer> patchStorer;

    std::atomic<juce::uint32> probeTime{ 0 };
    std::atomic<int> keepaliveSilence{ keepaliveSilenceMs };
    std::atomic<bool> unanswered{ false };

    // How much of the lost count stopped waits raised, which the pedal's next message takes back; and every loss
    // ever counted, which only grows. Both change with the lost count under lossLock.
    mutable juce::SpinLock lossLock;
    std::atomic<int> lostByStop{ 0 };
    std::atomic<int> lossesCounted{ 0 };
    std::atomic<int> reportedBank{ 0 };
    std::atomic<int> reportedMidiBank{ 0 };
    /** The MIDI bank of the last bank select sent: the pedal starts in the first, and closing leaves it there. */
    std::atomic<int> toldMidiBank{ 0 };

    /** Program changes sent and received: each one reloads the pedal's edit buffer from a cell. */
    std::atomic<juce::uint32> selectionCount{ 0 };
    /** A patch went to the edit memory since the last program change sent, or the last cell the pedal reported
        was taken.
    */
    std::atomic<bool> loadSentSinceSelection{ false };
    // The selections sent or reported as the last load into the edit memory left (ZxNMemoryLoadDamper).
    std::atomic<juce::uint32> selectionsAtLastLoad{ 0 };

    std::shared_ptr<ZxNDevice> sharedSelf();

    /** Makes the cell current after the pedal reported it (message thread, under the device lock). When a patch
        went to the edit memory since the last selection sent or taken, it may have reached the pedal after the
        pedal switched, so the cell is selected on the pedal once more, which reloads what it keeps there.
    */
    void takeReportedCell (int cell);

    /** Shows the failure on the message thread, later; safe from any thread. */
    static void showError (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (ZxNDevice)
};

} // namespace dori
