#include "common/base/BoundedPicture.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/net/HostilePictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The system's own encoder writes the progressive JPEGs that the reader must still take.
#include <jpeglib.h>

namespace
{
using Format = cmn::BoundedPicture::Format;

/** Picture bytes put together by hand, field by field. */
struct Bytes
{
    std::vector<juce::uint8> data;

    Bytes& add (std::initializer_list<int> values)
    {
        for (auto value : values)
            data.push_back ((juce::uint8)value);

        return *this;
    }

    Bytes& text (const char* characters)
    {
        while (*characters != 0)
            data.push_back ((juce::uint8)*characters++);

        return *this;
    }

    Bytes& bigEndian16 (int value) { return add ({ value >> 8, value & 0xff }); }
    Bytes& littleEndian16 (int value) { return add ({ value & 0xff, value >> 8 }); }

    Bytes& bigEndian32 (juce::uint32 value)
    {
        return add (
            { (int)(value >> 24), (int)((value >> 16) & 0xff), (int)((value >> 8) & 0xff), (int)(value & 0xff) });
    }

    Bytes& append (const Bytes& other)
    {
        data.insert (data.end(), other.data.begin(), other.data.end());
        return *this;
    }

    Bytes& zeros (size_t count)
    {
        data.resize (data.size() + count, 0);
        return *this;
    }

    Bytes cutTo (size_t size) const
    {
        Bytes cut;
        cut.data.assign (data.begin(), data.begin() + (std::ptrdiff_t)std::min (size, data.size()));
        return cut;
    }
};

juce::uint32 crcOf (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xffffffffu;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xedb88320u : 0);
    }

    return crc ^ 0xffffffffu;
}

/** A PNG's signature and its header chunk, checksum included: what the reader reads before it makes the bitmap. Eight
    bits of red, green, blue and alpha unless told otherwise.
*/
Bytes pngHeader (juce::uint32 width, juce::uint32 height, int bitDepth = 8, int colourType = 6)
{
    Bytes chunk;
    chunk.text ("IHDR").bigEndian32 (width).bigEndian32 (height).add ({ bitDepth, colourType, 0, 0, 0 });

    Bytes png;
    png.add ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }).bigEndian32 (13).append (chunk);
    return png.bigEndian32 (crcOf (chunk.data.data() + 0, chunk.data.size()));
}

/** A JPEG segment: its marker, its length (which counts itself) and its content. */
Bytes jpegSegment (int marker, const Bytes& content)
{
    Bytes segment;
    return segment.add ({ 0xff, marker }).bigEndian16 ((int)content.data.size() + 2).append (content);
}

/** A baseline frame header of three components. */
Bytes jpegFrame (int marker, int width, int height)
{
    Bytes content;
    content.add ({ 8 }).bigEndian16 (height).bigEndian16 (width).add ({ 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1 });
    return jpegSegment (marker, content);
}

Bytes jfifSegment()
{
    Bytes content;
    return jpegSegment (0xe0, content.text ("JFIF").add ({ 0, 1, 1, 0, 0, 1, 0, 1, 0, 0 }));
}

Bytes jpegStart()
{
    Bytes start;
    return start.add ({ 0xff, 0xd8 });
}

/** A GIF's header and screen of the given size, with a global palette of two colours: dark orange, then white. */
Bytes gifScreen (int width, int height, const char* version = "GIF89a")
{
    Bytes gif;
    gif.text (version).littleEndian16 (width).littleEndian16 (height).add ({ 0x80, 0, 0 });
    return gif.add ({ 0xff, 0x80, 0x00, 0xff, 0xff, 0xff });
}

/** An image descriptor, and the image data of one pixel of colour 0: the clear code, 0 and the end code in three
    bits each, then the empty block and the trailer.
*/
Bytes gifImage (int width, int height)
{
    Bytes image;
    image.add ({ ',' }).littleEndian16 (0).littleEndian16 (0).littleEndian16 (width).littleEndian16 (height).add (
        { 0 });
    return image.add ({ 2, 2, 0x44, 0x01, 0, ';' });
}

juce::MemoryBlock framePicture (juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    Bytes bytes;
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    bytes.data.assign (data, data + block.getSize());
    return bytes;
}

/** The framework's own JPEG of a small picture with an Exif-like APP1 segment put in after its start: the segment
    holds the bytes of a frame header that names another size, as a thumbnail's does.
*/
Bytes frameworkJpegWithAnApp1Segment (int width, int height)
{
    juce::JPEGImageFormat jpeg;
    const auto written = bytesOf (framePicture (jpeg, width, height));

    Bytes content;
    content.text ("Exif").add ({ 0, 0 }).append (jpegFrame (0xc0, 60000, 60000)).zeros (20);

    Bytes bytes = jpegStart();
    bytes.append (jpegSegment (0xe1, content));
    bytes.data.insert (bytes.data.end(), written.data.begin() + 2, written.data.end());
    return bytes;
}

struct HeaderCase
{
    const char* what;
    Bytes bytes;
    Format format;
    juce::int64 width, height;
};

