#include "editor/devices/nfour/ZxNDevice.h"

#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivRawPresetData.h"

#include <iterator>

namespace dori
{

namespace
{
constexpr int makerId = 0x52;
constexpr int channelByte = 0x00;

// Commands of the family, at [4].
constexpr int ackCommand = 0x00;
constexpr int loadEditMemoryCommand = 0x28;
constexpr int infoAdvPatchRequest = 0x44;
constexpr int infoAdvPatchReply = 0x43;
constexpr int patchDataCommand = 0x45;
constexpr int getPatchDataCommand = 0x46;
constexpr int infoPatchReply = 0x47;
constexpr int infoPatchRequest = 0x48;
constexpr int editorModeOn = 0x50;
constexpr int editorModeOff = 0x51;
constexpr int holdBegin = 0x52;
constexpr int holdEnd = 0x53;
constexpr int infoVdlReply = 0x54;
constexpr int infoVdlRequest = 0x55;
constexpr int memoryHold = 0x56;
constexpr int memoryRelease = 0x57;
constexpr int systemCommand = 0x64;

// Sub-commands of 64.
constexpr int valueChange = 0x03;
constexpr int systemStateReply = 0x09;
constexpr int systemStateRequest = 0x0A;
constexpr int tunerOn = 0x0B;
constexpr int tunerOff = 0x0C;
constexpr int currentPatchRequest = 0x13;
constexpr int currentPatchReport = 0x12;

// The unit that addresses the pedal's own values, and its tempo position.
constexpr int systemUnit = 0x0A;
constexpr int tempoPosition = 0x02;

constexpr int vdlReplyLength = 94;
constexpr int patchInfoReplyLength = 20;
constexpr int advPatchInfoReplyLength = 14;
constexpr int systemStateReplyLength = 15;
constexpr int valueChangeLength = 15;

// F0 52 00 6E 45, three addresses and a length (g2 each), CRC (5), F7: the smallest patch data message that
// carries a byte of patch.
constexpr int patchDataHeaderLength = 13;
constexpr int patchDataMinLength = 20;

juce::MidiMessage makeChannelMessage (int status, int data1, int data2 = -1)
{
    const juce::uint8 bytes[] = { (juce::uint8)status, (juce::uint8)data1, (juce::uint8) (data2 & 0x7F) };
    return juce::MidiMessage (bytes, data2 < 0 ? 2 : 3);
}

void appendBytes (juce::MemoryBlock& block, const ZxNUtils::Bytes& bytes)
{
    block.append (bytes.getRawDataPointer(), (size_t)bytes.size());
}

void appendByte (juce::MemoryBlock& block, int value)
{
    const auto byte = (juce::uint8) (value & 0x7F);
    block.append (&byte, 1);
}

juce::MidiMessage toMessage (const juce::MemoryBlock& block)
{
    return juce::MidiMessage (block.getData(), (int)block.getSize());
}

/** F0 52 00 6E <command>, then the given wire bytes, then F7. */
juce::MemoryBlock startMessage (int command)
{
    juce::MemoryBlock block;
    const juce::uint8 head[] = { 0xF0, (juce::uint8)makerId, (juce::uint8)channelByte,
                                 (juce::uint8)ZxNDevice::familyDeviceId, (juce::uint8)command };
    block.append (head, sizeof (head));
    return block;
}

juce::MidiMessage finishMessage (juce::MemoryBlock block)
{
    const juce::uint8 end = 0xF7;
    block.append (&end, 1);
    return toMessage (block);
}

const juce::uint8* bytesOf (const juce::MidiMessage& message)
{
    return message.getRawData();
}

/** Assigned by copy to clear a message: the framework's move assignment loses a long message's bytes
    without freeing them.
*/
const juce::MidiMessage& noMessage()
{
    static const juce::MidiMessage none;
    return none;
}
} // namespace

//==============================================================================
ZxNDevice::ZxNDevice (KivDeviceManager* manager, const juce::String& name)
    : KivHrdwDevice (manager, familyDeviceId, name)
    , fileSystem (std::make_unique<ZxNFileSystem> (*this))
{
    timerInterval = familyTimerInterval;
}

ZxNDevice::~ZxNDevice()
{
    // The ports close before the reply slot goes, so that the port's thread cannot reach it meanwhile. The
    // editor mode goes off with one message, without waiting, as the base's destruction would switch it.
    receiving = false;

    if ((editorMode.exchange (0) != 0 || pcMode.load()) && getOutputPort() != nullptr)
        sendToPedal (makeRequest ({ editorModeOff }), false);

    KivHrdwDevice::closeDevice();
}

juce::Result ZxNDevice::openDevice (int newOutputIndex, int newInputIndex, bool probeOnly)
{
    // Only the identity for now: a full opening would read cells that this family cannot keep yet.
    auto result = KivHrdwDevice::openDevice (newOutputIndex, newInputIndex, true);

    if (probeOnly || result.failed())
        return result;

    closeDevice();
    return juce::Result::fail ("Device \"" + getDisplayName() +
                               "\": this version of the editor finds the pedal but cannot edit it yet.");
}

void ZxNDevice::setInitialLayout (int numCells, int cellsInBank, int effects)
{
    cellCount = numCells;
    cellsPerBank = cellsInBank;
    maxEffects = effects;
}

void ZxNDevice::setCellRawData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    if (data == nullptr || data->isEmpty() || ! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    const juce::ScopedLock sl (deviceLock);

    while (cells.size() < getCellCount())
        cells.add (std::make_shared<KivRawPresetData>());

    cells.set (cell, data);
}

ZxNDevice::PedalInfo ZxNDevice::getPedalInfo() const
{
    const juce::ScopedLock sl (infoLock);
    auto info = pedalInfo;

    if (! patchInfoMaskRead)
        info.patchInfoMask = getModelMask();

    return info;
}

//==============================================================================
juce::MidiMessage ZxNDevice::makeRequest (std::initializer_list<int> bytes)
{
    auto it = bytes.begin();
    auto block = startMessage (*it++);

    for (; it != bytes.end(); ++it)
        appendByte (block, *it);

    return finishMessage (block);
}

void ZxNDevice::sendToPedal (const juce::MidiMessage& message, bool pauseAfter)
{
    // One sender at a time on the port (the output's send lock, which every device on it shares): a worker's
    // exchange and the message thread's selection must not interleave their bytes.
    if (writeToOutput (message) && pauseAfter)
        juce::Thread::sleep (pauseAfterSendMs);
}

bool ZxNDevice::isReplyTo (const juce::MidiMessage& reply, int command) const
{
    const auto* data = bytesOf (reply);
    return reply.getRawDataSize() >= 5 && data[0] == 0xF0 && data[1] == makerId && data[2] == channelByte &&
           data[3] == getDeviceId() && data[4] == command;
}

bool ZxNDevice::isStrayMessage (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return true;

    const auto* data = bytesOf (message);

    // Foot switches, knobs and the tuner speak in channel messages; no request is answered by one.
    if (data[0] < 0xF0)
        return true;

    if (isIdentityResponse (message))
        return true;

    const auto* awaited = awaitedRequest.getRawData();
    const auto awaitedSize = awaitedRequest.getRawDataSize();
    const auto awaitedCommand = awaitedSize > 4 ? awaited[4] : -1;
    const auto awaitedSub = awaitedSize > 5 ? awaited[5] : -1;

    // A patch the pedal tells on its own answers only a request for a patch.
    if (isReplyTo (message, patchDataCommand))
        return awaitedCommand != getPatchDataCommand;

    if (! isReplyTo (message, systemCommand) || size < 6)
        return false;

    switch (data[5])
    {
        // The current patch comes as a report of its own, never as the reply to a waiting request.
        case currentPatchReport:
            return true;

        // The tuner switched on the pedal, unless that is the answer to switching it here.
        case tunerOn:
        case tunerOff:
            return awaitedCommand != systemCommand || (awaitedSub != tunerOn && awaitedSub != tunerOff);

        // A value turned on the pedal is a report (its [6] is not 01). An echo is the reply only to the value
        // change now waiting, for the same unit and position: the echo of a change sent without waiting (a
        // knob turned meanwhile) is nobody's reply.
        case valueChange:
            return size != valueChangeLength || data[6] != 0x01 || awaitedSize != valueChangeLength ||
                   awaitedCommand != systemCommand || awaitedSub != valueChange || data[7] != awaited[7] ||
                   data[8] != awaited[8];

        default:
            return false;
    }
}

void ZxNDevice::handleDeviceResponseAsync (const juce::MidiMessage& message, bool)
{
    const juce::ScopedLock sl (replyLock);

    // The first message after the request that can be its reply is taken; what follows is not.
    if (! awaitingReply || replyArrived || isStrayMessage (message))
        return;

    replySlot = message;
    replyArrived = true;
    replyEvent.signal();
}

juce::Result ZxNDevice::sendAndWaitResponse (const juce::MidiMessage& request, juce::MidiMessage& reply)
{
    const juce::ScopedLock exchange (exchangeLock);
    const ScopedBusyState busy (this);

    // A closed device has nobody to answer: no wait, and nothing lost.
    if (getOutputPort() == nullptr)
        return juce::Result::fail (timeoutText);

    {
        // Armed before sending: a reply may come back on the sending thread, before the wait begins.
        const juce::ScopedLock sl (replyLock);
        replySlot = noMessage();
        awaitedRequest = request;
        replyArrived = false;
        awaitingReply = true;
        replyEvent.reset();
    }

    // The reply paces the exchange, so no pause follows the send.
    sendToPedal (request, false);
    auto result = waitDeviceResponse (replyWait.load(), reply);

    {
        // Nothing of this exchange stays behind for the next.
        const juce::ScopedLock sl (replyLock);
        awaitingReply = false;
        replySlot = noMessage();
        awaitedRequest = noMessage();
    }

    return result;
}

juce::Result ZxNDevice::waitDeviceResponse (int milliseconds, juce::MidiMessage& reply)
{
    if (replyEvent.wait (milliseconds))
    {
        const juce::ScopedLock sl (replyLock);
        reply = replySlot;
        return juce::Result::ok();
    }

    handleTimeout();
    return juce::Result::fail (timeoutText);
}

void ZxNDevice::handleTimeout()
{
    ++lostCount;
    notifyDeviceManagerAsync (connectionLost);
    stopDeviceTimer();
}

juce::String ZxNDevice::getAcknowledgementText (int code)
{
    static const char* const texts[] = { "Flash Erase Error Defect",
                                         "Flash Erase Error Not Erase",
                                         "Flash Write Error Defect",
                                         "Flash Write Error Not Erase",
                                         "Timeout",
                                         "Illegal Flash Memory Access",
                                         "Illegal Data Size",
                                         "CRC32 Incorrect",
                                         "Communication Error",
                                         "Illegal Patch Number",
                                         "Upgrade Not Possible",
                                         "Efx Erase Invalid Data" };

    const auto text = code >= 1 && code <= (int)std::size (texts) ? texts[code - 1] : "Unknown error";
    return juce::String ("Device response error: ") + text;
}

juce::Result ZxNDevice::checkDeviceResponse (const juce::MidiMessage& reply)
{
    const auto* data = bytesOf (reply);

    if (reply.getRawDataSize() != 7 || data[0] != 0xF0 || data[1] != makerId || data[2] != channelByte ||
        data[3] != familyDeviceId || data[6] != 0xF7)
        return juce::Result::fail (invalidResponseText);

    const int code = data[5];
    return code == 0 ? juce::Result::ok() : juce::Result::fail (getAcknowledgementText (code));
}

//==============================================================================
bool ZxNDevice::isIdentityResponse (const juce::MidiMessage& message)
{
    const auto* data = bytesOf (message);
    return message.getRawDataSize() == 15 && data[0] == 0xF0 && data[1] == 0x7E && data[3] == 0x06 && data[4] == 0x02 &&
           data[5] == makerId;
}

juce::Result ZxNDevice::readDeviceInfo()
{
    const ScopedBusyState busy (this);

    using Step = juce::Result (ZxNDevice::*)();
    const Step steps[] = { &ZxNDevice::requestVdlInfo, &ZxNDevice::requestPatchInfo, &ZxNDevice::requestAdvPatchInfo,
                           &ZxNDevice::getFileSystemInfo };

    for (auto step : steps)
    {
        const auto result = (this->*step)();

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result ZxNDevice::requestInfo (const juce::MidiMessage& request, int replyCommand, int minLength,
                                     juce::MidiMessage& reply, const char* failureText)
{
    auto result = sendAndWaitResponse (request, reply);

    // A pedal that has not finished starting up may cut its first answer short: it is asked once more.
    if (result.wasOk() && reply.getRawDataSize() < minLength)
        result = sendAndWaitResponse (request, reply);

    if (result.failed())
        return result;

    if (! isReplyTo (reply, replyCommand) || reply.getRawDataSize() < minLength)
        return juce::Result::fail (failureText);

    return juce::Result::ok();
}

juce::Result ZxNDevice::requestVdlInfo()
{
    juce::MidiMessage reply;
    const auto result = requestInfo (makeRequest ({ infoVdlRequest }), infoVdlReply, vdlReplyLength, reply,
                                     "Unexpected response for VDL Info request");

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);
    const auto size = reply.getRawDataSize();
    const auto block = ZxNUtils::decodeBitStream (data + 20, 74);

    const juce::ScopedLock sl (infoLock);
    pedalInfo.vdlWord = ZxNUtils::decodeBitStream32 (data + 5, 5);
    pedalInfo.vdlMask = ZxNUtils::decodeBitStream64 (data + 10, 10);
    pedalInfo.vdlBlock = juce::MemoryBlock (block.getRawDataPointer(), (size_t)block.size());

    // [94] is the byte before the F7 of a whole reply; a reply of exactly 94 bytes does not carry it.
    pedalInfo.vdlByte = size > vdlReplyLength + 1 ? data[vdlReplyLength] : 0;
    return result;
}

juce::Result ZxNDevice::requestPatchInfo()
{
    juce::MidiMessage reply;
    const auto result = requestInfo (makeRequest ({ infoPatchRequest }), infoPatchReply, patchInfoReplyLength, reply,
                                     "Unexpected response for Patch Info request");

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);

    {
        const juce::ScopedLock sl (infoLock);
        pedalInfo.patchInfoWord = ZxNUtils::decodeBitStream32 (data + 5, 5);
        pedalInfo.patchInfoMask = ZxNUtils::decodeBitStream64 (data + 10, 10);
        patchInfoMaskRead = true;
    }

    // The unit count is [20], which a reply cut to 20 or 21 bytes does not carry (there it would be the F7):
    // such a reply leaves the count as it was, and so does a count of 0.
    if (reply.getRawDataSize() > patchInfoReplyLength + 1 && data[patchInfoReplyLength] > 0)
        maxEffects = data[patchInfoReplyLength];

    return result;
}

juce::Result ZxNDevice::requestAdvPatchInfo()
{
    juce::MidiMessage reply;
    const auto result = requestInfo (makeRequest ({ infoAdvPatchRequest }), infoAdvPatchReply, advPatchInfoReplyLength,
                                     reply, "Unexpected response for AdvPatch Info request");

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);
    const auto size = reply.getRawDataSize();

