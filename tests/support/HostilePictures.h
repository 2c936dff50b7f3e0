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
        std::vector<juce::uint8> png{ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13 };
        const std::vector<juce::uint8> header{ 'I', 'H', 'D', 'R', 0, 0, 0, 8, 0, 0, 0, 8, 8, 6, 0, 0, 0 };
        png.insert (png.end(), header.begin(), header.end());

        juce::uint32 crc = 0xffffffffu;

        for (auto byte : header)
        {
            crc ^= byte;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xedb88320u : 0);
        }

        crc ^= 0xffffffffu;
        png.insert (png.end(), { (juce::uint8) (crc >> 24), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 8),
                                 (juce::uint8)crc });
        png.insert (png.end(), { 0, 0, 0, 20, 't', 'E', 'X', 't' });
        return { png.data(), png.size() };
    }
};

} // namespace test