TEST (BoundedPicture, ReadsTheSizeThatTheFrameworksReaderWouldTakeFromEachFormatsHeader)
{
    juce::PNGImageFormat pngFormat;
    juce::JPEGImageFormat jpegFormat;

    Bytes png = pngHeader (300, 200);
    Bytes jpegAfterApps = jpegStart();
    jpegAfterApps.append (jfifSegment())
        .append (jpegSegment (0xe1, Bytes().text ("Exif").add ({ 0, 0 }).append (jpegFrame (0xc0, 16, 16))))
        .append (jpegSegment (0xfe, Bytes().text ("made by hand")))
        .append (jpegFrame (0xc0, 60000, 60000));

    Bytes gifWithExtensions = gifScreen (1, 1);
    gifWithExtensions.add ({ '!', 0xf9, 4, 1, 0, 0, 0, 0 })
        .add ({ '!', 0xfe, 3, 'a', 'b', 'c', 0 })
        .append (gifImage (40, 30));

    const HeaderCase cases[] = {
        // PNG: the header chunk, which comes first.
        { "a PNG", png, Format::png, 300, 200 },
        { "a PNG written by the framework", bytesOf (framePicture (pngFormat, 12, 7)), Format::png, 12, 7 },
        { "a PNG that names 60000 x 60000", pngHeader (60000, 60000), Format::png, 60000, 60000 },
        { "a PNG that names the largest size it can", pngHeader (0xffffffffu, 0xffffffffu), Format::png, 0xffffffffll,
          0xffffffffll },
        { "a PNG cut short in its size", png.cutTo (20), Format::unknown, 0, 0 },
        { "a PNG whose first chunk is not its header",
          Bytes().add ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }).bigEndian32 (13).text ("tEXt").zeros (17),
          Format::unknown, 0, 0 },
        { "a PNG whose header chunk has another length",
          Bytes().add ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }).bigEndian32 (12).text ("IHDR").zeros (16),
          Format::unknown, 0, 0 },
        { "PNG in the second to fourth bytes only (the framework would take it for one)",
          Bytes().text ("xPNG").append (png.cutTo (30)), Format::unknown, 0, 0 },

        // JPEG: the first frame header among the segments, each passed over by its length.
        { "a JPEG written by the framework", bytesOf (framePicture (jpegFormat, 10, 6)), Format::jpeg, 10, 6 },
        { "a JPEG whose frame header follows APP segments and a comment", jpegAfterApps, Format::jpeg, 60000, 60000 },
        { "a JPEG with stray bytes, a stuffed zero and fill bytes between its segments",
          jpegStart()
              .append (jfifSegment())
              .add ({ 0x12, 0x34, 0xff, 0x00, 0xff, 0xff })
              .append (jpegFrame (0xc2, 640, 480)),
          Format::jpeg, 640, 480 },
        { "a JPEG with a restart marker, which has no length, before its frame header",
          jpegStart().append (jfifSegment()).add ({ 0xff, 0xd3 }).append (jpegFrame (0xc1, 33, 44)), Format::jpeg, 33,
          44 },
        { "a JPEG whose frame header says no lines", jpegStart().append (jfifSegment()).append (jpegFrame (0xc0, 5, 0)),
          Format::jpeg, 5, 0 },
        { "a JPEG cut short in an APP segment",
          jpegStart().append (jfifSegment()).add ({ 0xff, 0xe1, 0x01, 0x00 }).text ("Exif and a little more"),
          Format::unknown, 0, 0 },
        { "a JPEG cut short in its frame header", jpegAfterApps.cutTo (jpegAfterApps.data.size() - 14), Format::unknown,
          0, 0 },
        { "a JPEG cut short in a marker's length", jpegStart().append (jfifSegment()).add ({ 0xff, 0xc0, 0x00 }),
          Format::unknown, 0, 0 },
        { "a JPEG segment whose length is less than the two bytes of the length itself",
          jpegStart().add ({ 0xff, 0xe0, 0x00, 0x00 }).append (jfifSegment()).append (jpegFrame (0xc0, 8, 8)),
          Format::unknown, 0, 0 },
        { "a JPEG whose scan comes before any frame header",
          jpegStart()
              .append (jfifSegment())
              .append (jpegSegment (0xda, Bytes().zeros (10)))
              .append (jpegFrame (0xc0, 8, 8)),
          Format::unknown, 0, 0 },
        { "a JPEG that ends before its frame header",
          jpegStart().append (jfifSegment()).add ({ 0xff, 0xd9 }).append (jpegFrame (0xc0, 8, 8)), Format::unknown, 0,
          0 },
        { "a JPEG that starts again before its frame header",
          jpegStart().append (jfifSegment()).add ({ 0xff, 0xd8 }).append (jpegFrame (0xc0, 8, 8)), Format::unknown, 0,
          0 },
        { "a JPEG of stray bytes only", jpegStart().add ({ 0xff }).zeros (40), Format::unknown, 0, 0 },
        { "a JPEG shorter than the framework takes one for", jpegStart().append (jpegFrame (0xc0, 8, 8)),
          Format::unknown, 0, 0 },

        // GIF: the first image, after the screen, its palette, extensions and stray bytes.
        { "a GIF, whose image is not as large as its screen", gifScreen (2, 2).append (gifImage (3, 5)), Format::gif, 3,
          5 },
        { "a GIF with extensions before its image", gifWithExtensions, Format::gif, 40, 30 },
        { "a GIF with stray bytes before its image", gifScreen (8, 8).add ({ 0, 0x17 }).append (gifImage (6, 7)),
          Format::gif, 6, 7 },
        { "a GIF of the older version", gifScreen (8, 8, "GIF87a").append (gifImage (6, 7)), Format::gif, 6, 7 },
        { "a GIF whose image names 60000 x 60000 on a screen of one pixel",
          gifScreen (1, 1).append (gifImage (60000, 60000)), Format::gif, 60000, 60000 },
        { "a GIF whose image has no width", gifScreen (1, 1).append (gifImage (0, 5)), Format::gif, 0, 5 },
        { "a GIF that ends before its image", gifScreen (1, 1).add ({ ';' }).append (gifImage (2, 2)), Format::unknown,
          0, 0 },
        { "a GIF cut short in an extension", gifScreen (1, 1).add ({ '!', 0xfe, 16, 'a', 'b' }), Format::unknown, 0,
          0 },
        { "a GIF cut short in its image descriptor", gifScreen (1, 1).append (gifImage (2, 2).cutTo (6)),
          Format::unknown, 0, 0 },
        { "a GIF cut short in its palette", gifScreen (1, 1).cutTo (15), Format::unknown, 0, 0 },
        { "a GIF whose screen has no size", gifScreen (0, 4).append (gifImage (2, 2)), Format::unknown, 0, 0 },
        { "a GIF of a version the framework does not read", gifScreen (4, 4, "GIF88a").append (gifImage (2, 2)),
          Format::unknown, 0, 0 },

        // Neither.
        { "no bytes", Bytes(), Format::unknown, 0, 0 },
        { "text", Bytes().text ("<html>Not found</html> and more text to pass 24 bytes"), Format::unknown, 0, 0 },
        { "a BMP, which the framework does not decode here",
          Bytes().text ("BM").zeros (16).add ({ 1, 0, 0, 0, 1 }).zeros (40), Format::unknown, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto header = cmn::BoundedPicture::readHeader (c.bytes.data.data(), c.bytes.data.size());
        EXPECT_EQ (header.format, c.format);
        EXPECT_EQ (header.width, c.width);
        EXPECT_EQ (header.height, c.height);
    }

    EXPECT_EQ (cmn::BoundedPicture::readHeader (nullptr, 100).format, Format::unknown);
}