    // Fields before the F7 only: a reply of 14 or 15 bytes lacks the flags.
    const auto field = [&] (int at) { return at + 2 < size ? ZxNUtils::decode7bitGroups (data + at, 2) : -1; };

    const std::pair<int, std::atomic<int>*> fields[] = {
        { 5, &cellCount }, { 7, &patchDataSize }, { 9, &cellsPerMidiBank }, { 11, &cellsPerBank }
    };

    for (const auto& [at, target] : fields)
        if (const auto value = field (at); value >= 0)
            *target = value;

    const juce::ScopedLock sl (infoLock);

    for (int i = 0; i < 2; ++i)
        pedalInfo.advFlags[i] = 13 + i + 1 < size ? data[13 + i] : 0;

    return result;
}

//==============================================================================
juce::Result ZxNDevice::switchEditorModeAndWait (bool on)
{
    if (isConnectionLost() || pcMode.load() == on)
        return juce::Result::ok();

    juce::MidiMessage reply;
    auto result = sendAndWaitResponse (makeRequest ({ on ? editorModeOn : editorModeOff }), reply);

    if (result.wasOk())
        result = checkDeviceResponse (reply);

    if (result.failed())
        return result;

    pcMode = on;

    if (! on)
        return result;

    result = sendAndWaitResponse (makeRequest ({ systemCommand, systemStateRequest }), reply);

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);

    if (reply.getRawDataSize() < systemStateReplyLength || ! isReplyTo (reply, systemCommand) ||
        data[5] != systemStateReply)
        return juce::Result::fail ("Unexpected response");

    tempo = ZxNUtils::decode7bitGroups (data + 6, 2);
    return result;
}

