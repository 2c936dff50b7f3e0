// The wire codecs of the n/FOUR family, pinned by golden values worked out from their definitions by hand
// (and, for the CRC, against the standard CRC-32). The virtual n/FOUR pedal encodes its replies with these
// codecs too, so these values are what keeps the pedal and the program from agreeing on a wrong encoding.

#include "editor/devices/nfour/ZxNUtils.h"
#include "tests/devices/MidiRecorder.h"

#include <gtest/gtest.h>

#include <random>

using dori::ZxNUtils;

namespace
{
using Bytes = ZxNUtils::Bytes;

Bytes bytesOf (const juce::String& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    Bytes bytes;
    bytes.addArray (static_cast<const juce::uint8*> (block.getData()), (int)block.getSize());
    return bytes;
}

juce::String hexOf (const Bytes& bytes)
{
    return test::toHex (bytes.getRawDataPointer(), (size_t)bytes.size());
}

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
    EXPECT_TRUE (ZxNUtils::decode7in8 (&header, 1).isEmpty());
    EXPECT_TRUE (ZxNUtils::decode7in8 (nullptr, 5).isEmpty());
}

TEST (ZxNCodecs, SevenInEightComesBackWhateverTheLength)
{
    std::mt19937 random (12);

    for (int length = 0; length <= 600; ++length)
    {
        const auto input = randomBytes (random, length);
        const auto encoded = ZxNUtils::encode7in8 (input.getRawDataPointer(), length);

        ASSERT_EQ (encoded.size(), length + (length + 6) / 7) << length;

        for (auto byte : encoded)
            ASSERT_LT (byte, 0x80) << length;

        ASSERT_EQ (ZxNUtils::decode7in8 (encoded.getRawDataPointer(), encoded.size()), input) << length;
    }
}

TEST (ZxNCodecs, EncodeNumbersAsABitStreamAsTheGoldenValuesSay)
{
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream32 (0xFFFFFFFF)), "7F 7F 7F 7F 0F");
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream32 (0x12345678)), "78 2C 51 11 01");
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream32 (0xCADBBE3D)), "3D 7C 6E 56 0C");
    EXPECT_EQ (hexOf (ZxNUtils::encodeBitStream64 (0x0123456789ABCDEFull)), "6F 1B 2F 4D 78 2C 51 11 01 00");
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
    EXPECT_EQ (ZxNUtils::decodeBitStream32 (bytesOf ("7F 01").getRawDataPointer(), 2), 0u);
}

TEST (ZxNCodecs, BitStreamsComeBackWhateverTheLength)
{
    std::mt19937 random (7);

    for (int length = 2; length <= 80; ++length)
    {
        const auto input = randomBytes (random, length);
        const auto encoded = ZxNUtils::encodeBitStream (input.getRawDataPointer(), length);

        ASSERT_EQ (encoded.size(), length + (length + 6) / 7) << length;
        ASSERT_EQ (ZxNUtils::decodeBitStream (encoded.getRawDataPointer(), encoded.size()), input) << length;
    }

    // The block of the VDL Info reply: 64 bytes travel as 74.
    EXPECT_EQ (ZxNUtils::encodeBitStream (randomBytes (random, 64).getRawDataPointer(), 64).size(), 74);
}

TEST (ZxNCodecs, SmallNumbersTravelAsSevenBitGroups)
{
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (300, 2)), "2C 02");
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (16383, 2)), "7F 7F");
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (200, 2)), "48 01");
    EXPECT_EQ (hexOf (ZxNUtils::encode7bitGroups (300, 0)), "2C");

    EXPECT_EQ (ZxNUtils::decode7bitGroups (bytesOf ("2C 02").getRawDataPointer(), 2), 300);
    EXPECT_EQ (ZxNUtils::decode7bitGroups (bytesOf ("2C 02").getRawDataPointer(), 1), 44);
    EXPECT_EQ (ZxNUtils::decode7bitGroups (bytesOf ("AC 82").getRawDataPointer(), 2), 300);
}

TEST (ZxNCodecs, TheChecksumIsTheComplementOfTheStandardCrc32)
{
    EXPECT_EQ (ZxNUtils::crc32 ("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ (ZxNUtils::crc32 ("", 0), 0xFFFFFFFFu);
    EXPECT_EQ (ZxNUtils::crc32 (nullptr, 0), 0xFFFFFFFFu);

    // The standard check value of "123456789" is 0xCBF43926.
    EXPECT_EQ (ZxNUtils::crc32 ("123456789", 9), ~0xCBF43926u);

    const juce::HeapBlock<juce::uint8> zeros (512, true);
    EXPECT_EQ (ZxNUtils::crc32 (zeros.get(), 512), 0x4D558A87u);
}

//==============================================================================
TEST (ZxNBitFields, ReadAndWriteTheirPartsAndSkipBytesBeyondTheBuffer)
{
    // The effect id and first parameter fields of a patch's unit record.
    const ZxNUtils::BitField effectId = {
        { 0, 0xFE, -1 }, { 1, 0xFF, 7 }, { 2, 0x7F, 16 }, { 2, 0x80, 8 }, { 3, 0x3F, 23 }
    };
    const ZxNUtils::BitField firstParameter = { { 3, 0xC0, -6 }, { 4, 0xFF, 2 }, { 5, 0x03, 10 } };

    juce::uint8 record[24] = {};
    ZxNUtils::setBitField (0x1e000010, record, 24, effectId);
    ZxNUtils::setBitField (0xABC, record, 24, firstParameter);

    EXPECT_EQ (test::toHex (record, 6), "20 00 00 3C AF 02");
    EXPECT_EQ (ZxNUtils::getBitField (record, 24, effectId), 0x1e000010);
    EXPECT_EQ (ZxNUtils::getBitField (record, 24, firstParameter), 0xABC);

    // A record cut after byte 3 reads the parameter's bytes 4 and 5 as zero and never writes them.
    juce::uint8 shortRecord[6] = { 0, 0, 0, 0, 0x55, 0x55 };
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
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (-5, 4), -4);

    // A step that nothing is a multiple of would count for ever.
    EXPECT_EQ (ZxNUtils::roundUpToMultiple (5, 0), 5);

    juce::MemoryOutputStream stream;
    stream.write ("abcde", 5);
    ZxNUtils::padStreamToMultiple (stream, 4);
    EXPECT_EQ (stream.getDataSize(), 8u);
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
    EXPECT_EQ (test::toHex (field, 13), "46 4C 53 54 5F 53 45 51 2E 56 54 32 2E");

    memset (field, 0, sizeof (field));
    ZxNUtils::copyStringToBuffer ("ABCD", field, 13);
    EXPECT_EQ (test::toHex (field, 13), "41 42 43 44 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ (ZxNUtils::stringFromBytes (field, 13), "ABCD");

    const auto withMark = bytesOf ("EF BB BF 41 42 00 43");
    EXPECT_EQ (ZxNUtils::stringFromBytes (withMark.getRawDataPointer(), withMark.size()), "AB");

    // Bytes that are not UTF-8 still give a text, one character each.
    const auto latin = bytesOf ("41 E9 42");
    EXPECT_EQ (ZxNUtils::stringFromBytes (latin.getRawDataPointer(), latin.size()).length(), 3);
}