TEST (BoundedPicture, TakesAtMost4096PixelsASideAndAsManyAs2048By2048InAll)
{
    struct Case
    {
        Format format;
        juce::int64 width, height;
        bool within;
    };

    const Case cases[] = {
        { Format::png, 1, 1, true },          { Format::png, 4096, 1024, true },
        { Format::png, 4097, 1, false },      { Format::jpeg, 1, 4097, false },
        { Format::jpeg, 2048, 2048, true },   { Format::jpeg, 2049, 2048, false },
        { Format::gif, 0, 5, false },         { Format::gif, 5, 0, false },
        { Format::gif, 60000, 60000, false }, { Format::png, 0xffffffffll, 1, false },
        { Format::unknown, 1, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (cmn::BoundedPicture::isWithinBound ({ c.format, c.width, c.height }), c.within);
    }
}

TEST (BoundedPicture, DecodesSmallPicturesAndRefusesHugeOnesWithoutAskingForTheirMemory)
{
    juce::PNGImageFormat pngFormat;
    juce::JPEGImageFormat jpegFormat;

    struct Case
    {
        const char* what;
        Bytes bytes;
        int width, height; // 0: no picture
    };

    const Case cases[] = {
        { "a PNG", bytesOf (framePicture (pngFormat, 12, 7)), 12, 7 },
        { "a PNG as wide as the bound", bytesOf (framePicture (pngFormat, 4096, 1)), 4096, 1 },
        { "a JPEG", bytesOf (framePicture (jpegFormat, 10, 6)), 10, 6 },
        { "a JPEG with an APP segment that holds another frame header", frameworkJpegWithAnApp1Segment (10, 6), 10, 6 },
        { "a GIF", gifScreen (1, 1).append (gifImage (1, 1)), 1, 1 },
        { "a PNG one pixel wider than the bound", bytesOf (framePicture (pngFormat, 4097, 1)), 0, 0 },
        { "a PNG that names 60000 x 60000", pngHeader (60000, 60000).zeros (200), 0, 0 },
        { "a JPEG that names 60000 x 60000",
          jpegStart().append (jfifSegment()).append (jpegFrame (0xc0, 60000, 60000)).zeros (200), 0, 0 },
        { "a GIF that names 60000 x 60000", gifScreen (1, 1).append (gifImage (60000, 60000)), 0, 0 },
        // The framework's reader would make an image without a width, which it asserts against.
        { "a GIF whose image has no width", gifScreen (1, 1).append (gifImage (0, 5)), 0, 0 },
        { "a PNG cut short", bytesOf (framePicture (pngFormat, 12, 7)).cutTo (20), 0, 0 },
    };

    // 60000 x 60000 pixels are gigabytes: decoded, they could not be had within this.
    const test::AddressSpaceLimit limit (512u * 1024 * 1024);
    ASSERT_TRUE (limit.isSet());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = cmn::BoundedPicture::decode (c.bytes.data.data(), c.bytes.data.size());
        EXPECT_EQ (image.isValid(), c.width > 0);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }

    // The GIF's one pixel is its palette's first colour.
    const auto gif = gifScreen (1, 1).append (gifImage (1, 1));
    EXPECT_EQ (cmn::BoundedPicture::decode (gif.data.data(), gif.data.size()).getPixelAt (0, 0),
               juce::Colour (0xffff8000));
}

/** The JPEG that the framework writes of a small picture: its frame header names three components, and so does
    its one scan.
*/
Bytes frameworkJpeg (int width, int height)
{
    juce::JPEGImageFormat jpeg;
    return bytesOf (framePicture (jpeg, width, height));
}

/** Where a JPEG's first segment with the marker starts (its 0xff), or the size when it has none. */
size_t findJpegMarker (const Bytes& bytes, int marker)
{
    for (size_t i = 2; i + 1 < bytes.data.size(); ++i)
        if (bytes.data[i] == 0xff && bytes.data[i + 1] == marker)
            return i;

    return bytes.data.size();
}

/** A grey progressive JPEG of the given size whose scans hold no data at all, ten bytes each: a decoder that meets
    the next marker reads zero bits, which its one Huffman code (one bit, "a run of 2^14 empty blocks and more")
    turns into runs over the whole picture. Every scan still walks every block.
*/
Bytes progressiveJpegOfEmptyScans (int side, int scans)
{
    Bytes quantisation;
    quantisation.add ({ 0 });

    for (int i = 0; i < 64; ++i)
        quantisation.add ({ 1 });

    Bytes frame;
    frame.add ({ 8 }).bigEndian16 (side).bigEndian16 (side).add ({ 1, 1, 0x11, 0 });

    // AC table 0: one code of one bit, for the symbol 0xe0.
    Bytes huffman;
    huffman.add ({ 0x10, 1 }).zeros (15).add ({ 0xe0 });

    Bytes bytes = jpegStart();
    bytes.append (jfifSegment())
        .append (jpegSegment (0xdb, quantisation))
        .append (jpegSegment (0xc2, frame))
        .append (jpegSegment (0xc4, huffman));

    // The first component, AC table 0, coefficients 1 to 63, no successive approximation.
    for (int scan = 0; scan < scans; ++scan)
        bytes.append (jpegSegment (0xda, Bytes().add ({ 1, 1, 0x00, 1, 63, 0 })));

    return bytes.add ({ 0xff, 0xd9 });
}