void ZxNDevice::sendEditorModeMessage (bool on, bool)
{
    switchEditorModeAndWait (on);
}

juce::Result ZxNDevice::switchEditorMode (bool on, bool)
{
    if (holdMode.load() == on)
        return juce::Result::ok();

    if (on)
        switchEditorModeAndWait (false);

    // The pedal's answer to a hold is not looked at: only a time-out fails.
    juce::MidiMessage reply;
    const auto result = sendAndWaitResponse (makeRequest ({ on ? holdBegin : holdEnd }), reply);

    if (result.failed())
        return result;

    holdMode = on;

    if (! on || getCurrentCell() < 0)
        switchEditorModeAndWait (true);

    return result;
}

void ZxNDevice::lockDeviceMemory (bool release)
{
    int command = -1;

    {
        const juce::ScopedLock sl (memoryHoldLock);
        memoryHoldCount = juce::jmax (0, memoryHoldCount + (release ? -1 : 1));

        // A release that brings the count back to 1 renews the hold.
        if (memoryHoldCount == 1)
            command = memoryHold;
        else if (memoryHoldCount == 0 && release)
            command = memoryRelease;
    }

    if (command < 0)
        return;

    // Released before the exchange; the pedal's answer, like a time-out, changes nothing here.
    juce::MidiMessage reply;

    if (sendAndWaitResponse (makeRequest ({ command }), reply).wasOk())
        checkDeviceResponse (reply);
}

