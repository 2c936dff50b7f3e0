/*
 * Takes an effect-module file apart into header fields and chunk payloads, and makes parameters
 * and icon images from them on request. The constructor does the whole parse: the fixed header
 * first, then the chunks in order, each found from the end of the one before. A failure at any
 * step empties the fields and leaves a failed result. readParameters() and getIcon() decode the
 * stored text and bytes only when called, so a bad parameter text or icon does not make the file
 * invalid.
 */
#include "editor/devices/nfour_modules/ZxNEffectFile.h"

#include "editor/app/KivBmpLoader.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/devices/nfour_modules/ZxNEffectLibrary.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivParamInfo.h"

namespace dori
{

namespace
{
// Header offsets.
constexpr int headerLengthAt = 4;
constexpr int value1At = 8;
constexpr int value2At = 12;
constexpr int flagsAt = 16;
constexpr int blockAt = 24;
constexpr int blockSize = 64;
constexpr int byte1At = 88;
constexpr int versionAt = 89;
constexpr int byte2At = 95;
constexpr int idAt = 96;
constexpr int nameAt = 100;
constexpr int categoryAt = 111;
// The name fills bytes 100 to 110 and the category 111 to 121, so the two fields touch; changing
// this size means moving the offsets as well.
constexpr int textFieldSize = 11;
constexpr int colourAt = 123;

// Four bytes of tag, then four bytes of little-endian length.
constexpr juce::int64 chunkHeadSize = 8;
// An INFO chunk is read as 20 bytes of payload, whatever its length says.
constexpr juce::int64 infoPayloadSize = 20;

/** A chunk's place in the file, checked against it. */
struct Chunk
{
    juce::int64 start = 0;
    juce::String tag;
    juce::int64 length = 0;

