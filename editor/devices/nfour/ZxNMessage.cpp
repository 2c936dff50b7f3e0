/*
 * Builds and recognises the family's messages: startMessage writes the head, the append methods
 * add the payload, and finishMessage closes it with F7.
 */
#include "editor/devices/nfour/ZxNMessage.h"

namespace dori
{

juce::MidiMessage ZxNMessage::makeChannelMessage (int status, int data1, int data2)
{
    // Without data2, the -1 becomes 0x7F in the third byte, which the length of 2 then leaves out.
    const juce::uint8 bytes[] = { (juce::uint8)status, (juce::uint8)data1, (juce::uint8) (data2 & 0x7F) };
    return juce::MidiMessage (bytes, data2 < 0 ? 2 : 3);
}

void ZxNMessage::appendBytes (juce::MemoryBlock& block, const ZxNUtils::Bytes& bytes)
{
    block.append (bytes.getRawDataPointer(), (size_t)bytes.size());
}

void ZxNMessage::appendByte (juce::MemoryBlock& block, int value)
{
    // Keeps the payload to 7 bits, so no value can pass for the closing byte: 0xF7 goes out as
    // 0x77.
    const auto byte = (juce::uint8) (value & 0x7F);
    block.append (&byte, 1);
}

juce::MemoryBlock ZxNMessage::startMessage (int command)
{
    juce::MemoryBlock block;
    const juce::uint8 head[] = { 0xF0, (juce::uint8)makerId, (juce::uint8)channelByte, (juce::uint8)deviceId,
                                 (juce::uint8)command };
    block.append (head, sizeof (head));
    return block;
}

juce::MidiMessage ZxNMessage::finishMessage (juce::MemoryBlock block)
{
    const juce::uint8 end = 0xF7;
    block.append (&end, 1);
    return juce::MidiMessage (block.getData(), (int)block.getSize());
}

juce::MidiMessage ZxNMessage::makeRequest (std::initializer_list<int> bytes)
{
    auto it = bytes.begin();
    // The first element is the command and must be present; { 0x55 } gives F0 52 00 6E 55 F7.
    auto block = startMessage (*it++);

    for (; it != bytes.end(); ++it)
        appendByte (block, *it);

    return finishMessage (block);
}

bool ZxNMessage::isMessageOf (const juce::MidiMessage& message, int command)
{
    const auto* data = message.getRawData();
    // The size test comes first, so a shorter message is never indexed.
    return message.getRawDataSize() >= 5 && data[0] == 0xF0 && data[1] == makerId && data[2] == channelByte &&
           data[3] == deviceId && data[4] == command;
}

const juce::MidiMessage& ZxNMessage::noMessage()
{
    static const juce::MidiMessage none;
    return none;
}

} // namespace dori
