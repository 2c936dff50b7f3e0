#include "editor/devices/nfour/ZxNDevice.h"

#include "common/app/AppBase.h"
#include "editor/devices/midi/MidiOutputPort.h"
#include "editor/devices/nfour/ZxNDescManager.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNFileSystem.h"
#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/document/KivClock.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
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
    , memoryLoadDamper (std::make_unique<ZxNMemoryLoadDamper> (*this, 100))
{
    timerInterval = familyTimerInterval;
}

ZxNDevice::~ZxNDevice()
{
    closePopup();
    memoryLoadDamper.reset();

    // The ports close before the reply slot goes, so that the port's thread cannot reach it meanwhile. The
    // editor mode goes off with one message, without waiting, as the base's destruction would switch it.
    receiving = false;

    if ((editorMode.exchange (0) != 0 || pcMode.load()) && getOutputPort() != nullptr)
        sendToPedal (makeRequest ({ editorModeOff }), false);

    KivHrdwDevice::closeDevice();
}

juce::Result ZxNDevice::openDevice (int newOutputIndex, int newInputIndex, bool probeOnly)
{
    probeTime = 0;
    auto result = KivHrdwDevice::openDevice (newOutputIndex, newInputIndex, probeOnly);

    // A failure after the identity (an information request) leaves the ports open: a device that did not
    // open lets go of them at once, whoever still holds it.
    if (result.failed() && isDeviceOpen())
        closeDevice();

    return result;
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

    createCellPatchData (cell, data);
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

void ZxNDevice::noteEditBufferSend (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    const auto* data = message.getRawData();

    if (size >= 1 && (data[0] & 0xF0) == 0xC0)
    {
        ++editBufferGeneration;
    }
    else if (isReplyTo (message, loadEditMemoryCommand) || isReplyTo (message, patchDataCommand))
    {
        ++editBufferGeneration;
    }
    else if (size >= 6 && isReplyTo (message, systemCommand) && data[5] == currentPatchRequest)
    {
        const juce::ScopedLock sl (currentPatchAsksLock);
        currentPatchAsks.push_back (
            { editBufferGeneration.load(), getCurrentCell(), KivClock::getMillisecondCounter() });
    }
}

bool ZxNDevice::takeCurrentPatchAnswer()
{
    const auto now = KivClock::getMillisecondCounter();
    const juce::ScopedLock sl (currentPatchAsksLock);

    while (! currentPatchAsks.empty() && now - currentPatchAsks.front().time > (juce::uint32)replyWait.load())
        currentPatchAsks.pop_front();

    if (currentPatchAsks.empty())
        return false;

    const auto ask = currentPatchAsks.front();
    currentPatchAsks.pop_front();
    return ask.generation == editBufferGeneration.load() && ask.cell == getCurrentCell();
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
// The program-wide selection damper: one pending selection at a time, whatever device asked for it.

class ZxNDevice::ChangeCurrCellDempher : private juce::Timer
{
public:
    static ChangeCurrCellDempher* pending;

    ChangeCurrCellDempher (std::weak_ptr<ZxNDevice> d, int c)
        : device (std::move (d))
        , cell (c)
    {
        pending = this;
        startTimer (selectionDamperMs);
    }

    ~ChangeCurrCellDempher() override
    {
        if (pending == this)
            pending = nullptr;
    }

    void retarget (int newCell)
    {
        stopTimer();
        cell = newCell;
        startTimer (selectionDamperMs);
    }

private:
    void timerCallback() override
    {
        stopTimer();

        if (auto d = device.lock())
            d->sendCellProgramChange (cell);

        delete this;
    }

    std::weak_ptr<ZxNDevice> device;
    int cell;
};

ZxNDevice::ChangeCurrCellDempher* ZxNDevice::ChangeCurrCellDempher::pending = nullptr;

namespace
{
/** KivClock time of the last selection that found no damper pending. */
std::atomic<juce::uint32> lastDirectSelection{ 0 };
std::atomic<bool> anyDirectSelection{ false };
std::atomic<bool> rhythmReport{ false };

const std::shared_ptr<ZxNPatchData>& noPatch()
{
    static const std::shared_ptr<ZxNPatchData> none;
    return none;
}

const std::shared_ptr<KivRawPresetData>& noRawPatch()
{
    static const std::shared_ptr<KivRawPresetData> none = std::make_shared<KivRawPresetData>();
    return none;
}

void showError (const juce::String& text)
{
    juce::MessageManager::callAsync (
        [text]
        {
            if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
                app->showErrorMessage (juce::Result::fail (text));
        });
}

juce::PropertiesFile* settings()
{
    auto* app = cmn::AppBase::getInstanceWithoutCreating();
    return app != nullptr ? app->getSettings() : nullptr;
}
} // namespace

std::shared_ptr<ZxNDevice> ZxNDevice::sharedSelf()
{
    return std::dynamic_pointer_cast<ZxNDevice> (weak_from_this().lock());
}

//==============================================================================
std::shared_ptr<KivEffectFactory> ZxNDevice::createEffectFactory()
{
    return std::make_shared<ZxNEffectFactory> (this);
}

std::shared_ptr<KivDescManager> ZxNDevice::createDescManager()
{
    return std::make_shared<ZxNDescManager> (this);
}

void ZxNDevice::setReadingIdentity (int subType, const juce::String& firmware)
{
    const juce::ScopedLock sl (deviceLock);
    deviceSubType = (juce::uint8)subType;
    firmwareVersion = firmware;
}

void ZxNDevice::handleDeviceDataLoaded()
{
    {
        const ScopedBusyState busy (this);
        refreshMemoryUsage();
    }

    memoryLoadDamper->start (editDamperMs);

    const auto count = getCellCount();

    if (getCurrentCell() < 0)
    {
        auto remembered = 0;

        if (auto* file = settings())
            remembered = file->getIntValue (getModelCode(), 0);

        setCurrentCell (juce::jlimit (0, juce::jmax (0, count - 1), remembered));
    }

    // Forced: the pedal shows the cell the program shows.
    selectCell (juce::jlimit (0, juce::jmax (0, count - 1), getCurrentCell()), true);
}

void ZxNDevice::broadcastDeviceChange()
{
    pendingChange = false;
    sendChangeMessage();
}

void ZxNDevice::closeDevice()
{
    {
        const ScopedBusyState busy (this);
        const auto cell = getCurrentCell();

        // Only a real cell: -1 would select nothing on the pedal and remember nonsense.
        if (cell >= 0 && cell < getCellCount() && isDeviceOpen())
        {
            reselectCell (cell);

            if (auto* file = settings())
                file->setValue (getModelCode(), cell);
        }

        if (isDeviceOpen())
            switchEditorModeAndWait (false);
    }

    closePopup();

    if (memoryLoadDamper != nullptr)
        memoryLoadDamper->stop();

    KivHrdwDevice::closeDevice();

    const juce::ScopedLock sl (deviceLock);
    cellPatches.clear();
}

//==============================================================================
const std::shared_ptr<ZxNPatchData>& ZxNDevice::getCellPatchData (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    return juce::isPositiveAndBelow (cell, (int)cellPatches.size()) ? cellPatches[(size_t)cell] : noPatch();
}

void ZxNDevice::setCellPatchData (int cell, const std::shared_ptr<ZxNPatchData>& patch)
{
    const juce::ScopedLock sl (deviceLock);

    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    if ((int)cellPatches.size() < getCellCount())
        cellPatches.resize ((size_t)getCellCount());

    cellPatches[(size_t)cell] = patch;

    if (patch != nullptr)
        KivHrdwDevice::setCellRawData (cell, patch->getRawData());
}

void ZxNDevice::createCellPatchData (int cell, const std::shared_ptr<KivRawPresetData>& data)
{
    auto patch = std::make_shared<ZxNPatchData> (this);

    const juce::ScopedLock sl (deviceLock);

    // A patch that does not parse keeps its bytes and is marked unreadable: it is shown and kept, never rebuilt.
    patch->setRawData (data);
    setCellPatchData (cell, patch);
}

bool ZxNDevice::isCellReadable (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr && patch->isReadable();
}

const std::shared_ptr<KivRawPresetData>& ZxNDevice::getCellRawData (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr && patch->getRawData() != nullptr ? patch->getRawData() : noRawPatch();
}

juce::String ZxNDevice::getCellNumberText (int cell) const
{
    return juce::String (cell + 1).paddedLeft ('0', 3);
}

juce::String ZxNDevice::getCellName (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr ? patch->getName() : juce::String();
}

void ZxNDevice::setCellName (int cell, const juce::String& name)
{
    const juce::ScopedLock sl (deviceLock);

    if (const auto& patch = getCellPatchData (cell))
        patch->setName (name);
}

juce::String ZxNDevice::getCellDescription (int cell)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr ? patch->getDescription() : juce::String();
}

void ZxNDevice::setCellDescription (int cell, const juce::String& description)
{
    const juce::ScopedLock sl (deviceLock);

    if (const auto& patch = getCellPatchData (cell))
        patch->setDescription (description);

    if (descManager != nullptr)
        descManager->updateCellDescription (cell);
}

void ZxNDevice::getCellEffects (int cell, KivEffectInfoSet& effects, int* position)
{
    const juce::ScopedLock sl (deviceLock);

    if (const auto& patch = getCellPatchData (cell))
    {
        int at = 0;
        patch->getEffects (effects, at);

        if (position != nullptr)
            *position = at;
    }
}

bool ZxNDevice::setCellEffects (int cell, const KivEffectInfoSet& effects, int position)
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);

    if (patch == nullptr)
        return false;

    if (! patch->isReadable())
    {
        ZxNPatchData::showWarning (juce::String (unreadableCellText)
                                       .replace ("_CELL_", getCellNumberText (cell))
                                       .replace ("_ERROR_", patch->getReadError()));
        return false;
    }

    return patch->setEffects (effects, position, true);
}