int ZxNDevice::getMemoryHoldCount() const
{
    const juce::ScopedLock sl (memoryHoldLock);
    return memoryHoldCount;
}

//==============================================================================
juce::Result ZxNDevice::setTempo (int bpm)
{
    if (bpm == tempo.load())
        return juce::Result::ok();

    // Two 7-bit groups, as every value of this message.
    juce::MidiMessage reply;
    auto result = sendAndWaitResponse (makeRequest ({ systemCommand, valueChange, 0x00, systemUnit, tempoPosition,
                                                      bpm & 0x7F, (bpm >> 7) & 0x7F, 0, 0, 0 }),
                                       reply);

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);

    if (reply.getRawDataSize() < 9 || ! isReplyTo (reply, systemCommand) || data[5] != valueChange || data[6] != 0x01 ||
        data[7] != systemUnit)
        return juce::Result::fail (invalidResponseText);

    tempo = bpm;
    return result;
}

juce::Result ZxNDevice::setParameter (int unit, int parameter, int value, bool waitForReply)
{
    const auto request = makeRequest (
        { systemCommand, valueChange, 0x00, unit, parameter + 2, value & 0x7F, (value >> 7) & 0x7F, 0, 0, 0 });

    if (! waitForReply)
    {
        sendToPedal (request, true);
        return juce::Result::ok();
    }

    juce::MidiMessage reply;
    auto result = sendAndWaitResponse (request, reply);

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);

    if (reply.getRawDataSize() != valueChangeLength || ! isReplyTo (reply, systemCommand) || data[5] != valueChange ||
        data[6] != 0x01)
        return juce::Result::fail (invalidResponseText);

    return result;
}

