/*
 * Packs 8-bit data into bytes whose top bit is clear, as MIDI data bytes must be, and unpacks it
 * again; beside that it holds the checksum, bit-field, rounding, text and download helpers. The
 * encoders and decoders form pairs whose layouts do not mix: 7in8 collects the top bits in a
 * header before each group of up to seven bytes, while the bit stream runs the bits on from byte
 * to byte, lowest first. Numbers go through the bit stream as little-endian bytes, and checkCrc
 * unpacks a stream before it sums it. The functions keep no state between calls but the constant
 * CRC table.
 */
#include "editor/devices/nfour/ZxNUtils.h"

#include "common/base/BoundedWebRead.h"
#include "common/base/OnlineUtils.h"

#include <array>

namespace dori
{

namespace
{
// Table for the reflected CRC-32 polynomial, which handles the lowest bit first. Entry 128 shows
// the steps: seven shifts bring its bit down to 1, and the eighth step gives the polynomial
// itself.
std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table{};

    for (juce::uint32 n = 0; n < 256; ++n)
    {
        auto c = n;

        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

        table[n] = c;
    }

    return table;
}

// Takes the bytes lowest first whatever the machine's own order, so 4 bytes become 5 in the stream
// and 8 become 10. The result equals the value cut into 7-bit groups, lowest first: 300 gives 2C
// 02 00 00 00.
template<typename Value>
ZxNUtils::Bytes encodeNumber (Value value)
{
    juce::uint8 bytes[sizeof (Value)];

    for (size_t i = 0; i < sizeof (Value); ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));

    return ZxNUtils::encodeBitStream (bytes, (int)sizeof (Value));
}

template<typename Value>
Value decodeNumber (const juce::uint8* data, int length)
{
    const auto bytes = ZxNUtils::decodeBitStream (data, length);
    Value value = 0;

    // Missing high bytes count as zero and surplus ones are ignored. The cast comes before the
    // shift because a byte would otherwise be shifted as an int, too narrow for the 64-bit form.
    for (int i = 0; i < (int)sizeof (Value) && i < bytes.size(); ++i)
        value |= (Value)bytes[i] << (8 * i);

    return value;
}
} // namespace

//==============================================================================
ZxNUtils::Bytes ZxNUtils::encode7in8 (const juce::uint8* data, int count)
{
    Bytes out;

    if (data == nullptr || count <= 0)
        return out;

    // One header for each group begun: 8 bytes need 8 + 2 = 10.
    out.ensureStorageAllocated (count + (count + 6) / 7);

    for (int start = 0; start < count; start += 7)
    {
        const auto n = juce::jmin (7, count - start);
        juce::uint8 header = 0;

        // The group's first byte has its top bit at 0x40 of the header, the seventh at 0x01. The
        // bytes 80 01 are sent as 40 00 01.
        for (int k = 0; k < n; ++k)
            if ((data[start + k] & 0x80) != 0)
                header |= (juce::uint8) (0x40 >> k);

        out.add (header);

        for (int k = 0; k < n; ++k)
            out.add ((juce::uint8) (data[start + k] & 0x7F));
    }

    return out;
}

ZxNUtils::Bytes ZxNUtils::decode7in8 (const juce::uint8* data, int length)
{
    Bytes out;

    if (data == nullptr || length <= 1)
        return out;

    out.ensureStorageAllocated (length * 7 / 8);

    for (int start = 0; start < length; start += 8)
    {
        const auto header = data[start];
        // The last group may be short; a header with nothing after it yields no bytes.
        const auto n = juce::jmin (7, length - start - 1);

        for (int k = 0; k < n; ++k)
        {
            const auto top = (header & (0x40 >> k)) != 0 ? 0x80 : 0;
            out.add ((juce::uint8) (top | data[start + 1 + k]));
        }
    }

    return out;
}

ZxNUtils::Bytes ZxNUtils::encodeBitStream (const juce::uint8* data, int count)
{
    Bytes out;

    if (data == nullptr || count <= 0)
    {
        out.add (0);
        return out;
    }

    // The zero fill matters, since the loop below ORs each byte into two neighbouring places.
    out.insertMultiple (0, 0, count + (count + 6) / 7);

    for (int j = 0; j < count; ++j)
    {
        // Seven data bytes fill exactly eight stream bytes, so the position gains one after every
        // seventh. Byte j puts its low 7 - offset bits at i and the rest at i + 1: a first byte of
        // FF gives 7F 01.
        const auto i = j + j / 7;
        const auto offset = j % 7;
        const auto byte = (int)data[j];

        out.getReference (i) = (juce::uint8) ((out[i] | (byte << offset)) & 0x7F);
        out.getReference (i + 1) = (juce::uint8) ((out[i + 1] | (byte >> (7 - offset))) & 0x7F);
    }

    return out;
}