double ZxNDevice::getCellDspLoad (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (cell);
    return patch != nullptr ? patch->getDspLoad() : 0.0;
}

double ZxNDevice::getMemoryUsagePercent() const
{
    const auto total = getTotalMemory();

    if (total == 0 || total == 0xFFFFFFFFu)
        return 0.0;

    return (double)getFreeMemory() * 100.0 / (double)total;
}

//==============================================================================
void ZxNDevice::handleCellDataRequest (int cell, bool)
{
    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    std::weak_ptr<ZxNDevice> weak = sharedSelf();
    juce::WeakReference<KivDevice> plain (this);

    juce::MessageManager::callAsync (
        [weak, plain, cell]
        {
            auto owner = weak.lock();
            auto* device = owner != nullptr ? owner.get() : dynamic_cast<ZxNDevice*> (plain.get());

            if (device == nullptr)
                return;

            const ScopedEditorMode hold (device);
            device->readCellPatchData (cell);
        });
}

void ZxNDevice::selectCell (int cell, bool force)
{
    if (cell < 0 || cell >= getCellCount() || (cell == getCurrentCell() && ! force))
        return;

    if (isRestoring())
    {
        const juce::ScopedLock sl (deviceLock);
        setCurrentCell (cell);
        pendingChange = true;
        return;
    }

    const auto now = KivClock::getMillisecondCounter();

    if (auto* pending = ChangeCurrCellDempher::pending)
    {
        pending->retarget (cell);
        return;
    }

    if (! anyDirectSelection.load() || now - lastDirectSelection.load() > (juce::uint32) (selectionDamperMs - 1))
    {
        lastDirectSelection = now;
        anyDirectSelection = true;
        sendCellProgramChange (cell);
        return;
    }

    lastDirectSelection = now;
    new ChangeCurrCellDempher (sharedSelf(), cell);
}