//==============================================================================
std::shared_ptr<KivRawPresetData> ZxNDevice::parsePatchDataMessage (const juce::uint8* data, int length, int& midiBank,
                                                                    int& bank, int& index)
{
    if (data == nullptr || length < patchDataMinLength)
        return {};

    const auto encodedLength = length - patchDataHeaderLength - 6;
    const auto patch = ZxNUtils::decode7in8 (data + patchDataHeaderLength, encodedLength);
    const auto crc = ZxNUtils::decodeBitStream32 (data + length - 6, 5);

    if (crc != ZxNUtils::crc32 (patch.getRawDataPointer(), (juce::uint32)patch.size()))
        return {};

    // A message cut or padded inside the patch could still carry a matching CRC of what is left; and a
    // patch of no bytes is none.
    if (patch.isEmpty() || ZxNUtils::decode7bitGroups (data + 11, 2) != patch.size())
        return {};

    midiBank = ZxNUtils::decode7bitGroups (data + 5, 2);
    bank = ZxNUtils::decode7bitGroups (data + 7, 2);
    index = ZxNUtils::decode7bitGroups (data + 9, 2);
    return std::make_shared<KivRawPresetData> (patch.getRawDataPointer(), patch.size());
}

juce::Result ZxNDevice::getPatchData (int midiBank, int bank, int index, std::shared_ptr<KivRawPresetData>& patch)
{
    patch.reset();

    auto block = startMessage (getPatchDataCommand);

    for (auto value : { midiBank, bank, index })
        appendBytes (block, ZxNUtils::encode7bitGroups ((juce::uint32)value, 2));

    juce::MidiMessage reply;
    const auto result = sendAndWaitResponse (finishMessage (block), reply);

    if (result.failed())
        return result;

    const auto* data = bytesOf (reply);
    const auto size = reply.getRawDataSize();

    // The reply must be of the cell that was asked for: a report of another cell may come meanwhile.
    if (! isReplyTo (reply, patchDataCommand) || size < patchDataMinLength ||
        ZxNUtils::decode7bitGroups (data + 5, 2) != midiBank || ZxNUtils::decode7bitGroups (data + 7, 2) != bank ||
        ZxNUtils::decode7bitGroups (data + 9, 2) != index)
        return juce::Result::fail ("Invalid Get Patch Data response");

    int replyMidiBank = 0, replyBank = 0, replyIndex = 0;
    patch = parsePatchDataMessage (data, size, replyMidiBank, replyBank, replyIndex);

    return patch != nullptr ? result : juce::Result::fail ("Invalid the Patch Data");
}

