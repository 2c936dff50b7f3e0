#include "editor/app/KivBmpLoader.h"

#include <limits>

namespace dori
{

namespace
{
constexpr int fileHeaderBytes = 14;
constexpr int infoHeaderBytes = 40;
constexpr juce::uint16 bmpType = 19778; // "BM"
constexpr size_t readChunkBytes = 65536;

bool isSupportedBitCount (int bitCount)
{
    switch (bitCount)
    {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// Reads to the end in chunks instead of trusting the stream's length: a stream that claims more than it
// delivers then yields a short buffer, not a huge allocation.
juce::MemoryBlock readRest (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    juce::HeapBlock<char> chunk (readChunkBytes);

    for (;;)
    {
        const auto got = stream.read (chunk.get(), (int)readChunkBytes);

        if (got <= 0)
            break;

        block.append (chunk.get(), (size_t)got);
    }

    return block;
}
} // namespace

KivBmpLoader::KivBmpLoader() = default;
KivBmpLoader::~KivBmpLoader() = default;

bool KivBmpLoader::load (juce::InputStream& stream)
{
    juce::uint8 raw[fileHeaderBytes + infoHeaderBytes] = {};

    if (stream.read (raw, (int)sizeof (raw)) != (int)sizeof (raw))
        return false;

    using BO = juce::ByteOrder;
    const auto* info = raw + fileHeaderBytes;

    FileHeader file;
    file.type = BO::littleEndianShort (raw);
    file.fileSize = BO::littleEndianInt (raw + 2);
    file.reserved1 = BO::littleEndianShort (raw + 6);
    file.reserved2 = BO::littleEndianShort (raw + 8);
    file.pixelDataOffset = BO::littleEndianInt (raw + 10);

    if (file.type != bmpType)
        return false;

    InfoHeader header;
    header.headerSize = BO::littleEndianInt (info);
    header.width = (juce::int32)BO::littleEndianInt (info + 4);
    header.height = (juce::int32)BO::littleEndianInt (info + 8);
    header.planes = BO::littleEndianShort (info + 12);
    header.bitCount = BO::littleEndianShort (info + 14);
    header.compression = BO::littleEndianInt (info + 16);
    header.imageSize = BO::littleEndianInt (info + 20);
    header.xResolution = BO::littleEndianInt (info + 24);
    header.yResolution = BO::littleEndianInt (info + 28);
    header.coloursUsed = BO::littleEndianInt (info + 32);
    header.importantColours = BO::littleEndianInt (info + 36);

    if (! isSupportedBitCount (header.bitCount))
        return false;

    juce::MemoryBlock data;

    if (stream.setPosition ((juce::int64)file.pixelDataOffset))
        data = readRest (stream);

    fileHeader = file;
    infoHeader = header;
    pixels = std::move (data);
    width = header.width;
    topDown = header.height < 0;

    if (! topDown)
        height = header.height;
    else if (header.height == std::numeric_limits<juce::int32>::min())
        height = std::numeric_limits<int>::max(); // its negation does not fit; no file has that many rows
    else
        height = -header.height;

    // Only a positive width makes pixels addressable; the size of a row is then at least 4 bytes and at
    // most about 2^33, so it cannot overflow here.
    rowSize = width > 0 ? ((juce::int64)header.bitCount * width + 31) / 32 * 4 : 0;
    return true;
}

int KivBmpLoader::getPixel (int x, int y) const
{
    if (x < 0 || x >= width || y < 0 || y >= height || rowSize <= 0)
        return -1;

    const auto bufferSize = (juce::int64)pixels.getSize();
    const juce::int64 storedRow = topDown ? y : (juce::int64)height - 1 - y;

    // Row index times row size may pass 2^63 for a hostile header, so compare before multiplying.
    if (storedRow > bufferSize / rowSize)
        return -1;

    const auto rowStart = storedRow * rowSize;
    const auto bitCount = (int)infoHeader.bitCount;
    const auto byteInRow = bitCount >= 8 ? (juce::int64)x * (bitCount / 8) : (juce::int64)x * bitCount / 8;
    const auto byteCount = bitCount >= 8 ? bitCount / 8 : 1;
    const auto start = rowStart + byteInRow;

    if (start + byteCount > bufferSize)
        return -1;

    const auto* p = static_cast<const juce::uint8*> (pixels.getData()) + start;

    switch (bitCount)
    {
        case 1:
            return (p[0] >> (7 - x % 8)) & 0x01;
        case 2:
            return (p[0] >> (6 - 2 * (x % 4))) & 0x03;
        case 4:
            return (x % 2 == 0) ? (p[0] >> 4) : (p[0] & 0x0F);
        case 8:
            return p[0];
        case 16:
            return juce::ByteOrder::littleEndianShort (p);
        case 24:
            return p[0] | (p[1] << 8) | (p[2] << 16);
        case 32:
            return (int)juce::ByteOrder::littleEndianInt (p);
        default:
            return -1;
    }
}

} // namespace dori