void ZxNDevice::sendPatchData (bool immediate, std::shared_ptr<KivRawPresetData> data)
{
    const auto cell = getCurrentCell();

    {
        const juce::ScopedLock sl (deviceLock);

        if (! juce::isPositiveAndBelow (cell, (int)cellPatches.size()))
            return;

        if (data != nullptr && data != getCellRawData (cell))
            setCellRawData (cell, data);
    }

    if (immediate)
    {
        loadPatchToDeviceMemory (cell);
        broadcastDeviceChange();
    }
    else
    {
        memoryLoadDamper->arm (cell, true);
    }
}

juce::Result ZxNDevice::storeCell()
{
    const auto cell = getCurrentCell();

    if (! juce::isPositiveAndBelow (cell, getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    std::shared_ptr<KivRawPresetData> copy;

    {
        const juce::ScopedLock sl (deviceLock);
        const auto& raw = getCellRawData (cell);

        if (raw == nullptr || raw->isEmpty())
            return juce::Result::fail ("Unable to write Patch Data");

        copy = KivRawPresetData::clone (*raw);
    }

    return writeCellPatchData (cell, *copy);
}

void ZxNDevice::storeCurrentCell (bool)
{
    lastStoreResult = storeCell();

    if (lastStoreResult.failed())
    {
        // The patch is not in the pedal's memory: it stays modified, so that it is not taken for stored.
        setModified (true);
        showError ("Unable to store patch \"" + getCellNumberText (getCurrentCell()) +
                   "\": " + lastStoreResult.getErrorMessage());
    }
}

//==============================================================================
void ZxNDevice::handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message)
{
    if (source == nullptr || source != getInputPort())
        return;

    lastActivityTime = KivClock::getMillisecondCounter();

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    bool freshCurrentPatch = false;

    // Taken whatever the mode, so that every answer meets its own request.
    if (size > 6 && isReplyTo (message, systemCommand) && data[5] == currentPatchReport)
        freshCurrentPatch = takeCurrentPatchAnswer();
    else if (size == 2 && (data[0] & 0xF0) == 0xC0)
        ++editBufferGeneration; // a cell selected on the pedal, or its echo of ours: the edit memory changed

    if (receiving.load() && hasIdentityResponse() && getEditorModeHoldCount() <= 0)
        handleIncomingMidiMessageInteractiveMode (message, freshCurrentPatch);

    KivHrdwDevice::handleIncomingMidiMessage (source, message);
}

void ZxNDevice::timerCallback()
{
    const auto now = KivClock::getMillisecondCounter();
    const auto due = nextTick.load();
    const auto lateness = due != 0 ? (juce::int32) (now - due) : 0;

    if (isBusy())
    {
        probeTime = 0;
        lastActivityTime = now;
        nextTick = now + (juce::uint32)timerInterval;
        return;
    }

    // A late tick means the program stood still for about its lateness: the pedal's silence in that time proves
    // nothing, but the silence before it, and the wait for the probe's answer before it, still count. Restarting
    // the watch instead would let an unplugged pedal go unnoticed on a busy machine, whose ticks often come late.
    if (lateness >= lateTickMs)
    {
        excuseSilence (now, lateness);

        // The probe went out on an earlier tick, so this never moves it past now.
        if (const auto probe = probeTime.load(); probe != 0)
            probeTime = probe + (juce::uint32)lateness;
    }

    if (now - lastActivityTime.load() < (juce::uint32)keepaliveSilence.load())
    {
        probeTime = 0;
    }
    else if (probeTime.load() == 0)
    {
        const juce::uint8 identityRequest[] = { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 };
        writeToOutput (juce::MidiMessage (identityRequest, (int)sizeof (identityRequest)));
        probeTime = now != 0 ? now : 1;
    }
    else if (now - probeTime.load() > (juce::uint32)keepaliveSilence.load())
    {
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<KivDevice> (this)]
            {
                if (auto* d = dynamic_cast<ZxNDevice*> (weak.get()))
                    d->closePopup();
            });
        ++lostCount;
        notifyDeviceManagerAsync (connectionLost);
        stopDeviceTimer();
        return;
    }

    nextTick = now + (juce::uint32)timerInterval;
}

