#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace test
{

/** Small pictures within an avatar's size bound that break their format where the framework's readers used to go
    on past their own errors: each wrote past a table or never ended, in a decode of outside data (a forum's avatar,
    the one in the settings).
*/
struct HostilePictures
{
    /** The framework's own JPEG of 16 x 16 pixels of noise whose scan header names the given number of components
        (a scan may name four at most), its length left as it was: the reader takes the scan's data that follows for
        the components' entries, and the noise leaves it enough of them.
    */
    static juce::MemoryBlock jpegWhoseScanNamesComponents (int count)
    {
        juce::Image noise (juce::Image::RGB, 16, 16, false);
        juce::Random random (3);

        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                noise.setPixelAt (x, y, juce::Colour ((juce::uint32)random.nextInt() | 0xff000000u));

        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (noise, out);
        auto bytes = out.getMemoryBlock();
        auto* data = static_cast<juce::uint8*> (bytes.getData());

        for (size_t at = 2; at + 4 < bytes.getSize(); ++at)
        {
            if (data[at] == 0xff && data[at + 1] == 0xda)
            {
                data[at + 4] = (juce::uint8)count;
                break;
            }
        }

        return bytes;
    }

    /** A GIF of 8 x 8 pixels whose codes 6 and 7 come to be each other's prefix: expanding either walks the pair
        for ever.
    */
    static juce::MemoryBlock gifOfCodesThatAreEachOthersPrefix()
    {
        // Two-bit colours: clear code 4, end code 5, the first new code 6. Codes of three bits, then four.
        return gifOfCodes (2, { { 4, 3 }, { 7, 3 }, { 6, 3 }, { 7, 3 }, { 6, 4 }, { 6, 4 } });
    }

    /** A GIF of 8 x 8 pixels with a palette of four colours, its image data the given codes of the given sizes. */
    static juce::MemoryBlock gifOfCodes (int minimumCodeSize, std::initializer_list<std::pair<int, int>> codes)
    {
        std::vector<juce::uint8> gif{ 'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0x81, 0, 0 };
        gif.insert (gif.end(), { 0xff, 0x80, 0x00, 0xff, 0xff, 0xff, 0, 0, 0, 30, 60, 200 });
        gif.insert (gif.end(), { ',', 0, 0, 0, 0, 8, 0, 8, 0, 0 });

        std::vector<juce::uint8> data;
        juce::uint32 bits = 0;
        int count = 0;

        for (const auto& [code, size] : codes)
        {
            bits |= (juce::uint32)code << count;
            count += size;

            for (; count >= 8; count -= 8, bits >>= 8)
                data.push_back ((juce::uint8) (bits & 0xff));
        }

        if (count > 0)
            data.push_back ((juce::uint8)bits);

        gif.push_back ((juce::uint8)minimumCodeSize);
        gif.push_back ((juce::uint8)data.size());
        gif.insert (gif.end(), data.begin(), data.end());
        gif.insert (gif.end(), { 0, ';' });
        return { gif.data(), gif.size() };
    }

    /** A PNG of 8 x 8 pixels that ends right after the header of an ancillary chunk, 41 bytes in all. */
    static juce::MemoryBlock pngThatEndsAfterAChunkHeader()
    {
        auto png = pngStart (8, 8, 6);
        png.insert (png.end(), { 0, 0, 0, 20, 't', 'E', 'X', 't' });
        return { png.data(), png.size() };
    }

    /** A PNG of side x side orange pixels (a palette of that one colour, so that every byte of its rows is a zero)
        whose image data goes on past its last row to the given size: one deflate block of a zero, then copies of the
        258 bytes before, two bits each, which inflate to a thousand times the data's size (2 GB from 2 MB).
    */
    static juce::MemoryBlock pngWhoseDataGoesOnPastItsLastRow (int side, size_t dataSize)
    {
        auto png = pngStart (side, side, 3);
        appendChunk (png, "PLTE", { 0xff, 0x80, 0x00 });
        appendChunk (png, "IDAT", zlibOfZeros ((dataSize - 20) * 4));
        appendChunk (png, "IEND", {});
        return { png.data(), png.size() };
    }

    /** A colour profile chunk (iCCP) whose profile has the given length: a header that libpng takes (a display's
        profile of RGB with the D50 white and no tags), then zeros, compressed (to 8 kB from 8 MB).
    */
    static juce::MemoryBlock colourProfileChunk (juce::uint32 length)
    {
        std::vector<juce::uint8> profile (length, 0);
        const auto put = [&profile] (size_t at, std::initializer_list<juce::uint32> words)
        {
            for (auto word : words)
            {
                for (int shift = 24; shift >= 0; shift -= 8)
                    profile[at++] = (juce::uint8) (word >> shift);
            }
        };

        put (0, { length, 0, 0x02100000u, 0x6d6e7472u /* mntr */, 0x52474220u /* RGB */, 0x58595a20u /* XYZ */ });
        put (36, { 0x61637370u /* acsp */ });
        put (68, { 0xf6d6u, 0x10000u, 0xd32du });

        juce::MemoryOutputStream compressed;

        {
            juce::GZIPCompressorOutputStream zlib (compressed, 9);
            zlib.write (profile.data(), profile.size());
        }

        std::vector<juce::uint8> content{ 'a', 0, 0 };
        const auto* data = static_cast<const juce::uint8*> (compressed.getData());
        content.insert (content.end(), data, data + compressed.getDataSize());

        std::vector<juce::uint8> chunk;
        appendChunk (chunk, "iCCP", content);
        return { chunk.data(), chunk.size() };
    }

private:
    static void appendChunk (std::vector<juce::uint8>& png, const char* type, const std::vector<juce::uint8>& content)
    {
        const auto bigEndian = [&png] (juce::uint32 value)
        {
            png.insert (png.end(), { (juce::uint8) (value >> 24), (juce::uint8) (value >> 16),
                                     (juce::uint8) (value >> 8), (juce::uint8)value });
        };

        bigEndian ((juce::uint32)content.size());
        const auto start = png.size();
        png.insert (png.end(), type, type + 4);
        png.insert (png.end(), content.begin(), content.end());

        juce::uint32 crc = 0xffffffffu;

        for (auto at = start; at < png.size(); ++at)
        {
            crc ^= png[at];

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xedb88320u : 0);
        }

        bigEndian (crc ^ 0xffffffffu);
    }

    /** A PNG's signature and header chunk, of eight bits a sample. */
    static std::vector<juce::uint8> pngStart (int width, int height, int colourType)
    {
        std::vector<juce::uint8> png{ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        appendChunk (png, "IHDR",
                     { 0, 0, (juce::uint8) (width >> 8), (juce::uint8)width, 0, 0, (juce::uint8) (height >> 8),
                       (juce::uint8)height, 8, (juce::uint8)colourType, 0, 0, 0 });
        return png;
    }

    /** A zlib stream of 1 + 258 x repeats zero bytes in one dynamic deflate block whose only codes are the literal 0
        (10), the end of the block (11) and a copy of 258 bytes (0) from a distance of one (0).
    */
    static std::vector<juce::uint8> zlibOfZeros (size_t repeats)
    {
        struct Bits
        {
            std::vector<juce::uint8> bytes{ 0x78, 0x01 };
            int used = 8; // of the last byte

            void bit (juce::uint32 value)
            {
                if (used == 8)
                {
                    bytes.push_back (0);
                    used = 0;
                }

                bytes.back() |= (juce::uint8) ((value & 1) << used++);
            }

            // A field's bits come lowest first, a code's first bit first.
            void field (juce::uint32 value, int count)
            {
                for (int i = 0; i < count; ++i)
                    bit (value >> i);
            }

            void code (juce::uint32 value, int count)
            {
                for (int i = count; --i >= 0;)
                    bit (value >> i);
            }

            void zeros (size_t count)
            {
                for (; count > 0 && used < 8; --count)
                    bit (0);

                bytes.resize (bytes.size() + count / 8, 0);

                for (count %= 8; count > 0; --count)
                    bit (0);
            }
        } out;

        // The last block, dynamic; 286 literal or length codes, one distance code, 18 code length codes.
        out.field (1, 1);
        out.field (2, 2);
        out.field (29, 5);
        out.field (0, 5);
        out.field (14, 4);

        // Code lengths of the code length alphabet in its order (16, 17, 18, 0, 8, ..., 2, 14, 1): 18 (a run of
        // zeros) is 0, a length of 1 is 10 and one of 2 is 11.
        for (auto length : { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2 })
            out.field ((juce::uint32)length, 3);

        out.code (3, 2); // the literal 0: 2
        out.code (0, 1); // 1-138: none
        out.field (127, 7);
        out.code (0, 1); // 139-255: none
        out.field (106, 7);
        out.code (3, 2); // the end of the block: 2
        out.code (0, 1); // 257-284: none
        out.field (17, 7);
        out.code (2, 2); // a length of 258: 1
        out.code (2, 2); // a distance of one: 1

        out.code (2, 2);
        out.zeros (2 * repeats);
        out.code (3, 2);

        const auto size = 1 + 258 * (juce::uint64)repeats;
        const auto adler = (juce::uint32) ((size % 65521) << 16 | 1);
        out.bytes.insert (out.bytes.end(), { (juce::uint8) (adler >> 24), (juce::uint8) (adler >> 16),
                                             (juce::uint8) (adler >> 8), (juce::uint8)adler });
        return out.bytes;
    }
};

} // namespace test
