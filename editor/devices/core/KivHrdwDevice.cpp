#include "editor/devices/core/KivHrdwDevice.h"

#include "common/app/AppBase.h"
#include "editor/devices/core/LoadDeviceDataThread.h"
#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivRawPresetData.h"

#include <algorithm>
#include <cmath>

namespace dori
{

namespace
{
/** Signed difference of two millisecond counter readings, right across the counter's wrap. */
int elapsed (juce::uint32 later, juce::uint32 earlier)
{
    return (int)(juce::int32) (later - earlier);
}

juce::MidiMessage makeMessage (std::initializer_list<juce::uint8> bytes)
{
    return juce::MidiMessage (bytes.begin(), (int)bytes.size());
}

/** True when the message has at least minSize bytes and begins with the given ones. */
bool startsWith (const juce::MidiMessage& message, int minSize, std::initializer_list<int> head)
{
    const auto size = message.getRawDataSize();

    if (size < minSize || size < (int)head.size())
        return false;

    const auto* data = message.getRawData();
    int i = 0;

    for (auto expected : head)
        if (data[i++] != expected)
            return false;

    return true;
}

juce::String withName (const char* text, const juce::String& name)
{
    return juce::String (text).replace ("_DEVICE_", name);
}
} // namespace

//==============================================================================
KivHrdwDevice::ScopedBusyState::ScopedBusyState (KivHrdwDevice* d)
    : hold (d != nullptr ? KivDevice::holdBusyState (d->getBusyState()) : nullptr)
{
}

KivHrdwDevice::ScopedBusyState::~ScopedBusyState() = default;

//==============================================================================
KivHrdwDevice::KivHrdwDevice (KivDeviceManager* manager, int id, const juce::String& portName)
    : KivDevice (manager, portName, (juce::uint8) (id & 0xFF))
{
}

KivHrdwDevice::~KivHrdwDevice()
{
    receiving = false;

    // Not through sendEditorModeMessage: a family's override would run on a half-destroyed object.
    if (editorMode.exchange (0) != 0 && getOutputPort() != nullptr)
        sendMessageNow (makeMessage ({ 0xF0, 0x52, 0x00, getDeviceId(), 0x51, 0xF7 }));

    stopTimer();
    nextTick = 0;
    forgetPedal();
}

//==============================================================================
juce::Result KivHrdwDevice::openDevice (int newOutputIndex, int newInputIndex, bool probeOnly)
{
    const auto result = connectDevice (newOutputIndex, newInputIndex, probeOnly);

    if (result.wasOk() && ! probeOnly)
        startReadingCells();

    return result;
}

juce::Result KivHrdwDevice::connectDevice (int newOutputIndex, int newInputIndex, bool probeOnly)
{
    closeDevice();
    anotherPedalRefused = false;
    silenceNoticed = false;
    const ScopedBusyState busy (this);

    auto& layer = MidiPortLayer::getInstance();
    portDisplayName = layer.getInputNames()[newInputIndex];
    const auto name = getDisplayName();

    auto input = layer.openInput (newInputIndex, this);

    if (input == nullptr)
    {
        closeDevice();
        return juce::Result::fail (withName ("Unable to open \"_DEVICE_\" for reading", name));
    }

    std::shared_ptr<MidiOutputPort> output (layer.openOutput (newOutputIndex));

    if (output == nullptr)
    {
        input.reset();
        closeDevice();
        return juce::Result::fail (withName ("Unable to open \"_DEVICE_\" for writing", name));
    }

    setPorts (newInputIndex, std::move (input), newOutputIndex, std::move (output));

    // A reply that came after an earlier wait had given up must not pass for this one.
    identityEvent.reset();

    getInputPort()->start();
    receiving = true;

    sendIdentityRequest (true);

    if (! waitForIdentity())
    {
        closeDevice();
        return juce::Result::fail (withName ("Unable to get an identity response from the  \"_DEVICE_\"", name));
    }

    // Before anything else goes out: the editor mode and the reading are for the pedal that was found only.
    if (const auto identity = checkExpectedIdentity (name); identity.failed())
    {
        closeDevice();
        return identity;
    }

    // The prober reads the identity and destroys the device; the ports stay open until then.
    if (probeOnly)
        return juce::Result::ok();

    setEditorMode (true);

    // Not a ScopedEditorMode: its weak reference must not be made on this thread while the message thread may make
    // one too. Kept past the return on success; given up on every other way out.
    holdEditorMode (true, false);
    openingHold = true;

    const auto giveUp = [this]
    {
        releaseOpeningHold();
        closeDevice();
    };

    // A cancel between the steps ends the opening there: the next step would wait on the pedal all over again.
    const auto stopped = [&giveUp]
    {
        if (! juce::Thread::currentThreadShouldExit())
            return false;

        giveUp();
        return true;
    };

    if (stopped())
        return juce::Result::fail (LoadDeviceDataThread::getCancelledText (name));

    const auto info = readDeviceInfo();

    if (info.failed())
    {
        giveUp();
        return info;
    }

    if (stopped())
        return juce::Result::fail (LoadDeviceDataThread::getCancelledText (name));

    {
        const juce::ScopedLock sl (deviceLock);
        const auto count = juce::jmax (0, getCellCount());

        cells.clearQuick();
        cells.ensureStorageAllocated (count);

        for (int i = 0; i < count; ++i)
            cells.add (std::make_shared<KivRawPresetData>());
    }

    getEffectFactory();

    if (stopped())
        return juce::Result::fail (LoadDeviceDataThread::getCancelledText (name));

    return juce::Result::ok();
}

bool KivHrdwDevice::waitForIdentity()
{
    // In short steps: nothing wakes the wait when a worker is asked to stop.
    constexpr int stepMs = 10;
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (identityEvent.wait (stepMs))
            return true;

        if (juce::Thread::currentThreadShouldExit() ||
            (int)(juce::Time::getMillisecondCounter() - start) >= identityWaitMs)
            return false;
    }
}

