/*
 * Checks a BMP loader against small files built in memory, from plain pictures to headers that
 * claim more than the data holds. A test fills in a BmpFile, bytes() lays it out as a file, and
 * the loader takes it from a stream, mostly through loadInto. A load may succeed while a pixel
 * still reads as -1, so the two answers are checked separately. Each test makes its own loader, so
 * no state passes between them.
 */
#include "editor/app/KivBmpLoader.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

// A 14-byte file header plus a 40-byte info header; bytes() writes exactly this many before the
// pixel bytes.
constexpr juce::uint32 headersBytes = 54;
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

/** A BMP file in memory: the two headers written field by field, then the pixel bytes as given. */
struct BmpFile
{
    juce::int32 width = 1;
    juce::int32 height = 1;
    juce::uint16 bitCount = 8;
    juce::uint32 pixelOffset = headersBytes;
    // 0x4D42, which is stored low byte first as the letters BM.
    juce::uint16 type = 19778;
    // bytes() adds no padding, so a test must pad its rows to a multiple of 4 bytes itself, or
    // leave bytes out to cut the file short.
    std::vector<juce::uint8> pixelBytes;

    juce::MemoryBlock bytes() const
    {
        // The stream writes integers low byte first on every platform, as BMP needs, so the order
        // and width of these calls are the file layout.
        juce::MemoryOutputStream out;
        out.writeShort ((short)type);
        out.writeInt ((int)(headersBytes + pixelBytes.size()));
        out.writeShort (0);
        out.writeShort (0);
        out.writeInt ((int)pixelOffset);
        out.writeInt (40);
        out.writeInt (width);
        out.writeInt (height);
        out.writeShort (1);
        out.writeShort ((short)bitCount);
        for (int i = 0; i < 6; ++i)
            out.writeInt (0);
        out.write (pixelBytes.data(), pixelBytes.size());
        return out.getMemoryBlock();
    }
};

bool loadInto (dori::KivBmpLoader& loader, const juce::MemoryBlock& data)
{
    // With false the stream refers to the block without copying it, so the block must outlive the
    // stream. The stream and, in the overload below, the temporary block are gone before a test
    // calls getPixel, so the loader cannot lean on them later.
    juce::MemoryInputStream in (data, false);
    return loader.load (in);
}

bool loadInto (dori::KivBmpLoader& loader, const BmpFile& file)
{
    return loadInto (loader, file.bytes());
}

} // namespace

TEST (BmpReader, ReadsBottomUpRowsSoThatTheTopRowIsTheLastStored)
{
    // 2 x 2, 24 bits: rows of 6 bytes padded to 8, stored bottom row first.
    BmpFile file;
    file.width = 2;
    file.height = 2;
    file.bitCount = 24;
    file.pixelBytes = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_EQ (loader.getWidth(), 2);
    EXPECT_EQ (loader.getHeight(), 2);
    // Pixel bytes combine low byte first: 0x11, 0x12, 0x13 give 0x131211. The top row starts at
    // byte 8, after the bottom row's 6 bytes and 2 of padding.
    EXPECT_EQ (loader.getPixel (0, 0), 0x131211);
    EXPECT_EQ (loader.getPixel (1, 0), 0x161514);
    EXPECT_EQ (loader.getPixel (0, 1), 0x030201);
    EXPECT_EQ (loader.getPixel (1, 1), 0x060504);
}

