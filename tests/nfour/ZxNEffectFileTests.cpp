// The effect-module file reader: the fields of a file built here by hand, every module the program carries in
// resource 52, and files damaged in every way a length or an offset can be wrong.

#include "common/app/BinResManager.h"
#include "editor/devices/nfour_modules/ZxNEffectFile.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"

#include <gtest/gtest.h>

#include <map>

using dori::ZxNEffectFile;

namespace
{
// Writes the value low byte first whatever the host's byte order, so 0x09000010 lands as 10 00 00
// 09. It checks no bounds: the caller must make sure that at + 4 lies within the block.
void put32 (juce::MemoryBlock& block, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        static_cast<juce::uint8*> (block.getData())[at + (size_t)i] = (juce::uint8) (value >> (8 * i));
}

// Copies the characters without their terminator. A field filled this way ends in a zero only
// because the block was zeroed beforehand, and a text longer than its field would run into the
// next one.
void putText (juce::MemoryBlock& block, size_t at, const char* text)
{
    memcpy (static_cast<char*> (block.getData()) + at, text, strlen (text));
}

/** The bytes of a 1-bit BMP, 8 x 2: the top row is all 0 (drawn), the bottom row all 1. */
juce::MemoryBlock smallBitmap()
{
    juce::MemoryOutputStream out;
    // BMP rows are padded to a multiple of four bytes, so eight 1-bit pixels take one byte of data
    // and three of padding.
    const int rowBytes = 4;
    out.write ("BM", 2);
    // The total size: 14 bytes of file header, 40 of info header, 8 for two palette entries and 8
    // of pixels, 70 in all. The pixel offset written below is the same sum without the pixels, 62.
    out.writeInt (14 + 40 + 8 + 2 * rowBytes);
    out.writeInt (0);
    out.writeInt (14 + 40 + 8);
    out.writeInt (40);
    out.writeInt (8);
    // A positive height means that the rows are stored from the bottom up. Width and height sit at
    // byte offsets 18 and 22, which the oversized-picture checks rely on.
    out.writeInt (2);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (0);
    out.writeInt (2 * rowBytes);
    out.writeInt (2835);
    out.writeInt (2835);
    out.writeInt (2);
    out.writeInt (2);
    // The palette: index 0 is black and index 1 is white.
    out.writeInt (0);
    out.writeInt (0x00FFFFFF);
    // Bottom-up: the bottom row (ones) first.
    const juce::uint8 rows[] = { 0xFF, 0, 0, 0, 0x00, 0, 0, 0 };
    out.write (rows, sizeof (rows));
    return out.getMemoryBlock();
}

/** A module file with known values in every field, and where each of its chunks starts. */
struct BuiltModule
{
    juce::MemoryBlock bytes;
    // Offset of each chunk's four-byte tag. The length field is at + 4 and the payload at + 8,
    // which is how the tests find the bytes to damage.
    std::map<juce::String, size_t> chunkAt;
    size_t end = 0; ///< where the closing bytes start
};

// Builds header, chunks and closing bytes in file order. The first chunk starts at headerLength +
// 8, at 128 for the default 120. The assertions in the tests repeat the literals used here, so a
// value changed here must be changed there too.
BuiltModule buildModule (bool withPrmj = true, juce::uint32 headerLength = 120)
{
    // Zero-filled, so that every text field shorter than its space is terminated and bytes not set
    // below are known.
    juce::MemoryBlock header (128, true);
    putText (header, 0, "VDLF");
    put32 (header, 4, headerLength);
    put32 (header, 8, 2);
    put32 (header, 12, 7);
    // The two words at 16 and 20 are read back as one 64-bit little-endian number: 1 in the low
    // half and 0x80000000 in the high half give 0x8000000000000001.
    put32 (header, 16, 1);
    put32 (header, 20, 0x80000000u);
    putText (header, 24, "a block of sixty-four bytes kept as it is");
    static_cast<juce::uint8*> (header.getData())[88] = 5;
    putText (header, 89, "1.30");
    static_cast<juce::uint8*> (header.getData())[95] = 9;
    put32 (header, 96, 0x09000010);
    putText (header, 100, "Hall");
    putText (header, 111, "REVERB");
    // Three single bytes, red, green and blue, expected back as the colour 2E 7A 8C.
    static_cast<juce::uint8*> (header.getData())[123] = 0x2E;
    static_cast<juce::uint8*> (header.getData())[124] = 0x7A;
    static_cast<juce::uint8*> (header.getData())[125] = 0x8C;

    BuiltModule built;
    juce::MemoryOutputStream out;
    out.write (header.getData(), header.getSize());

    // Pads a longer header up to the first chunk: a length of 200 fills with zeros up to 208. With
    // the default 120 the 128 bytes are already there and nothing is added.
    while (out.getDataSize() < juce::jmax<size_t> (128, headerLength + 8))
        out.writeByte (0);

    // Appends tag, little-endian length and payload, and notes where the tag went. The length
    // counts the payload alone, not the eight bytes before it.
    const auto chunk = [&] (const char* tag, const void* payload, size_t size)
    {
        built.chunkAt[tag] = out.getDataSize();
        out.write (tag, 4);
        out.writeInt ((int)size);
        out.write (payload, size);
    };

    const auto icon = smallBitmap();
    chunk ("ICON", icon.getData(), icon.getSize());
    // Seven characters are spelled out and the literal's own terminator is the eighth byte. The
    // reader is expected to return the text without the trailing zeros.
    chunk ("TXJ1", "Hall\0\0\0", 8);
    chunk ("TXE1", "Room ambience.\0\0", 16);

    juce::MemoryOutputStream info;
    // The INFO payload adds up to 4 + 3 + 6 + 3 + 4 = 20 bytes, the length the reader must report.
    info.writeInt (0x10002);
    info.write ("VDL", 3);
    info.write ("N4FX09", 6);
    info.write ("xyz", 3);
    info.writeInt (6);
    chunk ("INFO", info.getData(), info.getDataSize());

    // The block starts uninitialised, so the loop gives each byte a value that can be compared; i
    // * 7 is cut to eight bits.
    juce::MemoryBlock code (3000);

    for (size_t i = 0; i < code.getSize(); ++i)
        static_cast<juce::uint8*> (code.getData())[i] = (juce::uint8) (i * 7);

    chunk ("DATA", code.getData(), code.getSize());

    const juce::String params = R"({"Parameters": [
        {"name": "Decay", "explanation": "Length of the tail.", "blackback": false, "pedal": 1},
        {"name": "", "explanation": "a parameter without a name is left out"},
        {"name": "Mix", "explanation": "Share of the effect.", "blackback": true, "pedal": 0}]})";

    if (withPrmj)
        chunk ("PRMJ", "{\"Parameters\": []}", 18);

    chunk ("PRME", params.toRawUTF8(), params.getNumBytesAsUTF8());
    // Taken before the closing bytes are written, so it marks the end of PRME, the shortest length
    // at which the file still counts as valid.
    built.end = out.getDataSize();
    out.write ("VDLE\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    built.bytes = out.getMemoryBlock();
    return built;
}