juce::Result ZxNDevice::readCellPatchData (int cell)
{
    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);

    std::shared_ptr<KivRawPresetData> patch;
    const auto result = getPatchData (midiBank, bank, index, patch);

    if (result.failed())
    {
        ++lostCount;
        cellEvent.signal();
        return result;
    }

    setCellRawData (cell, patch);
    cellEvent.signal();
    return result;
}

juce::Result ZxNDevice::writePatchData (int midiBank, int bank, int index, const KivRawPresetData& patch)
{
    // An empty patch would clear the cell on the pedal.
    if (patch.isEmpty())
        return juce::Result::fail ("Unable to write Patch Data");

    auto block = startMessage (patchDataCommand);

    for (auto value : { midiBank, bank, index, patch.size() })
        appendBytes (block, ZxNUtils::encode7bitGroups ((juce::uint32)value, 2));

    appendBytes (block, ZxNUtils::encode7in8 (patch.getRawDataPointer(), patch.size()));
    appendBytes (block,
                 ZxNUtils::encodeBitStream32 (ZxNUtils::crc32 (patch.getRawDataPointer(), (juce::uint32)patch.size())));

    juce::MidiMessage reply;
    const auto result = sendAndWaitResponse (finishMessage (block), reply);

    if (result.failed())
        return result;

    if (! isReplyTo (reply, ackCommand))
        return juce::Result::fail ("Unable to write Patch Data");

    // The acknowledgement's code tells a flash or CRC error from a stored patch.
    return checkDeviceResponse (reply);
}