/** An LZW encoder of the plain kind, as a GIF writer makes its data: the picture's colour indices, coded from a
    clear code to the end code, in blocks of at most 255 bytes.
*/
Bytes gifOfIndices (int width, int height, const std::vector<int>& indices, int minimumCodeSize, const Bytes& palette)
{
    const auto colourBits = minimumCodeSize <= 1 ? 1 : minimumCodeSize;
    Bytes gif;
    gif.text ("GIF89a").littleEndian16 (width).littleEndian16 (height).add ({ 0x80 | (colourBits - 1), 0, 0 });
    gif.append (palette).zeros ((size_t)(3 << colourBits) - palette.data.size());
    gif.add ({ ',' }).littleEndian16 (0).littleEndian16 (0).littleEndian16 (width).littleEndian16 (height).add ({ 0 });

    const auto clear = 1 << minimumCodeSize;
    const auto end = clear + 1;
    auto size = minimumCodeSize + 1;
    auto next = end + 1;
    std::map<std::vector<int>, int> table;

    for (int i = 0; i < clear; ++i)
        table[{ i }] = i;

    std::vector<juce::uint8> data;
    juce::uint32 bits = 0;
    int count = 0;

    const auto put = [&] (int code)
    {
        bits |= (juce::uint32)code << count;
        count += size;

        while (count >= 8)
        {
            data.push_back ((juce::uint8) (bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };

    put (clear);
    std::vector<int> current;

    for (auto index : indices)
    {
        auto longer = current;
        longer.push_back (index);

        if (table.count (longer) != 0)
        {
            current = longer;
            continue;
        }

        put (table[current]);

        if (next < 4096)
        {
            table[longer] = next++;

            if (next > (1 << size) && size < 12)
                ++size;
        }

        current = { index };
    }

    put (table[current]);
    put (end);

    if (count > 0)
        data.push_back ((juce::uint8)bits);

    gif.add ({ minimumCodeSize });

    for (size_t i = 0; i < data.size(); i += 255)
    {
        const auto length = std::min ((size_t)255, data.size() - i);
        gif.add ({ (int)length });
        gif.data.insert (gif.data.end(), data.begin() + (std::ptrdiff_t)i,
                         data.begin() + (std::ptrdiff_t) (i + length));
    }

    return gif.add ({ 0, ';' });
}

/** A PNG chunk: its length, type, content and checksum. */
Bytes pngChunk (const char* type, const Bytes& content)
{
    Bytes chunk;
    chunk.text (type).append (content);

    Bytes whole;
    whole.bigEndian32 ((juce::uint32)content.data.size()).append (chunk);
    return whole.bigEndian32 (crcOf (chunk.data.data(), chunk.data.size()));
}

/** Decodes on a thread of its own: a reader that never ends fails the test instead of hanging it (the thread is
    left to spin, and ends with the process).
*/
std::optional<juce::Image> decodeWithin (const Bytes& bytes, std::chrono::seconds limit)
{
    auto shared = std::make_shared<Bytes> (bytes);
    std::packaged_task<juce::Image()> task (
        [shared] { return cmn::BoundedPicture::decode (shared->data.data(), shared->data.size()); });
    auto result = task.get_future();
    std::thread (std::move (task)).detach();

    if (result.wait_for (limit) != std::future_status::ready)
        return std::nullopt;

    return result.get();
}

/** Bytes in zlib's format, as a PNG holds its data and its compressed text. */
Bytes zlibOf (const Bytes& bytes)
{
    juce::MemoryOutputStream out;

    {
        juce::GZIPCompressorOutputStream zlib (out, 9);
        zlib.write (bytes.data.data(), bytes.data.size());
    }

    return bytesOf (out.getMemoryBlock());
}

/** A PNG of the header given, then the chunks given, then its rows (each led by its filter byte) as its data, then
    the chunks given to come after it.
*/
Bytes pngOf (const Bytes& header, const Bytes& chunks, const Bytes& rows, const Bytes& chunksAfter = {})
{
    Bytes png = header;
    return png.append (chunks)
        .append (pngChunk ("IDAT", zlibOf (rows)))
        .append (chunksAfter)
        .append (pngChunk ("IEND", Bytes()));
}

/** As pngOf, its data cut into chunks of the given size: the end of the data's stream comes in chunks of its own. */
Bytes pngOfDataInChunks (const Bytes& header, const Bytes& chunks, const Bytes& rows, size_t size)
{
    Bytes png = header;
    png.append (chunks);
    const auto data = zlibOf (rows);

    for (size_t at = 0; at < data.data.size(); at += size)
    {
        Bytes part;
        part.data.assign (data.data.begin() + (std::ptrdiff_t)at,
                          data.data.begin() + (std::ptrdiff_t)std::min (at + size, data.data.size()));
        png.append (pngChunk ("IDAT", part));
    }

    return png.append (pngChunk ("IEND", Bytes()));
}

/** A PNG of one orange pixel with the chunks given before its data. */
Bytes onePixelPngWith (const Bytes& chunks)
{
    return pngOf (pngHeader (1, 1), chunks, Bytes().add ({ 0, 0xff, 0x80, 0x00, 0xff }));
}

/** A PNG of one pixel that ends in the header of a chunk whose length names 2 GB. */
Bytes onePixelPngEndingInAChunkOf2GB (const char* type)
{
    return pngHeader (1, 1).bigEndian32 (0x7fffffffu).text (type);
}

/** The given number of compressed text chunks of the kind (zTXt or iTXt), each holding the same compressed text. */
Bytes compressedTextChunks (const char* type, const Bytes& compressed, int count)
{
    Bytes content;
    content.text ("Comment");

    // After the keyword: zTXt's compression method; iTXt's flag that says compressed, its method, then an empty
    // language and translated keyword.
    if (std::strcmp (type, "iTXt") == 0)
        content.add ({ 0, 1, 0, 0, 0 });
    else
        content.add ({ 0, 0 });

    const auto chunk = pngChunk (type, content.append (compressed));
    Bytes chunks;

    for (int i = 0; i < count; ++i)
        chunks.append (chunk);

    return chunks;
}

/** A GIF of side x side orange pixels whose codes are one bit long (a minimum code size of 0): a clear code (1)
    before every pixel (0), two bits a pixel.
*/
Bytes gifOfAClearCodeBeforeEveryPixel (int side)
{
    Bytes gif = gifScreen (side, side);
    gif.add ({ ',' }).littleEndian16 (0).littleEndian16 (0).littleEndian16 (side).littleEndian16 (side).add ({ 0, 0 });

    // From the lowest bit: 1, 0, 1, 0, ... four pixels a byte.
    for (auto left = (size_t)side * (size_t)side / 4; left > 0;)
    {
        const auto length = std::min ((size_t)255, left);
        gif.add ({ (int)length });
        gif.data.insert (gif.data.end(), length, 0x55);
        left -= length;
    }

    return gif.add ({ 0, ';' });
}

/** Where each of a JPEG's scans starts: a 0xff before 0xda is a scan header, since the coded data between
    segments stuffs a zero after every 0xff of its own.
*/
std::vector<size_t> jpegScanStarts (const Bytes& bytes)
{
    std::vector<size_t> starts;

    for (size_t i = 0; i + 1 < bytes.data.size(); ++i)
        if (bytes.data[i] == 0xff && bytes.data[i + 1] == 0xda)
            starts.push_back (i);

    return starts;
}

/** The system's libjpeg writing a JPEG into memory. */
struct LibjpegWriter
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    LibjpegWriter (int width, int height, bool grey)
    {
        info.err = jpeg_std_error (&errors);
        jpeg_create_compress (&info);
        jpeg_mem_dest (&info, &buffer, &size);
        info.image_width = (JDIMENSION)width;
        info.image_height = (JDIMENSION)height;
        info.input_components = grey ? 1 : 3;
        info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults (&info);
    }

    ~LibjpegWriter()
    {
        jpeg_destroy_compress (&info);
        std::free (buffer);
    }

    LibjpegWriter (const LibjpegWriter&) = delete;
    LibjpegWriter& operator= (const LibjpegWriter&) = delete;

    Bytes finish()
    {
        jpeg_finish_compress (&info);
        Bytes written;
        written.data.assign (buffer, buffer + size);
        return written;
    }
};

/** The picture as libjpeg writes it at quality 95 with its own progression of scans, ten in colour and six in grey
    (whose level is taken from the red), or with a scan of its own for every coefficient of each component after one
    scan of the DC coefficients of all: 190 scans in colour, 64 in grey.
*/
Bytes libjpegProgressive (const juce::Image& picture, bool grey, bool scanPerCoefficient = false)
{
    LibjpegWriter writer (picture.getWidth(), picture.getHeight(), grey);
    jpeg_set_quality (&writer.info, 95, TRUE);
    std::vector<jpeg_scan_info> script;

    if (scanPerCoefficient)
    {
        const auto components = writer.info.num_components;
        script.push_back ({ components, { 0, 1, 2, 3 }, 0, 0, 0, 0 });

        for (int component = 0; component < components; ++component)
            for (int k = 1; k < DCTSIZE2; ++k)
                script.push_back ({ 1, { component }, k, k, 0, 0 });

        writer.info.scan_info = script.data();
        writer.info.num_scans = (int)script.size();
    }
    else
    {
        jpeg_simple_progression (&writer.info);
    }

    jpeg_start_compress (&writer.info, TRUE);
    std::vector<JSAMPLE> row;

    while (writer.info.next_scanline < writer.info.image_height)
    {
        row.clear();

        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto colour = picture.getPixelAt (x, (int)writer.info.next_scanline);
            row.push_back (colour.getRed());

            if (! grey)
                row.insert (row.end(), { colour.getGreen(), colour.getBlue() });
        }

        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&writer.info, rows, 1);
    }

    return writer.finish();
}