TEST (BmpReader, ReadsTopDownRowsWhenTheHeightIsNegative)
{
    BmpFile file;
    file.width = 1;
    file.height = -3;
    file.bitCount = 8;
    // One pixel and 3 padding bytes per row. With a negative height the first stored row is the
    // top one, and getHeight() gives the count without the sign.
    file.pixelBytes = { 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_EQ (loader.getHeight(), 3);
    EXPECT_EQ (loader.getPixel (0, 0), 10);
    EXPECT_EQ (loader.getPixel (0, 1), 20);
    EXPECT_EQ (loader.getPixel (0, 2), 30);
}

TEST (BmpReader, ReadsEachSupportedBitCountAsStored)
{
    struct Case
    {
        juce::uint16 bitCount;
        int width;
        std::vector<juce::uint8> row;
        std::vector<int> expected;
    };

    // Below 8 bits the leftmost pixel sits in the highest bits: 0x1B is 00 01 10 11, so it reads
    // 0, 1, 2, 3. From 16 bits on the low byte comes first, so 0x34, 0x12 gives 0x1234.
    const std::vector<Case> cases = {
        { 1, 10, { 0x80, 0x40, 0, 0 }, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { 1, 8, { 0x7F, 0, 0, 0 }, { 0, 1, 1, 1, 1, 1, 1, 1 } },
        { 2, 5, { 0x1B, 0xC0, 0, 0 }, { 0, 1, 2, 3, 3 } },
        { 4, 3, { 0x3C, 0xA0, 0, 0 }, { 3, 12, 10 } },
        { 8, 3, { 0xFF, 0x00, 0x7E, 0 }, { 255, 0, 126 } },
        { 16, 2, { 0x34, 0x12, 0xFF, 0xFF }, { 0x1234, 0xFFFF } },
        { 32, 2, { 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x80 }, { 0x04030201, intMin } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bit count " + std::to_string (c.bitCount));
        BmpFile file;
        file.width = c.width;
        file.height = 1;
        file.bitCount = c.bitCount;
        file.pixelBytes = c.row;

        dori::KivBmpLoader loader;
        ASSERT_TRUE (loadInto (loader, file));

        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ (loader.getPixel (x, 0), c.expected[(size_t)x]) << "x = " << x;
    }
}

TEST (BmpReader, AnswersMinusOneOutsideThePicture)
{
    BmpFile file;
    file.width = 2;
    file.height = 2;
    // Two rows of 2 pixels and 2 padding bytes, all 7. A read at x = 2 would hit padding that is
    // in the data, so only a check against the width can give -1 there.
    file.pixelBytes = std::vector<juce::uint8> (8, 7);

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));

    for (auto [x, y] : { std::pair{ -1, 0 }, { 0, -1 }, { 2, 0 }, { 0, 2 }, { intMin, 0 }, { 0, intMax } })
        EXPECT_EQ (loader.getPixel (x, y), -1) << x << ", " << y;

    EXPECT_EQ (loader.getPixel (1, 1), 7);
}

TEST (BmpReader, RefusesWhatIsNotABmpFileAndKeepsThePictureItHad)
{
    BmpFile good;
    good.pixelBytes = { 42, 0, 0, 0 };

    BmpFile wrongType = good;
    wrongType.type = 0x4D42 + 1;

    const auto goodBytes = good.bytes();
    const juce::MemoryBlock truncatedHeader (goodBytes.getData(), 30);

    // The same loader takes all four loads, so the last checks show that a refused load leaves the
    // earlier picture in place.
    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, good));

    EXPECT_FALSE (loadInto (loader, wrongType));
    EXPECT_FALSE (loadInto (loader, truncatedHeader));
    EXPECT_FALSE (loadInto (loader, juce::MemoryBlock()));

    EXPECT_EQ (loader.getPixel (0, 0), 42);
    EXPECT_EQ (loader.getWidth(), 1);
}

TEST (BmpReader, RefusesBitCountsItCannotRead)
{
    for (juce::uint16 bits : { 0, 3, 5, 12, 15, 31, 48, 64, 0xFFFF })
    {
        BmpFile file;
        file.bitCount = bits;
        file.pixelBytes = std::vector<juce::uint8> (16, 1);

        dori::KivBmpLoader loader;
        EXPECT_FALSE (loadInto (loader, file)) << bits;
        EXPECT_EQ (loader.getPixel (0, 0), -1) << bits;
    }
}