void KivHrdwDevice::releaseOpeningHold()
{
    if (openingHold.exchange (false))
        holdEditorMode (false, false);
}

void KivHrdwDevice::closeDevice()
{
    // Before the pedal goes, the guitarist learns which cells a check after a foot switch still had in doubt.
    crossing.pedalClosing (getReportsNotTaken());

    // Before the editor mode goes: leaving it may select other cells, and a write sent after that would land in
    // one of them. A write that cannot go out is dropped now rather than silently when its tick comes.
    if (! flushQueuedWrites())
        showUnsentWrites ("before closing");

    setEditorMode (false);
    receiving = false;
    stopDeviceTimer();
    forgetPedal();
}

void KivHrdwDevice::forgetPedal()
{
    {
        const juce::ScopedLock sl (deviceLock);
        identityReply.reset();
        identified = false;
    }

    closePorts();

    {
        const juce::ScopedLock sl (deviceLock);
        cells.clear();
    }

    currentCell = -1;
}

bool KivHrdwDevice::isDeviceOpen() const
{
    return midiInputRaw.load() != nullptr && getOutputPort() != nullptr;
}

void KivHrdwDevice::setPorts (int newInputIndex, std::unique_ptr<MidiInputPort> input, int newOutputIndex,
                              std::shared_ptr<MidiOutputPort> output)
{
    const juce::ScopedLock sl (deviceLock);

    inputIndex = newInputIndex;
    outputIndex = newOutputIndex;

    midiInput = std::move (input);
    midiInputRaw = midiInput.get();

    auto lock = output != nullptr ? MidiPortSendLock::forOutput (output->getName()) : nullptr;

    {
        // Read-backs asked on earlier ports are never answered on these.
        const juce::SpinLock::ScopedLockType rl (readBackLock);
        readBackAsks.clear();
    }

    {
        const juce::SpinLock::ScopedLockType rl (reportsLock);
        reportsNotTaken.clear();
    }

    pedalWord.reset();

    const juce::SpinLock::ScopedLockType ol (outputLock);
    midiOutput = std::move (output);
    sendLock = std::move (lock);
}

std::shared_ptr<MidiOutputPort> KivHrdwDevice::getOutputPort() const
{
    const juce::SpinLock::ScopedLockType ol (outputLock);
    return midiOutput;
}

void KivHrdwDevice::closePorts()
{
    std::unique_ptr<MidiInputPort> input;
    std::shared_ptr<MidiOutputPort> output;
    std::shared_ptr<MidiPortSendLock> lock;

    {
        const juce::ScopedLock sl (deviceLock);

        input = std::move (midiInput);
        midiInputRaw = nullptr;

        {
            const juce::SpinLock::ScopedLockType ol (outputLock);
            output = std::move (midiOutput);
            lock = std::move (sendLock);
        }

        forgetIdentity();
    }

    // The input is stopped and deleted outside the device lock: its thread may be waiting for that lock in
    // a reply handler, and stopping may wait for that thread.
    if (input != nullptr)
    {
        juce::Thread::sleep (30);
        input->stop();
    }

    input.reset();
    output.reset();
}

