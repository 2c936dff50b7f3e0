#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cmn
{

/** The framework's picture readers behind a size limit. Those readers make the whole bitmap that a picture's header
    names before they read a pixel of it, so a few hundred bytes that name 60000 x 60000 pixels ask for gigabytes,
    and where the memory cannot be had the reader goes on into a bitmap that was never made and ends the program.

    Every picture that comes from outside the program (a forum's avatar, the one kept in the settings) is decoded
    here: its size is read from the header bytes first, the way the framework's reader of that format would find it,
    and a picture beyond the bound, or whose size cannot be read, is refused without being decoded.
*/
class BoundedPicture
{
public:
    /** The formats the framework decodes, in the order it tries them. */
    enum class Format
    {
        unknown,
        png,
        jpeg,
        gif
    };

    /** What a picture's header says: unknown format and no size when the header cannot be read. */
    struct Header
    {
        Format format = Format::unknown;
        juce::int64 width = 0;
        juce::int64 height = 0;
    };

    /** An avatar shows in a square a few dozen pixels wide, and forums serve them at a few hundred: 2048 x 2048
        pixels, or a strip of 4096 x 1024, is more than any picture meant as one. Decoded, that is 16 MiB as ARGB,
        which the PNG reader holds twice and a progressive JPEG's coefficients about once more, where a header
        may name more than four billion pixels a side.
    */
    static constexpr int maxSide = 4096;
    static constexpr juce::int64 maxPixels = 2048 * 2048;

    /** Reads the format and size from the header bytes, as the framework's reader of the format finds them: the
        first chunk of a PNG, the first frame header among a JPEG's segments, the first image of a GIF. A header
        cut short, or that the reader would not get through to its size, gives an unknown format.
    */
    static Header readHeader (const void* data, size_t size);

    /** Whether the header was read and names at least one pixel and at most the bound. */
    static bool isWithinBound (const Header& header);

    /** The picture, decoded by the framework's reader of its format; an invalid image, without decoding, when its
        header is not within the bound (or when the reader fails).
    */
    static juce::Image decode (const void* data, size_t size);
};

} // namespace cmn
