// The wire codecs of the n/FOUR family, pinned by golden values worked out from their definitions by hand
// (and, for the CRC, against the standard CRC-32). The virtual n/FOUR pedal encodes its replies with these
// codecs too, so these values are what keeps the pedal and the program from agreeing on a wrong encoding.

#include "editor/devices/nfour/ZxNUtils.h"
#include "tests/devices/MidiRecorder.h"
#include "tests/support/net/HostileHttpServer.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

using dori::ZxNUtils;

namespace
{
using Bytes = ZxNUtils::Bytes;

// Spaces between the pairs are skipped by JUCE's hex loader, so test values can be written the way
// hexOf prints them. An empty text gives an empty array.
Bytes bytesOf (const juce::String& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    Bytes bytes;
    bytes.addArray (static_cast<const juce::uint8*> (block.getData()), (int)block.getSize());
    return bytes;
}

// The inverse of bytesOf, giving upper-case pairs parted by single spaces. Golden values are
// compared as text, so they must be written in just that form.
juce::String hexOf (const Bytes& bytes)
{
    return test::toHex (bytes.getRawDataPointer(), (size_t)bytes.size());
}

// Takes the low eight bits of one draw per byte. The callers seed the generator with a constant,
// so a failing length fails again on the next run, and successive calls go on along the same
// sequence.
Bytes randomBytes (std::mt19937& random, int count)
{
    Bytes bytes;

    for (int i = 0; i < count; ++i)
        bytes.add ((juce::uint8)random());

    return bytes;
}
} // namespace

