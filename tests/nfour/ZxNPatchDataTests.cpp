/*
 * Checks how ZxNPatchData turns a pedal patch into a byte blob and back. The blob starts with a
 * header holding the length at byte 4, the unit count at 12, a ten-byte name at 26 and four-byte
 * effect ids from 36; tagged chunks follow, among them TXE1, EDTB and PPRM in that order. Most
 * tests build a blob through setters or VirtualZxNContent, then either inspect it at fixed offsets
 * or feed it to a patch through setRawData. Others damage a good blob and check that a refused one
 * leaves the parsed name and chain alone. The byte helpers and sample effects come with
 * NFourCatalogue's header.
 */
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/nfour_models/DoriV5i.h"
#include "editor/devices/nfour_models/DoriZ1u.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/model/KivParamInfo.h"
#include "tests/nfour/NFourCatalogueFixture.h"

namespace test
{
namespace
{
using dori::ZxNPatchData;

// Adds to the catalogue fixture a known three-unit blob, so that tests which break one can work
// out their offsets from the same starting point.
class ZxNPatchFormat : public NFourCatalogue
{
protected:
    /** A V3i patch "Good one" of Squeeze (one record) and the stack after it (two): the blob the tests then break. */
    juce::MemoryBlock goodBlob (dori::ZxNDevice& device, dori::KivEffectInfoSet& set)
    {
        // Fills the caller's set as well, so a test can hand the same chain to setEffects later.
        // Three units make a header of 36 + 3 * 4 = 48 bytes.
        chainOf (device, { squeeze, stack }, set);
        ZxNPatchData source (&device);
        source.setName ("Good one");
        source.setEffects (set, 0, false);
        return bytesOf (source.getRawData());
    }
};

TEST_F (ZxNPatchFormat, ANewPatchRebuildsOneEmptyEffectOnAnNPedalAndFiveOnAFourPedal)
{
    const struct
    {
        int subType;
        // Expected both as the count at byte 12 and as the number of zero ids from byte 36; for
        // five units those ids fill bytes 36 to 55.
        juce::uint32 units;
    } cases[] = { { dori::DoriV3i::identitySubType, 1 }, { dori::DoriZ1u::identitySubType, 5 } };

    for (const auto& c : cases)
    {
        auto device = model (c.subType);
        ZxNPatchData patch (device.get());
        ASSERT_TRUE (patch.rebuildRawData());

        const auto blob = bytesOf (patch.getRawData());
        // A rebuilt blob has the device's full patch size, however short its chain is.
        EXPECT_EQ ((int)blob.getSize(), device->getPatchDataSize());
        EXPECT_EQ (u32At (blob, 12), c.units) << c.subType;

        for (juce::uint32 i = 0; i < c.units; ++i)
            EXPECT_EQ (u32At (blob, 36 + 4 * i), 0u);

        // A second patch does the reading, so the name and volume must come from the blob and not
        // from state left in the first.
        ZxNPatchData back (device.get());
        ASSERT_TRUE (back.setRawData (rawOf (blob)).wasOk());
        EXPECT_EQ (back.getName(), "Empty");
        EXPECT_EQ (back.getVolume(), 100);
    }
}

// Parses each cell's blob and rebuilds it from the parsed values. Comparing whole blobs also
// covers the bytes that no getter returns, so a field dropped or moved on the way through shows up
// here.
TEST_F (ZxNPatchFormat, EveryCellOfTheVirtualPedalsParsesAndRebuildsByteForByte)
{
    for (const auto* name : { "V3i", "V5i", "Z1u" })
    {
        const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel (name), "2.00");
        auto device = model (config.subType);

        for (int cell = 0; cell < config.cellCount; ++cell)
        {
            const auto blob = dori::VirtualZxNContent::makePatch (config, cell);
            ZxNPatchData patch (device.get());
            ASSERT_TRUE (patch.setRawData (rawOf (blob)).wasOk()) << name << " " << cell;
            ASSERT_TRUE (patch.rebuildRawData());
            ASSERT_EQ (bytesOf (patch.getRawData()), blob) << name << " cell " << cell;
        }
    }
}

TEST_F (ZxNPatchFormat, ANameIsCutToTenBytesAndFilledWithSpacesAndReadBackWithoutThem)
{
    auto device = model (dori::DoriV3i::identitySubType);
    // The limit counts UTF-8 bytes, not characters. The third name has five characters in seven
    // bytes, so three spaces fill the field. Its literals are split before the last letter because
    // a hex escape would otherwise take the "e" as a further digit.
    const struct
    {
        const char* given;
        const char* field;
        const char* read;
    } cases[] = { { "Crunchy Lead", "Crunchy Le", "Crunchy Le" },
                  { "Abc", "Abc       ", "Abc" },
                  { "Gr\xc3\xb6\xc3\x9f"
                    "e",
                    "Gr\xc3\xb6\xc3\x9f"
                    "e   ",
                    "Gr\xc3\xb6\xc3\x9f"
                    "e" } };

    for (const auto& c : cases)
    {
        ZxNPatchData patch (device.get());
        patch.setName (juce::String::fromUTF8 (c.given));
        const auto blob = bytesOf (patch.getRawData());
        // The length of 10 is given because the field has no terminator of its own: the effect ids
        // follow directly at byte 36.
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 26, 10),
                   juce::String::fromUTF8 (c.field));

