/*
 * Builds and takes apart the bytes of the virtual pedal's messages. A message begins with
 * ownMessage, grows through the append methods and is closed by finished, which must come last
 * because it adds the end byte. The class keeps no state. The number and name readers take a bare
 * pointer, so the caller must first make sure that the whole field is there.
 */
#include "editor/devices/virtual_pedals/VirtualZxNMessage.h"

namespace dori
{

void VirtualZxNMessage::appendByte (juce::MemoryBlock& block, int value)
{
    // Only the low eight bits are kept; callers mask to seven where a SysEx data byte is needed.
    const auto byte = (juce::uint8)value;
    block.append (&byte, 1);
}

void VirtualZxNMessage::appendBytes (juce::MemoryBlock& block, const ZxNUtils::Bytes& bytes)
{
    block.append (bytes.getRawDataPointer(), (size_t)bytes.size());
}

void VirtualZxNMessage::appendZeros (juce::MemoryBlock& block, int count)
{
    for (int i = 0; i < count; ++i)
        appendByte (block, 0);
}

juce::MemoryBlock VirtualZxNMessage::ownMessage (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;

    for (auto b : { 0xF0, makerId, 0x00, deviceId })
        appendByte (block, b);

    for (auto b : bytes)
        appendByte (block, b);

    return block;
}

// Works on its own copy, so the caller's block stays open and can still grow.
juce::MemoryBlock VirtualZxNMessage::finished (juce::MemoryBlock block)
{
    appendByte (block, sysExEnd);
    return block;
}

int VirtualZxNMessage::group2 (const juce::uint8* data)
{
    return (data[0] & 0x7F) | ((data[1] & 0x7F) << 7);
}

void VirtualZxNMessage::appendGroup2 (juce::MemoryBlock& block, int value)
{
    // 736 goes out as 60 05, and group2 reads it back as 96 + 5 * 128. Values above 16383 lose
    // their upper bits.
    appendByte (block, value & 0x7F);
    appendByte (block, (value >> 7) & 0x7F);
}

juce::uint32 VirtualZxNMessage::number32 (const juce::uint8* data)
{
    return ZxNUtils::decodeBitStream32 (data, 5);
}

void VirtualZxNMessage::appendNumber32 (juce::MemoryBlock& block, juce::uint32 value)
{
    appendBytes (block, ZxNUtils::encodeBitStream32 (value));
}

juce::MemoryBlock VirtualZxNMessage::number32Field (juce::uint32 value)
{
    juce::MemoryBlock block;
    appendNumber32 (block, value);
    return block;
}

juce::String VirtualZxNMessage::nameFromField (const juce::uint8* field)
{
    juce::String name;

    for (int i = 0; i < nameFieldSize && field[i] != 0; ++i)
        name << juce::String::charToString ((juce::juce_wchar)field[i]);

    return name;
}

void VirtualZxNMessage::appendNameField (juce::MemoryBlock& block, const juce::String& name)
{
    // Shorter names are padded with zeros. A name of 13 characters or more fills the field without
    // a closing zero, which is why nameFromField also stops at the field's size.
    for (int i = 0; i < nameFieldSize; ++i)
        appendByte (block, i < name.length() ? (int)name[i] & 0x7F : 0);
}

juce::MemoryBlock VirtualZxNMessage::decode7in8 (const juce::uint8* data, int length)
{
    const auto bytes = ZxNUtils::decode7in8 (data, length);
    return juce::MemoryBlock (bytes.getRawDataPointer(), (size_t)bytes.size());
}

juce::uint32 VirtualZxNMessage::crcOf (const juce::MemoryBlock& block)
{
    return ZxNUtils::crc32 (block.getData(), (juce::uint32)block.getSize());
}

juce::MemoryBlock VirtualZxNMessage::statusMessage (int status)
{
    auto block = ownMessage ({ 0x60, 0x03 });
    appendNumber32 (block, (juce::uint32)status);
    return finished (block);
}

juce::MemoryBlock VirtualZxNMessage::dataMessage (int subCommand, const juce::MemoryBlock& fields)
{
    auto block = ownMessage ({ 0x60, 0x04, subCommand, 0, 0, 0, 0 });
    block.append (fields.getData(), fields.getSize());
    return finished (block);
}

} // namespace dori