void KivHrdwDevice::setEditorMode (bool on)
{
    // Exchanged first, so that two threads asking at once send the message once.
    if ((editorMode.exchange (on ? 1 : 0) != 0) == on)
        return;

    sendEditorModeMessage (on, true);
}

void KivHrdwDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    const juce::ScopedLock sl (deviceLock);

    // The list is emptied when the device closes, while a worker or a late reply may still be writing.
    if (isCellInList (cell))
        cells.set (cell, data);
}

const std::shared_ptr<KivRawPresetData>& KivHrdwDevice::getCellRawData (int cell)
{
    static const std::shared_ptr<KivRawPresetData> none;
    const juce::ScopedLock sl (deviceLock);

    if (! isCellInList (cell))
        return none;

    return cells.getReference (cell);
}

//==============================================================================
void KivHrdwDevice::sendIdentityRequest (bool immediate)
{
    sendOrQueue (identityRequestKind, makeMessage ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }), immediate);
}

void KivHrdwDevice::selectCell (int cell, bool immediate)
{
    // The current cell changes only when the pedal reports its program.
    if (cell < 0 || cell >= getCellCount() || cell == getCurrentCell())
        return;

    sendOrQueue (selectCellKind, juce::MidiMessage::programChange (1, cell), immediate);
}

void KivHrdwDevice::requestCurrentCellNumber (bool immediate)
{
    sendOrQueue (currentCellNumberKind, makeMessage ({ 0xF0, 0x52, 0x00, getDeviceId(), 0x33, 0xF7 }), immediate);
}

void KivHrdwDevice::sendPatchData (bool immediate, std::shared_ptr<KivRawPresetData> data)
{
    juce::MidiMessage message;

    {
        const juce::ScopedLock sl (deviceLock);
        const auto cell = getCurrentCell();

        if (! isCellInList (cell))
            return;

        if (data == nullptr)
            data = getCellRawData (cell);

        // A patch without bytes would go out as a message of no bytes at all: nothing is sent.
        if (data == nullptr || data->isEmpty())
            return;

        // Copied under the lock: codecs rewrite a cell's bytes in place.
        message = juce::MidiMessage (data->getRawDataPointer(), data->size());

        // A write still queued is older than this one (a revert's, a discard's): sent after it, it would put the
        // edit back into the cell that the program's copy says is reverted.
        if (immediate)
            dropQueuedWrites();

        if (writesEveryCellItself())
            crossing.restoreWrote (cell);
    }

    sendOrQueue (patchDataKind, message, immediate);
}

bool KivHrdwDevice::dropQueuedWrites()
{
    const juce::ScopedLock sl (deviceLock);
    const auto kept = std::remove_if (sendQueue.begin(), sendQueue.end(),
                                      [] (const QueuedMessage& queued) { return queued.kind == patchDataKind; });
    const auto dropped = kept != sendQueue.end();
    sendQueue.erase (kept, sendQueue.end());
    return dropped;
}

//==============================================================================
void KivHrdwDevice::handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message)
{
    if (source == nullptr || source != getInputPort())
        return;

    lastActivityTime = KivClock::getMillisecondCounter();

    if (! receiving.load())
        return;

    if (isAckMessage (message))
        ackEvent.signal();

    // Until the pedal has identified itself openDevice is waiting for it, so replies are handled here.
    if (identified.load())
    {
        if (keepsEveryPatchWrite() && isProgramChange (message))
        {
            {
                const juce::SpinLock::ScopedLockType rl (reportsLock);
                reportsNotTaken.push_back (message.getRawData()[1]);

                // A device whose replies are dropped (the probe's) never takes them.
                while (reportsNotTaken.size() > 32)
                    reportsNotTaken.pop_front();
            }

            pedalWord.noteReport (message.getRawData()[1]);
        }
        else if (keepsEveryPatchWrite() && isIdentityResponse (message))
        {
            pedalWord.noteSentinelAnswer();
        }
        else if (keepsEveryPatchWrite() && isCellDataResponse (message))
        {
            pedalWord.noteCellReply (message.getRawData()[7], patchOfCellReply (message));
        }

        if (isCellDataResponse (message))
            ++cellRepliesReceived;

        handleDeviceResponseAsync (message, true);
    }
    else
        dispatchDeviceResponse (message, false);
}