/** The catalogue's effects by module file name. */
std::map<juce::String, std::unique_ptr<juce::XmlElement>> catalogueModules()
{
    // Holds copies of the elements, because the parsed document that owns the originals is
    // destroyed on return. Should two effects name the same file, the later one replaces the
    // earlier. A catalogue that does not parse gives an empty map, which the caller must check.
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> modules;
    const auto catalogue = juce::parseXML (cmn::BinResManager::getString (53));

    if (catalogue == nullptr)
        return modules;

    for (auto* group : catalogue->getChildWithTagNameIterator ("group"))
        for (auto* effect : group->getChildWithTagNameIterator ("effect"))
            if (effect->hasAttribute ("file_name"))
                modules[effect->getStringAttribute ("file_name")] = std::make_unique<juce::XmlElement> (*effect);

    return modules;
}
} // namespace

//==============================================================================
TEST (EffectModuleFile, ReadsEveryHeaderFieldAndChunkAtItsPlace)
{
    // Each field has a distinct value, so a field read from a wrong offset shows up as a mismatch.
    const auto built = buildModule();
    const ZxNEffectFile file (built.bytes);

    ASSERT_TRUE (file.isValid()) << file.getResult().getErrorMessage();
    EXPECT_EQ (file.getMagic(), "VDLF");
    EXPECT_EQ (file.getHeaderLength(), 120u);
    EXPECT_EQ (file.getHeaderValue1(), 2u);
    EXPECT_EQ (file.getHeaderValue2(), 7u);
    EXPECT_EQ (file.getFlags(), 0x8000000000000001ull);
    EXPECT_TRUE (file.hasFlag0());
    EXPECT_EQ (file.getHeaderBlock().getSize(), 64u);
    EXPECT_EQ (file.getHeaderByte1(), 5);
    EXPECT_EQ (file.getVersion(), "1.30");
    EXPECT_EQ (file.getHeaderByte2(), 9);
    EXPECT_EQ (file.getEffectId(), 0x09000010);
    EXPECT_EQ (file.getEffectName(), "Hall");
    EXPECT_EQ (file.getCategory(), "REVERB");
    EXPECT_EQ (file.getColour(), juce::Colour (0x2E, 0x7A, 0x8C));

    EXPECT_EQ (file.getTags(), juce::StringArray ({ "ICON", "TXJ1", "TXE1", "INFO", "DATA", "PRMJ", "PRME" }));
    EXPECT_EQ (file.getIconData(), smallBitmap());
    EXPECT_EQ (file.getTextJ(), "Hall");
    EXPECT_EQ (file.getTextE(), "Room ambience.");
    EXPECT_EQ (file.getInfoLength(), 20u);
    EXPECT_EQ (file.getInfoValue1(), 0x10002u);
    EXPECT_EQ (file.getInfoText1(), "VDL");
    EXPECT_EQ (file.getInfoText2(), "N4FX09");
    EXPECT_EQ (file.getInfoValue2(), 6u);
    EXPECT_TRUE (file.getParameterText().contains ("Decay"));

    // The code runs from the DATA payload to the end of the file.
    const auto dataAt = built.chunkAt.at ("DATA") + 8;
    EXPECT_EQ (file.getData(), juce::MemoryBlock (static_cast<const char*> (built.bytes.getData()) + dataAt,
                                                  built.bytes.getSize() - dataAt));

    // Without the PRMJ chunk the next one is the parameter text itself; a longer header moves the first chunk.
    const ZxNEffectFile withoutPrmj (buildModule (false).bytes);
    ASSERT_TRUE (withoutPrmj.isValid());
    EXPECT_EQ (withoutPrmj.getParameterText(), file.getParameterText());

    // With a length of 200 the first chunk moves from 128 to 208; the icon is found only if the
    // reader follows the stated length.
    const ZxNEffectFile longHeader (buildModule (true, 200).bytes);
    ASSERT_TRUE (longHeader.isValid());
    EXPECT_EQ (longHeader.getIconData(), smallBitmap());
}