/** A grey arithmetic-coded progressive JPEG of side x side pixels written by libjpeg from its coefficients: a DC
    scan, every AC coefficient 2 to within one bit, then refined. The refining scan, which gives each of the 63
    coefficients of every block a decision and takes a few bytes for all of them, is repeated until the picture has
    the given number of scans.
*/
Bytes arithmeticJpegRefiningEveryCoefficient (int side, int scans)
{
    LibjpegWriter writer (side, side, true);
    writer.info.arith_code = TRUE;

    // The component, its band (first and last coefficient), and the bit positions before and after.
    const jpeg_scan_info script[] = { { 1, { 0 }, 0, 0, 0, 0 }, { 1, { 0 }, 1, 63, 0, 1 }, { 1, { 0 }, 1, 63, 1, 0 } };
    writer.info.scan_info = script;
    writer.info.num_scans = 3;

    const auto blocks = (JDIMENSION)(side + 7) / 8;
    auto* coefficients =
        (*writer.info.mem->request_virt_barray) ((j_common_ptr)&writer.info, JPOOL_IMAGE, TRUE, blocks, blocks, 1);
    jpeg_write_coefficients (&writer.info, &coefficients);

    for (JDIMENSION row = 0; row < blocks; ++row)
    {
        auto rowOfBlocks =
            (*writer.info.mem->access_virt_barray) ((j_common_ptr)&writer.info, coefficients, row, 1, TRUE);

        for (JDIMENSION column = 0; column < blocks; ++column)
            for (int k = 1; k < DCTSIZE2; ++k)
                rowOfBlocks[0][column][k] = 2;
    }

    const auto written = writer.finish();

    // The refining scan runs from its header to the end marker.
    const auto refining = jpegScanStarts (written).at (2);
    const Bytes scan{ { written.data.begin() + (std::ptrdiff_t)refining, written.data.end() - 2 } };
    Bytes bytes = written.cutTo (written.data.size() - 2);

    for (int i = 3; i < scans; ++i)
        bytes.append (scan);

    return bytes.add ({ 0xff, 0xd9 });
}

