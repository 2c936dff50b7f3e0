#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

/** Reads an uncompressed BMP picture (1, 2, 4, 8, 16, 24 or 32 bits a pixel) as stored: palette pictures
    give palette indices, true-colour pictures give their packed values.

    Pictures come from files and from pedals, so the header is never trusted: row sizes and offsets are
    worked out in 64 bits and every pixel is checked against the bytes actually read. A header that
    promises more than the data holds gives pixels that read as -1.
*/
class KivBmpLoader
{
public:
    KivBmpLoader();
    ~KivBmpLoader();

    /** Reads a picture; false for a stream that is not a BMP file, whose headers are cut short, or whose
        bit count is not supported. A failed read keeps the picture read before.
    */
    bool load (juce::InputStream& stream);

    /** The pixel at column x of row y, row 0 being the top of the picture; -1 outside the picture or
        where the pixel's bytes are not in the data read.
    */
    int getPixel (int x, int y) const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBitCount() const { return infoHeader.bitCount; }

    struct FileHeader
    {
        juce::uint16 type = 0;
        juce::uint32 fileSize = 0;
        juce::uint16 reserved1 = 0;
        juce::uint16 reserved2 = 0;
        juce::uint32 pixelDataOffset = 0;
    };

    struct InfoHeader
    {
        juce::uint32 headerSize = 0;
        juce::int32 width = 0;
        juce::int32 height = 0;
        juce::uint16 planes = 0;
        juce::uint16 bitCount = 0;
        juce::uint32 compression = 0;
        juce::uint32 imageSize = 0;
        juce::uint32 xResolution = 0;
        juce::uint32 yResolution = 0;
        juce::uint32 coloursUsed = 0;
        juce::uint32 importantColours = 0;
    };

    const FileHeader& getFileHeader() const { return fileHeader; }
    const InfoHeader& getInfoHeader() const { return infoHeader; }

private:
    FileHeader fileHeader;
    InfoHeader infoHeader;
    int width = 0;
    int height = 0;
    // Rows are found from their index and the row size, in 64 bits, rather than from a first-row pointer
    // and a signed step: a hostile header may put the first row of a bottom-up picture far beyond the
    // buffer, where even forming the pointer is undefined.
    juce::int64 rowSize = 0;
    bool topDown = false;
    juce::MemoryBlock pixels;

    JUCE_DECLARE_NON_COPYABLE (KivBmpLoader)
};

} // namespace dori
