#include "common/base/BoundedPicture.h"

#include <cstring>

namespace cmn
{

namespace
{
using Format = BoundedPicture::Format;
using Header = BoundedPicture::Header;

/** The picture's bytes; every read says first whether the bytes are there. */
struct Bytes
{
    const juce::uint8* data = nullptr;
    size_t size = 0;

    bool has (size_t position, size_t count) const { return position <= size && count <= size - position; }

    bool matches (size_t position, const void* expected, size_t count) const
    {
        return has (position, count) && std::memcmp (data + position, expected, count) == 0;
    }

    int at (size_t position) const { return data[position]; }
    juce::int64 bigEndian16 (size_t position) const { return (at (position) << 8) | at (position + 1); }
    juce::int64 littleEndian16 (size_t position) const { return at (position) | (at (position + 1) << 8); }

    juce::int64 bigEndian32 (size_t position) const
    {
        return ((juce::int64)bigEndian16 (position) << 16) | bigEndian16 (position + 2);
    }
};

/** The framework takes a picture for a PNG when its second to fourth bytes say so, and its reader then wants
    the whole signature and the IHDR chunk first: the only chunk that gives the size, and only once.
*/
bool looksLikePng (const Bytes& bytes)
{
    return bytes.matches (1, "PNG", 3);
}

Header readPng (const Bytes& bytes)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    static const juce::uint8 headerLength[] = { 0, 0, 0, 13 };

    if (! bytes.matches (0, signature, sizeof (signature)) || ! bytes.matches (8, headerLength, 4) ||
        ! bytes.matches (12, "IHDR", 4) || ! bytes.has (16, 8))
        return {};

    return { Format::png, bytes.bigEndian32 (16), bytes.bigEndian32 (20) };
}

/** The framework takes a picture for a JPEG when it has 24 bytes at least and starts with a marker after the
    start-of-image marker.
*/
bool looksLikeJpeg (const Bytes& bytes)
{
    static const juce::uint8 start[] = { 0xff, 0xd8, 0xff };
    return bytes.has (0, 24) && bytes.matches (0, start, sizeof (start));
}

bool isFrameHeader (int marker)
{
    // 0xc4 (Huffman tables), 0xc8 (reserved) and 0xcc (arithmetic conditioning) share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool standsAlone (int marker)
{
    // Restart markers and TEM carry no length.
    return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01;
}

/** Walks the markers as the JPEG reader does up to its frame header, whose size is the picture's: bytes between
    segments are passed over up to the next 0xff, fill bytes and stuffed zeros too. Every step moves on by two
    bytes at least, so a segment cannot bring the walk back, and a length that runs past the end ends it.
*/
Header readJpeg (const Bytes& bytes)
{
    size_t position = 2;

    for (;;)
    {
        // The next marker: a byte other than 0xff and 0 after one or more 0xff.
        int marker = 0;

        while (marker == 0)
        {
            while (bytes.has (position, 1) && bytes.at (position) != 0xff)
                ++position;

            while (bytes.has (position, 1) && bytes.at (position) == 0xff)
                ++position;

            if (! bytes.has (position, 1))
                return {};

            marker = bytes.at (position++);
        }

        if (standsAlone (marker))
            continue;

        // A second start, the end, or a scan before any frame header: the reader stops there without a size.
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
            return {};

        if (! bytes.has (position, 2))
            return {};

        const auto length = (size_t)bytes.bigEndian16 (position);

        if (length < 2)
            return {};

        if (isFrameHeader (marker))
        {
            // Length, sample precision, then the number of lines and the samples a line.
            if (length < 7 || ! bytes.has (position, 7))
                return {};

            return { Format::jpeg, bytes.bigEndian16 (position + 5), bytes.bigEndian16 (position + 3) };
        }

        if (! bytes.has (position, length))
            return {};

        position += length;
    }
}

bool looksLikeGif (const Bytes& bytes)
{
    return bytes.matches (0, "GIF", 3);
}

/** One data block as the GIF reader reads it: its length byte and that many bytes; the length, or -1 when the
    bytes are not all there.
*/
int readGifBlock (const Bytes& bytes, size_t& position)
{
    if (! bytes.has (position, 1))
        return -1;

    const auto length = bytes.at (position++);

    if (! bytes.has (position, (size_t)length))
    {
        position = bytes.size;
        return -1;
    }

    position += (size_t)length;
    return length;
}

/** Walks the blocks as the framework's GIF reader does up to the first image, whose size (not the screen's) is the
    bitmap it makes: bytes that start no block are passed over one by one, an extension's blocks are read up to
    the empty one (a graphic control extension's first block comes before that, even when it is empty), and a
    block cut short ends the walk. Every step moves on by a byte at least.
*/
Header readGif (const Bytes& bytes)
{
    if (! bytes.matches (0, "GIF87a", 6) && ! bytes.matches (0, "GIF89a", 6))
        return {};

    // The reader gives up at once on a screen without a size.
    if (! bytes.has (6, 7) || bytes.littleEndian16 (6) == 0 || bytes.littleEndian16 (8) == 0)
        return {};

    const auto flags = bytes.at (10);
    size_t position = 13;

    if ((flags & 0x80) != 0)
        position += (size_t)3 * (size_t)(2 << (flags & 7));

    while (bytes.has (position, 1))
    {
        const auto introducer = bytes.at (position++);

        if (introducer == ';')
            return {};

        if (introducer == '!')
        {
            if (! bytes.has (position, 1))
                return {};

            const auto label = bytes.at (position++);

            if (label == 0xf9 && readGifBlock (bytes, position) < 0)
                return {};

            int length = 0;

            do
                length = readGifBlock (bytes, position);
            while (length > 0);

            if (length < 0)
                return {};

            continue;
        }

        if (introducer != ',')
            continue;

        // Left, top, width, height, flags.
        if (! bytes.has (position, 9))
            return {};

        return { Format::gif, bytes.littleEndian16 (position + 4), bytes.littleEndian16 (position + 6) };
    }

    return {};
}
} // namespace

BoundedPicture::Header BoundedPicture::readHeader (const void* data, size_t size)
{
    const Bytes bytes{ static_cast<const juce::uint8*> (data), data != nullptr ? size : 0 };

    // The framework's order: a picture that passes more than one test is read as the first.
    if (looksLikePng (bytes))
        return readPng (bytes);

    if (looksLikeJpeg (bytes))
        return readJpeg (bytes);

    if (looksLikeGif (bytes))
        return readGif (bytes);

    return {};
}

bool BoundedPicture::isWithinBound (const Header& header)
{
    return header.format != Format::unknown && header.width >= 1 && header.height >= 1 && header.width <= maxSide &&
           header.height <= maxSide && header.width * header.height <= maxPixels;
}

juce::Image BoundedPicture::decode (const void* data, size_t size)
{
    const auto header = readHeader (data, size);

    if (! isWithinBound (header))
        return {};

    // The reader of the format whose header was read, whatever the framework would try first.
    juce::MemoryInputStream in (data, size, false);

    switch (header.format)
    {
        case Format::png:
            return juce::PNGImageFormat().decodeImage (in);
        case Format::jpeg:
            return juce::JPEGImageFormat().decodeImage (in);
        case Format::gif:
            return juce::GIFImageFormat().decodeImage (in);
        case Format::unknown:
            break;
    }

    return {};
}

} // namespace cmn