/** The process's resident memory now (VmRSS) or at its peak (VmHWM), in kB; -1 when it cannot be read. */
long long residentKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stoll (line.substr (std::strlen (field)));

    return -1;
}

/** Brings the peak of the resident memory back down to what is resident now, after handing back what the earlier
    decodes freed: memory left free in the allocator's arenas would be taken again without a rise.
*/
bool resetResidentPeak()
{
    malloc_trim (0);
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5" << std::flush;
    return clearRefs.good();
}

/** A decode on a thread of its own, as decodeWithin's, and the processor time that thread took: a loaded machine
    makes a decode wait longer, not work longer.
*/
struct TimedDecode
{
    juce::Image image;
    double seconds = 0;
};

std::optional<TimedDecode> decodeTimedWithin (const Bytes& bytes, std::chrono::seconds limit)
{
    auto shared = std::make_shared<Bytes> (bytes);
    std::packaged_task<TimedDecode()> task (
        [shared]
        {
            const auto threadSeconds = []
            {
                timespec now{};
                clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
                return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
            };

            const auto start = threadSeconds();
            auto image = cmn::BoundedPicture::decode (shared->data.data(), shared->data.size());
            return TimedDecode{ image, threadSeconds() - start };
        });
    auto result = task.get_future();
    std::thread (std::move (task)).detach();

    if (result.wait_for (limit) != std::future_status::ready)
        return std::nullopt;

    return result.get();
}

TEST (BoundedPicture, DecodesAPictureWhoseChunksScansOrCodesAskFarMoreThanItsPixelsInMemoryAndTimeNearTheirs)
{
    // Each of these is within the bound of an avatar's bytes and pixels, and its decode's time is the processor
    // time it took. libpng made and zeroed the 2 GB that a chunk of text, suggested palette, calibration or scale
    // names before reading a byte of it, and kept every compressed text inflated, 8 MB for each 8 kB; libjpeg
    // decoded 500 scans of a few bytes each that walk every coefficient (7-14 s); the GIF reader cleared its whole
    // table at each clear code (15-20 s in a debug build); libpng inflated every colour profile of a picture, and its
    // image data to the end after the last row (5-7 s each).
    struct Case
    {
        std::string what;
        Bytes bytes;
        int side; // of the orange picture that comes out; 0: none
        double seconds;
    };

    std::vector<Case> cases;

    for (const auto* type : { "tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL" })
        cases.push_back ({ std::string ("a PNG of one pixel whose ") + type + " chunk names 2 GB and ends there",
                           onePixelPngEndingInAChunkOf2GB (type), 0, 5 });

    Bytes eightMegabytesOfText;
    eightMegabytesOfText.data.assign (7900000, 'a');
    const auto compressed = zlibOf (eightMegabytesOfText);

    for (const auto* type : { "zTXt", "iTXt" })
        cases.push_back ({ std::string ("a PNG of one pixel with 32 ") + type + " chunks of 8 MB of text each",
                           onePixelPngWith (compressedTextChunks (type, compressed, 32)), 1, 5 });

    cases.push_back ({ "an arithmetic-coded progressive JPEG of 2048 x 2048 whose 500 scans refine every coefficient",
                       arithmeticJpegRefiningEveryCoefficient (2048, 500), 0, 3 });
    cases.push_back ({ "a GIF of 2048 x 2048 with a clear code before every pixel",
                       gifOfAClearCodeBeforeEveryPixel (2048), 2048, 10 });

    using Hostile = test::HostilePictures;
    Bytes orangeRows, profiles;

    for (int y = 0; y < 64; ++y)
    {
        orangeRows.add ({ 0 });

        for (int x = 0; x < 64; ++x)
            orangeRows.add ({ 0xff, 0x80, 0x00, 0xff });
    }

    const auto profile = bytesOf (Hostile::colourProfileChunk (7999000));

    for (int i = 0; i < 250; ++i)
        profiles.append (profile);

    cases.push_back ({ "a PNG of 64 x 64 with 250 colour profiles of 8 MB each",
                       pngOf (pngHeader (64, 64), profiles, orangeRows), 64, 2 });
    cases.push_back ({ "a PNG of 64 x 64 whose data goes on past its last row to 2 GB",
                       bytesOf (Hostile::pngWhoseDataGoesOnPastItsLastRow (64, 2000000)), 64, 2 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.bytes.data.size(), (size_t)2 * 1024 * 1024);
        ASSERT_TRUE (cmn::BoundedPicture::isWithinBound (
            cmn::BoundedPicture::readHeader (c.bytes.data.data(), c.bytes.data.size())));

        ASSERT_TRUE (resetResidentPeak());
        const auto before = residentKilobytes ("VmRSS:");
        const auto decoded = decodeTimedWithin (c.bytes, std::chrono::seconds (60));
        ASSERT_TRUE (decoded.has_value()) << "the decode did not end within a minute";
        const auto peak = residentKilobytes ("VmHWM:");

        EXPECT_EQ (decoded->image.getWidth(), c.side);
        EXPECT_LT (decoded->seconds, c.seconds);

        // A bitmap of 2048 x 2048 pixels is 12 to 16 MB, and under the sanitizers their shadow of it is resident too.
        EXPECT_LT (peak - before, 48 * 1024) << "kB more at the peak";

        if (c.side > 0 && decoded->image.getWidth() == c.side)
        {
            EXPECT_EQ (decoded->image.getPixelAt (c.side - 1, c.side - 1), juce::Colour (0xffff8000));
        }
    }
}

