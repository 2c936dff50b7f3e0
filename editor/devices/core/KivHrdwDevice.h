#pragma once

#include "editor/devices/core/KivCrossingCheck.h"
#include "editor/devices/core/KivPedalWord.h"
#include "editor/devices/midi/MidiInputPort.h"
#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/midi/MidiPortSendLock.h"
#include "editor/document/KivDevice.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

namespace dori
{

/** The MIDI side of a pedal: it opens the pedal's port pair, identifies the pedal, keeps one patch per cell,
    sends its requests through a send queue pumped by a timer, watches the pedal's silence, polls the pedal
    when nothing was sent for a while, and hands every reply to a dispatcher of test/handle pairs.

    Its default bodies speak the SysEx set of the classic families. Threads: replies arrive on the port's
    own thread; until the pedal has identified itself they are handled there (openDevice waits for the
    identity), afterwards they are posted to the message thread. Timer, posted replies and the completion of
    the reading run on the message thread; the reading thread and other workers send at once.

    The port layer's MidiInputPort::Callback stands in for the framework's MIDI input callback.
*/
class KivHrdwDevice
    : public KivDevice
    , public MidiInputPort::Callback
    , public juce::Timer
{
public:
    /** Kinds of the send queue: repeats of one kind collapse, a patch write drops the read-backs before it. */
    enum MessageKind
    {
        identityRequestKind = 1,
        editorModeKind = 2,
        currentCellNumberKind = 3,
        selectCellKind = 4,
        cellDataRequestKind = 5,
        currentPatchRequestKind = 6,
        patchDataKind = 7,
        tunerKind = 10
    };

    /** The queue's timer interval of the classic families, and the timings the timer keeps. */
    static constexpr int defaultTimerInterval = 100;
    static constexpr int repeatDelayMs = 100;
    static constexpr int pauseAfterSendMs = 5;
    static constexpr int identityWaitMs = 2000;
    static constexpr int pollAfterMs = 200;
    static constexpr int silenceLimitMs = 5000;
    static constexpr int lateTickMs = 25;

    /** Counts a busy spell for its lifetime: the silence check and the keepalive probes stand still while
        any exists. Made with a live device; its end touches only the device's shared busy state, so it may
        come on any thread after the device has gone.
    */
    class ScopedBusyState
    {
    public:
        explicit ScopedBusyState (KivHrdwDevice* device);
        ~ScopedBusyState();

    private:
        std::shared_ptr<void> hold;
        JUCE_DECLARE_NON_COPYABLE (ScopedBusyState)
    };

    /** Reads every cell after opening, behind a progress window. */
    class LoadDeviceDataThread;

    /** Made closed; the timer does not run. The device id is the model's SysEx id (its low byte counts). */
    KivHrdwDevice (KivDeviceManager* manager, int deviceId, const juce::String& portName);
    ~KivHrdwDevice() override;

    //==============================================================================
    // KivDevice's operations that the MIDI side gives bodies.

    /** connectDevice, then, unless probing, starts reading the cells; the reading goes on after the return and
        tells the device manager when it ends. Message thread.
    */
    juce::Result openDevice (int outputIndex, int inputIndex, bool probeOnly) override;

    /** What opening does before the reading: opens the ports, asks for the identity (2000 ms wait) and, unless
        probing, switches the editor mode on, reads the pedal's information and builds its effect catalogue. Any
        thread: the manager runs it on a worker, since each step waits on the pedal. Every wait ends early when the
        thread is asked to stop. A failure leaves the device closed. A success that did not probe leaves an editor-mode
        hold on the device, which startReadingCells takes over (releaseOpeningHold gives it up otherwise), so that the
        pedal does not see its editor mode go off before the first cell.
    */
    virtual juce::Result connectDevice (int outputIndex, int inputIndex, bool probeOnly);

    /** Gives up the editor-mode hold that a successful connectDevice left; nothing when there is none. It may switch
        the editor mode off, which on an n/FOUR pedal is an exchange: not from the message thread.
    */
    void releaseOpeningHold();

    /** Launches the reading of all cells, taking over the hold connectDevice left; its completion reaches the device
        manager. Message thread.
    */
    void startReadingCells();

    /** The patch writes still queued go out first (see flushQueuedWrites): the pedal's cell gets every edit that
        the program's copy holds. Then editor mode off (at once), ports closed, identity and cells dropped. The
        send queue keeps its other entries. Writes that could not go out are told to the user.
    */
    void closeDevice() override;

    /** True when both the MIDI input and the MIDI output are open. */
    bool isDeviceOpen() const override;

    void setEditorMode (bool on) override;
    bool isEditorMode() const override { return editorMode.load() != 0; }

    /** Stores the patch of a cell of the list made at opening; any other cell is ignored (the list is empty
        once the device is closed, while workers may still be writing).
    */
    void setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data) override;
    const std::shared_ptr<KivRawPresetData>& getCellRawData (int cell) override;

