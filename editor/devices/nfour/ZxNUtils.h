#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dori
{

/** The codecs of the n/FOUR wire and the patch's packed bit fields, as static helpers.

    A SysEx data byte carries seven bits, so the family puts binary data on the wire in three ways: patch bodies
    and file chunks as 7-in-8 groups (a header byte holding the top bits of up to seven bytes), 32- and 64-bit
    numbers as a 7-bit bit stream, and small counters as little-endian 7-bit groups. Checksums are CRC-32
    without the final inversion, sent as a bit-stream number.

    Every function returns a new buffer and never fails: lengths that do not fit a form decode to what they
    carry, and a missing byte reads as zero.
*/
class ZxNUtils
{
public:
    using Bytes = juce::Array<juce::uint8>;

    /** One part of a bit field: the byte it lies in, the bits of that byte, and how far the bits move into the
        value (left for a positive shift, right for a negative one).
    */
    struct BitFieldPart
    {
        int byte;
        int mask;
        int shift;
    };

    /** A field of a packed record: its parts, OR-ed together. */
    using BitField = std::vector<BitFieldPart>;

    virtual ~ZxNUtils() = default;

    //==============================================================================
    /** Groups of up to seven bytes, each led by a byte that carries their top bits (0x40 for the first). */
    static Bytes encode7in8 (const juce::uint8* data, int count);
    static Bytes decode7in8 (const juce::uint8* data, int length);

    /** The bytes read as one little-endian bit string and cut into 7-bit pieces: 4 bytes take 5, 8 take 10. */
    static Bytes encodeBitStream (const juce::uint8* data, int count);
    static Bytes decodeBitStream (const juce::uint8* data, int length);

    /** The first 4 or 8 bytes that a bit stream decodes to, little-endian; 0 where the stream is too short. */
    static juce::uint32 decodeBitStream32 (const juce::uint8* data, int length);
    static juce::uint64 decodeBitStream64 (const juce::uint8* data, int length);

    /** The 5 or 10 wire bytes of a 32- or 64-bit number. */
    static Bytes encodeBitStream32 (juce::uint32 value);
    static Bytes encodeBitStream64 (juce::uint64 value);

    /** count bytes of 7 bits each, least significant first (one byte for a count below 1). */
    static Bytes encode7bitGroups (juce::uint32 value, int count);

    /** The sum of the 7-bit groups; a count of 1 or less reads the first byte only. */
    static int decode7bitGroups (const juce::uint8* data, int count);

    /** The reflected CRC-32 (polynomial 0xEDB88320) from 0xFFFFFFFF, without the final inversion: the
        complement of the usual CRC-32. "abc" gives 0xCADBBE3D, no bytes 0xFFFFFFFF.
    */
    static juce::uint32 crc32 (const void* data, juce::uint32 length);

    /** Whether the crc of what the first length bytes of a bit-stream block decode to is the number in crc5,
        five 7-bit groups, least significant first. A length beyond the block, or fewer than five crc bytes,
        fails instead of reading past them.
    */
    static bool checkCrc (const Bytes& encoded, int length, const Bytes& crc5);

    //==============================================================================
    /** Reads a field; parts whose byte lies outside the buffer contribute nothing. */
    static juce::int64 getBitField (const juce::uint8* data, int length, const BitField& field);

    /** Writes a field; parts whose byte lies outside the buffer are skipped. */
    static void setBitField (int value, juce::uint8* data, int length, const BitField& field);

    /** The 1-based number of the one bit set among bits 0 to 15 (1 -> 1, 0x8000 -> 16); 0 for anything else. */
    static int maskToIndex (int mask);

    /** The smallest number at or above value that step divides; value itself for a step below 1. */
    static int roundUpToMultiple (int value, int step);

    /** Writes zero bytes until the stream's size is a multiple of step (nothing for a step below 1). */
    static void padStreamToMultiple (juce::MemoryOutputStream& stream, int step);

    /** The text of length bytes up to the first zero byte, as UTF-8 without a leading byte-order mark; bytes
        that are not UTF-8 are taken one character each.
    */
    static juce::String stringFromBytes (const juce::uint8* data, int length);

    /** The first min (size, characters) bytes of the text's UTF-8 form, with no terminator: the pedal's fixed
        name fields. Bytes of the buffer beyond them are left as they are.
    */
    static void copyStringToBuffer (const juce::String& text, juce::uint8* buffer, int size);

    /** Lower-case hexadecimal, led by "0" characters up to at least digits characters. */
    static juce::String toPaddedHex (int value, int digits);

    //==============================================================================
    /** Fetches the address (10 s to connect, up to 5 redirects, two minutes in all). Only a 200 whose whole reply
        came, and is no larger than largestDownload, replaces the block's content; anything else leaves the block
        as it was. Returns an empty text, or the error.
    */
    static juce::String downloadToMemory (const juce::URL& url, juce::MemoryBlock& target);

    /** Far larger than the pedal's memory, which any file the program fetches must fit into. */
    static constexpr juce::int64 largestDownload = 64 * 1024 * 1024;
};

} // namespace dori