        ZxNPatchData back (device.get());
        ASSERT_TRUE (back.setRawData (rawOf (blob)).wasOk());
        EXPECT_EQ (back.getName(), juce::String::fromUTF8 (c.read));
    }
}

TEST_F (ZxNPatchFormat, ATwoUnitEffectWritesItsIdThenOneAndTakesTwoRecords)
{
    auto device = model (dori::DoriV3i::identitySubType);
    dori::KivEffectInfoSet set;
    chainOf (*device, { stack, squeeze }, set);
    // Set on the effect after the two-unit one, so that the values land in the third record and
    // reading them back proves the continuation record was stepped over.
    set.effects[1]->setParamValue (0, 1234);
    set.effects[1]->setParamValue (1, 77);

    ZxNPatchData patch (device.get());
    ASSERT_TRUE (patch.setEffects (set, 0, false));

    const auto blob = bytesOf (patch.getRawData());
    // Counts units, not effects: two for the stack and one for Squeeze. The id list has one entry
    // per unit, which puts Squeeze at 44 instead of 40.
    EXPECT_EQ (u32At (blob, 12), 3u);
    EXPECT_EQ (u32At (blob, 36), (juce::uint32)stack);
    EXPECT_EQ (u32At (blob, 40), 1u);
    EXPECT_EQ (u32At (blob, 44), (juce::uint32)squeeze);

    const auto edtb = chunkAt (blob, "EDTB");
    ASSERT_GT (edtb, 0);
    // The length field counts only the records, 3 * 24 = 72 bytes, without the eight bytes of tag
    // and length before them.
    EXPECT_EQ (u32At (blob, (size_t)edtb + 4), 3u * 24u);

    // Records are 24 bytes each: the stack's first at 0, its continuation at 24 and Squeeze's at
    // 48.
    const auto* units = static_cast<const juce::uint8*> (blob.getData()) + edtb + 8;
    EXPECT_EQ (ZxNPatchData::getUnitEffectId (units), stack);
    EXPECT_EQ (units[24], 0x03) << "a continuation unit reads on, id 1";
    EXPECT_EQ (ZxNPatchData::getUnitEffectId (units + 48), squeeze);
    EXPECT_EQ (ZxNPatchData::getUnitParam (units + 48, 0), 1234);

    ZxNPatchData back (device.get());
    ASSERT_TRUE (back.setRawData (rawOf (blob)).wasOk());
    ASSERT_EQ (back.getEffectCount(), 2);
    EXPECT_EQ (back.getEffect (1)->getParamValue (0), 1234);
    EXPECT_EQ (back.getEffect (1)->getParamValue (1), 77);
}

TEST_F (ZxNPatchFormat, SeventeenParametersKeepTheirValuesAndAValueWiderThanItsFieldKeepsItsLowBits)
{
    auto device = model (dori::DoriV5i::identitySubType);
    dori::KivEffectInfoSet set;
    chainOf (*device, { wide }, set);

    // Field widths in bits, in parameter order: five of 12, eleven of 8 and one of 6, 154 bits in
    // all. They must match the widths the catalogue gives this effect.
    const int widths[] = { 12, 12, 12, 12, 12, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 6 };

    for (int i = 0; i < 17; ++i)
        set.effects[0]->setParamValue (i, (1 << widths[i]) - 1 - i);

    set.effects[0]->setParamValue (16, 0x7F); // 7 bits into a 6-bit field

    ZxNPatchData patch (device.get());
    ASSERT_TRUE (patch.setEffects (set, 0, false));

    ZxNPatchData back (device.get());
    ASSERT_TRUE (back.setRawData (rawOf (bytesOf (patch.getRawData()))).wasOk());

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (back.getEffect (0)->getParamValue (i), (1 << widths[i]) - 1 - i) << "parameter " << i + 1;

    // 127 is 1111111 in binary; its low six bits are 63.
    EXPECT_EQ (back.getEffect (0)->getParamValue (16), 0x3F);
}

