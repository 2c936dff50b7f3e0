/*
 * Checks the bit maps that say in which bytes and bits of a patch message each value lies. The
 * first unit's maps are compared with literal tables, and those of the later units are traced back
 * to record bits and compared with the first unit's, so one table vouches for the whole chain.
 * Further tests gather a model's maps and fixed positions to show that no two claim the same
 * message bit, and compare the fixed fields with literal rows. The maps come from a DoriPatchData
 * built on a test device of the model, or straight from the static field tables.
 */
#include "ClassicPatchTestKit.h"

#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriPatchFieldTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

namespace
{
using BitMap = dori::DoriPatchFieldTables::BitMap;
using Tables = dori::DoriPatchFieldTables;
// The shift that marks a triple as a lone flag and not as a part of a number; recordBitsOf and
// withoutFlags must test for it before treating the shift as a distance.
constexpr int flag = 65535;

// Two maps count as equal when their texts are equal, whatever the order of their triples, because
// the copy taken by value is sorted first. A failed comparison then prints both maps: { 6, 0x7E,
// 16 } reads {6, 0x7e, 16}.
std::string describe (BitMap map)
{
    std::sort (map.begin(), map.end(),
               [] (const auto& a, const auto& b)
               { return std::tie (a.byteIndex, a.mask, a.shift) < std::tie (b.byteIndex, b.mask, b.shift); });

    std::ostringstream text;

    for (const auto& t : map)
        text << "{" << t.byteIndex << ", 0x" << std::hex << t.mask << std::dec << ", " << t.shift << "} ";

    return text.str();
}

// The first unit's maps as the wire format tables give them: on, effect id, parameters 1 to 9.
const std::vector<BitMap> zoFirstUnit = {
    { { 6, 0x01, 0 } },
    { { 5, 0x40, 24 }, { 6, 0x7E, 16 }, { 7, 0x07, 8 }, { 8, 0x20, 0 }, { 9, 0x1F, 0 } },
    { { 9, 0x60, -5 }, { 5, 0x08, -1 }, { 10, 0x7F, 3 }, { 5, 0x04, 8 }, { 11, 0x01, 11 } },
    { { 11, 0x7C, -2 }, { 5, 0x02, 4 }, { 12, 0x1F, 6 } },
    { { 5, 0x01, 0 }, { 14, 0x7F, 1 }, { 13, 0x40, 2 }, { 15, 0x03, 9 } },
    { { 15, 0x70, -4 }, { 13, 0x20, -2 }, { 16, 0x0F, 4 } },
    { { 16, 0x70, -4 }, { 13, 0x10, -1 }, { 17, 0x0F, 4 } },
    { { 17, 0x70, -4 }, { 13, 0x08, 0 }, { 18, 0x0F, 4 } },
    { { 18, 0x70, -4 }, { 13, 0x04, 1 }, { 19, 0x0F, 4 } },
    { { 19, 0x70, -4 }, { 13, 0x02, 2 }, { 20, 0x1F, 4 }, { 23, 0x40, flag } },
    { { 24, 0x7F, 0 }, { 21, 0x10, 3 } },
};

// A triple sends message bit b to value bit b + shift. In the last row { 24, 0x7E, -1 } gives
// value bits 0 to 5, and { 21, 0x10, 2 } sends bit 4 to value bit 6, which makes a value of 0 to
// 127.
const std::vector<BitMap> oneOnFirstUnit = {
    { { 6, 0x01, 0 } },
    { { 5, 0x50, 24 }, { 6, 0x7E, 16 }, { 7, 0x07, 8 }, { 8, 0x60, 0 }, { 9, 0x1F, 0 } },
    { { 9, 0x60, -6 }, { 5, 0x08, -2 }, { 10, 0x7F, 2 }, { 5, 0x04, 7 }, { 11, 0x03, 10 } },
    { { 11, 0x7C, -3 }, { 5, 0x02, 3 }, { 12, 0x3F, 5 } },
    { { 5, 0x01, -1 }, { 14, 0x7F, 0 }, { 13, 0x40, 1 }, { 15, 0x03, 8 } },
    { { 15, 0x60, -5 }, { 13, 0x20, -3 }, { 16, 0x1F, 3 } },
    { { 16, 0x60, -5 }, { 13, 0x10, -2 }, { 17, 0x1F, 3 } },
    { { 17, 0x60, -5 }, { 13, 0x08, -1 }, { 18, 0x1F, 3 } },
    { { 18, 0x60, -5 }, { 13, 0x04, 0 }, { 19, 0x1F, 3 } },
    { { 19, 0x60, -5 }, { 13, 0x02, 1 }, { 20, 0x3F, 3 } },
    { { 24, 0x7E, -1 }, { 21, 0x10, 2 } },
};

BitMap withoutFlags (BitMap map)
{
    // remove_if only moves the kept triples to the front, so the erase is needed to drop the rest.
    // A map without flags comes back unchanged.
    map.erase (std::remove_if (map.begin(), map.end(), [] (const auto& t) { return t.shift == flag; }), map.end());
    return map;
}

/** (record bit, value bit) of every bit a unit's map covers, found through the packing rule backwards. */
std::set<std::pair<int, int>> recordBitsOf (const BitMap& map, int unit)
{
    // Units follow each other at 144 record bits, so taking off 144 * unit makes the units
    // comparable: for unit 4, stream bit 576 becomes record bit 0. Flags keep the marker as their
    // value bit, as adding it to a bit number would mean nothing.
    std::set<std::pair<int, int>> bits;

    for (const auto& t : map)
        for (int bit = 0; bit < 7; ++bit)
            if ((t.mask & (1 << bit)) != 0)
                bits.insert ({ test::streamBitOfMessageBit (t.byteIndex, bit) - 144 * unit,
                               t.shift == flag ? flag : bit + t.shift });

    return bits;
}

const int allModels[] = { test::du50v, test::ra60z, test::ru70roz, test::z1ed,  test::z1are,
                          test::r1ad,  test::d1uva, test::v1idIV,  test::d1aduZ };

} // namespace