TEST (BoundedPicture, GivesNoPictureForDataThatBreaksItsFormatAndNeverGoesOnPastTheReadersError)
{
    // Each of these wrote past a table, read past the data or never ended before the readers stopped at their
    // errors: the framework's JPEG reader went on after the library's error exit, its GIF reader trusted the code
    // size and the prefix chains, and its PNG reader took a read past the end for bytes.
    const auto jpeg = frameworkJpeg (8, 8);
    const auto frameEnd = findJpegMarker (jpeg, 0xc0) + 2 + 17;
    const auto scanStart = findJpegMarker (jpeg, 0xda);

    Bytes jpegCutInItsFrame = jpegStart();
    jpegCutInItsFrame.append (jfifSegment()).append (jpegFrame (0xc0, 8, 8).cutTo (13));

    Bytes pngCutInItsData = pngHeader (8, 8);
    pngCutInItsData.append (pngChunk ("IDAT", Bytes().add ({ 0x78, 0x9c, 0x63, 0x60 }))).cutTo (45);

    using Hostile = test::HostilePictures;
    Bytes gifCutInItsData = bytesOf (Hostile::gifOfCodes (2, { { 4, 3 }, { 1, 3 }, { 6, 3 }, { 6, 3 } }));
    gifCutInItsData.data.resize (gifCutInItsData.data.size() - 3);

    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "a JPEG whose scan names five components", bytesOf (Hostile::jpegWhoseScanNamesComponents (5)) },
        { "a JPEG whose scan names 40 components", bytesOf (Hostile::jpegWhoseScanNamesComponents (40)) },
        { "a JPEG whose scan names 255 components", bytesOf (Hostile::jpegWhoseScanNamesComponents (255)) },
        { "a JPEG cut short in its frame header", jpegCutInItsFrame },
        { "a JPEG cut short after its frame header", jpeg.cutTo (frameEnd) },
        { "a JPEG cut short in its scan", jpeg.cutTo (scanStart + 20) },
        { "a progressive JPEG of more scans than any encoder writes", progressiveJpegOfEmptyScans (64, 501) },
        { "a GIF of two codes that are each other's prefix", bytesOf (Hostile::gifOfCodesThatAreEachOthersPrefix()) },
        { "a GIF whose first code after a clear is past the palette",
          bytesOf (Hostile::gifOfCodes (8, { { 256, 9 }, { 300, 9 }, { 1, 9 }, { 257, 9 } })) },
        { "a GIF whose data ends without its empty block", gifCutInItsData },
        { "a GIF whose minimum code size is 9", bytesOf (Hostile::gifOfCodes (9, { { 512, 10 }, { 1, 10 } })) },
        { "a GIF whose minimum code size is 13", bytesOf (Hostile::gifOfCodes (13, { { 8192, 14 }, { 1, 14 } })) },
        { "a GIF whose minimum code size is 15", bytesOf (Hostile::gifOfCodes (15, { { 1, 16 }, { 1, 16 } })) },
        { "a GIF whose minimum code size is 255", bytesOf (Hostile::gifOfCodes (255, { { 1, 8 } })) },
        { "a PNG that ends right after an ancillary chunk's header",
          bytesOf (Hostile::pngThatEndsAfterAChunkHeader()) },
        { "a PNG cut short in its image data", pngCutInItsData },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (cmn::BoundedPicture::isWithinBound (
            cmn::BoundedPicture::readHeader (c.bytes.data.data(), c.bytes.data.size())));

        const auto image = decodeWithin (c.bytes, std::chrono::seconds (20));
        ASSERT_TRUE (image.has_value()) << "the decode did not end";
        EXPECT_FALSE (image->isValid());
    }
}

TEST (BoundedPicture, EndsTheDecodeOfEveryPictureTheFuzzerFoundBreakingAReader)
{
    // Pictures the picture fuzz target found against the readers before they stopped at their own errors, the
    // smallest of each kind of report: each ended the process under the sanitizers, or never ended. Now each ends,
    // and a picture that comes out has its header's size.
    const struct
    {
        const char* file;
        const char* before;
    } cases[] = {
        { "jpeg-start-decompress-segv.jpg", "a segmentation fault in jpeg_start_decompress" },
        { "jpeg-master-segv.jpg", "a segmentation fault in jinit_master_decompress" },
        { "jpeg-consume-input-segv.jpg", "a segmentation fault in jpeg_consume_input" },
        { "jpeg-huffman-table-segv.jpg", "a segmentation fault in jpeg_make_d_derived_tbl" },
        { "jpeg-huffman-table-bus.jpg", "a bus error in jpeg_make_d_derived_tbl" },
        { "jpeg-output-dimensions-fpe.jpg", "a division by zero in jpeg_calc_output_dimensions" },
        { "jpeg-round-up-fpe.jpg", "a division by zero in jdiv_round_up" },
        { "jpeg-wild-jump-segv.jpg", "a jump to an address in no module" },
        { "gif-prefix-walk-overflow.gif", "a heap overflow of the prefix walk's stack" },
        { "gif-misaligned-store.gif", "a store past the prefix walk's stack" },
        { "gif-code-size-overflow.gif", "an overflow of the code size's shift" },
        { "gif-index-past-palette.gif", "a colour index past the palette" },
        { "gif-bits-past-buffer.gif", "a bit position past the data buffer" },
        { "png-stale-chunk-loop.png", "no end: the same chunk header read again and again" },
    };

    const juce::File folder (CORVANE_FOUND_PICTURES);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + ", before: " + c.before);
        juce::MemoryBlock block;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (block));
        const auto bytes = bytesOf (block);

        const auto image = decodeWithin (bytes, std::chrono::seconds (20));
        ASSERT_TRUE (image.has_value()) << "the decode did not end";

        if (image->isValid())
        {
            const auto header = cmn::BoundedPicture::readHeader (bytes.data.data(), bytes.data.size());
            EXPECT_EQ (image->getWidth(), header.width);
            EXPECT_EQ (image->getHeight(), header.height);
        }
    }
}