TEST_F (ZxNPatchFormat, TextChunksHoldTheTextANulAndZerosToAMultipleOfFour)
{
    auto device = model (dori::DoriV3i::identitySubType);
    ZxNPatchData patch (device.get());

    patch.setDescription ({});
    auto blob = bytesOf (patch.getRawData());
    // An empty text gets no NUL either: its chunk is just the tag and a zero length, so EDTB
    // starts eight bytes after TXE1.
    EXPECT_EQ (u32At (blob, (size_t)chunkAt (blob, "TXE1") + 4), 0u);
    EXPECT_EQ (chunkAt (blob, "EDTB"), chunkAt (blob, "TXE1") + 8);

    patch.setDescription ("abc");
    blob = bytesOf (patch.getRawData());
    const auto at = (size_t)chunkAt (blob, "TXE1");
    // Three letters and the NUL make exactly four bytes, so no further zeros are needed.
    EXPECT_EQ (u32At (blob, at + 4), 4u);
    EXPECT_EQ (memcmp (static_cast<const char*> (blob.getData()) + at + 8, "abc\0", 4), 0);
    EXPECT_EQ (patch.getDescription(), "abc");
}

TEST_F (ZxNPatchFormat, ADescriptionEndingInWhiteSpaceIsKeptAndItsPatchRebuildsByteForByte)
{
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V5i"), "2.00");
    auto device = model (config.subType);
    const auto plain = dori::VirtualZxNContent::makePatch (config, 0);

    // The texts end at different distances from a multiple of four. Three spaces and a NUL fill
    // four bytes exactly, while "tab" with its tab character and a NUL take five and are filled up
    // to eight. Trimming the text when reading or writing would change the bytes.
    for (const char* text : { "line one\nline two\n", "abc    ", "tab\t", "   ", "two lines\r\n\r\n" })
    {
        const auto blob = withDescription (plain, text);
        ZxNPatchData patch (device.get());
        ASSERT_TRUE (patch.setRawData (rawOf (blob)).wasOk()) << text;
        EXPECT_EQ (patch.getDescription(), juce::String (text));

        ASSERT_TRUE (patch.rebuildRawData()) << text;
        EXPECT_EQ (bytesOf (patch.getRawData()), blob) << text;

        // Set again as read, as a paste or an undone edit does: still the same bytes.
        patch.setDescription (patch.getDescription());
        EXPECT_EQ (bytesOf (patch.getRawData()), blob) << text;
    }
}

TEST_F (ZxNPatchFormat, TheHeadersLengthFieldIsWhereThePaddingStarts)
{
    auto device = model (dori::DoriV3i::identitySubType);
    ZxNPatchData patch (device.get());
    patch.setDescription ("Some text");
    const auto blob = bytesOf (patch.getRawData());
    const auto pprm = (size_t)chunkAt (blob, "PPRM");
    // The PPRM chunk is the last before the padding: eight bytes of tag and length, then twelve of
    // values. The field is therefore an offset from the start of the blob, not the size of the
    // header chunk.
    EXPECT_EQ (u32At (blob, 4), (juce::uint32) (pprm + 8 + 12));
}

TEST_F (ZxNPatchFormat, AnUnknownEffectIdIsLeftOutOfTheChain)
{
    auto device = model (dori::DoriV3i::identitySubType);
    dori::KivEffectInfoSet set;
    chainOf (*device, { squeeze, heavy }, set);
    ZxNPatchData patch (device.get());
    patch.setEffects (set, 0, false);

    auto blob = bytesOf (patch.getRawData());
    auto* bytes = static_cast<juce::uint8*> (blob.getData());
    // Only the id in the header's list changes; the record in the edit buffer still carries
    // Squeeze's own id. The effect is dropped all the same, and the one after it must still be
    // found.
    bytes[36] = 0x77; // the first id becomes one the catalogue lacks

    ZxNPatchData back (device.get());
    ASSERT_TRUE (back.setRawData (rawOf (blob)).wasOk());
    ASSERT_EQ (back.getEffectCount(), 1);
    EXPECT_EQ (back.getEffect (0)->getId(), heavy);
}