    void sendIdentityRequest (bool immediate) override;
    void selectCell (int cell, bool immediate) override;
    void requestCurrentCellNumber (bool immediate) override;

    /** Writes the patch (the current cell's when none is given) into the pedal's edit buffer. Nothing is sent
        without a valid current cell or with a patch that has no bytes.
    */
    void sendPatchData (bool immediate, std::shared_ptr<KivRawPresetData> data) override;

    /** A ScopedBusyState that lasts as long as the handle. */
    std::shared_ptr<void> holdBusyState() override { return std::make_shared<ScopedBusyState> (this); }

    /** The classic families save a patch written to the edit buffer into the current cell at once. */
    bool keepsEveryPatchWrite() const override { return true; }

    //==============================================================================
    // Operations added by the MIDI side, in their fixed order.

    /** On the port's thread: messages of other inputs are ignored, every other one is a sign of life. */
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;

    /** One tick of the send queue, the silence check and the poll (message thread). */
    void timerCallback() override;

    virtual std::shared_ptr<KivRawPresetData> createEmptyPresetData();
    virtual void reservedDeviceHook() {}
    virtual bool isIdentityResponse (const juce::MidiMessage& message);
    virtual void handleIdentityResponse (const juce::MidiMessage& message, bool posted);
    virtual juce::Result readDeviceInfo() { return juce::Result::ok(); }

    /** What the device reads of the pedal once every cell is read, on the reading's worker, before it becomes
        current; a pedal lost meanwhile fails the reading. Nothing by default.
    */
    virtual void readAfterCells() {}
    virtual void sendEditorModeMessage (bool on, bool immediate);
    virtual bool isExtraMessage (const juce::MidiMessage&) { return false; }
    virtual void handleExtraMessage (const juce::MidiMessage&, bool) {}
    virtual bool isProgramChange (const juce::MidiMessage& message);
    virtual void handleProgramChange (const juce::MidiMessage& message, bool posted);
    virtual void handleCellDataRequest (int cell, bool immediate);
    virtual bool isCellDataResponse (const juce::MidiMessage& message);
    virtual void handleCellDataResponse (const juce::MidiMessage& message, bool posted);
    virtual void requestCurrentPatchData (bool immediate);
    virtual bool isCurrentPatchResponse (const juce::MidiMessage& message);
    virtual void handleCurrentPatchResponse (const juce::MidiMessage& message, bool posted);
    virtual bool isModelMessage (const juce::MidiMessage&) { return false; }
    virtual void handleModelMessage (const juce::MidiMessage&, bool) {}
    virtual void reservedMessageHook() {}
    virtual bool isParamChangedMessage (const juce::MidiMessage& message);
    virtual void handleParamChangedMessage (const juce::MidiMessage& message, bool posted);
    virtual bool isAckMessage (const juce::MidiMessage&) { return false; }

    /** Asks for the current cell number and, 5 ms later, the current patch, both at once. */
    virtual void pollDevice();

    /** Hands the reply to the message thread. The posted call holds only a weak pointer: it is dropped when
        the device has gone, and a device not owned by a shared pointer (the probe's) drops the reply.
    */
    virtual void handleDeviceResponseAsync (const juce::MidiMessage& message, bool posted);

    //==============================================================================
    /** Appends a message to the send queue (see MessageKind), due now or, after a repeat, 100 ms later. */
    void queueMessage (int kind, const juce::MidiMessage& message);

    /** Sends the patch writes waiting in the send queue at once, in their order, and takes them out of it; every
        one was made for the cell the pedal is known to be on (a report of another cell drops them). False when
        some could not go out because the output is closed or the pedal was found silent (its connection lost):
        the pedal lacks that edit. Bounded work, 5 ms per write, through the output's send lock; it waits for
        nothing else.
    */
    bool flushQueuedWrites();