TEST (BoundedPicture, DecodesEveryPixelOfValidPicturesOfEachKind)
{
    // What the mended readers must still read: LZW codes that grow to twelve bits and a full table, interlacing,
    // PNGs with the chunks their reader passes over or still reads, progressive and greyscale JPEGs within the bound
    // of their scans' work.
    const auto orange = juce::Colour (0xffff8000), white = juce::Colours::white, black = juce::Colours::black,
               blue = juce::Colour (0xff1e3cc8);
    const juce::Colour colours[] = { orange, white, black, blue };
    Bytes palette;
    palette.add ({ 0xff, 0x80, 0x00, 0xff, 0xff, 0xff, 0, 0, 0, 30, 60, 200 });

    struct GifCase
    {
        const char* what;
        int width, height;
        std::function<int (int, int)> index;
    };

    const GifCase gifs[] = {
        { "a GIF of a few colours", 6, 4, [] (int x, int y) { return (x + y) % 4; } },
        { "a GIF of runs that fill the code table", 200, 150, [] (int x, int y) { return ((x * 7) ^ (y * 3)) % 4; } },
        { "a GIF of one colour", 300, 3, [] (int, int) { return 1; } },
    };

    for (const auto& c : gifs)
    {
        SCOPED_TRACE (c.what);
        std::vector<int> indices;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                indices.push_back (c.index (x, y));

        const auto bytes = gifOfIndices (c.width, c.height, indices, 2, palette);
        const auto image = cmn::BoundedPicture::decode (bytes.data.data(), bytes.data.size());
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);

        int wrong = 0;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += image.getPixelAt (x, y) != colours[c.index (x, y)] ? 1 : 0;

        EXPECT_EQ (wrong, 0);
    }

    const auto transparent = juce::Colours::transparentBlack;
    Bytes texts;
    texts.append (pngChunk ("tEXt", Bytes().text ("Title").add ({ 0 }).text ("an avatar")))
        .append (compressedTextChunks ("zTXt", zlibOf (Bytes().text ("made by hand")), 1))
        .append (compressedTextChunks ("iTXt", zlibOf (Bytes().text ("made by hand")), 1));
    const auto gamma = pngChunk ("gAMA", Bytes().bigEndian32 (20000));

    Bytes rgbaRows;
    rgbaRows.add ({ 0, 0xff, 0x80, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0 })
        .add ({ 0, 30, 60, 200, 0xff, 0, 0, 0, 0xff, 0xff, 0x80, 0, 0xff });
    Bytes paletteRows;
    paletteRows.add ({ 0, 0, 1 }).add ({ 0, 2, 3 });
    Bytes paletteChunks = gamma;
    paletteChunks.append (pngChunk ("PLTE", palette)).append (pngChunk ("tRNS", Bytes().add ({ 0 }))).append (texts);

    const struct
    {
        const char* what;
        Bytes bytes;
        int width;
        std::vector<juce::Colour> pixels;
    } pngs[] = {
        { "a PNG of colour and alpha with a gamma and text chunks of each kind before and after its data",
          pngOf (pngHeader (3, 2), Bytes (gamma).append (texts), rgbaRows, texts),
          3,
          { orange, white, transparent, blue, black, orange } },
        { "a PNG of a palette whose first colour is transparent, with text chunks",
          pngOf (pngHeader (2, 2, 8, 3), paletteChunks, paletteRows, texts),
          2,
          { transparent, white, black, blue } },
        { "a PNG of a palette with a colour profile, its data in chunks of five bytes",
          pngOfDataInChunks (pngHeader (2, 2, 8, 3),
                             bytesOf (test::HostilePictures::colourProfileChunk (132)).append (paletteChunks),
                             paletteRows, 5),
          2,
          { transparent, white, black, blue } },
    };

    for (const auto& c : pngs)
    {
        SCOPED_TRACE (c.what);
        const auto image = cmn::BoundedPicture::decode (c.bytes.data.data(), c.bytes.data.size());
        ASSERT_EQ (image.getWidth(), c.width);

        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ (image.getPixelAt ((int)i % c.width, (int)i / c.width), c.pixels[i]) << "pixel " << i;
    }

    // libjpeg's own progression, of ten scans in colour and six in grey, and a scan for every coefficient.
    juce::Image quarters (juce::Image::RGB, 64, 48, false);
    juce::Graphics g (quarters);
    g.fillAll (orange);
    g.setColour (white);
    g.fillRect (32, 0, 32, 24);
    g.setColour (black);
    g.fillRect (0, 24, 32, 24);
    g.setColour (blue);
    g.fillRect (32, 24, 32, 24);

    for (const auto& [grey, perCoefficient] :
         { std::pair{ false, false }, { true, false }, { false, true }, { true, true } })
    {
        SCOPED_TRACE (juce::String (grey ? "a progressive grey JPEG" : "a progressive colour JPEG") +
                      (perCoefficient ? " of a scan for every coefficient" : ""));
        const auto progressive = libjpegProgressive (quarters, grey, perCoefficient);
        EXPECT_EQ (jpegScanStarts (progressive).size(), perCoefficient ? (grey ? 64u : 190u) : (grey ? 6u : 10u));

        const auto image = cmn::BoundedPicture::decode (progressive.data.data(), progressive.data.size());
        ASSERT_EQ (image.getWidth(), 64);
        ASSERT_EQ (image.getHeight(), 48);

        for (const auto& [x, y] : { std::pair{ 16, 12 }, { 48, 12 }, { 16, 36 }, { 48, 36 } })
        {
            const auto expected = quarters.getPixelAt (x, y);
            const auto decoded = image.getPixelAt (x, y);
            EXPECT_NEAR (decoded.getRed(), expected.getRed(), 8) << x << ", " << y;

            if (! grey)
            {
                EXPECT_NEAR (decoded.getGreen(), expected.getGreen(), 8) << x << ", " << y;
                EXPECT_NEAR (decoded.getBlue(), expected.getBlue(), 8) << x << ", " << y;
            }
        }
    }

    const auto jpeg = frameworkJpeg (30, 20);
    const auto decoded = cmn::BoundedPicture::decode (jpeg.data.data(), jpeg.data.size());
    ASSERT_EQ (decoded.getWidth(), 30);
    EXPECT_LT (std::abs ((int)decoded.getPixelAt (15, 10).getRed() - 0xff), 8);
}

} // namespace
