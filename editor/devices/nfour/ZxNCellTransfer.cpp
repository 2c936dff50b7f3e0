/*
 * Moves patches between the program and the pedal, one request and awaited reply at a time through
 * the device's sendAndWaitResponse. Calls that take a cell check its range, and those that read or
 * write split it into MIDI bank, bank and index for the calls by address. Patches travel 7-in-8
 * encoded; the patch data message also carries an address, a length and a CRC. Only readCell
 * changes the device's copy of a cell, so a successful write leaves that copy as it was.
 */
#include "editor/devices/nfour/ZxNCellTransfer.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNExchange.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

ZxNCellTransfer::ZxNCellTransfer (ZxNDevice& owner)
    : device (owner)
{
}

std::shared_ptr<KivRawPresetData> ZxNCellTransfer::parsePatchDataMessage (const juce::uint8* data, int length,
                                                                          int& midiBank, int& bank, int& index)
{
    if (data == nullptr || length < ZxNMessage::patchDataMinLength)
        return {};

    // The 6 bytes after the patch are the 5 of the CRC and the closing F7. With a 13-byte header,
    // a 14-byte patch makes a message of 13 + 16 + 6 = 35 bytes, and 35 - 13 - 6 gives back the 16
    // encoded ones.
    const auto encodedLength = length - ZxNMessage::patchDataHeaderLength - 6;
    const auto patch = ZxNUtils::decode7in8 (data + ZxNMessage::patchDataHeaderLength, encodedLength);
    const auto crc = ZxNUtils::decodeBitStream32 (data + length - 6, 5);

    // The CRC covers the decoded patch, not its 7-in-8 form; writePatchData computes it the same
    // way.
    if (crc != ZxNUtils::crc32 (patch.getRawDataPointer(), (juce::uint32)patch.size()))
        return {};

    // A message cut or padded inside the patch could still carry a matching CRC of what is left; and a
    // patch of no bytes is none.
    if (patch.isEmpty() || ZxNUtils::decode7bitGroups (data + 11, 2) != patch.size())
        return {};

    // The address is set only after the patch has passed, so a refused message leaves the caller's
    // values untouched.
    midiBank = ZxNUtils::decode7bitGroups (data + 5, 2);
    bank = ZxNUtils::decode7bitGroups (data + 7, 2);
    index = ZxNUtils::decode7bitGroups (data + 9, 2);
    return std::make_shared<KivRawPresetData> (patch.getRawDataPointer(), patch.size());
}

juce::Result ZxNCellTransfer::getPatchData (int midiBank, int bank, int index, std::shared_ptr<KivRawPresetData>& patch)
{
    // Cleared first, so that a failure never leaves the caller holding an earlier patch.
    patch.reset();

    auto block = ZxNMessage::startMessage (ZxNMessage::getPatchDataCommand);

    // Two 7-bit groups hold 0 to 16383, and the order is the one in which the reply gives the
    // address back.
    for (auto value : { midiBank, bank, index })
        ZxNMessage::appendBytes (block, ZxNUtils::encode7bitGroups ((juce::uint32)value, 2));

    juce::MidiMessage reply;
    const auto result = device.sendAndWaitResponse (ZxNMessage::finishMessage (block), reply);

    if (result.failed())
        return result;

    const auto* data = reply.getRawData();
    const auto size = reply.getRawDataSize();

    // The reply must be of the cell that was asked for: a report of another cell may come meanwhile.
    if (! device.isReplyTo (reply, ZxNMessage::patchDataCommand) || size < ZxNMessage::patchDataMinLength ||
        ZxNUtils::decode7bitGroups (data + 5, 2) != midiBank || ZxNUtils::decode7bitGroups (data + 7, 2) != bank ||
        ZxNUtils::decode7bitGroups (data + 9, 2) != index)
        return juce::Result::fail ("Invalid Get Patch Data response");

    // These only satisfy the parser's signature: the reply's address was already compared above.
    int replyMidiBank = 0, replyBank = 0, replyIndex = 0;
    patch = parsePatchDataMessage (data, size, replyMidiBank, replyBank, replyIndex);

    return patch != nullptr ? result : juce::Result::fail ("Invalid the Patch Data");
}