    /** Sends at once when the output is open, stamps the last-send time and pauses 5 ms. Every send of the
        device comes here, from the timer and from workers alike: it waits while another sender is writing on
        the same output (MidiPortSendLock).
    */
    void sendMessageNow (const juce::MidiMessage& message);

    /** The first test that accepts the message decides which handler runs; unknown messages are dropped. */
    void dispatchDeviceResponse (const juce::MidiMessage& message, bool posted);

    void setCurrentCell (int cell);
    void stopDeviceTimer();
    void startDeviceTimer();
    bool isDeviceTimerRunning() const { return isTimerRunning(); }
    int getTimerInterval() const { return timerInterval; }

    bool isConnectionLost() const { return lostCount.load() != 0; }
    int getLostCount() const { return lostCount.load(); }
    bool hasIdentityResponse() const { return identified.load(); }

    /** 1 while the cells are read: posted replies are then dispatched even if the device looks closed. */
    int getLoading() const { return loading.load(); }
    void setLoading (int value) { loading = value; }

    /** Signalled when a cell's patch has been stored from a cell-data reply, and when a reply was refused. */
    juce::WaitableEvent& getCellEvent() { return cellEvent; }

    /** Whether a cell-data reply was refused since the last call: its patch was not of the model's length
        (getPatchMessageLength), so it was not stored. The call clears the mark.
    */
    bool takeRefusedCellReply() { return refusedCellReply.exchange (false); }

    /** How many cell-data replies reached the input since the device was made, counted there as they come: their
        handling follows on the message thread, which a busy machine may keep waiting.
    */
    juce::uint32 getCellRepliesReceived() const { return cellRepliesReceived.load(); }

    /** Whether a report of the pedal's cell reached the input and still waits for the message thread to take it. */
    bool hasReportNotTaken();

    /** The cells the pedal saved an edit of another cell into, where that could not be undone: the guitarist was
        told of each, oldest first. Message thread.
    */
    const juce::Array<int>& getCellsThatTookCrossedEdits() const { return crossing.getCellsThatTookCrossedEdits(); }

    /** The cells whose own edit did not reach them before a foot switch, where the program's copy went back to what the
        pedal kept: the guitarist was told of each, oldest first. Message thread.
    */
    const juce::Array<int>& getCellsThatLostEdits() const { return crossing.getCellsThatLostEdits(); }

    /** The cells the guitarist was told may hold an edit of another cell, where the check after a foot switch could
        not read them (see KivCrossingCheck), oldest first. Message thread.
    */
    const juce::Array<int>& getCellsNamedInDoubt() const { return crossing.getCellsNamedInDoubt(); }

    /** What the check after a foot switch told the guitarist, oldest first. Message thread. */
    const juce::StringArray& getCrossingCheckAccount() const { return crossing.getAccount(); }

    /** Whether the check after a foot switch runs (reads or a repair on their way). Message thread. */
    bool isCrossingCheckRunning() const { return crossing.isRunning(); }

    /** Patch writes counted as they went on the wire. */
    juce::uint32 getPatchWritesSent() const { return patchWritesSent.load(); }

    /** A restore writes and waits for every cell itself: it ends the check after a foot switch, and the cells
        that check had still in doubt are named at its end unless it wrote them. Message thread.
    */
    void beginBackupRestore() override;
    void endBackupRestore() override;

    /** A classic pedal is asked for its cell (F0 52 00 dd 33 F7), for the cell's patch when readCell is set, and for
        its identity, whose answer next to the cell's tells the question's answer from a late one of an earlier
        question (see KivPedalWord). Families that do not keep every write need no such word. Any thread; sends at
        once.
    */
    juce::uint32 askPedalsWord (int cell, bool readCell, juce::uint32 since) override;
    PedalsWord getPedalsWord (juce::uint32 question) const override;
    void forgetPedalsWord (juce::uint32 question) override { pedalWord.forget (question); }
    juce::uint32 getPedalsWordPoint (int cell = -1, juce::uint32 since = 0) const override
    {
        return keepsEveryPatchWrite() ? pedalWord.getPoint (cell, since) : 0;
    }