//==============================================================================
void ZxNDevice::takeReportedCell (int cell)
{
    if (cell == getCurrentCell() || ! juce::isPositiveAndBelow (cell, getCellCount()))
        return;

    closePopup();

    {
        // The device lock: a worker may be changing cells meanwhile.
        const juce::ScopedLock sl (deviceLock);
        setCurrentCell (cell);
    }

    notifyDeviceManagerAsync (currentCellChanged);
    broadcastDeviceChange();
    requestCurrentPatchData (true);
}

void ZxNDevice::handleIncomingMidiMessageInteractiveMode (const juce::MidiMessage& message, bool freshCurrentPatch)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return;

    const auto isSystem = [&] (int sub, int length)
    { return size == length && isReplyTo (message, systemCommand) && data[5] == sub; };

    std::weak_ptr<ZxNDevice> weak = sharedSelf();

    // The port's thread reads only the kind of the open popup; the popup itself belongs to the message thread.
    const auto openKind = openPopupKind.load();

    if (openKind == (int)ZxNPopup::Kind::tuner)
    {
        if (size == 3 && (data[0] & 0xF0) == 0xB0 && (data[1] == 98 || data[1] == 99))
        {
            const int controller = data[1], value = data[2];
            juce::MessageManager::callAsync (
                [weak, controller, value]
                {
                    if (auto d = weak.lock())
                        if (auto* p = d->getPopup(); p != nullptr && p->getKind() == ZxNPopup::Kind::tuner)
                            controller == 98 ? p->setNoteIndex (value) : p->setDeviation (value);
                });
            return;
        }

        if (isSystem (tunerOff, 7))
        {
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (auto d = weak.lock())
                        if (auto* p = d->getPopup(); p != nullptr && p->getKind() == ZxNPopup::Kind::tuner)
                        {
                            p->setSwitchPedalTunerOnClose (false);
                            d->closePopup();
                        }
                });
            return;
        }
    }
    else if (openKind < 0 && isSystem (tunerOn, 7))
    {
        juce::MessageManager::callAsync (
            [weak]
            {
                if (auto d = weak.lock())
                    d->showTunerPopup (true, false, nullptr);
            });
    }

    if (ChangeCurrCellDempher::pending == nullptr)
    {
        if (size == 3 && (data[0] & 0xF0) == 0xB0)
        {
            if (data[1] == 0x20)
                reportedBank = data[2];
            else if (data[1] == 0x00)
                reportedMidiBank = data[2];

            return;
        }

        if (size == 2 && (data[0] & 0xF0) == 0xC0)
        {
            // The MIDI bank counts too: a cell in the second hundred must not be taken for one of the first.
            const auto cell =
                reportedMidiBank.load() * getCellsPerMidiBank() + reportedBank.load() * getCellsPerBank() + data[1];
            juce::MessageManager::callAsync (
                [weak, cell]
                {
                    if (auto d = weak.lock())
                        d->takeReportedCell (cell);
                });
            return;
        }
    }
    else if (size <= 3 && (data[0] & 0xF0) != 0xF0)
    {
        // The pedal's echoes of a merged selection are not the user's choice.
        return;
    }

    if (size > 6 && isReplyTo (message, systemCommand) && data[5] == currentPatchReport)
    {
        // An answer to a request that a selection or a write overtook holds another cell's patch, or one since
        // overwritten: stored in the current cell, it would replace the patch there.
        if (! freshCurrentPatch)
            return;

        // The current patch: the same body as a cell's patch message, addressed to the current cell.
        const auto cell = getCurrentCell();
        int midiBank = 0, bank = 0, index = 0;
        splitCell (cell, midiBank, bank, index);

        auto block = startMessage (patchDataCommand);

        for (auto value : { midiBank, bank, index })
            appendBytes (block, ZxNUtils::encode7bitGroups ((juce::uint32)value, 2));

        // After 64 12 00 comes the length, as in a cell's message after its address.
        block.append (data + 7, (size_t)(size - 8));
        handleUnsolicitedPatchData (finishMessage (block));
        return;
    }

    if (isReplyTo (message, patchDataCommand))
    {
        handleUnsolicitedPatchData (message);
        return;
    }

    if (size == valueChangeLength && isReplyTo (message, systemCommand) && data[5] == valueChange && data[6] != 0x01)
        handleDeviceParamChangedResponce (message);
}