bool KivHrdwDevice::hasReportNotTaken()
{
    const juce::SpinLock::ScopedLockType rl (reportsLock);
    return ! reportsNotTaken.empty();
}

void KivHrdwDevice::timerCallback()
{
    const auto now = KivClock::getMillisecondCounter();
    bool queueEmpty = true;

    crossing.tick (now);

    {
        const juce::ScopedLock sl (deviceLock);

        if (! sendQueue.empty())
        {
            queueEmpty = false;
            const auto due = (juce::uint32) (juce::int64)std::llround (sendQueue.front().message.getTimeStamp());

            if (elapsed (now, due) >= 0)
            {
                // One message per tick; with the output closed it is dropped unsent.
                const auto message = sendQueue.front().message;
                sendQueue.erase (sendQueue.begin());
                sendMessageNow (message);
                nextTick = now + (juce::uint32)timerInterval;
                return;
            }
        }
    }

    const auto expected = nextTick.load();
    const int lateness = expected != 0 ? elapsed (now, expected) : 0;

    if (isBusy())
    {
        lastActivityTime = now;
    }
    else
    {
        // A late tick means the program itself stood still (a busy desktop, a modal loop, a suspended
        // machine) for about its lateness: the pedal's silence in that time proves nothing, but the silence
        // measured before it still counts. Restarting the whole silence clock instead would let an unplugged
        // pedal go unnoticed for as long as late ticks keep coming, and on a busy desktop they do.
        if (lateness >= lateTickMs)
            excuseSilence (now, lateness);

        if (queueEmpty && elapsed (now, lastActivityTime.load()) > silenceLimitMs - 1)
        {
            silenceNoticed = true;
            notifyDeviceManagerAsync (connectionLost);

            if (isTimerRunning())
            {
                nextTick = 0;
                stopTimer();
            }

            return;
        }

        // Late ticks poll too: a machine whose every tick is late must still keep the pedal answering.
        if (queueEmpty && elapsed (now, lastSendTime.load()) > pollAfterMs - 1)
            pollDevice();
    }

    nextTick = now + (juce::uint32)timerInterval;
}

void KivHrdwDevice::excuseSilence (juce::uint32 now, int milliseconds)
{
    auto last = lastActivityTime.load();
    auto moved = last + (juce::uint32)milliseconds;

    if (elapsed (now, moved) < 0)
        moved = now;

    // When a reply came meanwhile on the port's thread, its time is newer than anything worked out here and
    // stays.
    lastActivityTime.compare_exchange_strong (last, moved);
}

std::shared_ptr<KivRawPresetData> KivHrdwDevice::createEmptyPresetData()
{
    return std::make_shared<KivRawPresetData>();
}

bool KivHrdwDevice::isIdentityResponse (const juce::MidiMessage& message)
{
    return message.getRawDataSize() == 15 && startsWith (message, 15, { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52 });
}

void KivHrdwDevice::handleIdentityResponse (const juce::MidiMessage& message, bool)
{
    if (message.getRawDataSize() < 14)
        return;

    const auto* data = message.getRawData();

    {
        const juce::ScopedLock sl (deviceLock);

        identityReply = std::make_shared<KivRawPresetData> (message);
        deviceId = data[6];
        deviceSubType = data[8];

        juce::String firmware;

        for (int i = 10; i < 14; ++i)
            firmware += juce::String::charToString ((juce::juce_wchar)data[i]);

        firmwareVersion = firmware;
        identified = true;
    }

    identityEvent.signal();
}

void KivHrdwDevice::sendEditorModeMessage (bool on, bool immediate)
{
    sendOrQueue (editorModeKind,
                 makeMessage ({ 0xF0, 0x52, 0x00, getDeviceId(), (juce::uint8) (on ? 0x50 : 0x51), 0xF7 }), immediate);
}

bool KivHrdwDevice::isProgramChange (const juce::MidiMessage& message)
{
    return message.getRawDataSize() == 2 && message.getRawData()[0] == 0xC0;
}