//==============================================================================
TEST (ZxNCodecs, EncodeSevenInEightAsTheGoldenValuesSay)
{
    struct Case
    {
        const char* input;
        const char* encoded;
    };

    // A header byte comes before up to seven data bytes and collects their top bits, the first
    // byte's in bit 6, the seventh's in bit 0. For 80 01 FF the top bits are 1, 0, 1, so the
    // header is 101 0000, or 50, and the bytes follow as 00 01 7F. In the third case 80 is the
    // seventh byte, hence header 01, and 81 82 start a new group under header 60.
    const Case cases[] = {
        { "", "" },
        { "80 01 FF", "50 00 01 7F" },
        { "7A 7B 7C 7D 7E 7F 80 81 82", "01 7A 7B 7C 7D 7E 7F 00 60 01 02" },
        { "F0 0F AA 55 81 7F 80 01 FE", "55 70 0F 2A 55 01 7F 00 20 01 7E" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto input = bytesOf (c.input);
        EXPECT_EQ (hexOf (ZxNUtils::encode7in8 (input.getRawDataPointer(), input.size())), c.encoded);

        // Decoding starts from the golden text, not from what the encoder just returned, so an
        // error made alike in both directions still shows.
        const auto encoded = bytesOf (c.encoded);
        EXPECT_EQ (hexOf (ZxNUtils::decode7in8 (encoded.getRawDataPointer(), encoded.size())), hexOf (input));
    }

    // Seven bytes make one group of eight; an eighth byte opens a group of its own, with its own header.
    const Bytes seven = bytesOf ("01 02 03 04 05 06 07");
    const Bytes eight = bytesOf ("01 02 03 04 05 06 07 08");
    EXPECT_EQ (ZxNUtils::encode7in8 (seven.getRawDataPointer(), 7).size(), 8);
    EXPECT_EQ (ZxNUtils::encode7in8 (eight.getRawDataPointer(), 8).size(), 10);

    // Nothing and a lone header decode to nothing.
    const juce::uint8 header = 0x40;
    // The address of a single byte is passed with length 1, so a decoder that looked for data
    // after the header would read outside it. The next check pairs a null pointer with a length of
    // 5, which must give an empty result too.
    EXPECT_TRUE (ZxNUtils::decode7in8 (&header, 1).isEmpty());
    EXPECT_TRUE (ZxNUtils::decode7in8 (nullptr, 5).isEmpty());
}

TEST (ZxNCodecs, SevenInEightComesBackWhateverTheLength)
{
    std::mt19937 random (12);

    // Starts at 0, so the empty block is covered, and passes many times through every remainder of
    // the length by seven, where the last group is partly filled.
    for (int length = 0; length <= 600; ++length)
    {
        const auto input = randomBytes (random, length);
        const auto encoded = ZxNUtils::encode7in8 (input.getRawDataPointer(), length);

        // One header for each group begun: 7 bytes give 7 + 13 / 7 = 8, while 8 bytes give 8 + 14
        // / 7 = 10.
        ASSERT_EQ (encoded.size(), length + (length + 6) / 7) << length;

        // Data bytes inside a MIDI System Exclusive message must have their top bit clear; a byte
        // of 0x80 or more would be taken for a status byte.
        for (auto byte : encoded)
            ASSERT_LT (byte, 0x80) << length;

        ASSERT_EQ (ZxNUtils::decode7in8 (encoded.getRawDataPointer(), encoded.size()), input) << length;
    }
}

TEST (ZxNCodecs, EncodeNumbersAsABitStreamAsTheGoldenValuesSay)
{
    // The number is cut into groups of seven bits, the lowest first. 0x12345678 has 78 in its low
    // seven bits and 2C in the next seven. Four groups take 28 bits, so the fifth byte carries the
    // top four, here 01, and 0F when all bits are set.
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream32 (0xFFFFFFFF)), "7F 7F 7F 7F 0F");
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream32 (0x12345678)), "78 2C 51 11 01");
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream32 (0xCADBBE3D)), "3D 7C 6E 56 0C");
    // Sixty-four bits need ten groups: nine hold 63 bits, and the last byte holds the top bit
    // alone, which is 0 here.
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream64 (0x0123456789ABCDEFull)), "6F 1B 2F 4D 78 2C 51 11 01 00");
    // An empty block still yields one zero byte, unlike encode7in8, which yields none.
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream (nullptr, 0)), "00");

    for (const char* hex : { "7F 7F 7F 7F 0F", "78 2C 51 11 01", "3D 7C 6E 56 0C" })
    {
        const auto wire = bytesOf (hex);
        EXPECT_EQ (ZxNUtils::encodeBitStream32 (ZxNUtils::decodeBitStream32 (wire.getRawDataPointer(), 5)), wire);
    }

    EXPECT_EQ (ZxNUtils::decodeBitStream32 (bytesOf ("7F 7F 7F 7F 0F").getRawDataPointer(), 5), 0xFFFFFFFFu);
    EXPECT_EQ (ZxNUtils::decodeBitStream64 (bytesOf ("6F 1B 2F 4D 78 2C 51 11 01 00").getRawDataPointer(), 10),
               0x0123456789ABCDEFull);

    // Too short a stream holds no number.
    EXPECT_TRUE (ZxNUtils::decodeBitStream (bytesOf ("7F 01").getRawDataPointer(), 2).isEmpty());
    // The number decoder reports a short stream as 0, which cannot be told from a real 0; a caller
    // that must know the difference has to check the length itself.
    EXPECT_EQ (ZxNUtils::decodeBitStream32 (bytesOf ("7F 01").getRawDataPointer(), 2), 0u);
}

TEST (ZxNCodecs, BitStreamsComeBackWhateverTheLength)
{
    std::mt19937 random (7);

    // Starts at 2 because a single byte does not come back: it needs two wire bytes, and a stream
    // of two decodes to nothing.
    for (int length = 2; length <= 80; ++length)
    {
        const auto input = randomBytes (random, length);
        const auto encoded = ZxNUtils::encodeBitStream (input.getRawDataPointer(), length);

        // 8 * length bits in groups of seven, rounded up, come to the same count as 7-in-8 coding
        // although the bits are laid out differently. For 2 bytes, 16 bits need 3 wire bytes.
        ASSERT_EQ (encoded.size(), length + (length + 6) / 7) << length;
        ASSERT_EQ (ZxNUtils::decodeBitStream (encoded.getRawDataPointer(), encoded.size()), input) << length;
    }

    // The block of the VDL Info reply: 64 bytes travel as 74.
    EXPECT_EQ (ZxNUtils::encodeBitStream (randomBytes (random, 64).getRawDataPointer(), 64).size(), 74);
}