bool ZxNDevice::handleUnsolicitedPatchData (const juce::MidiMessage& message)
{
    int midiBank = 0, bank = 0, index = 0;
    const auto bytes = parsePatchDataMessage (message.getRawData(), message.getRawDataSize(), midiBank, bank, index);

    if (bytes == nullptr)
        return false;

    const auto cell = cellFromAddress (midiBank, bank, index);

    const juce::ScopedLock sl (deviceLock);
    const auto old = getCellPatchData (cell);

    if (cell >= getCellCount() || old == nullptr)
        return false;

    auto fresh = std::make_shared<ZxNPatchData> (this);
    fresh->setRawData (bytes);
    fresh->setEditPosition (old->getEditPosition());

    if (fresh->isReadable() && old->isReadable() && old->hasSameEffects (fresh))
        return false;

    setCellPatchData (cell, fresh);
    pendingChange = false;

    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<KivDevice> (this)]
        {
            if (auto* d = weak.get())
                d->broadcastDeviceChange();
        });
    return true;
}

bool ZxNDevice::handleDeviceParamChangedResponce (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();

    if (message.getRawDataSize() != valueChangeLength)
        return false;

    const int unit = data[7], position = data[8];
    const auto value = ZxNUtils::decode7bitGroups (data + 9, 2);
    std::weak_ptr<ZxNDevice> weak = sharedSelf();

    const auto postToPopup = [weak] (ZxNPopup::Kind kind, std::function<void (ZxNPopup&)> action)
    {
        juce::MessageManager::callAsync (
            [weak, kind, action]
            {
                if (auto d = weak.lock())
                    if (auto* p = d->getPopup(); p != nullptr && p->getKind() == kind)
                        action (*p);
            });
    };

    const juce::ScopedLock sl (deviceLock);
    const auto& patch = getCellPatchData (getCurrentCell());

    if (patch == nullptr || ! patch->isReadable())
        return false;

    if (unit == systemUnit)
    {
        if (position == tempoPosition)
        {
            tempo = value;
            postToPopup (ZxNPopup::Kind::tapTempo, [value] (ZxNPopup& p) { p.showTempo (value); });
            postToPopup (ZxNPopup::Kind::rhythm, [value] (ZxNPopup& p) { p.showTempo (value); });
            return true;
        }

        if (position == 0)
            patch->setVolume (value);
    }
    else if (unit == 0x09)
    {
        if (position < ZxNPatchData::nameSize)
        {
            char name[ZxNPatchData::nameSize + 1] = {};
            const auto current = patch->getName().toRawUTF8();

            for (int i = 0; i < ZxNPatchData::nameSize && current[i] != 0; ++i)
                name[i] = current[i];

            name[position] = (char)(value & 0xFF);
            patch->setName (juce::String::fromUTF8 (name));
        }
    }
    else
    {
        std::shared_ptr<KivEffectInfo> target;
        int sum = 0;

        for (const auto& effect : patch->getChain())
        {
            if (effect == nullptr || effect->isEmpty())
                return false;

            if (sum == unit)
            {
                target = effect;
                break;
            }

            sum += effect->getSlots();
        }

        // Units count from 0 on the wire: the first effect starts at unit 0.
        if (target == nullptr || position >= target->getNumParams() + 2)
            return false;

        const bool isRhythmEffect = ZxNPatchData::isRhythm (target->getId());

        if (position >= 1)
        {
            if (position >= 2)
                target->setParamValue (position - 2, value);

            if (isRhythmEffect)
            {
                rhythmReport = true;
                target->setExternalOnState (rhythmShown.load());

                if (position == 2 || position == 5)
                {
                    const auto which = position == 2 ? 0 : 3;
                    postToPopup (ZxNPopup::Kind::rhythm,
                                 [which, value] (ZxNPopup& p) { p.showRhythmValue (which, value); });
                }
            }
        }
        else if (isRhythmEffect)
        {
            if (rhythmReport.exchange (false))
                return true;

            const bool show = ! rhythmShown.load();
            juce::MessageManager::callAsync (
                [weak, show]
                {
                    auto d = weak.lock();

                    if (d == nullptr)
                        return;

                    if (show)
                        d->showRhythmPopup (true, nullptr, false);
                    else if (auto* p = d->getPopup(); p != nullptr && p->getKind() == ZxNPopup::Kind::rhythm)
                    {
                        p->setSendStateOnClose (false);
                        d->closePopup();
                    }
                });
            return true;
        }
        else
        {
            target->setOnState (value);
        }

        patch->rebuildRawData();
    }

    pendingChange = false;
    juce::MessageManager::callAsync (
        [weak]
        {
            if (auto d = weak.lock())
                d->broadcastDeviceChange();
        });
    return true;
}

