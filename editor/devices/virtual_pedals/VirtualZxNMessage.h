#pragma once

#include "editor/devices/nfour/ZxNUtils.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace dori
{

/** The bytes the virtual n/FOUR pedal reads and writes: its own SysEx head, the family's number fields, the
    13-byte name field, and the file system's status and data messages. The same codecs as the program's side
    (ZxNUtils), so that both ends agree on every byte.
*/
class VirtualZxNMessage
{
public:
    static constexpr int makerId = 0x52;
    static constexpr int deviceId = 0x6E;
    static constexpr int sysExEnd = 0xF7;
    static constexpr int nameFieldSize = 13;

    static void appendByte (juce::MemoryBlock& block, int value);
    static void appendBytes (juce::MemoryBlock& block, const ZxNUtils::Bytes& bytes);
    static void appendZeros (juce::MemoryBlock& block, int count);

    /** F0 52 00 6E followed by the given bytes. */
    static juce::MemoryBlock ownMessage (std::initializer_list<int> bytes);

    /** The block with the closing F7. */
    static juce::MemoryBlock finished (juce::MemoryBlock block);

    /** Two 7-bit bytes, low first. */
    static int group2 (const juce::uint8* data);
    static void appendGroup2 (juce::MemoryBlock& block, int value);

    /** The family's 32-bit number in five bytes. */
    static juce::uint32 number32 (const juce::uint8* data);
    static void appendNumber32 (juce::MemoryBlock& block, juce::uint32 value);
    static juce::MemoryBlock number32Field (juce::uint32 value);

    /** The name in a 13-byte field, up to its first zero. */
    static juce::String nameFromField (const juce::uint8* field);
    static void appendNameField (juce::MemoryBlock& block, const juce::String& name);

    static juce::MemoryBlock decode7in8 (const juce::uint8* data, int length);
    static juce::uint32 crcOf (const juce::MemoryBlock& block);

    /** F0 52 00 6E 60 03 <status> F7. */
    static juce::MemoryBlock statusMessage (int status);

    /** F0 52 00 6E 60 04 <sub-command> 00 00 00 00, the fields from [11], F7. */
    static juce::MemoryBlock dataMessage (int subCommand, const juce::MemoryBlock& fields = {});
};

} // namespace dori