TEST (PackedPatchFieldTables, FirstUnitMapsAreTheTabledTriplesForEveryModel)
{
    for (const auto model : allModels)
    {
        test::ClassicTestDevice device (model);
        const dori::DoriPatchData codec (&device);

        for (int value = 0; value < Tables::valuesPerUnit; ++value)
        {
            // The row index is the value index: 0 is on, 1 the effect id, 2 to 10 the parameters 1
            // to 9. The tables have 11 rows and the access is unchecked, so valuesPerUnit must not
            // grow past them.
            auto expected = test::is1onModel (model) ? oneOnFirstUnit[(size_t)value] : zoFirstUnit[(size_t)value];

            // The ra60z shares the table except for the one flag triple, { 23, 0x40 }, in the row
            // of parameter 8.
            if (model == test::ra60z)
                expected = withoutFlags (expected);

            EXPECT_EQ (describe (codec.getUnitMap (0, value)), describe (expected))
                << "model 0x" << std::hex << model << std::dec << ", value " << value;
        }
    }
}

TEST (PackedPatchFieldTables, PedalMapsAndTheFifthOneOnUnitsNinthParameterAreTheTabledTriples)
{
    test::ClassicTestDevice device (test::z1are);
    const dori::DoriPatchData codec (&device);

    // Bit 6 of byte 109 becomes value bit 0 and bits 0 to 2 of byte 111 become value bits 1 to 3,
    // so the value has four bits.
    EXPECT_EQ (describe (codec.getPedalMap (0)), describe ({ { 109, 0x40, -6 }, { 111, 0x07, 1 } }));
    EXPECT_EQ (describe (codec.getPedalMap (1)), describe ({ { 111, 0x78, -3 } }));
    EXPECT_EQ (describe (codec.getPedalMap (2)), describe ({ { 109, 0x20, -5 }, { 112, 0x7F, 1 } }));
    // Here three bytes make eight bits: byte 115 gives value bits 0 to 3, byte 109 bit 4 and byte
    // 116 bits 5 to 7.
    EXPECT_EQ (describe (codec.getPedalMap (3)), describe ({ { 109, 0x02, 3 }, { 115, 0x78, -3 }, { 116, 0x07, 5 } }));

    // The high-bit triple carries two bits: parameter 9 bit 7 and bit 6.
    EXPECT_EQ (describe (codec.getUnitMap (4, 10)), describe ({ { 106, 0x7E, -1 }, { 101, 0x0C, 4 } }));

    test::ClassicTestDevice zo (test::du50v);
    const dori::DoriPatchData zoCodec (&zo);

    for (int index = 0; index < Tables::pedalValueCount; ++index)
        EXPECT_TRUE (zoCodec.getPedalMap (index).empty());
}