ZxNUtils::Bytes ZxNUtils::decodeBitStream (const juce::uint8* data, int length)
{
    Bytes out;

    if (data == nullptr || length <= 0)
        return out;

    // Every bit the stream carries. (Counting one byte less, as a rule of thumb for the 5 and 10 byte forms
    // would, loses the last byte of a stream whose length is a multiple of 8.)
    const auto count = (int)((juce::int64)length * 7 / 8);

    // A stream of one or two bytes therefore gives an empty result.
    if (count < 2)
        return out;

    out.ensureStorageAllocated (count);

    for (int j = 0; j < count; ++j)
    {
        const auto i = j + j / 7;
        const auto offset = j % 7;
        // The reverse of encodeBitStream: the low bits come from i, the others from i + 1, and the
        // cast drops what runs past eight bits. The stream's bytes must have their top bit clear,
        // or it would mix into the result.
        const auto low = i < length ? (int)data[i] : 0;
        const auto high = i + 1 < length ? (int)data[i + 1] : 0;

        out.add ((juce::uint8) ((low >> offset) | (high << (7 - offset))));
    }

    return out;
}

juce::uint32 ZxNUtils::decodeBitStream32 (const juce::uint8* data, int length)
{
    return decodeNumber<juce::uint32> (data, length);
}

juce::uint64 ZxNUtils::decodeBitStream64 (const juce::uint8* data, int length)
{
    return decodeNumber<juce::uint64> (data, length);
}

ZxNUtils::Bytes ZxNUtils::encodeBitStream32 (juce::uint32 value)
{
    return encodeNumber (value);
}

ZxNUtils::Bytes ZxNUtils::encodeBitStream64 (juce::uint64 value)
{
    return encodeNumber (value);
}

ZxNUtils::Bytes ZxNUtils::encode7bitGroups (juce::uint32 value, int count)
{
    Bytes out;

    // At least one byte is written, even for a count of zero. Five groups cover 32 bits, so later
    // ones are zero; a shift of 35 would be undefined. With a count of 2, 300 becomes 2C 02.
    for (int k = 0; k < juce::jmax (1, count); ++k)
        out.add ((juce::uint8) (k < 5 ? (value >> (7 * k)) & 0x7F : 0));

    return out;
}

int ZxNUtils::decode7bitGroups (const juce::uint8* data, int count)
{
    if (data == nullptr)
        return 0;

    juce::uint32 value = 0;

    // Reads at least one byte and at most five, so the caller must supply that many. Only the low
    // four bits of the fifth fit, and the highest of them makes the result negative.
    for (int k = 0; k < juce::jmax (1, count) && k < 5; ++k)
        value |= (juce::uint32) (data[k] & 0x7F) << (7 * k);

    return (int)value;
}

juce::uint32 ZxNUtils::crc32 (const void* data, juce::uint32 length)
{
    static const auto table = makeCrcTable();
    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::uint32 crc = 0xFFFFFFFFu;

    if (bytes != nullptr)
        for (juce::uint32 i = 0; i < length; ++i)
            crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];

    // Returned without the final inversion of the common CRC-32, so its results differ from that
    // form's. Null or empty data gives FFFFFFFF.
    return crc;
}

bool ZxNUtils::checkCrc (const Bytes& encoded, int length, const Bytes& crc5)
{
    if (length < 0 || length > encoded.size() || crc5.size() < 5)
        return false;

    const auto decoded = decodeBitStream (encoded.begin(), length);
    // The checksum is five 7-bit groups, lowest first; of the last only four bits count, since 28
    // + 4 = 32. It is compared with the sum of the decoded bytes, not of the encoded ones.
    const auto expected = (juce::uint32)crc5[0] | (juce::uint32)crc5[1] << 7 | (juce::uint32)crc5[2] << 14 |
                          (juce::uint32)crc5[3] << 21 | (juce::uint32)crc5[4] << 28;

    return crc32 (decoded.begin(), (juce::uint32)decoded.size()) == expected;
}

//==============================================================================
juce::int64 ZxNUtils::getBitField (const juce::uint8* data, int length, const BitField& field)
{
    juce::int64 value = 0;

    // Each part adds its masked bits, moved left for a positive shift and right for a negative
    // one. Parts outside the data add nothing.
    for (const auto& part : field)
    {
        if (data == nullptr || ! juce::isPositiveAndBelow (part.byte, length))
            continue;

        const juce::int64 bits = data[part.byte] & part.mask;
        value |= part.shift >= 0 ? bits << part.shift : bits >> -part.shift;
    }

    return value;
}