/** Blobs that end early or lie about their sizes: each is refused whole, and its bytes are kept unrebuilt. */
TEST_F (ZxNPatchFormat, ABlobThatFailsAnyCheckIsInvalidAndNothingOfItIsUsed)
{
    auto device = model (dori::DoriV3i::identitySubType);
    dori::KivEffectInfoSet set;
    const auto good = goodBlob (*device, set);

    const auto edtb = (size_t)chunkAt (good, "EDTB");
    const auto pprm = (size_t)chunkAt (good, "PPRM");
    const auto txj1 = (size_t)chunkAt (good, "TXJ1");

    // Overwrites four bytes, lowest first as the blob stores them, in a copy, so each case differs
    // from the good blob in one field.
    const auto withU32 = [&] (size_t at, juce::uint32 value)
    {
        auto copy = good;
        auto* b = static_cast<juce::uint8*> (copy.getData()) + at;

        for (int i = 0; i < 4; ++i)
            b[i] = (juce::uint8) (value >> (8 * i));

        return copy;
    };

    const auto cut = [&] (size_t size)
    {
        auto copy = good;
        copy.setSize (size);
        return copy;
    };

    // Four times 0x40000001 is 0x100000004, which is 4 in 32 bits, so a check on the wrapped
    // product would see a single unit. An edit buffer of 24 bytes holds one record where three
    // units need 72. The cut at edtb + 30 leaves 22 bytes of the first record, the one at 30 stops
    // four bytes into the name, and the one at pprm + 10 keeps two of the twelve patch-level
    // bytes.
    const struct
    {
        const char* what;
        juce::MemoryBlock blob;
    } cases[] = {
        { "a unit count far beyond the blob", withU32 (12, 0xFFFFFFFFu) },
        { "a unit count whose four times wraps round", withU32 (12, 0x40000001u) },
        { "a text chunk longer than the blob", withU32 (txj1 + 4, 0x7FFFFFF0u) },
        { "an edit buffer too short for the chain's units", withU32 (edtb + 4, 24u) },
        { "a patch-level chunk of fewer than 12 bytes", withU32 (pprm + 4, 4u) },
        { "a blob that ends inside the edit buffer", cut (edtb + 30) },
        { "a blob that ends inside the header", cut (30) },
        { "a blob that ends before the patch-level values", cut (pprm + 10) },
        { "a wrong tag", withU32 (edtb, 0x45445442u /* "BTDE" */) },
    };

    for (const auto& c : cases)
    {
        ZxNPatchData patch (device.get());
        // Loading the good blob first gives the patch a name and chain that the failed one could
        // wrongly replace.
        ASSERT_TRUE (patch.setRawData (rawOf (good)).wasOk());

        const auto bad = rawOf (c.blob);
        const auto result = patch.setRawData (bad);
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Invalid patch data")) << c.what;

        // Nothing of the failed blob: the chain and name are those of the good one.
        EXPECT_EQ (patch.getName(), "Good one") << c.what;
        EXPECT_EQ (patch.getEffectCount(), 2) << c.what;
        EXPECT_FALSE (patch.isReadable()) << c.what;

        // Its bytes stay as they came: no rebuild, no edit writes over them.
        EXPECT_FALSE (patch.rebuildRawData()) << c.what;
        EXPECT_FALSE (patch.setEffects (set, 1, false)) << c.what;
        patch.setName ("Changed");
        EXPECT_EQ (bytesOf (patch.getRawData()), c.blob) << c.what;
    }
}