void KivHrdwDevice::handleProgramChange (const juce::MidiMessage& message, bool)
{
    if (message.getRawDataSize() < 2)
        return;

    // Taken as it is: the pedal knows its own programs.
    const int program = message.getRawData()[1];

    if (program == getCurrentCell())
    {
        // The pedal says it is on the cell the program has, after answering everything asked before: a cell found
        // to differ from the program's copy may be written now, and no other. A restore writes its own.
        if (loading.load() == 0 && ! writesEveryCellItself())
            crossing.pedalStaysOn (program);

        return;
    }

    int cellLeft = -1;
    bool writesDropped = false;

    {
        const juce::ScopedLock sl (deviceLock);
        cellLeft = currentCell;
        currentCell = program;
        writesDropped = dropQueuedWrites();
    }

    // A reading, a restore or a swap writes and reads every cell itself.
    if (keepsEveryPatchWrite() && loading.load() == 0 && ! writesEveryCellItself())
        crossing.pedalSwitched (cellLeft, program, writesDropped);

    // Not a change of what an awaited read-back will hold: the pedal answers in order, so a reply arriving
    // after this report was made after the pedal changed its cell.
    pendingChange = true;
    notifyDeviceManagerAsync (currentCellChanged);
}

void KivHrdwDevice::handleCellDataRequest (int cell, bool immediate)
{
    if (cell < 0 || cell >= getCellCount())
        return;

    sendOrQueue (cellDataRequestKind,
                 makeMessage ({ 0xF0, 0x52, 0x00, getDeviceId(), 0x09, 0x00, 0x00, (juce::uint8)cell, 0xF7 }),
                 immediate);
}

bool KivHrdwDevice::isCellDataResponse (const juce::MidiMessage& message)
{
    return startsWith (message, 8, { 0xF0, 0x52, 0x00, getDeviceId(), 0x08, 0x00, 0x00 });
}

void KivHrdwDevice::handleCellDataResponse (const juce::MidiMessage& message, bool)
{
    const auto size = message.getRawDataSize();

    if (size < 8)
        return;

    const int cell = message.getRawData()[7];
    bool changed = false;
    std::shared_ptr<KivRawPresetData> whole;

    {
        const juce::ScopedLock sl (deviceLock);

        if (! isCellInList (cell))
            return;

        // A reply cut short (or padded) on its way holds no patch of this model: storing it would make a cell
        // that a backup keeps and a restore refuses. The reading asks for the cell again.
        whole = patchOfCellReply (message);

        if (whole == nullptr)
            refusedCellReply = true;
    }

    // The check after a foot switch takes its own answers, and drops those owed to a check that ended: they tell
    // what a cell held before a restore or a reading wrote or read it.
    if (whole != nullptr && crossing.takeCellReply (cell, whole))
    {
        if (loading.load() == 0)
            cellEvent.signal();

        return;
    }

    if (whole != nullptr)
    {
        // Outside a reading, a cell is read only to learn what the pedal kept of it: the list shows it anew.
        const juce::ScopedLock sl (deviceLock);

        if (! isCellInList (cell))
            return;

        const auto& stored = cells.getReference (cell);
        changed = loading.load() == 0 && (stored == nullptr || *stored != *whole);
        setCellRawData (cell, whole);
    }

    if (changed)
        sendChangeMessage();

    cellEvent.signal();
}

std::shared_ptr<KivRawPresetData> KivHrdwDevice::patchOfCellReply (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size < 8)
        return nullptr;

    const auto* data = message.getRawData();

    // Of the reply's F0 52 00 dd 08 00 00 nn, two further bytes, the patch, five bytes and F7, the patch is kept,
    // framed as the pedal's current-patch message.
    auto patch = std::make_shared<KivRawPresetData>();
    const juce::uint8 head[] = { 0xF0, 0x52, 0x00, getDeviceId(), 0x28 };
    patch->addArray (head, (int)sizeof (head));

    if (size > 16)
        patch->addArray (data + 10, size - 16);

    patch->add (0xF7);

    if (const auto length = getPatchMessageLength(); length > 0 && patch->size() != length)
        return nullptr;

    return patch;
}

void KivHrdwDevice::requestCurrentPatchData (bool immediate)
{
    sendOrQueue (currentPatchRequestKind, makeMessage ({ 0xF0, 0x52, 0x00, getDeviceId(), 0x29, 0xF7 }), immediate);
}