//==============================================================================
const juce::StringArray& ZxNDevice::getTunerNoteNames()
{
    static const juce::StringArray names{ "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "" };
    return names;
}

void ZxNDevice::setPopup (ZxNPopup* newPopup)
{
    popup = newPopup;
    openPopupKind = newPopup != nullptr ? (int)newPopup->getKind() : -1;
}

void ZxNDevice::closePopup()
{
    if (auto* open = popup.getComponent())
        open->closePopup();
}

namespace
{
juce::Rectangle<int> areaOf (juce::Component* parent)
{
    return parent != nullptr ? parent->getScreenBounds() : juce::Rectangle<int>();
}

bool tunerRecentlyClosed()
{
    const auto closed = ZxNPopup::getTunerClosedTime();
    return closed != 0 && juce::Time::currentTimeMillis() - closed < ZxNDevice::tunerReopenGuardMs;
}
} // namespace

void ZxNDevice::openTunerPopup (bool switchPedalTuner, juce::Component* parent)
{
    setPopup (ZxNPopup::make (ZxNPopup::Kind::tuner, *this, nullptr, 0, false, areaOf (parent)));
    tunerShown = true;

    if (switchPedalTuner)
        setPedalTuner (true);

    notifyDeviceManagerAsync (tunerStateChanged);
}

void ZxNDevice::showTunerPopup (bool show, bool switchPedalTuner, juce::Component* parent)
{
    if (show)
    {
        if (! tunerRecentlyClosed())
            openTunerPopup (switchPedalTuner, parent);

        return;
    }

    setPopup (nullptr);

    if (switchPedalTuner)
        setPedalTuner (false);

    tunerShown = false;
    notifyDeviceManagerAsync (tunerStateChanged);
}

void ZxNDevice::toggleTuner (juce::Component* parent)
{
    if (tunerShown.load())
    {
        // The popup goes without switching the pedal a second time.
        if (auto* open = popup.getComponent())
            open->setSwitchPedalTunerOnClose (false);

        // The guard counts from now: the popup itself goes a moment later, on the message thread.
        ZxNPopup::setTunerClosedTime (juce::Time::currentTimeMillis());
        closePopup();
        setPopup (nullptr);
        setPedalTuner (false);
        tunerShown = false;
        notifyDeviceManagerAsync (tunerStateChanged);
        return;
    }

    if (! tunerRecentlyClosed())
        openTunerPopup (true, parent);
}

void ZxNDevice::showTapTempoPopup (bool show, juce::Component* parent)
{
    if (! show)
    {
        tempoShown = false;
        setPopup (nullptr);
        notifyDeviceManagerAsync (tapTempoStateChanged);
        return;
    }

    if (! isCurrentCellValid())
        return;

    closePopup();
    setPopup (ZxNPopup::make (ZxNPopup::Kind::tapTempo, *this, nullptr, 0, false, areaOf (parent)));
    tempoShown = true;
    notifyDeviceManagerAsync (tapTempoStateChanged);
}

void ZxNDevice::toggleTapTempo (juce::Component* parent)
{
    if (tempoShown.load())
    {
        closePopup();
        showTapTempoPopup (false, parent);
    }
    else
    {
        showTapTempoPopup (true, parent);
    }
}

void ZxNDevice::showRhythmPopup (bool show, juce::Component* parent, bool sendState)
{
    if (! show)
    {
        if (auto* open = popup.getComponent(); open != nullptr && open->getKind() == ZxNPopup::Kind::rhythm)
        {
            int first = 0, second = 0;
            open->getRhythmValues (first, second);
            setLastRhythmSettings (first, second);
        }

        rhythmShown = false;
        setPopup (nullptr);
        notifyDeviceManagerAsync (rhythmStateChanged);
        return;
    }

    if (! isCurrentCellValid())
        return;

    KivEffectInfoSet set;
    getCellEffects (getCurrentCell(), set, nullptr);

    std::shared_ptr<KivEffectInfo> rhythm;
    int unit = 0;

    for (const auto& effect : set.effects)
    {
        if (effect != nullptr && ZxNPatchData::isRhythm (effect->getId()))
        {
            rhythm = effect;
            break;
        }

        unit += effect != nullptr ? effect->getSlots() : 0;
    }

    if (rhythm == nullptr)
        return;

    closePopup();
    setPopup (ZxNPopup::make (ZxNPopup::Kind::rhythm, *this, rhythm, unit, sendState, areaOf (parent)));
    rhythmShown = true;
    notifyDeviceManagerAsync (rhythmStateChanged);
}

void ZxNDevice::toggleRhythm (juce::Component* parent)
{
    if (! rhythmShown.load())
        showRhythmPopup (true, parent, true);
    else
        closePopup();
}

//==============================================================================
juce::Result ZxNDevice::writeMovedPatch (int cell, const std::shared_ptr<ZxNPatchData>& patch)
{
    std::shared_ptr<KivRawPresetData> copy;

    {
        const juce::ScopedLock sl (deviceLock);

        if (patch == nullptr || patch->getRawData() == nullptr || patch->getRawData()->isEmpty())
            return juce::Result::fail ("Unable to write Patch Data");

        copy = KivRawPresetData::clone (*patch->getRawData());
    }

    return writeCellPatchData (cell, *copy);
}

void ZxNDevice::rereadCells (int first, int last)
{
    for (int cell = juce::jmin (first, last); cell <= juce::jmax (first, last); ++cell)
        readCellPatchData (cell);
}

void ZxNDevice::swapPatches (int cell)
{
    const auto current = getCurrentCell();

    if (! juce::isPositiveAndBelow (cell, getCellCount()) || ! juce::isPositiveAndBelow (current, getCellCount()))
        return;

    if (cell != current)
    {
        const ScopedEditorMode hold (this);
        std::shared_ptr<ZxNPatchData> mine, theirs;

        {
            const juce::ScopedLock sl (deviceLock);
            mine = getCellPatchData (current);
            theirs = getCellPatchData (cell);
        }

        if (mine == nullptr || theirs == nullptr)
            return;

        // The pedal first: the program's cells change only once both writes went through.
        auto result = writeMovedPatch (current, theirs);

        if (result.wasOk())
            result = writeMovedPatch (cell, mine);

        if (result.failed())
        {
            showError ("Unable to exchange the patches: " + result.getErrorMessage());
            rereadCells (current, current);
            rereadCells (cell, cell);
        }
        else
        {
            const juce::ScopedLock sl (deviceLock);
            setCellPatchData (current, theirs);
            setCellPatchData (cell, mine);
        }
    }

    selectCell (cell, true);
}

class ZxNDevice::MovePresetThread : public juce::ThreadWithProgressWindow
{
public:
    MovePresetThread (ZxNDevice& d, int target, int source)
        : juce::ThreadWithProgressWindow ("Moving patch...", true, false, 10000, {}, nullptr)
        , device (d.sharedSelf())
        , targetCell (target)
        , sourceCell (source)
    {
    }

    void run() override
    {
        auto d = device.lock();

        if (d == nullptr)
            return;

        const ScopedBusyState busy (d.get());
        const ScopedEditorMode hold (d.get());
        const KivDevice::ScopedMemoryLock memory (d.get());

        if (! d->isPcMode())
            d->switchEditorModeAndWait (true);

        std::shared_ptr<ZxNPatchData> carried;

        {
            const juce::ScopedLock sl (d->getLock());
            carried = d->getCellPatchData (targetCell);
        }

        const int step = sourceCell < targetCell ? 1 : -1;

        for (int i = sourceCell;; i += step)
        {
            if (threadShouldExit())
            {
                result = juce::Result::fail ("Moving the patch was stopped.");
                break;
            }

            std::shared_ptr<ZxNPatchData> remembered;

            {
                const juce::ScopedLock sl (d->getLock());
                remembered = d->getCellPatchData (i);
            }

            // The pedal first; the program's cell changes only when the pedal took the patch.
            result = d->writeMovedPatch (i, carried);

            if (result.failed())
            {
                failedAt = i;
                break;
            }

            d->setCellPatchData (i, carried);
            carried = remembered;

            if (i == targetCell)
                break;
        }
    }

    void threadComplete (bool) override
    {
        if (auto d = device.lock())
        {
            if (result.failed())
            {
                // What the pedal holds from the failed cell on is read back, so the program shows the truth.
                if (failedAt >= 0)
                    d->rereadCells (failedAt, targetCell);

                showError (result.getErrorMessage());
            }

            if (sourceCell < d->getCellCount())
                d->selectCell (sourceCell, false);

            d->broadcastDeviceChange();
        }

        delete this;
    }

    juce::Result result = juce::Result::ok();

private:
    std::weak_ptr<ZxNDevice> device;
    int targetCell, sourceCell;
    int failedAt = -1;
};

void ZxNDevice::insertCellToCurrentCellPos (int cell)
{
    const auto current = getCurrentCell();

    if (cell == current || ! juce::isPositiveAndBelow (cell, getCellCount()) ||
        ! juce::isPositiveAndBelow (current, getCellCount()))
        return;

    auto* thread = new MovePresetThread (*this, current, cell);
    thread->launchThread (juce::Thread::Priority::normal);
}

//==============================================================================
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