TEST (ZxNCodecs, SmallNumbersTravelAsSevenBitGroups)
{
    // The low group goes first: 300 is 2 * 128 + 44, so 2C then 02. Two groups reach up to 16383.
    // A count of 0 still gives one group, the low seven bits.
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (300, 2)), "2C 02");
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (16383, 2)), "7F 7F");
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (200, 2)), "48 01");
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (300, 0)), "2C");

    EXPECT_EQ (ZxNUtils::decode7bitGroups (bytesOf ("2C 02").getRawDataPointer(), 2), 300);
    // With one group read, the 2 * 128 is lost and 44 remains. In the next check the top bits of
    // AC and 82 are masked off, leaving 2C 02 and so 300 again.
    EXPECT_EQ (ZxNUtils::decode7bitGroups (bytesOf ("2C 02").getRawDataPointer(), 1), 44);
    EXPECT_EQ (ZxNUtils::decode7bitGroups (bytesOf ("AC 82").getRawDataPointer(), 2), 300);
}

TEST (ZxNCodecs, TheChecksumIsTheComplementOfTheStandardCrc32)
{
    // The standard CRC-32 of "abc" is 0x352441C2, and this is its bitwise complement. The standard
    // value for no data is 0, so an empty block gives all ones, with a null pointer allowed when
    // the length is 0.
    EXPECT_EQ (ZxNUtils::crc32 ("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ (ZxNUtils::crc32 ("", 0), 0xFFFFFFFFu);
    EXPECT_EQ (ZxNUtils::crc32 (nullptr, 0), 0xFFFFFFFFu);

    // The standard check value of "123456789" is 0xCBF43926.
    EXPECT_EQ (ZxNUtils::crc32 ("123456789", 9), ~0xCBF43926u);

    // Zeros are a case of their own: a CRC whose register started at 0 would stay at 0 through the
    // whole block and could not tell its length.
    const juce::HeapBlock<juce::uint8> zeros (512, true);
    EXPECT_EQ (ZxNUtils::crc32 (zeros.get(), 512), 0x4D558A87u);
}

TEST (ZxNCodecs, ABlockPassesItsCrcCheckAndOneFlippedBitFailsIt)
{
    std::mt19937 random (11);

    // Starts at 2, the shortest block the bit stream can give back.
    for (int length = 2; length <= 40; ++length)
    {
        const auto data = randomBytes (random, length);
        const auto crc = ZxNUtils::crc32 (data.getRawDataPointer(), (juce::uint32)length);
        // The checksum travels in the same seven-bit form as the block, as five wire bytes, and
        // checkCrc takes it still encoded.
        const auto crc5 = ZxNUtils::encodeBitStream32 (crc);
        const auto encoded = ZxNUtils::encodeBitStream (data.getRawDataPointer(), length);

        ASSERT_TRUE (ZxNUtils::checkCrc (encoded, encoded.size(), crc5)) << length;

        // Every wire bit that carries data (wire bit 7i+b is data bit 7i+b; the rest of the last byte is fill).
        for (int bit = 0; bit < 8 * length; ++bit)
        {
            auto damaged = encoded;
            // Data bit 15 of a 2-byte block sits in wire byte 2, bit 1. Bits 2 to 6 of that byte
            // are fill and are not flipped, since they belong to no data byte.
            damaged.getReference (bit / 7) ^= (juce::uint8) (1 << (bit % 7));
            ASSERT_FALSE (ZxNUtils::checkCrc (damaged, damaged.size(), crc5)) << length << " data bit " << bit;
        }

        // Stops at 32 although five wire bytes have 35 usable bits: the last byte carries four
        // checksum bits, so bit 31 is byte 4, bit 3, and the three above it are fill.
        for (int bit = 0; bit < 32; ++bit)
        {
            auto damaged = crc5;
            damaged.getReference (bit / 7) ^= (juce::uint8) (1 << (bit % 7));
            ASSERT_FALSE (ZxNUtils::checkCrc (encoded, encoded.size(), damaged)) << length << " crc bit " << bit;
        }
    }
}

TEST (ZxNCodecs, TheCrcCheckReadsOnlyTheGivenLengthAndFailsOnShortInput)
{
    // 14 bytes travel as 16; the first 8 wire bytes carry exactly the first 7.
    const auto data = bytesOf ("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E");
    const auto encoded = ZxNUtils::encodeBitStream (data.getRawDataPointer(), data.size());
    // Gives the checksum of the first count bytes in wire form, so a case can pair a length with a
    // matching or a foreign checksum.
    const auto crcOf = [] (const Bytes& bytes, int count)
    { return ZxNUtils::encodeBitStream32 (ZxNUtils::crc32 (bytes.getRawDataPointer(), (juce::uint32)count)); };
    const auto whole = crcOf (data, 14);
    const auto firstSeven = crcOf (data, 7);
    const auto nothing = crcOf (data, 0);
    // Drops the byte that holds the top four bits of the checksum, so that the rest alone must not
    // be accepted.
    auto fourCrcBytes = whole;
    fourCrcBytes.removeLast();

    struct Case
    {
        const char* what;
        Bytes block;
        // Counted in wire bytes, not in decoded data bytes.
        int length;
        Bytes crc5;
        bool passes;
    };

    // The failing lengths are paired with checksums that a lenient check would accept. Cutting 17
    // down to the block's 16 would pass against the whole checksum, and treating -1 as 0, or 5 as
    // the size of an empty block, would pass against the checksum of nothing.
    const Case cases[] = {
        { "the whole block", encoded, 16, whole, true },
        { "its first 8 bytes against the crc of the first 7", encoded, 8, firstSeven, true },
        { "its first 8 bytes against the whole crc", encoded, 8, whole, false },
        { "no bytes against the crc of nothing", encoded, 0, nothing, true },
        { "an empty block against the crc of nothing", Bytes(), 0, nothing, true },
        { "a length beyond the block", encoded, 17, whole, false },
        { "a length far beyond the block", encoded, 1 << 30, whole, false },
        { "an empty block with a length", Bytes(), 5, nothing, false },
        { "a negative length", encoded, -1, nothing, false },
        { "four crc bytes", encoded, 16, fourCrcBytes, false },
        { "no crc bytes", encoded, 16, Bytes(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZxNUtils::checkCrc (c.block, c.length, c.crc5), c.passes) << c.what;
}

//==============================================================================
TEST (ZxNBitFields, ReadAndWriteTheirPartsAndSkipBytesBeyondTheBuffer)
{
    // The effect id and first parameter fields of a patch's unit record.
    const ZxNUtils::BitField effectId = {
        { 0, 0xFE, -1 }, { 1, 0xFF, 7 }, { 2, 0x7F, 16 }, { 2, 0x80, 8 }, { 3, 0x3F, 23 }
    };
    // Each part is a byte index, a mask and a shift: on reading, the masked byte moves left by the
    // shift, or right when it is negative. The parameter's two lowest bits are the top two of byte
    // 3, byte 4 gives bits 2 to 9, and byte 5 gives bits 10 and 11.
    const ZxNUtils::BitField firstParameter = { { 3, 0xC0, -6 }, { 4, 0xFF, 2 }, { 5, 0x03, 10 } };

    juce::uint8 record[24] = {};
    ZxNUtils::setBitField (0x1e000010, record, 24, effectId);
    // Byte 3 is shared by the two fields, so this second write must leave the six low bits that
    // the effect id put there.
    ZxNUtils::setBitField (0xABC, record, 24, firstParameter);

    // The id's low seven bits, 0x10, move up by one to give 20, and its bits from 23 on give 3C.
    // For 0xABC the two lowest bits are 0, so byte 3 stays 3C; the next eight are AF and the top
    // two are 02.
    EXPECT_EQ (test::toHex (record, 6), "20 00 00 3C AF 02");
    EXPECT_EQ (ZxNUtils::getBitField (record, 24, effectId), 0x1e000010);
    EXPECT_EQ (ZxNUtils::getBitField (record, 24, firstParameter), 0xABC);

    // A record cut after byte 3 reads the parameter's bytes 4 and 5 as zero and never writes them.
    juce::uint8 shortRecord[6] = { 0, 0, 0, 0, 0x55, 0x55 };
    // The size passed is 4 while the array has 6 bytes, so the 0x55 marks show any write past the
    // given size. Of 0xFFF just the two lowest bits find room, as C0 in byte 3, and reading gives
    // them back as 3.
    ZxNUtils::setBitField (0xFFF, shortRecord, 4, firstParameter);
    EXPECT_EQ (test::toHex (shortRecord, 6), "00 00 00 C0 55 55");
    EXPECT_EQ (ZxNUtils::getBitField (shortRecord, 4, firstParameter), 3);

    // Bits of the byte outside the field's mask stay.
    juce::uint8 byte = 0xFF;
    ZxNUtils::setBitField (0, &byte, 1, { { 0, 0x01, 0 } });
    EXPECT_EQ (byte, 0xFE);
}

TEST (ZxNBitFields, UnitMasksConvertToTheirNumbers)
{
    // A mask with a single bit among the lowest sixteen gives that bit's position counted from 1,
    // so 0x100 gives 9. No bit, several bits or a bit further up give 0, which therefore means no
    // unit.
    const std::pair<int, int> cases[] = { { 1, 1 }, { 2, 2 }, { 4, 3 },       { 0x100, 9 }, { 0x8000, 16 },
                                          { 0, 0 }, { 3, 0 }, { 0x10000, 0 }, { -1, 0 } };

    for (const auto& [mask, index] : cases)
        EXPECT_EQ (ZxNUtils::maskToIndex (mask), index) << mask;
}

TEST (ZxNBitFields, RoundingAndPaddingReachTheNextMultiple)
{
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (5, 4), 8);
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (8, 4), 8);
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (0, 4), 0);
    // Rounding goes towards the larger number, not away from zero: -5 becomes -4, not -8.
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (-5, 4), -4);

    // A step that nothing is a multiple of would count for ever.
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (5, 0), 5);

    juce::MemoryOutputStream stream;
    stream.write ("abcde", 5);
    ZxNUtils::padStreamToMultiple (stream, 4);
    EXPECT_EQ (stream.getDataSize(), 8u);
    // A stream already on a multiple gains nothing, so padding twice does no harm; a multiple of 0
    // leaves the length alone as well.
    ZxNUtils::padStreamToMultiple (stream, 4);
    EXPECT_EQ (stream.getDataSize(), 8u);
    ZxNUtils::padStreamToMultiple (stream, 0);
    EXPECT_EQ (stream.getDataSize(), 8u);
}