bool KivHrdwDevice::isCurrentPatchResponse (const juce::MidiMessage& message)
{
    return startsWith (message, 6, { 0xF0, 0x52, 0x00, getDeviceId(), 0x28 });
}

void KivHrdwDevice::handleCurrentPatchResponse (const juce::MidiMessage& message, bool)
{
    {
        const juce::ScopedLock sl (deviceLock);
        const auto cell = getCurrentCell();
        const auto length = getPatchMessageLength();

        // A reply to a read-back asked before a selection or a patch write (a restore's, the pedal's own)
        // holds what the buffer was then, not the current cell's patch.
        if (! answersUnchangedEditBuffer())
            return;

        // Nor while a check after a foot switch runs: the buffer may hold another cell's edit, which the pedal
        // saved into this cell, and the program's copy is what the cell held before.
        if (crossing.isRunning())
            return;

        // Nor while a selection or a patch write waits to be sent: the program's copy is newer than the pedal's
        // buffer, and taking the answer would drop an edit the pedal is about to get.
        for (const auto& queued : sendQueue)
            if (queued.kind == selectCellKind || queued.kind == patchDataKind)
                return;

        // An edit buffer of another length than the model's is no patch: the cell keeps the one it has.
        if (isCellInList (cell) && (length <= 0 || message.getRawDataSize() == length))
        {
            const auto& stored = cells.getReference (cell);

            if (stored == nullptr || ! stored->isSameAs (message))
            {
                setCellRawData (cell, std::make_shared<KivRawPresetData> (message));
                pendingChange = true;
            }
        }
    }

    if (pendingChange.exchange (false))
        sendChangeMessage();
}

bool KivHrdwDevice::answersUnchangedEditBuffer()
{
    const auto now = KivClock::getMillisecondCounter();
    juce::uint32 asked = 0;

    {
        const juce::SpinLock::ScopedLockType rl (readBackLock);

        while (! readBackAsks.empty() && elapsed (now, readBackAsks.front().time) >= silenceLimitMs)
            readBackAsks.pop_front();

        if (readBackAsks.empty())
        {
            asked = readBackGeneration.load();
        }
        else
        {
            asked = readBackAsks.front().generation;
            readBackAsks.pop_front();
        }
    }

    return asked == editBufferGeneration.load();
}

bool KivHrdwDevice::isParamChangedMessage (const juce::MidiMessage& message)
{
    return startsWith (message, 6, { 0xF0, 0x52, 0x00, getDeviceId(), 0x31 });
}

void KivHrdwDevice::handleParamChangedMessage (const juce::MidiMessage&, bool)
{
    notifyDeviceManagerAsync (patchChangedOnDevice);
}

void KivHrdwDevice::pollDevice()
{
    requestCurrentCellNumber (true);
    juce::Thread::sleep (pauseAfterSendMs);
    requestCurrentPatchData (true);
}

void KivHrdwDevice::handleDeviceResponseAsync (const juce::MidiMessage& message, bool posted)
{
    struct HandleCallback : public juce::CallbackMessage
    {
        HandleCallback (std::weak_ptr<cmn::DocBase> d, const juce::MidiMessage& m, bool p)
            : device (std::move (d))
            , message (m)
            , posted (p)
        {
        }

        void messageCallback() override
        {
            if (auto owner = device.lock())
                if (auto* hrdw = dynamic_cast<KivHrdwDevice*> (owner.get()))
                    hrdw->dispatchDeviceResponse (message, posted);
        }

        std::weak_ptr<cmn::DocBase> device;
        juce::MidiMessage message;
        bool posted;
    };

    // Empty, without throwing, for a device that no shared pointer owns (the probe's): the reply is dropped.
    auto weakThis = weak_from_this();

    if (weakThis.expired())
        return;

    (new HandleCallback (std::move (weakThis), message, posted))->post();
}

//==============================================================================
void KivHrdwDevice::queueMessage (int kind, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (deviceLock);
    const auto now = KivClock::getMillisecondCounter();
    auto due = now;

    // A patch write makes the read-backs queued just before it pointless.
    if (kind == patchDataKind)
        while (! sendQueue.empty() && sendQueue.back().kind == currentPatchRequestKind)
            sendQueue.pop_back();

    // Repeats (knob turns, cell browsing) collapse into the latest, which waits for the repeats to stop.
    if (! sendQueue.empty() && sendQueue.back().kind == kind)
    {
        while (! sendQueue.empty() && sendQueue.back().kind == kind)
            sendQueue.pop_back();

        due = now + (juce::uint32)repeatDelayMs;
    }

    juce::MidiMessage entry (message);
    entry.setTimeStamp ((double)due);
    sendQueue.push_back ({ kind, entry });
}