void ZxNUtils::setBitField (int value, juce::uint8* data, int length, const BitField& field)
{
    for (const auto& part : field)
    {
        if (data == nullptr || ! juce::isPositiveAndBelow (part.byte, length))
            continue;

        // Shifted as a 64-bit number: a field may move bits further than an int holds.
        const juce::int64 v = value;
        // The shifts run opposite to getBitField's. With parts of mask 7F shift 0 and mask 01
        // shift 7, the value 200 is stored as 48 and 01. Bits outside the mask keep what they
        // held.
        const auto w = part.shift >= 0 ? v >> part.shift : v << -part.shift;
        data[part.byte] = (juce::uint8) ((data[part.byte] & ~part.mask) + (w & part.mask));
    }
}

// The index counts from 1, so 0x08 gives 4. Zero, several bits at once or a bit above the
// sixteenth give 0.
int ZxNUtils::maskToIndex (int mask)
{
    for (int bit = 0; bit < 16; ++bit)
        if (mask == (1 << bit))
            return bit + 1;

    return 0;
}

int ZxNUtils::roundUpToMultiple (int value, int step)
{
    if (step < 1)
        return value;

    const auto remainder = (juce::int64)value % step;

    if (remainder == 0)
        return value;

    // Towards zero for a negative value, away from it for a positive one: upwards in both cases.
    const auto result = (juce::int64)value + (remainder > 0 ? step - remainder : -remainder);
    return (int)juce::jmin ((juce::int64)std::numeric_limits<int>::max(), result);
}

void ZxNUtils::padStreamToMultiple (juce::MemoryOutputStream& stream, int step)
{
    if (step < 1)
        return;

    // An empty stream already counts as a multiple and stays empty.
    while (stream.getDataSize() % (size_t)step != 0)
        stream.writeByte (0);
}

juce::String ZxNUtils::stringFromBytes (const juce::uint8* data, int length)
{
    if (data == nullptr || length <= 0)
        return {};

    int end = 0;

    // The text ends at the first zero byte or at the length, so a field filled to its end needs no
    // terminator.
    while (end < length && data[end] != 0)
        ++end;

    int start = 0;

    // A UTF-8 byte order mark is not part of the text.
    if (end >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        start = 3;

    const auto* text = reinterpret_cast<const char*> (data + start);
    const auto size = end - start;

    if (size <= 0)
        return {};

    if (juce::CharPointer_UTF8::isValidString (text, size))
        return juce::String::fromUTF8 (text, size);

    juce::String result;

    // Bytes that are not valid UTF-8 are taken one by one as character codes, as in Latin-1: a
    // lone E9 becomes é.
    for (int i = 0; i < size; ++i)
        result << juce::String::charToString ((juce::juce_wchar)data[start + i]);

    return result;
}

void ZxNUtils::copyStringToBuffer (const juce::String& text, juce::uint8* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;

    const auto utf8 = text.toUTF8();
    // The size includes the terminator, which is not copied. The buffer beyond the copied bytes
    // keeps its content, so a caller that wants it blank must clear it first.
    const auto bytes = (int)utf8.sizeInBytes() - 1;
    const auto count = juce::jmin (size, text.length(), bytes);

    memcpy (buffer, utf8.getAddress(), (size_t)juce::jmax (0, count));
}

juce::String ZxNUtils::toPaddedHex (int value, int digits)
{
    auto text = juce::String::toHexString (value).toLowerCase();

    // Digits is a minimum: 10 with four digits gives 000a, and a longer number is not cut.
    while (text.length() < digits)
        text = "0" + text;

    return text;
}

//==============================================================================
juce::String ZxNUtils::downloadToMemory (const juce::URL& url, juce::MemoryBlock& target)
{
    const auto failure = "Unable to download from url: " + url.toString (true);

    // Without libcurl the framework's web stream would call functions it never found and end the program.
    if (! cmn::OnlineUtils::isCurlAvailable())
        return failure;

    // The whole reply is held in memory: it is read no further than the largest a module's file may be, and within
    // a time limit, whatever the server announces or goes on sending.
    cmn::BoundedWebRead::Options options;
    options.connectionTimeoutMs = 10000;
    options.maxRedirects = 5;
    options.maxBytes = largestDownload;
    options.timeLimitMs = 120000;
    cmn::BoundedWebRead request (url, options, juce::Thread::getCurrentThread());

    if (! request.isOpen() || request.getStatusCode() != 200)
        return failure;

    // Read aside first: a reply cut short must not leave half of it in place of what the caller had.
    juce::MemoryBlock content;

    if (request.readBody (content) != cmn::BoundedWebRead::Outcome::complete)
        return failure;

    target = std::move (content);
    return {};
}

} // namespace dori