// The first record of each effect is required, a continuation is not. Changing only the length
// field, as the test above does, would leave the next tag in the wrong place; here the following
// chunk moves too, so parsing gets as far as the records.
TEST_F (ZxNPatchFormat, AnEditBufferWithoutAWholeRecordForEveryEffectIsAnInvalidEditBuffer)
{
    // Squeeze takes one record, the stack after it two: the stack's first record starts at 24.
    auto device = model (dori::DoriV3i::identitySubType);
    dori::KivEffectInfoSet set;
    const auto good = goodBlob (*device, set);

    const auto edtb = (size_t)chunkAt (good, "EDTB");
    const auto pprm = (size_t)chunkAt (good, "PPRM");

    // The edit buffer cut to its first bytes, with its length field saying so and the chunk after it moved up:
    // every chunk is where the lengths put it, only the records are missing.
    const auto withEditBuffer = [&] (size_t keep)
    {
        juce::MemoryBlock blob (good.getData(), edtb + 8 + keep);
        auto* b = static_cast<juce::uint8*> (blob.getData()) + edtb + 4;

        for (int i = 0; i < 4; ++i)
            b[i] = (juce::uint8) (keep >> (8 * i));

        blob.append (static_cast<const char*> (good.getData()) + pprm, good.getSize() - pprm);
        return blob;
    };

    const struct
    {
        const char* what;
        // Bytes of records kept out of 72. At 34 the stack has ten bytes of its first record and
        // fails; at 48 it has that record whole and lacks only the continuation at 48 to 71, which
        // parses.
        size_t keep;
        bool parses;
    } cases[] = {
        { "no record at all", 0, false },
        { "a record for the first effect only", 24, false },
        { "the second effect's first record cut short", 24 + 10, false },
        { "every effect's first record, the continuation missing", 48, true },
        { "every record", 72, true },
    };

    for (const auto& c : cases)
    {
        ZxNPatchData patch (device.get());
        ASSERT_TRUE (patch.setRawData (rawOf (good)).wasOk());

        const auto result = patch.setRawData (rawOf (withEditBuffer (c.keep)));
        EXPECT_EQ (result.wasOk(), c.parses) << c.what;
        // Holds either way: a refused blob leaves the good chain of two in place, and an accepted
        // one has the same two effects.
        EXPECT_EQ (patch.getEffectCount(), 2) << c.what;

        if (! c.parses)
        {
            EXPECT_EQ (result.getErrorMessage(), juce::String ("Invalid patch edit buffer!")) << c.what;
            EXPECT_FALSE (patch.isReadable()) << c.what;
        }
    }
}

TEST_F (ZxNPatchFormat, ParsingGivenBytesWithoutKeepingThemLeavesThePatchAsItWas)
{
    auto device = model (dori::DoriV3i::identitySubType);
    dori::KivEffectInfoSet set;
    chainOf (*device, { squeeze, stack }, set);
    ZxNPatchData other (device.get());
    other.setName ("Other");
    other.setEffects (set, 0, false);
    const auto otherBytes = bytesOf (other.getRawData());

    ZxNPatchData patch (device.get());
    ASSERT_TRUE (patch.rebuildRawData());
    const auto before = bytesOf (patch.getRawData());

    auto damaged = otherBytes;
    // Spoils the first byte of the header's tag, which is enough for the blob to be refused.
    static_cast<char*> (damaged.getData())[0] = 'X';

    EXPECT_TRUE (patch.parseRawData (rawOf (otherBytes)).wasOk());
    EXPECT_EQ (patch.parseRawData (rawOf (damaged)).getErrorMessage(), "Invalid patch data");
    EXPECT_EQ (patch.parseRawData (nullptr).getErrorMessage(), "Invalid MIDI data");

    // Still the rebuilt empty patch with its single V3i unit, and still readable: neither the
    // successful parse nor the two failed ones touched it.
    EXPECT_EQ (patch.getName(), "Empty");
    EXPECT_EQ (patch.getEffectCount(), 1);
    EXPECT_TRUE (patch.isReadable());
    EXPECT_EQ (bytesOf (patch.getRawData()), before);
}