juce::Result ZxNDevice::writeCellPatchData (int cell, const KivRawPresetData& patch)
{
    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return writePatchData (midiBank, bank, index, patch);
}

juce::Result ZxNDevice::loadPatchToDeviceMemory (int cell)
{
    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return juce::Result::fail ("Invalid cell index");

    juce::MemoryBlock block;

    {
        const juce::ScopedLock sl (deviceLock);
        const auto& patch = getCellRawData (cell);

        if (patch == nullptr || patch->isEmpty())
            return juce::Result::fail ("Unable to load a Patch Data to the device memory");

        block = startMessage (loadEditMemoryCommand);
        appendBytes (block, ZxNUtils::encode7in8 (patch->getRawDataPointer(), patch->size()));
    }

    juce::MidiMessage reply;
    const auto result = sendAndWaitResponse (finishMessage (block), reply);

    if (result.failed())
        return result;

    return checkDeviceResponse (reply).wasOk()
               ? result
               : juce::Result::fail ("Unable to load a Patch Data to the device memory");
}

void ZxNDevice::requestCurrentPatchData (bool)
{
    sendToPedal (makeRequest ({ systemCommand, currentPatchRequest }), true);
}

//==============================================================================
void ZxNDevice::splitCell (int cell, int& midiBank, int& bank, int& index) const
{
    const auto perMidiBank = cellsPerMidiBank.load();
    const auto perBank = cellsPerBank.load();

    // A count of 0 would divide by zero: the pedal then has a single MIDI bank, or a single bank.
    midiBank = perMidiBank > 0 ? cell / perMidiBank : 0;
    const auto withinMidiBank = perMidiBank > 0 ? cell % perMidiBank : cell;
    bank = perBank > 0 ? withinMidiBank / perBank : 0;
    index = perBank > 0 ? withinMidiBank % perBank : withinMidiBank;
}

int ZxNDevice::cellFromAddress (int midiBank, int bank, int index) const
{
    return index + bank * cellsPerBank.load() + midiBank * cellsPerMidiBank.load();
}

int ZxNDevice::midiBankOfCell (int cell) const
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return midiBank;
}

int ZxNDevice::bankOfCell (int cell) const
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return bank;
}

int ZxNDevice::indexOfCell (int cell) const
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);
    return index;
}

void ZxNDevice::sendCellProgramChange (int cell)
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);

    // A channel message carries 7 bits: a wrapped number would select another cell.
    if (cell < 0 || midiBank > 127 || bank > 127 || index > 127)
        return;

    const auto current = getCurrentCell();

    if (current < 0 || midiBankOfCell (current) != midiBank)
        sendToPedal (makeChannelMessage (0xB0, 0x00, midiBank), true);

    sendToPedal (makeChannelMessage (0xB0, 0x20, bank), true);
    sendToPedal (makeChannelMessage (0xC0, index), true);
}