// The built text has three entries and the middle one has an empty name, so two parameters must
// come out, in text order. Type, maximum and default are not in the text and must be the same for
// both.
TEST (EffectModuleFile, MakesANumberParameterOfEachNamedEntryOfTheParameterText)
{
    const ZxNEffectFile file (buildModule().bytes);
    dori::KivGroupInfo group (9, "Reverb");
    dori::KivEffectInfo owner (&group);
    dori::Vector<std::shared_ptr<dori::KivParamInfo>> params;

    file.readParameters (&owner, params);

    // Stops the test here on a wrong count, since the lines below index the vector.
    ASSERT_EQ (params.size(), 2u);
    EXPECT_EQ (params[0]->getName(), "Decay");
    EXPECT_EQ (params[0]->description, "Length of the tail.");
    EXPECT_FALSE (params[0]->blackBackground);
    EXPECT_EQ (params[0]->isPedalAssignable(), 1);
    EXPECT_EQ (params[1]->getName(), "Mix");
    EXPECT_TRUE (params[1]->blackBackground);
    EXPECT_EQ (params[1]->isPedalAssignable(), 0);

    for (const auto& param : params)
    {
        EXPECT_EQ (param->getParent(), &owner);
        EXPECT_EQ (param->getType(), 1);
        EXPECT_EQ (param->getMax(), 100);
        EXPECT_EQ (param->getDefault(), 50);
    }

    // A parameter text that is no JSON adds nothing.
    auto broken = buildModule();
    const auto prme = broken.chunkAt.at ("PRME") + 8;
    // Overwrites the opening brace with a bracket. The chunk keeps its length, so the file stays
    // valid and only the JSON fails to parse.
    static_cast<char*> (broken.bytes.getData())[prme] = '[';
    const ZxNEffectFile unparsable (broken.bytes);
    ASSERT_TRUE (unparsable.isValid());
    // The vector still holds the two parameters from the first read, which would hide the result
    // of the second.
    params.clear();
    unparsable.readParameters (&owner, params);
    EXPECT_TRUE (params.empty());
}

