#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

/** The checksum that keys patch descriptions, and hexadecimal ids as the settings store them. */
class KivHashUtils
{
public:
    KivHashUtils() = delete;
    virtual ~KivHashUtils() = default;

    /** CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, most significant bit first,
        no final XOR. No bytes give 0xFFFFFFFF.
    */
    static juce::uint32 calculateCrc32 (const juce::uint8* data, juce::uint32 size);

    /** "0x", then the value in lower-case hexadecimal, padded with zeros to at least minDigits digits. */
    static juce::String toHexString (juce::uint64 value, int minDigits);
};

} // namespace dori