TEST_F (ZxNPatchFormat, KeepsTheChunksOfTheLastBlobThatParsedThroughFailuresAndRebuilds)
{
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.00");
    auto device = model (config.subType);
    const auto first = dori::VirtualZxNContent::makePatch (config, 3);
    const auto second = dori::VirtualZxNContent::makePatch (config, 4);

    const auto slice = [] (const juce::MemoryBlock& blob, size_t from, size_t length)
    { return juce::MemoryBlock (static_cast<const char*> (blob.getData()) + from, length); };

    const auto wholeChunk = [&] (const juce::MemoryBlock& blob, const char* tag)
    {
        const auto at = (size_t)chunkAt (blob, tag);
        return slice (blob, at, 8 + u32At (blob, at + 4));
    };

    // What the copies must hold, cut from the blob by hand.
    const auto expected = [&] (const juce::MemoryBlock& blob)
    {
        // With three units the header takes 48 bytes, and its own length is 48 - 8 = 40, counted
        // like any other chunk's without tag and length. That value replaces the blob-wide one at
        // byte 4.
        const auto headerSize = 36 + 4 * (size_t)u32At (blob, 12);
        auto header = slice (blob, 0, headerSize);
        const auto ownLength = (juce::uint32) (headerSize - 8);
        memcpy (static_cast<char*> (header.getData()) + 4, &ownLength, 4);
        const auto pprm = (size_t)chunkAt (blob, "PPRM");
        // PPRM is the exception: only its twelve value bytes are kept, without tag and length. The
        // order here must match copiesOf, as the vectors are compared element by element.
        return std::vector<juce::MemoryBlock>{ header, wholeChunk (blob, "TXJ1"), wholeChunk (blob, "TXE1"),
                                               wholeChunk (blob, "EDTB"), slice (blob, pprm + 8, 12) };
    };

    const auto copiesOf = [] (const ZxNPatchData& patch)
    {
        return std::vector<juce::MemoryBlock>{ patch.getParsedHeaderChunk(), patch.getParsedTxj1Chunk(),
                                               patch.getParsedTxe1Chunk(), patch.getParsedEdtbChunk(),
                                               patch.getParsedPprmPayload() };
    };

    // On the wire the header's length field is the blob's; the copy must not keep that.
    ASSERT_NE (u32At (first, 4), 28u + 4u * u32At (first, 12));
    // If both cells gave the same chunks, the comparisons below could not tell kept copies from
    // replaced ones.
    ASSERT_NE (expected (first), expected (second));

    ZxNPatchData patch (device.get());
    ASSERT_TRUE (patch.rebuildRawData());
    EXPECT_EQ (copiesOf (patch), std::vector<juce::MemoryBlock> (5)) << "nothing parsed yet";

    ASSERT_TRUE (patch.setRawData (rawOf (first)).wasOk());
    EXPECT_EQ (copiesOf (patch), expected (first));
    EXPECT_EQ (u32At (patch.getParsedHeaderChunk(), 4), 28u + 4u * u32At (first, 12));

    // An edit rebuilds the blob, never the copies.
    patch.setName ("Renamed");
    patch.setDescription ("Edited");
    ASSERT_TRUE (patch.rebuildRawData());
    ASSERT_NE (bytesOf (patch.getRawData()), first);
    EXPECT_EQ (copiesOf (patch), expected (first));

    // A blob that fails only at its patch-level values keeps the copies of the one before.
    auto cut = second;
    // The chunks before PPRM are intact and belong to the second blob, so copies stored while
    // parsing, before the last check, would show up as a mismatch.
    cut.setSize ((size_t)chunkAt (second, "PPRM") + 10);
    ASSERT_TRUE (patch.setRawData (rawOf (cut)).failed());
    EXPECT_EQ (copiesOf (patch), expected (first));

    ASSERT_TRUE (patch.setRawData (rawOf (second)).wasOk());
    EXPECT_EQ (copiesOf (patch), expected (second));
}

TEST_F (ZxNPatchFormat, EmptyBytesAreInvalidMidiData)
{
    auto device = model (dori::DoriV3i::identitySubType);
    ZxNPatchData patch (device.get());
    // An object without bytes and a null pointer are refused with the same message, which differs
    // from the one for bytes that are malformed.
    EXPECT_EQ (patch.setRawData (std::make_shared<dori::KivRawPresetData>()).getErrorMessage(), "Invalid MIDI data");
    EXPECT_EQ (patch.setRawData (nullptr).getErrorMessage(), "Invalid MIDI data");
}

TEST_F (ZxNPatchFormat, PatchLevelFieldsRoundTrip)
{
    // The four fields are written before the first is read, so a setter that spilled into
    // another's bits would be caught. The limit value 0x1FF needs nine bits and so reaches past a
    // single byte.
    juce::uint8 pprm[12] = {};
    ZxNPatchData::setPprmVolume (pprm, 101);
    ZxNPatchData::setPprmRhythmUnit (pprm, 3);
    ZxNPatchData::setPprmLooperUnit (pprm, 9);
    ZxNPatchData::setPprmLimitBits (pprm, 0x1FF);
    EXPECT_EQ (ZxNPatchData::getPprmVolume (pprm), 101);
    EXPECT_EQ (ZxNPatchData::getPprmRhythmUnit (pprm), 3);
    EXPECT_EQ (ZxNPatchData::getPprmLooperUnit (pprm), 9);
    EXPECT_EQ (ZxNPatchData::getPprmLimitBits (pprm), 0x1FF);
}

} // namespace
} // namespace test