TEST (EffectModuleFile, DrawsItsIconBlackWhereTheBitmapIsZeroAndClearElsewhere)
{
    const ZxNEffectFile file (buildModule().bytes);
    const auto icon = file.getIcon (8, juce::Graphics::lowResamplingQuality);

    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 8);
    EXPECT_EQ (icon.getHeight(), 2);
    EXPECT_EQ (icon.getFormat(), juce::Image::ARGB);

    for (int x = 0; x < 8; ++x)
    {
        // Image row 0 is the second row stored in the file, all zero bits, hence opaque black. Row
        // 1 has bits of one and must be fully transparent, not the palette's white.
        EXPECT_EQ (icon.getPixelAt (x, 0).getARGB(), 0xFF000000u) << x;
        EXPECT_EQ (icon.getPixelAt (x, 1).getAlpha(), 0) << x;
    }

    // Scaled to a width, the height follows in proportion.
    const auto wide = file.getIcon (20, juce::Graphics::lowResamplingQuality);
    EXPECT_EQ (wide.getWidth(), 20);
    // 20 * 2 / 8 = 5.
    EXPECT_EQ (wide.getHeight(), 5);

    // The signature is right but the stream ends after three bytes, long before the headers are
    // complete.
    juce::MemoryInputStream notABitmap ("BMx", 3, false);
    EXPECT_FALSE (ZxNEffectFile::makeIconImage (notABitmap).isValid());

    // A header may claim a picture of any size; one far beyond an icon's is refused before any pixel is made.
    for (const auto& [width, height] : { std::pair (100000, 2), std::pair (8, 100000), std::pair (1025, 1) })
    {
        auto huge = smallBitmap();
        // Only the claimed width and height change; the file still carries eight bytes of pixels.
        // The stream does not copy the block, so the block has to outlive it.
        put32 (huge, 18, (juce::uint32)width);
        put32 (huge, 22, (juce::uint32)height);
        juce::MemoryInputStream stream (huge, false);
        EXPECT_FALSE (ZxNEffectFile::makeIconImage (stream).isValid()) << width << " x " << height;
    }
}

// Matches archive and catalogue in both directions: an entry without a catalogue effect fails at
// the lookup, and an effect without an entry is left in the map at the end.
TEST (EffectModuleFile, EveryModuleTheProgramCarriesReadsAsItsCatalogueEntry)
{
    std::unique_ptr<juce::ZipFile> archive (cmn::BinResManager::getZipFile (52));
    ASSERT_NE (archive, nullptr);
    auto modules = catalogueModules();
    ASSERT_FALSE (modules.empty());
    int read = 0;

    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto* entry = archive->getEntry (i);
        // Adds the entry's name to every failure inside this pass of the loop.
        SCOPED_TRACE (entry->filename);
        std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (i));
        ASSERT_NE (stream, nullptr);
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);

        const auto found = modules.find (entry->filename);
        ASSERT_NE (found, modules.end()) << "a module file the catalogue does not name";
        const auto& effect = *found->second;

        const ZxNEffectFile file (bytes);
        ASSERT_TRUE (file.isValid());
        // The catalogue keeps the id as hexadecimal text, so it is converted before the
        // comparison.
        EXPECT_EQ (file.getEffectId(), effect.getStringAttribute ("id").getHexValue32());
        EXPECT_EQ (file.getVersion(), effect.getStringAttribute ("file_ver"));
        EXPECT_EQ (file.getEffectName(), effect.getStringAttribute ("name"));
        EXPECT_EQ (file.getTextE(), effect.getStringAttribute ("desc"));
        EXPECT_TRUE (file.getIcon (64, juce::Graphics::mediumResamplingQuality).isValid());
        EXPECT_GE (bytes.getSize(), 3000u);
        EXPECT_LE (bytes.getSize(), 20480u);

        // The parameter text names the catalogue's visible parameters in order.
        dori::KivEffectInfo owner;
        dori::Vector<std::shared_ptr<dori::KivParamInfo>> params;
        file.readParameters (&owner, params);
        juce::StringArray fromFile, fromCatalogue;

        for (const auto& p : params)
            fromFile.add (p->getName());

        for (auto* p : effect.getChildWithTagNameIterator ("param"))
            if (! p->getBoolAttribute ("invisible"))
                fromCatalogue.add (p->getStringAttribute ("name"));

        EXPECT_EQ (fromFile, fromCatalogue);
        // Removing the match leaves only unread effects, and makes a second entry of the same name
        // fail at the lookup. It comes last because the reference to the effect dies with it.
        modules.erase (found);
        ++read;
    }

    EXPECT_TRUE (modules.empty()) << modules.size() << " catalogue modules without a file, first "
                                  << (modules.empty() ? "" : modules.begin()->first);
    // Sets a lower bound on the coverage, which the two-way match alone would not notice if
    // archive and catalogue shrank together.
    EXPECT_GE (read, 60);
}