    juce::int64 payload() const { return start + chunkHeadSize; }
    // The length leaves out the head: a chunk at 136 with length 20 has its payload at 144 and
    // ends at 164.
    juce::int64 end() const { return payload() + length; }
};
} // namespace

ZxNEffectFile::ZxNEffectFile (const juce::MemoryBlock& bytes)
{
    clear();

    if (! parse (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize()))
    {
        // parse() may have filled the header and some chunks before it failed. clear() does not
        // touch the result, which is set on its own.
        clear();
        result = juce::Result::fail (invalidFileText);
    }
}

ZxNEffectFile::~ZxNEffectFile() = default;

void ZxNEffectFile::clear()
{
    magic = {};
    headerLength = headerValue1 = headerValue2 = 0;
    flags = 0;
    headerBlock.reset();
    headerByte1 = headerByte2 = 0;
    version = {};
    effectId = 0;
    effectName = category = {};
    colour = {};
    tags.clear();
    iconData.reset();
    textJ = textE = {};
    infoLength = infoValue1 = infoValue2 = 0;
    infoText1 = infoText2 = {};
    data.reset();
    parameterText = {};
}

bool ZxNEffectFile::parse (const juce::uint8* bytes, size_t byteCount)
{
    // This one size test covers every fixed header offset, the last being the colour's third byte
    // at 125.
    if (bytes == nullptr || byteCount < (size_t)headerSize)
        return false;

    const auto size = (juce::int64)byteCount;
    // Neither reader checks its range; the caller must first have shown that the bytes lie inside
    // the file.
    const auto u32 = [bytes] (juce::int64 at) { return juce::ByteOrder::littleEndianInt (bytes + at); };
    const auto text = [bytes] (juce::int64 at, int length) { return ZxNUtils::stringFromBytes (bytes + at, length); };

    // The raw bytes, not text made of them: a byte of 0x80 or above is no ASCII character.
    if (memcmp (bytes, "VDLF", 4) != 0)
        return false;

    magic = "VDLF";

    headerLength = u32 (headerLengthAt);
    headerValue1 = u32 (value1At);
    headerValue2 = u32 (value2At);
    flags = juce::ByteOrder::littleEndianInt64 (bytes + flagsAt);
    headerBlock = juce::MemoryBlock (bytes + blockAt, blockSize);
    headerByte1 = bytes[byte1At];
    version = text (versionAt, 4);
    headerByte2 = bytes[byte2At];
    effectId = (int)u32 (idAt);
    effectName = text (nameAt, textFieldSize);
    category = text (categoryAt, textFieldSize);
    colour = juce::Colour (bytes[colourAt], bytes[colourAt + 1], bytes[colourAt + 2]);

    // Every chunk head and payload must lie inside the file; lengths are worked out in 64 bits, so no length
    // can wrap a position round to a place inside it.
    const auto readChunk = [&] (juce::int64 at, Chunk& chunk)
    {
        // Tests the head before the tag and length are read from it. The payload is tested
        // afterwards, so a failed call may leave the chunk overwritten, and callers must give up
        // then.
        if (at < 0 || at + chunkHeadSize > size)
            return false;

        chunk.start = at;
        chunk.tag = text (at, 4).substring (0, 4);
        chunk.length = u32 (at + 4);

        if (chunk.end() > size)
            return false;

        tags.add (chunk.tag);
        return true;
    };

    const auto block = [bytes] (juce::int64 from, juce::int64 to)
    { return juce::MemoryBlock (bytes + from, (size_t)(to - from)); };

    Chunk chunk;

    // The first chunk lies 8 bytes past the stated header length but never inside the fixed
    // header: a length of 200 gives 208, a length of 0 gives 128. From here chunks are told apart
    // by their order; only PRMJ has its tag compared.
    if (! readChunk (juce::jmax ((juce::int64)headerSize, (juce::int64)headerLength + chunkHeadSize), chunk))
        return false;

    iconData = block (chunk.payload(), chunk.end());

    if (! readChunk (chunk.end(), chunk))
        return false;

    textJ = text (chunk.payload(), (int)chunk.length);

    if (! readChunk (chunk.end(), chunk))
        return false;

    textE = text (chunk.payload(), (int)chunk.length);

    // readChunk() has checked only the stated length, which may be below 20, so the fixed payload
    // needs its own test.
    if (! readChunk (chunk.end(), chunk) || chunk.payload() + infoPayloadSize > size)
        return false;

    const auto info = chunk.payload();
    infoLength = (juce::uint32)chunk.length;
    infoValue1 = u32 (info);
    infoText1 = text (info + 4, 3);
    // Bytes 7 to 12 of the payload; 13 to 15 are passed over before the value at 16.
    infoText2 = text (info + 7, 6);
    infoValue2 = u32 (info + 16);
    // The larger of the two ends: a stated length of 12 still moves on by 20 bytes, and one of 32
    // moves on by 32.
    const auto afterInfo = juce::jmax (chunk.end(), info + infoPayloadSize);

    if (! readChunk (afterInfo, chunk))
        return false;

    // The copy runs past this chunk and so holds the parameter chunks as well, while the walk goes
    // on from the chunk's own end.
    data = block (chunk.payload(), size);

    if (! readChunk (chunk.end(), chunk))
        return false;

    // Without a PRMJ, the chunk just read already is the parameter chunk; with one, the next chunk
    // replaces it and must exist.
    if (chunk.tag == "PRMJ" && ! readChunk (chunk.end(), chunk))
        return false;

    if (chunk.length > 0)
        parameterText = text (chunk.payload(), (int)chunk.length);

    return true;
}

//==============================================================================
void ZxNEffectFile::readParameters (KivEffectInfo* owner, Vector<std::shared_ptr<KivParamInfo>>& params) const
{
    if (parameterText.isEmpty())
        return;

    juce::var document;

    if (ZxNEffectLibrary::parseJson (parameterText, document).failed())
        return;

    // Null when "Parameters" is absent or is no array; the caller's list is then left as it was.
    const auto* list = document.getProperty ("Parameters", {}).getArray();

    if (list == nullptr)
        return;

    for (const auto& element : *list)
    {
        const auto name = element.getProperty ("name", {}).toString();

        // Skipped elements leave no gap, so a parameter's index in the list can differ from its
        // index in the JSON.
        if (name.isEmpty())
            continue;

        auto param = std::make_shared<KivParamInfo> (owner);
        param->setName (name);
        param->description = element.getProperty ("explanation", {}).toString();
        param->blackBackground = (bool)element.getProperty ("blackback", false);
        param->setPedalAssignable ((int)element.getProperty ("pedal", 0));
        param->setType (1);
        param->setMax (100);
        param->setDefault (50);
        // Earlier entries are kept, so reading twice into the same list gives every parameter
        // twice.
        params.push_back (std::move (param));
    }
}

juce::Image ZxNEffectFile::makeIconImage (juce::InputStream& stream)
{
    KivBmpLoader bitmap;

    // A header may claim any size; an icon is small, and a picture it claims larger than this is no icon.
    if (! bitmap.load (stream) || bitmap.getWidth() < 1 || bitmap.getHeight() < 1 || bitmap.getWidth() > maxIconSize ||
        bitmap.getHeight() > maxIconSize)
        return {};

    // Created without clearing, because the loops below write every pixel.
    juce::Image image (juce::Image::ARGB, bitmap.getWidth(), bitmap.getHeight(), false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            pixels.setPixelColour (x, y, juce::Colour (bitmap.getPixel (x, y) != 0 ? 0x00FFFFFFu : 0xFF000000u));

    return image;
}

juce::Image ZxNEffectFile::getIcon (int width, juce::Graphics::ResamplingQuality quality) const
{
    // The stream reads iconData in place, without a copy. Nothing is cached: each call decodes the
    // BMP again.
    juce::MemoryInputStream stream (iconData, false);
    auto icon = makeIconImage (stream);

    // Testing for a null image first also keeps a width of 0 out of the division below. A width
    // under 1 asks for the icon's own size.
    if (! icon.isValid() || width < 1 || width == icon.getWidth())
        return icon;

    // Worked out in double, since integer division would lose the ratio: a 48 by 24 icon at width
    // 32 gets height 16. A very flat icon can round to 0 and is raised to 1 below.
    const auto height = juce::roundToInt ((double)juce::jmin (width, maxIconSize) / icon.getWidth() * icon.getHeight());
    return icon.rescaled (juce::jmin (width, maxIconSize), juce::jlimit (1, maxIconSize, height), quality);
}

} // namespace dori
