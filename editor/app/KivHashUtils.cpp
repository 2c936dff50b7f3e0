/*
 * Computes a table-driven CRC-32, one input byte per step, and formats 64-bit values as
 * hexadecimal text; the two share no state.
 */
#include "editor/app/KivHashUtils.h"

#include <array>

namespace dori
{

namespace
{
constexpr juce::uint32 polynomial = 0x04C11DB7;

std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table{};

    for (juce::uint32 i = 0; i < 256; ++i)
    {
        auto crc = i << 24;

        // Entry 1 starts as 0x01000000: seven shifts bring its bit to the top and the eighth XORs
        // in the polynomial, giving 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ polynomial : crc << 1;

        table[i] = crc;
    }

    return table;
}
} // namespace

juce::uint32 KivHashUtils::calculateCrc32 (const juce::uint8* data, juce::uint32 size)
{
    static const auto table = makeCrcTable();
    juce::uint32 crc = 0xFFFFFFFF;

    if (data == nullptr)
        return crc;

    for (juce::uint32 i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];

    return crc;
}

juce::String KivHashUtils::toHexString (juce::uint64 value, int minDigits)
{
    static const char digits[] = "0123456789abcdef";
    char text[16];
    int count = 0;

    // The body runs at least once, so 0 still gives one digit. For 0x1f with minDigits 4 it fills
    // two places from the end, and two zeros go in front: 0x001f.
    do
    {
        text[15 - count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);

    return "0x" + juce::String::repeatedString ("0", juce::jmax (0, minDigits - count)) +
           juce::String (text + 16 - count, (size_t)count);
}

} // namespace dori