    /** The last question asked of the pedal's word, and whether one asked after it that read its cell has been
        answered: the pedal, which answers in order, has then answered or lost everything sent before that question
        (see KivPedalWord). Any thread.
    */
    juce::uint32 getLastPedalsWordQuestion() const { return pedalWord.getLastQuestion(); }
    bool hasPedalAnsweredReadAfter (juce::uint32 question) const { return pedalWord.hasAnsweredReadAfter (question); }

    /** A swap of two cells writes and waits for each cell itself, as a restore does: the check after a foot switch
        ends as it begins, and names at its end the cells it had in doubt that the swap did not write. Message thread.
    */
    void beginExchange();
    void endExchange();
    bool isExchanging() const { return exchanging.load(); }

    /** A restore or a swap runs: it waits for the pedal's word before each of its writes, and the check after a foot
        switch leaves the cells to it. Any thread.
    */
    bool writesEveryCellItself() const { return isRestoring() || isExchanging(); }

    /** The name used in messages about the device: the device name, or the input port's name. */
    juce::String getDisplayName() const;

    /** The pedal that the scan found behind the ports. From now on an opening refuses a pedal whose identity
        reply differs from it in device id, sub-type or firmware: after a replug another pedal may answer on
        the same ports, and a device object made for one model must never read or write another. The refused
        pedal gets nothing but the identity request.
    */
    void expectIdentity (int expectedDeviceId, int expectedSubType, const juce::String& expectedFirmware);

    /** Whether the last opening was refused because another pedal than the expected one answered. */
    bool wasAnotherPedalRefused() const { return anotherPedalRefused.load(); }

    /** The failure an opening gives when another pedal answers. */
    static juce::String getAnotherPedalText (const juce::String& name, int foundId, int foundSubType,
                                             const juce::String& foundFirmware, int answeredId, int answeredSubType,
                                             const juce::String& answeredFirmware);

protected:
    /** The ports as openDevice opens them; the input calls back on its own thread. */
    void setPorts (int newInputIndex, std::unique_ptr<MidiInputPort> input, int newOutputIndex,
                   std::shared_ptr<MidiOutputPort> output);

    /** The open output or null; a send in flight keeps it alive while the device closes. */
    std::shared_ptr<MidiOutputPort> getOutputPort() const;

    /** Writes the message on the open output under its send lock and stamps the last-send time, without the
        pause after it; false when the output is closed. Families that send on their own go through it.
    */
    bool writeToOutput (const juce::MidiMessage& message);

    /** Under the output's send lock: keeps count of what changes the edit buffer and of read-back requests.
        A family whose messages differ from the classic set counts its own.
    */
    virtual void noteEditBufferSend (const juce::MidiMessage& message);

    /** Tells the user, from the message thread, that edits of the current cell did not reach the pedal; the
        text says when ("to store it", "before closing").
    */
    void showUnsentWrites (const juce::String& doing) const;

    /** Moves the start of the pedal's silence on by the given time, never past now. */
    void excuseSilence (juce::uint32 now, int milliseconds);

    /** Stopped and deleted only by closing; compared with the source of every incoming message. */
    MidiInputPort* getInputPort() const { return midiInputRaw.load(); }

    /** The message of a request that goes out at once or through the queue as the caller asks. */
    void sendOrQueue (int kind, const juce::MidiMessage& message, bool immediate);

    /** The cell list made at opening; outside it nothing is stored. Under the device lock. */
    bool isCellInList (int cell) const { return cell >= 0 && cell < cells.size(); }

    std::atomic<bool> receiving{ false };
    std::shared_ptr<KivRawPresetData> identityReply;
    juce::WaitableEvent identityEvent;
    std::atomic<int> loading{ 0 };
    juce::WaitableEvent cellEvent;
    std::atomic<bool> refusedCellReply{ false };
    std::atomic<juce::uint32> cellRepliesReceived{ 0 };
    juce::WaitableEvent ackEvent;
    std::atomic<int> lostCount{ 0 };
    std::atomic<int> editorMode{ 0 };
    std::atomic<bool> pendingChange{ false };