TEST (PackedPatchFieldTables, EveryUnitHoldsTheFirstUnitsRecordAtItsOwnRecordOffset)
{
    for (const auto model : allModels)
    {
        test::ClassicTestDevice device (model);
        const dori::DoriPatchData codec (&device);

        // Unit 0 is the reference, so the comparison starts with the second unit.
        for (int unit = 1; unit < test::unitCountOf (model); ++unit)
        {
            for (int value = 0; value < Tables::valuesPerUnit; ++value)
            {
                // Built afresh for each value, because the insert below must not reach the next
                // comparison.
                auto expected = recordBitsOf (codec.getUnitMap (0, value), 0);

                // Only the fifth 1on unit has an eighth bit of parameter 9, in record bit 127.
                if (test::is1onModel (model) && unit == 4 && value == 10)
                    expected.insert ({ 127, 7 });

                EXPECT_EQ (recordBitsOf (codec.getUnitMap (unit, value), unit), expected)
                    << "model 0x" << std::hex << model << std::dec << ", unit " << unit << ", value " << value;
            }
        }
    }
}

TEST (PackedPatchFieldTables, NoTwoFieldsShareAMessageBitAndNoneLeavesThePayload)
{
    for (const auto model : allModels)
    {
        SCOPED_TRACE ("model 0x" + juce::String::toHexString (model).toStdString());

        test::ClassicTestDevice device (model);
        const dori::DoriPatchData codec (&device);
        const auto layout = Tables::getLayout (model);
        const auto length = test::messageLengthOf (model);

        std::vector<BitMap> fields;

        for (int unit = 0; unit < test::unitCountOf (model); ++unit)
            for (int value = 0; value < Tables::valuesPerUnit; ++value)
                fields.push_back (codec.getUnitMap (unit, value));

        // A model without pedal values gives empty maps here, which add nothing to the check.
        for (int index = 0; index < Tables::pedalValueCount; ++index)
            fields.push_back (codec.getPedalMap (index));

        fields.push_back (Tables::getEffectCountMap (layout));
        fields.push_back (Tables::getEditSlotMap (layout));
        fields.push_back (Tables::getVolumeMap (layout));

        // Each name character takes a whole seven-bit data byte.
        for (const auto position : codec.getNamePositions())
            fields.push_back ({ { position, 0x7F, 0 } });

        // Holds for each byte the bits claimed so far; a byte not met before starts at 0.
        std::map<int, int> used;

        for (const auto& field : fields)
        {
            for (const auto& t : field)
            {
                // The header takes bytes 0 to 4 and the closing byte is the last one, so a field
                // must lie between them.
                EXPECT_GE (t.byteIndex, 5);
                EXPECT_LT (t.byteIndex, length - 1);
                // MIDI data bytes have bit 7 clear, so a mask that reached it could never be sent.
                EXPECT_EQ (t.mask & ~0x7F, 0);
                EXPECT_EQ (used[t.byteIndex] & t.mask, 0) << "byte " << t.byteIndex;
                // Claimed only after the test above, otherwise each triple would collide with
                // itself.
                used[t.byteIndex] |= t.mask;
            }
        }
    }
}