bool KivHrdwDevice::flushQueuedWrites()
{
    // Held across the sends, as the timer holds it: no report of another cell can be taken in between, so each
    // write still goes to the cell it was made for.
    const juce::ScopedLock sl (deviceLock);
    bool allSent = true;

    // An output that stays open after the pedal went silent takes the bytes, and the pedal never gets them.
    const bool pedalGone = silenceNoticed.load() || isConnectionLost();

    for (auto it = sendQueue.begin(); it != sendQueue.end();)
    {
        if (it->kind != patchDataKind)
        {
            ++it;
            continue;
        }

        const auto message = it->message;
        it = sendQueue.erase (it);

        if (! pedalGone && writeToOutput (message))
            juce::Thread::sleep (pauseAfterSendMs);
        else
            allSent = false;
    }

    return allSent;
}

void KivHrdwDevice::showUnsentWrites (const juce::String& doing) const
{
    const auto text = "The last edit of a patch of \"" + getDisplayName() + "\" could not be sent " + doing +
                      ": the pedal is not connected, and the edit is not saved.";

    juce::MessageManager::callAsync (
        [text]
        {
            if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
                app->showErrorMessage (juce::Result::fail (text));
        });
}

void KivHrdwDevice::sendMessageNow (const juce::MidiMessage& message)
{
    if (writeToOutput (message))
        juce::Thread::sleep (pauseAfterSendMs);
}

bool KivHrdwDevice::writeToOutput (const juce::MidiMessage& message)
{
    std::shared_ptr<MidiOutputPort> output;
    std::shared_ptr<MidiPortSendLock> lock;

    {
        const juce::SpinLock::ScopedLockType ol (outputLock);
        output = midiOutput;
        lock = sendLock;
    }

    if (output == nullptr || lock == nullptr)
        return false;

    lastSendTime = KivClock::getMillisecondCounter();

    // The timer and a worker send on this output from their own threads: one at a time, or the pedal gets
    // the bytes of two messages mixed on its cable.
    lock->send (*output, message, [this, &message] { noteEditBufferSend (message); });
    return true;
}

void KivHrdwDevice::noteEditBufferSend (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    const auto* data = message.getRawData();

    // A selection settles nothing about a patch write sent before it: the pedal may have switched on its own before
    // either arrived, and saved the write into the cell it switched to.
    if (size >= 1 && (data[0] & 0xF0) == 0xC0)
    {
        ++editBufferGeneration;
    }
    else if (size >= 6 && data[0] == 0xF0 && data[1] == 0x52 && data[2] == 0x00 && data[3] == getDeviceId())
    {
        if (data[4] == 0x28)
        {
            ++editBufferGeneration;
            ++patchWritesSent;
        }
        else if (data[4] == 0x29)
        {
            const juce::SpinLock::ScopedLockType rl (readBackLock);
            readBackGeneration = editBufferGeneration.load();
            readBackAsks.push_back ({ readBackGeneration.load(), KivClock::getMillisecondCounter() });
        }
    }
}

void KivHrdwDevice::sendOrQueue (int kind, const juce::MidiMessage& message, bool immediate)
{
    if (immediate)
        sendMessageNow (message);
    else
        queueMessage (kind, message);
}

void KivHrdwDevice::dispatchDeviceResponse (const juce::MidiMessage& message, bool posted)
{
    const bool flag = posted && loading.load() == 0;

    if (posted && keepsEveryPatchWrite() && isProgramChange (message))
    {
        const juce::SpinLock::ScopedLockType rl (reportsLock);

        if (! reportsNotTaken.empty())
            reportsNotTaken.pop_front();
    }

    // A reply posted before the device closed finds it closed; while the cells are read it counts anyway.
    if (flag && ! isDeviceOpen())
        return;

    if (isIdentityResponse (message))
        handleIdentityResponse (message, flag);
    else if (isExtraMessage (message))
        handleExtraMessage (message, flag);
    else if (isProgramChange (message))
        handleProgramChange (message, flag);
    else if (isCellDataResponse (message))
        handleCellDataResponse (message, flag);
    else if (isCurrentPatchResponse (message))
        handleCurrentPatchResponse (message, flag);
    else if (isModelMessage (message))
        handleModelMessage (message, flag);
    else if (isParamChangedMessage (message))
        handleParamChangedMessage (message, flag);
}