juce::Result ZxNCellTransfer::peekCell (int cell, std::shared_ptr<KivRawPresetData>& patch)
{
    patch.reset();

    if (! juce::isPositiveAndBelow (cell, device.getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    // With 4 cells per bank and no MIDI bank size set, cell 10 becomes MIDI bank 0, bank 2, index
    // 2.
    int midiBank = 0, bank = 0, index = 0;
    device.splitCell (cell, midiBank, bank, index);
    return getPatchData (midiBank, bank, index, patch);
}

juce::Result ZxNCellTransfer::readCell (int cell)
{
    // A cell the pedal does not have was never asked for: no answer went missing.
    if (! juce::isPositiveAndBelow (cell, device.getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    std::shared_ptr<KivRawPresetData> patch;
    const auto result = peekCell (cell, patch);

    if (result.failed())
    {
        // The flag tells a wait ended by the thread's stop from a pedal that failed to answer: the
        // device later forgives the stopped losses, not the others.
        device.countLoss (juce::Thread::currentThreadShouldExit());
        device.cellEvent.signal();
        return result;
    }

    // Stored before the signal, so that whoever wakes on the event finds the new patch.
    device.setCellRawData (cell, patch);
    device.cellEvent.signal();
    return result;
}

juce::Result ZxNCellTransfer::writePatchData (int midiBank, int bank, int index, const KivRawPresetData& patch)
{
    // An empty patch would clear the cell on the pedal.
    if (patch.isEmpty())
        return juce::Result::fail ("Unable to write Patch Data");

    auto block = ZxNMessage::startMessage (ZxNMessage::patchDataCommand);

    // The length field counts the patch's bytes before encoding, since the parser compares it with
    // the decoded size.
    for (auto value : { midiBank, bank, index, patch.size() })
        ZxNMessage::appendBytes (block, ZxNUtils::encode7bitGroups ((juce::uint32)value, 2));

    ZxNMessage::appendBytes (block, ZxNUtils::encode7in8 (patch.getRawDataPointer(), patch.size()));
    ZxNMessage::appendBytes (
        block, ZxNUtils::encodeBitStream32 (ZxNUtils::crc32 (patch.getRawDataPointer(), (juce::uint32)patch.size())));

    juce::MidiMessage reply;
    const auto result = device.sendAndWaitResponse (ZxNMessage::finishMessage (block), reply);

    if (result.failed())
        return result;

    // Checked before the code is read, as another message's bytes would be taken for an
    // acknowledgement code.
    if (! device.isReplyTo (reply, ZxNMessage::ackCommand))
        return juce::Result::fail ("Unable to write Patch Data");

    // The acknowledgement's code tells a flash or CRC error from a stored patch.
    return ZxNExchange::checkAcknowledgement (reply);
}

juce::Result ZxNCellTransfer::writeCell (int cell, const KivRawPresetData& patch)
{
    if (! juce::isPositiveAndBelow (cell, device.getCellCount()))
        return juce::Result::fail ("Cell index out of range: " + juce::String (cell));

    int midiBank = 0, bank = 0, index = 0;
    device.splitCell (cell, midiBank, bank, index);
    return writePatchData (midiBank, bank, index, patch);
}

juce::Result ZxNCellTransfer::loadToEditMemory (int cell)
{
    if (! juce::isPositiveAndBelow (cell, device.getCellCount()))
        return juce::Result::fail ("Invalid cell index");

    // Stays empty when the device holds no patch for the cell, and sendToEditMemory then refuses
    // it.
    KivRawPresetData patch;

    {
        // A copy: the cell may change while the exchange waits.
        const juce::ScopedLock sl (device.getLock());

        if (const auto& held = device.getCellRawData (cell))
            patch = *held;
    }

    // The device lock is released by now, so other threads can use the cells during the wait.
    return sendToEditMemory (patch, "Unable to load a Patch Data to the device memory");
}

juce::Result ZxNCellTransfer::loadToEditMemory (const KivRawPresetData& patch)
{
    return sendToEditMemory (patch, "Unable to load a Patch Data to device memory");
}

juce::Result ZxNCellTransfer::sendToEditMemory (const KivRawPresetData& patch, const char* failureText)
{
    if (patch.isEmpty())
        return juce::Result::fail (failureText);

    // Unlike the patch data message, this one carries no address, length or CRC, only the encoded
    // patch.
    auto block = ZxNMessage::startMessage (ZxNMessage::loadEditMemoryCommand);
    ZxNMessage::appendBytes (block, ZxNUtils::encode7in8 (patch.getRawDataPointer(), patch.size()));

    juce::MidiMessage reply;
    const auto result = device.sendAndWaitResponse (ZxNMessage::finishMessage (block), reply);

    if (result.failed())
        return result;

    // A refusal gets the caller's text in place of the acknowledgement's own, while a failed
    // exchange above keeps its error.
    return ZxNExchange::checkAcknowledgement (reply).wasOk() ? result : juce::Result::fail (failureText);
}

} // namespace dori