juce::Result ZxNDevice::reselectCell (int cell)
{
    int midiBank = 0, bank = 0, index = 0;
    splitCell (cell, midiBank, bank, index);

    if (! juce::isPositiveAndBelow (cell, getCellCount()) || bank > 127 || index > 127)
        return juce::Result::fail ("invalid cell");

    sendToPedal (makeChannelMessage (0xB0, 0x00, 0), true);
    sendToPedal (makeChannelMessage (0xB0, 0x20, bank), true);
    sendToPedal (makeChannelMessage (0xC0, index), true);
    return juce::Result::ok();
}

juce::Result ZxNDevice::setPedalTuner (bool on)
{
    juce::MidiMessage reply;
    return sendAndWaitResponse (makeRequest ({ systemCommand, on ? tunerOn : tunerOff }), reply);
}

//==============================================================================
juce::Result ZxNDevice::findFile (const juce::String& name, juce::uint32& size, juce::String& foundName)
{
    return fileSystem->findFile (name, size, foundName);
}

bool ZxNDevice::fileExists (const juce::String& name, juce::uint32* size)
{
    return fileSystem->fileExists (name, size);
}

juce::Result ZxNDevice::openFile (const juce::String& name, bool forReading, juce::uint32& handle)
{
    return fileSystem->openFile (name, forReading, handle);
}

juce::Result ZxNDevice::closeFile (juce::uint32 handle)
{
    return fileSystem->closeFile (handle);
}

juce::Result ZxNDevice::readFile (juce::uint32 handle, juce::int64 size, juce::MemoryBlock& out)
{
    return fileSystem->readFile (handle, size, out);
}

juce::Result ZxNDevice::readWholeFile (const juce::String& name, juce::MemoryBlock& out)
{
    return fileSystem->readWholeFile (name, out);
}

juce::Result ZxNDevice::writeFile (const juce::String& name, const juce::MemoryBlock& data)
{
    return fileSystem->writeFile (name, data);
}

juce::Result ZxNDevice::deleteFile (const juce::String& name)
{
    return fileSystem->deleteFile (name);
}

juce::Result ZxNDevice::fileListFlush()
{
    return fileSystem->fileListFlush();
}

juce::Result ZxNDevice::getFileSystemInfo()
{
    return fileSystem->getFileSystemInfo();
}

juce::Result ZxNDevice::getMemoryUsage (juce::uint32& total, juce::uint32& available)
{
    return fileSystem->getMemoryUsage (total, available);
}

void ZxNDevice::refreshMemoryUsage()
{
    juce::uint32 total = 0, available = 0;
    getMemoryUsage (total, available);

    totalMemory = total;
    availableMemory = available;

    notifyDeviceManagerAsync (memoryUsageChanged);
    sendChangeMessage();
}

//==============================================================================
std::shared_ptr<KivEffectFactory> ZxNDevice::createEffectFactory()
{
    return std::make_shared<ZxNEffectFactory> (this);
}

bool ZxNDevice::isEffectInstallable (int id)
{
    return ! ZxNEffectFactory::isBuiltInEffect (id);
}

bool ZxNDevice::installEffect (int id, IDeviceMemoryHandler* handler)
{
    auto factory = std::dynamic_pointer_cast<ZxNEffectFactory> (getEffectFactory());
    return factory != nullptr && factory->installEffect (id, handler);
}

bool ZxNDevice::uninstallEffect (int id, IDeviceMemoryHandler* handler)
{
    auto factory = std::dynamic_pointer_cast<ZxNEffectFactory> (getEffectFactory());
    return factory != nullptr && factory->uninstallEffect (id, handler);
}

} // namespace dori