TEST (ZxNTexts, NamesFillTheirFieldsAndComeBackWithoutPadding)
{
    juce::uint8 field[13];

    memset (field, 0, sizeof (field));
    ZxNUtils::copyStringToBuffer ("FLST_SEQ.VT2.LONGER", field, 13);
    // Thirteen characters fill the field to its last byte with no closing zero, so a reader must
    // be given the field's size and cannot rely on a terminator.
    EXPECT_EQ (test::toHex (field, 13), "46 4C 53 54 5F 53 45 51 2E 56 54 32 2E");

    // Clears the longer name left by the first copy. The zeros expected after ABCD come from here,
    // so this check does not show whether the copy clears the rest of the field.
    memset (field, 0, sizeof (field));
    ZxNUtils::copyStringToBuffer ("ABCD", field, 13);
    EXPECT_EQ (test::toHex (field, 13), "41 42 43 44 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ (ZxNUtils::stringFromBytes (field, 13), "ABCD");

    // EF BB BF is the UTF-8 byte order mark, which is dropped from the text; the text then ends at
    // the first zero, so the 43 behind it is not read.
    const auto withMark = bytesOf ("EF BB BF 41 42 00 43");
    EXPECT_EQ (ZxNUtils::stringFromBytes (withMark.getRawDataPointer(), withMark.size()), "AB");

    // Bytes that are not UTF-8 still give a text, one character each.
    const auto latin = bytesOf ("41 E9 42");
    // E9 would open a three-byte UTF-8 sequence, but 42 cannot continue one.
    EXPECT_EQ (ZxNUtils::stringFromBytes (latin.getRawDataPointer(), latin.size()).length(), 3);
}

TEST (ZxNTexts, HexadecimalIsLowerCaseAndPaddedWithZerosToTheDigitsAsked)
{
    struct Case
    {
        int value;
        int digits;
        const char* text;
    };

    // The digit count is a minimum: 0xABC asked for in 2 digits keeps all three. A count of 0 or
    // less adds no padding, and zero still prints one digit. A negative value is printed as its
    // 32-bit pattern.
    const Case cases[] = {
        { 0, 0, "0" },
        { 0, 4, "0000" },
        { 10, 1, "a" },
        { 255, 2, "ff" },
        { 255, 4, "00ff" },
        { 0xABC, 2, "abc" },
        { 0x1234ABCD, 4, "1234abcd" },
        { 0x7F, 10, "000000007f" },
        { -1, 2, "ffffffff" },
        { 10, -3, "a" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZxNUtils::toPaddedHex (c.value, c.digits), juce::String (c.text)) << c.value << ", " << c.digits;
}

//==============================================================================
namespace
{
// Every test gets its own server and a target block that already holds "kept", so a block left
// alone can be told from one that was emptied or partly overwritten.
class ZxNDownload : public ::testing::Test
{
protected:
    ZxNDownload()
    {
        // The length is given because the data starts with a zero byte, at which a C string would
        // end: four raw bytes and the seven characters of " module". A download that passed
        // through text would not bring these bytes back.
        binary.append ("\x00\x01\xFE\xFF module", 11);
        server.setReply ("/module.bin", okWith (binary));
        server.setReply ("/broken", 500, "no");
        previous.append ("kept", 4);
        target = previous;
    }

    static test::LocalHttpServer::Reply okWith (const juce::MemoryBlock& bytes)
    {
        test::LocalHttpServer::Reply reply;
        reply.bytes = bytes;
        reply.contentType = "application/octet-stream";
        return reply;
    }

    /** "/hop1" redirects to "/hop2" and so on; "/hop<count>" redirects to "/module.bin". */
    void addRedirectChain (int count)
    {
        // With a count of 2, /hop1 points to /hop2 and /hop2 to /module.bin, so the count is the
        // number of redirects and the file itself takes one request more.
        for (int hop = 1; hop <= count; ++hop)
        {
            test::LocalHttpServer::Reply moved;
            moved.status = 302;
            moved.contentType = {};
            moved.extraHeaders =
                "Location: " + server.getUrl (hop < count ? "/hop" + juce::String (hop + 1) : "/module.bin") + "\r\n";
            server.setReply ("/hop" + juce::String (hop), moved);
        }
    }

    // Returns the error text, empty on success; the outcome for the data is read from target.
    juce::String download (const juce::String& url) { return ZxNUtils::downloadToMemory (juce::URL (url), target); }

    test::LocalHttpServer server;
    juce::MemoryBlock binary, previous, target;
};
} // namespace

TEST_F (ZxNDownload, AnOkReplyReplacesTheBlocksContentWithTheWholeReply)
{
    ASSERT_TRUE (server.isListening());

    EXPECT_EQ (download (server.getUrl ("/module.bin")), juce::String());
    EXPECT_TRUE (target == binary) << juce::String::toHexString (target.getData(), (int)target.getSize());
    EXPECT_EQ (server.getRequestLines(), juce::StringArray ({ "GET /module.bin HTTP/1.1" }));

    // An empty body with an OK status is a success, not a failure. The target holds the module
    // from the download before, so a size of 0 shows that its content was replaced.
    server.setReply ("/empty", okWith ({}));
    EXPECT_EQ (download (server.getUrl ("/empty")), juce::String());
    EXPECT_EQ (target.getSize(), 0u);
}

TEST_F (ZxNDownload, AnyOtherAnswerLeavesTheBlockAsItWasAndNamesTheAddress)
{
    ASSERT_TRUE (server.isListening());
    // No server answers on this port, so this address covers a failed connection, beside the two
    // that do reach the server.
    const auto closed = "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/module.bin";

    for (const auto& url : { server.getUrl ("/missing"), server.getUrl ("/broken"), closed })
    {
        EXPECT_EQ (download (url), "Unable to download from url: " + url);
        EXPECT_TRUE (target == previous) << url;
    }
}

TEST_F (ZxNDownload, RedirectsAreFollowedUpToFive)
{
    ASSERT_TRUE (server.isListening());
    addRedirectChain (5);

    EXPECT_EQ (download (server.getUrl ("/hop1")), juce::String());
    EXPECT_TRUE (target == binary);
    // Five redirects and the file itself.
    EXPECT_EQ (server.getNumRequests(), 6);
}

TEST_F (ZxNDownload, ASixthRedirectIsNotFollowedAndLeavesTheBlockAsItWas)
{
    ASSERT_TRUE (server.isListening());
    addRedirectChain (6);
    const auto url = server.getUrl ("/hop1");

    EXPECT_EQ (download (url), "Unable to download from url: " + url);
    EXPECT_TRUE (target == previous);
    // Five redirects lead from /hop1 to /hop6; the sixth would lead to the file, so a request for
    // it would mean the limit had been passed.
    EXPECT_FALSE (server.getRequestLines().contains ("GET /module.bin HTTP/1.1"));
}

TEST_F (ZxNDownload, AReplyLargerThanAnyFileItFetchesIsRefusedWithoutBeingReadAndLeavesTheBlockAsItWas)
{
    using Hostile = test::HostileHttpServer;

    // Without an announced length the size shows only as the bytes arrive, so the limit has to
    // hold during the transfer as well as before it.
    for (const bool announced : { false, true })
    {
        SCOPED_TRACE (announced ? "its length announced" : "its length unannounced");
        Hostile hostile ([announced] (const Hostile::Request&)
                         { return Hostile::huge (ZxNUtils::largestDownload + 64 * 1024 * 1024, announced); });
        ASSERT_TRUE (hostile.isListening());
        const auto url = hostile.getUrl ("/module.bin");

        EXPECT_EQ (download (url), "Unable to download from url: " + url);
        EXPECT_TRUE (target == previous);
        const auto sent = hostile.getBodyBytesSent();
        std::cout << (announced ? "announced" : "unannounced") << ": the server sent " << sent / 1024 << " kB"
                  << std::endl;
        // The 16 MB above the limit leave room for data the server has handed over before the
        // connection closes. The reply is 64 MB over the limit, so a client that took all of it
        // would still fail here.
        EXPECT_LT (sent, ZxNUtils::largestDownload + 16 * 1024 * 1024);
    }
}