TEST (PackedPatchFieldTables, FixedFieldsLieWhereTheMessageByteTableSays)
{
    struct Row
    {
        int model;
        // Both forms give three bits: for du50v bits 2 to 4 of byte 130 move down by 2, while z1ed
        // takes its third bit from byte 101.
        BitMap count;
        BitMap editSlot;
        BitMap volume;
        int limitPosition;
        int countPosition;
        // The positions skip 93, 101, 125, 133 and 141. These are eighth bytes counted from 5,
        // like bytes 5, 13 and 21, from which the unit maps take single high bits.
        std::array<int, 10> name;
    };

    const Row rows[] = {
        { test::z1ed,
          { { 108, 0x60, -5 }, { 101, 0x01, 2 } },
          {},
          { { 110, 0x7F, 0 } },
          108,
          108,
          { 121, 122, 123, 124, 126, 127, 128, 129, 130, 131 } },
        { test::du50v,
          { { 130, 0x1C, -2 } },
          { { 129, 0x40, -6 }, { 125, 0x08, -2 }, { 130, 0x01, 2 } },
          {},
          129,
          130,
          { 132, 134, 135, 136, 137, 138, 139, 140, 142, 143 } },
        { test::ra60z,
          { { 89, 0x1C, -2 } },
          { { 88, 0x40, -6 }, { 85, 0x10, -3 } },
          {},
          88,
          89,
          { 91, 92, 94, 95, 96, 97, 98, 99, 100, 102 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("model 0x" + juce::String::toHexString (row.model).toStdString());

        const auto layout = Tables::getLayout (row.model);
        test::ClassicTestDevice device (row.model);
        const dori::DoriPatchData codec (&device);

        EXPECT_EQ (describe (Tables::getEffectCountMap (layout)), describe (row.count));
        EXPECT_EQ (describe (Tables::getEditSlotMap (layout)), describe (row.editSlot));
        EXPECT_EQ (describe (Tables::getVolumeMap (layout)), describe (row.volume));
        EXPECT_EQ (codec.getLimitFlagsPosition(), row.limitPosition);
        EXPECT_EQ (codec.getCountPosition(), row.countPosition);
        EXPECT_EQ (codec.getNamePositions(), row.name);
        EXPECT_EQ (codec.getMessageLength(), test::messageLengthOf (row.model));
        EXPECT_EQ (codec.getUnitCount(), test::unitCountOf (row.model));
    }

    // The amplifier byte of the ZivuvOzoru units and the amplifier flag of the guitar 1on units.
    const int ampBytes[] = { 23, 43, 64, 84, 105, 126 };
    const std::pair<int, int> ampFlags[] = { { 21, 0x20 }, { 37, 0x02 }, { 61, 0x10 }, { 77, 0x01 }, { 101, 0x08 } };

    // The positions step by 20 or 21 because 144 record bits at seven bits a byte fill about 20.6
    // message bytes.
    for (int unit = 0; unit < 6; ++unit)
        EXPECT_EQ (Tables::getAmpBytePosition (unit), ampBytes[unit]);

    for (int unit = 0; unit < 5; ++unit)
    {
        const auto triple = Tables::getAmpFlag (unit);
        // Compared as a pair so that a failure covers position and mask together; the shift is
        // checked apart, as it is the same marker for each unit.
        EXPECT_EQ (std::make_pair (triple.byteIndex, triple.mask), ampFlags[unit]);
        EXPECT_EQ (triple.shift, flag);
    }
}

TEST (PackedPatchFieldTables, ModelsWithoutAClassicLayoutHaveNoFields)
{
    for (const auto id : { 0x00, 0x5A, 0x6E, 0x7F })
    {
        test::ClassicTestDevice device (id);
        const dori::DoriPatchData codec (&device);

        EXPECT_EQ (codec.getMessageLength(), 0);
        EXPECT_EQ (codec.getUnitCount(), 0);
        // Without a layout the ten positions are all zero, so a caller has to look at the message
        // length before using them.
        EXPECT_EQ (codec.getNamePositions(), (std::array<int, 10>{}));
        EXPECT_FALSE (codec.is1on() || codec.isZivuvOzoru() || codec.isRa60z());
    }
}