// Tries every length from 0 up to the end of PRME, cuts exactly between two chunks included. The
// id and the code must also be empty, so a reader that stops halfway may not leave these filled.
// ASSERT ends the test at the first bad length instead of reporting thousands.
TEST (EffectModuleFile, AFileCutShortAnywhereBeforeItsLastChunkEndsIsInvalid)
{
    const auto built = buildModule();

    for (size_t length = 0; length < built.end; ++length)
    {
        const ZxNEffectFile file (juce::MemoryBlock (built.bytes.getData(), length));
        ASSERT_FALSE (file.isValid()) << length;
        ASSERT_EQ (file.getResult().getErrorMessage(), "Invalid VDL file") << length;
        ASSERT_EQ (file.getEffectId(), 0) << length;
        ASSERT_TRUE (file.getData().isEmpty()) << length;
    }

    // The closing bytes are not read.
    EXPECT_TRUE (ZxNEffectFile (juce::MemoryBlock (built.bytes.getData(), built.end)).isValid());
}

TEST (EffectModuleFile, ALengthOrOffsetThatLeavesTheFileIsInvalid)
{
    const auto built = buildModule();
    const auto size = (juce::uint32)built.bytes.getSize();

    // One 32-bit field to overwrite in a fresh copy of the file, with the words to report if the
    // reader accepts it.
    struct Damage
    {
        const char* what;
        size_t at;
        juce::uint32 value;
    };

    std::vector<Damage> damages = {
        { "a header length beyond the file", 4, size },
        { "a header length that wraps a 32-bit sum", 4, 0xFFFFFFF8u },
        { "the largest header length", 4, 0xFFFFFFFFu },
    };

    // Each chunk gets the same three damages, so the bounds check has to hold for every tag,
    // whichever is read first.
    for (const auto& [tag, at] : built.chunkAt)
    {
        damages.push_back ({ "a chunk longer than the file", at + 4, size });
        damages.push_back ({ "a chunk length that wraps", at + 4, 0xFFFFFFFFu });
        // The largest payload that fits is size - at - 8, the rest of the file after tag and
        // length; one more is the smallest length that must fail.
        damages.push_back (
            { "a chunk ending one byte past the file", at + 4, (juce::uint32) (size - (juce::uint32)at - 8 + 1) });
    }

    for (const auto& damage : damages)
    {
        // A new copy each time, so that exactly one field is wrong and damages do not add up.
        auto bytes = built.bytes;
        put32 (bytes, damage.at, damage.value);
        const ZxNEffectFile file (bytes);
        EXPECT_FALSE (file.isValid()) << damage.what << " at " << damage.at;
        EXPECT_EQ (file.getResult().getErrorMessage(), "Invalid VDL file") << damage.what;
    }

    // Another magic is no module file.
    auto other = built.bytes;
    putText (other, 0, "VDLX");
    EXPECT_FALSE (ZxNEffectFile (other).isValid());

    // An INFO chunk whose stated length is short is still read as 20 bytes: at the end of a file they must be there.
    juce::MemoryBlock shortInfo (built.bytes.getData(), built.chunkAt.at ("INFO") + 8 + 4);
    put32 (shortInfo, built.chunkAt.at ("INFO") + 4, 4);
    EXPECT_FALSE (ZxNEffectFile (shortInfo).isValid());
}

TEST (EffectModuleFile, AMagicOfBytesAbove127IsInvalidWithoutAnAssertionOfTheFramework)
{
    juce::MemoryBlock high (128, true);
    static_cast<juce::uint8*> (high.getData())[0] = 0x80;

    auto module = buildModule().bytes;
    // Replaces the F of the magic; everything after it remains a well-formed module.
    static_cast<juce::uint8*> (module.getData())[3] = 0xC6; // "VDL" and a byte that no ASCII text holds

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "80 and 127 zeros", high },
        { "a module whose magic ends in C6", module },
    };

    for (const auto& [what, bytes] : cases)
    {
        // A debug build of the framework reports a failed assertion on the error stream and goes on.
        testing::internal::CaptureStderr();
        const ZxNEffectFile file (bytes);
        const auto reported = testing::internal::GetCapturedStderr();

        EXPECT_FALSE (file.isValid()) << what;
        EXPECT_EQ (file.getResult().getErrorMessage(), "Invalid VDL file") << what;
        EXPECT_TRUE (file.getMagic().isEmpty()) << what;
        // The invalid result alone would not reveal an assertion, because the framework carries on
        // after reporting one; the captured text has to be searched.
        EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << what << ": " << reported;
    }
}