void KivHrdwDevice::setCurrentCell (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    currentCell = cell;
}

void KivHrdwDevice::stopDeviceTimer()
{
    if (isTimerRunning())
    {
        nextTick = 0;
        stopTimer();
    }
}

void KivHrdwDevice::startDeviceTimer()
{
    if (! isTimerRunning())
        startTimer (timerInterval);
}

void KivHrdwDevice::startReadingCells()
{
    crossing.readingBegins();
    LoadDeviceDataThread::launch (*this);

    // The reading holds the editor mode now: letting go of opening's hold switches nothing.
    releaseOpeningHold();
}

std::vector<int> KivHrdwDevice::getReportsNotTaken()
{
    const juce::SpinLock::ScopedLockType rl (reportsLock);
    return { reportsNotTaken.begin(), reportsNotTaken.end() };
}

void KivHrdwDevice::beginBackupRestore()
{
    crossing.restoreBegins (getReportsNotTaken());
}

void KivHrdwDevice::endBackupRestore()
{
    crossing.restoreEnded();
}

juce::uint32 KivHrdwDevice::askPedalsWord (int cell, bool readCell, juce::uint32 since)
{
    if (! keepsEveryPatchWrite())
        return 0;

    // Registered before it goes: its answer may come back before the send returns. A question that cannot go out is
    // never answered.
    const auto question = pedalWord.open (cell, readCell, since);

    if (cell < 0 || cell >= getCellCount() || getOutputPort() == nullptr)
        return question;

    requestCurrentCellNumber (true);
    const auto identityFirst = readCell && pedalWord.asksIdentityFirst (question);

    if (identityFirst)
        sendIdentityRequest (true);

    if (readCell)
        handleCellDataRequest (cell, true);

    if (! identityFirst)
        sendIdentityRequest (true);

    return question;
}

KivDevice::PedalsWord KivHrdwDevice::getPedalsWord (juce::uint32 question) const
{
    return pedalWord.answerTo (question);
}

void KivHrdwDevice::beginExchange()
{
    exchanging = true;
    crossing.restoreBegins (getReportsNotTaken(), KivCrossingCheck::Writer::exchange);
}

void KivHrdwDevice::endExchange()
{
    exchanging = false;
    crossing.restoreEnded();
}

void KivHrdwDevice::expectIdentity (int expectedDeviceId, int expectedSubType, const juce::String& expectedFirmware)
{
    const juce::ScopedLock sl (deviceLock);
    expectedIdentity = ExpectedIdentity{ expectedDeviceId, expectedSubType, expectedFirmware };
}

juce::String KivHrdwDevice::getAnotherPedalText (const juce::String& name, int foundId, int foundSubType,
                                                 const juce::String& foundFirmware, int answeredId, int answeredSubType,
                                                 const juce::String& answeredFirmware)
{
    const auto describe = [] (int id, int subType, const juce::String& firmware)
    {
        return "device " + juce::String::toHexString (id) + "/" + juce::String::toHexString (subType) +
               ", firmware \"" + firmware + "\"";
    };

    return "Another pedal answers on the ports of \"" + name + "\" (" +
           describe (answeredId, answeredSubType, answeredFirmware) + ") than the one found there (" +
           describe (foundId, foundSubType, foundFirmware) + "): it is not opened, and the ports are scanned again.";
}

juce::Result KivHrdwDevice::checkExpectedIdentity (const juce::String& name)
{
    const juce::ScopedLock sl (deviceLock);

    if (! expectedIdentity.has_value())
        return juce::Result::ok();

    const auto& expected = *expectedIdentity;

    if (expected.deviceId == (int)deviceId && expected.subType == (int)deviceSubType &&
        expected.firmware == firmwareVersion)
        return juce::Result::ok();

    anotherPedalRefused = true;
    return juce::Result::fail (getAnotherPedalText (name, expected.deviceId, expected.subType, expected.firmware,
                                                    deviceId, deviceSubType, firmwareVersion));
}

juce::String KivHrdwDevice::getDisplayName() const
{
    return getDeviceName().isNotEmpty() ? getDeviceName() : portDisplayName;
}

} // namespace dori