    // What the pedal's edit buffer holds changes with every cell selection and patch write the program sends.
    // A read-back of the edit buffer is taken only when nothing changed it between the request
    // and the reply: an older reply describes another cell's patch, or one since overwritten.
    std::atomic<juce::uint32> editBufferGeneration{ 0 };
    std::atomic<juce::uint32> readBackGeneration{ 0 };

    // Patch writes sent, counted as they go on the wire: one the program has not yet seen the pedal take may reach
    // it after the pedal switched to another cell on its own, and then the pedal saves it into that cell.
    std::atomic<juce::uint32> patchWritesSent{ 0 };
    int timerInterval = defaultTimerInterval;
    std::atomic<juce::uint32> nextTick{ 0 };

    struct QueuedMessage
    {
        int kind;
        juce::MidiMessage message; // its time stamp holds the due time, in KivClock milliseconds
    };

    std::vector<QueuedMessage> sendQueue;

private:
    /** Waits up to identityWaitMs for the identity reply; false at once when the thread is asked to stop. */
    bool waitForIdentity();

    /** Drops what the device knew of the pedal: identity, ports and cells (closing and destruction). */
    void forgetPedal();

    /** Whether an edit-buffer reply answers a read-back asked with nothing changed in the buffer since: its own
        request is the oldest one unanswered (which it then no longer is). A request unanswered for as long as
        a silent pedal is given counts as lost; a reply with none unanswered is judged by the last request.
    */
    bool answersUnchangedEditBuffer();

    /** The patch of a whole cell-data reply, framed as the pedal's current-patch message; null for a reply cut short
        or padded on its way. Any thread.
    */
    std::shared_ptr<KivRawPresetData> patchOfCellReply (const juce::MidiMessage& message);

    /** Takes the patch writes out of the send queue; true when there were any. */
    bool dropQueuedWrites();

    /** The cells the pedal reported that the program has not taken yet: a closing learns where the pedal went. */
    std::vector<int> getReportsNotTaken();

    /** Closes the ports (30 ms pause first when an input is open) and forgets the identity. */
    void closePorts();

    // The port layer's input and output stand in for the framework's MIDI port objects, so that virtual
    // pedals and tests can be put behind them. Other threads reach them without the device lock: the input
    // through its raw pointer (compared, never called), the output through a copy taken under its own lock.
    std::unique_ptr<MidiInputPort> midiInput;
    std::atomic<MidiInputPort*> midiInputRaw{ nullptr };
    std::shared_ptr<MidiOutputPort> midiOutput;
    std::shared_ptr<MidiPortSendLock> sendLock;
    mutable juce::SpinLock outputLock;

    // Mirrors identityReply for the port's thread, which must not wait for the device lock.
    std::atomic<bool> identified{ false };
    juce::String portDisplayName;

    /** Refuses the pedal that answered when it is not the one expected; success when none is expected. */
    juce::Result checkExpectedIdentity (const juce::String& name);

    struct ExpectedIdentity
    {
        int deviceId;
        int subType;
        juce::String firmware;
    };

    std::optional<ExpectedIdentity> expectedIdentity;
    std::atomic<bool> anotherPedalRefused{ false };
    std::atomic<bool> openingHold{ false };

    // The read-backs not yet answered, oldest first. The pedal answers in the order it was asked and its answer
    // names no cell: judged by a later request, an answer overtaken by a write and a selection would put the
    // cell's former patch back into the program's copy.
    struct ReadBackAsk
    {
        juce::uint32 generation; ///< editBufferGeneration when it went out
        juce::uint32 time;       ///< KivClock
    };

    juce::SpinLock readBackLock;
    std::deque<ReadBackAsk> readBackAsks;
    // After a foot switch, what an unchecked patch write may have reached (see KivCrossingCheck).
    KivCrossingCheck crossing{ *this };

    // The pedal's reports of its cell, as the port's thread hands them on, until the message thread takes them: a
    // closing learns from them where the pedal has been meanwhile.
    juce::SpinLock reportsLock;
    std::deque<int> reportsNotTaken;

    // What the pedal said, as the port's thread receives it: the answers that a write waits for.
    KivPedalWord pedalWord;
    std::atomic<bool> exchanging{ false };

    // The timer found the pedal silent for the silence limit: what is written now reaches nothing.
    std::atomic<bool> silenceNoticed{ false };

    JUCE_DECLARE_NON_COPYABLE (KivHrdwDevice)
};

} // namespace dori