// Headers from files and pedals are not trusted: whatever they claim, a pixel is read only where its bytes
// are in the data, and everything else reads as -1.
TEST (BmpReader, ReadsOnlyPixelsThatTheDataHoldsWhenTheWidthIsHuge)
{
    BmpFile file;
    file.width = intMax;
    file.height = 1;
    file.bitCount = 32;
    file.pixelBytes = { 1, 0, 0, 0, 2, 0, 0, 0, 3, 0 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_EQ (loader.getPixel (0, 0), 1);
    EXPECT_EQ (loader.getPixel (1, 0), 2);
    EXPECT_EQ (loader.getPixel (2, 0), -1); // only two of its four bytes are there
    // This pixel starts 4 * 2147483646 = 8589934584 bytes into the row. Cut to 32 bits that would
    // be -8, so the position needs wider arithmetic to be found out of range.
    EXPECT_EQ (loader.getPixel (intMax - 1, 0), -1);
}

TEST (BmpReader, FindsTheStoredRowsOfAHugeBottomUpPicture)
{
    // The first row of the picture would start about 2^64 bytes in: beyond 64-bit offsets, if multiplied.
    BmpFile file;
    file.width = intMax;
    file.height = intMax;
    file.bitCount = 32;
    file.pixelBytes = { 5, 0, 0, 0, 6, 0, 0, 0 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_EQ (loader.getPixel (0, 0), -1);
    EXPECT_EQ (loader.getPixel (intMax - 1, 0), -1);
    EXPECT_EQ (loader.getPixel (intMax - 1, intMax - 1), -1);
    EXPECT_EQ (loader.getPixel (0, intMax - 2), -1);
    EXPECT_EQ (loader.getPixel (0, intMax - 1), 5); // the bottom row is stored first
    EXPECT_EQ (loader.getPixel (1, intMax - 1), 6);
}

TEST (BmpReader, TakesTheMostNegativeHeightAsATopDownPicture)
{
    BmpFile file;
    file.width = 1;
    // The magnitude, 2147483648, does not fit in an int, so plain negation would overflow. The
    // checks below ask only for a positive height and do not fix its value.
    file.height = intMin;
    file.bitCount = 8;
    file.pixelBytes = { 9, 0, 0, 0, 8 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_GT (loader.getHeight(), 0);
    EXPECT_EQ (loader.getPixel (0, 0), 9);
    EXPECT_EQ (loader.getPixel (0, 1), 8);
    EXPECT_EQ (loader.getPixel (0, 2), -1);
    EXPECT_EQ (loader.getPixel (0, loader.getHeight() - 1), -1);
}

TEST (BmpReader, HasNoPixelsWhenASizeIsZeroOrNegative)
{
    for (auto [w, h] : { std::pair{ 0, 1 }, { 1, 0 }, { 0, 0 }, { -1, 1 }, { intMin, 1 }, { intMin, intMin } })
    {
        BmpFile file;
        file.width = w;
        file.height = h;
        file.bitCount = 8;
        // Sixteen bytes are there to be read, so -1 must follow from the size and not from a lack
        // of data. The load itself still succeeds.
        file.pixelBytes = std::vector<juce::uint8> (16, 3);

        dori::KivBmpLoader loader;
        ASSERT_TRUE (loadInto (loader, file));

        for (auto [x, y] : { std::pair{ 0, 0 }, { 1, 0 }, { 0, 1 } })
            EXPECT_EQ (loader.getPixel (x, y), -1) << w << " x " << h << " at " << x << ", " << y;
    }
}

TEST (BmpReader, HasNoPixelsWhenTheOffsetIsPastTheEnd)
{
    // The file is 58 bytes long, so the first offset is exactly its end and the second one past
    // it. 0xFFFFFFFF would turn into -1 if taken as signed.
    for (juce::uint32 offset : { headersBytes + 4, headersBytes + 5, 1000000u, 0x7FFFFFFFu, 0xFFFFFFFFu })
    {
        BmpFile file;
        file.pixelOffset = offset;
        file.pixelBytes = { 1, 2, 3, 4 };

        dori::KivBmpLoader loader;
        ASSERT_TRUE (loadInto (loader, file)) << offset;
        EXPECT_EQ (loader.getPixel (0, 0), -1) << offset;
    }
}

TEST (BmpReader, TakesThePixelsFromTheOffsetGiven)
{
    BmpFile file;
    file.pixelOffset = headersBytes + 4; // a four-entry gap, as a colour table would leave
    // A loader that took the pixels straight after the headers would answer 0xEE.
    file.pixelBytes = { 0xEE, 0xEE, 0xEE, 0xEE, 77, 0, 0, 0 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_EQ (loader.getPixel (0, 0), 77);
}

TEST (BmpReader, ReadsWhatATruncatedFileHoldsAndNothingBeyond)
{
    // 3 x 3 at 24 bits needs 3 rows of 12 bytes; only the bottom row and half the next are there.
    BmpFile file;
    file.width = 3;
    file.height = 3;
    file.bitCount = 24;
    file.pixelBytes = { 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 5, 0 };

    dori::KivBmpLoader loader;
    ASSERT_TRUE (loadInto (loader, file));
    EXPECT_EQ (loader.getPixel (0, 2), 1);
    EXPECT_EQ (loader.getPixel (2, 2), 3);
    EXPECT_EQ (loader.getPixel (0, 1), 4);
    EXPECT_EQ (loader.getPixel (1, 1), -1); // two of its three bytes are there
    EXPECT_EQ (loader.getPixel (2, 1), -1);
    EXPECT_EQ (loader.getPixel (0, 0), -1);
}

TEST (BmpReader, ReadsAPictureFromAFile)
{
    BmpFile file;
    file.width = 8;
    file.height = 1;
    file.bitCount = 1;
    file.pixelBytes = { 0xA5, 0, 0, 0 };

    const auto temp = juce::File::createTempFile ("bmp");
    ASSERT_TRUE (temp.replaceWithData (file.bytes().getData(), file.bytes().getSize()));

    dori::KivBmpLoader loader;
    {
        // The inner scope closes the file before it is deleted, which Windows may refuse for an
        // open file. The pixels are read after both are gone.
        juce::FileInputStream in (temp);
        ASSERT_TRUE (in.openedOk());
        ASSERT_TRUE (loader.load (in));
    }
    temp.deleteFile();

    std::vector<int> row;
    for (int x = 0; x < 8; ++x)
        row.push_back (loader.getPixel (x, 0));
    EXPECT_EQ (row, (std::vector<int>{ 1, 0, 1, 0, 0, 1, 0, 1 }));
}
