/*
 * Translates a patch value into the message bytes and bits that hold it, working from constant
 * tables without touching a message. A device id picks a layout, and the layout picks an effect
 * record table or a set of fixed fields. Both give positions in the unpacked bit stream, which
 * deriveMap and locateStreamBit turn into byte, mask and shift triples. Records are described
 * once, relative to their start, and moved to the requested unit. Where a layout is passed, none
 * yields empty maps and zero lengths or positions, so callers must rule it out before using a
 * position as an index.
 */
#include "editor/devices/classic/DoriPatchFieldTables.h"

#include <algorithm>

namespace dori
{

namespace
{
using Layout = DoriPatchFieldTables::Layout;
using Segment = DoriPatchFieldTables::Segment;

// The high-bit byte of the first group is message byte 5, so bits 0 to 6 of stream byte 0 lie in
// message byte 6.
constexpr int payloadStart = 5;
constexpr int groupBytes = 8;
constexpr int streamBytesPerGroup = 7;

constexpr int streamBit (int streamByte, int bit)
{
    return streamByte * 8 + bit;
}

// Effect records, in record bits (the unit's record starts at stream bit 144 x unit). Value bits first.
// The 1on record bits 29, 42 and 55 are always written 0: value bit -1 of the parameter that follows.
// clang-format off
const std::vector<Segment> zoRecord[DoriPatchFieldTables::valuesPerUnit] = {
    { { 0, 0, 1 } },                                                            // on
    { { 17, 1, 6 }, { 30, 7, 1 }, { 8, 8, 3 }, { 5, 21, 1 }, { 0, 24, 5 } },    // effect id
    { { 0, 29, 12 } },                                                          // parameter 1
    { { 0, 42, 11 } },                                                          // parameter 2
    { { 0, 55, 11 } },                                                          // parameter 3
    { { 0, 68, 8 } },                                                           // parameter 4
    { { 0, 76, 8 } },                                                           // parameter 5
    { { 0, 84, 8 } },                                                           // parameter 6
    { { 0, 92, 8 } },                                                           // parameter 7
    { { 0, 100, 9 } },                                                          // parameter 8
    { { 0, 128, 8 } },                                                          // parameter 9
};

// The effect id has room here for value bits 6 and 28, which zoRecord lacks. Value bits without a
// segment, such as 7 or 11 to 16, are stored by neither table.
const std::vector<Segment> oneOnRecord[DoriPatchFieldTables::valuesPerUnit] = {
    { { 0, 0, 1 } },                                                                            // on
    { { 17, 1, 6 }, { 30, 7, 1 }, { 8, 8, 3 }, { 5, 21, 2 }, { 28, 23, 1 }, { 0, 24, 5 } },     // effect id
    { { -1, 29, 1 }, { 0, 30, 12 } },                                                           // parameter 1
    { { -1, 42, 1 }, { 0, 43, 11 } },                                                           // parameter 2
    { { -1, 55, 1 }, { 0, 56, 10 } },                                                           // parameter 3
    { { 0, 69, 8 } },                                                                           // parameter 4
    { { 0, 77, 8 } },                                                                           // parameter 5
    { { 0, 85, 8 } },                                                                           // parameter 6
    { { 0, 93, 8 } },                                                                           // parameter 7
    { { 0, 101, 9 } },                                                                          // parameter 8
    { { 0, 129, 7 } },                                                                          // parameter 9
};
// clang-format on

constexpr int parameter8 = DoriPatchFieldTables::firstParamValue + 7;
constexpr int parameter9 = DoriPatchFieldTables::firstParamValue + 8;

// DU-50V and RU-70ROZ: set when parameter 8 is nonzero. It is bit 6 of the unit's amplifier byte.
constexpr int zoParameter8FlagBit = 126;

// 1on: bit 7 of parameter 9 in the fifth unit only; elsewhere the bit is the guitar models' amplifier flag.
constexpr int oneOnFifthUnit = 4;
constexpr int oneOnAmpFlagBit = 127;

constexpr int ampByteRecordBit = 15 * 8;

// In stream bits (the stream byte, then the bit).
// clang-format off
const std::vector<Segment> oneOnPedals[DoriPatchFieldTables::pedalValueCount] = {
    { { 0, streamBit (91, 7), 1 }, { 1, streamBit (92, 0), 3 } },   // pedal target
    { { 0, streamBit (92, 3), 4 } },                                // pedal parameter
    { { 0, streamBit (92, 7), 1 }, { 1, streamBit (93, 0), 7 } },   // pedal minimum (pedal up)
    { { 0, streamBit (96, 3), 5 }, { 5, streamBit (97, 0), 3 } },   // pedal maximum (pedal down)
};
// clang-format on

/** The fields outside the effect records, in stream bits. */
struct FixedFields
{
    int messageLength = 0;
    int unitCount = 0;
    // Minus 1 stands for an absent field, because 0 is a real stream byte; the getters turn it
    // into position 0.
    int limitStreamByte = -1;
    std::vector<Segment> effectCount;
    std::vector<Segment> editSlot;
    std::vector<Segment> volume;
    int nameStreamByte = -1;
};

// Five records of 18 bytes fill stream bytes 0 to 89, so the fixed fields start at byte 90. The
// other layouts follow the same sum: 6 x 18 = 108 and 4 x 18 = 72.
FixedFields makeOneOnFields()
{
    FixedFields f;
    f.messageLength = 134;
    f.unitCount = 5;
    f.limitStreamByte = 90;
    f.effectCount = { { 0, streamBit (90, 5), 3 } };
    f.volume = { { 0, streamBit (91, 0), 7 } };
    f.nameStreamByte = 101;
    return f;
}

FixedFields makeZivuvOzoruFields()
{
    FixedFields f;
    f.messageLength = 146;
    f.unitCount = 6;
    f.limitStreamByte = 108;
    // Six units need a three-bit slot, which runs over into the next stream byte; the four units
    // of the RA-60Z fit in two bits.
    f.editSlot = { { 0, streamBit (108, 6), 2 }, { 2, streamBit (109, 0), 1 } };
    f.effectCount = { { 0, streamBit (109, 2), 3 } };
    f.nameStreamByte = 111;
    return f;
}

FixedFields makeRa60zFields()
{
    FixedFields f;
    f.messageLength = 105;
    f.unitCount = 4;
    f.limitStreamByte = 72;
    f.editSlot = { { 0, streamBit (72, 6), 2 } };
    f.effectCount = { { 0, streamBit (73, 2), 3 } };
    f.nameStreamByte = 75;
    return f;
}

// The tables are built on the first call and then live until the program ends, so the getters can
// hold the result by reference.
const FixedFields& fixedFields (Layout layout)
{
    static const FixedFields none;
    static const FixedFields oneOn = makeOneOnFields();
    static const FixedFields zo = makeZivuvOzoruFields();
    static const FixedFields ra = makeRa60zFields();

    switch (layout)
    {
        case Layout::family1on:
            return oneOn;
        case Layout::zivuvOzoru:
            return zo;
        case Layout::ra60z:
            return ra;
        case Layout::none:
            break;
    }

    return none;
}

int messageByteOf (int streamBitIndex)
{
    int byteIndex = 0, bitIndex = 0;
    DoriPatchFieldTables::locateStreamBit (streamBitIndex, byteIndex, bitIndex);
    return byteIndex;
}
} // namespace

//==============================================================================
DoriPatchFieldTables::Layout DoriPatchFieldTables::getLayout (int deviceId)
{
    switch (deviceId)
    {
        case 0x63:
        case 0x64:
        case 0x65:
        case 0x66:
        case 0x71:
        case 0x73:
            return Layout::family1on;
        case 0x58:
        case 0x61:
            return Layout::zivuvOzoru;
        case 0x5F:
            return Layout::ra60z;
        default:
            return Layout::none;
    }
}

int DoriPatchFieldTables::getMessageLength (Layout layout)
{
    return fixedFields (layout).messageLength;
}

int DoriPatchFieldTables::getUnitCount (Layout layout)
{
    return fixedFields (layout).unitCount;
}

// Stream bit 144, the start of unit 1, is bit 0 of stream byte 18: group 2, position 4, hence
// message byte 5 + 8 x 2 + 1 + 4 = 26.
void DoriPatchFieldTables::locateStreamBit (int streamBitIndex, int& byteIndex, int& bitIndex)
{
    const auto streamByte = streamBitIndex / 8;
    const auto bit = streamBitIndex % 8;
    const auto group = streamByte / streamBytesPerGroup;
    const auto position = streamByte % streamBytesPerGroup;
    const auto highBitByte = payloadStart + groupBytes * group;

    if (bit < 7)
    {
        byteIndex = highBitByte + 1 + position;
        bitIndex = bit;
    }
    else
    {
        byteIndex = highBitByte;
        // The first stream byte of a group keeps its bit 7 in bit 6, the seventh in bit 0. Bit 7
        // of a message byte is never addressed, since SysEx data bytes must stay below 0x80.
        bitIndex = 6 - position;
    }
}

// Goes bit by bit, so a segment may cross byte and group borders. Parameter 1 of zoRecord in unit
// 0 gives {9, 0x60, -5}, {5, 0x08, -1}, {10, 0x7F, 3}, {5, 0x04, 8} and {11, 0x01, 11}; byte 5
// appears twice because its two bits need different shifts.
DoriPatchFieldTables::BitMap DoriPatchFieldTables::deriveMap (const std::vector<Segment>& segments)
{
    BitMap map;

    for (const auto& segment : segments)
    {
        for (int i = 0; i < segment.count; ++i)
        {
            int byteIndex = 0, bitIndex = 0;
            locateStreamBit (segment.streamBit + i, byteIndex, bitIndex);

            // A value bit of -1 needs no special case. Record bit 29 of the 1on in unit 0 gets
            // shift -1 - 5 = -6, the same as value bit 0 in bit 6, so both join in {9, 0x60, -6}:
            // reading shifts bit 5 out, and writing shifts a 0 into it.
            const auto shift = segment.valueBit + i - bitIndex;
            auto found =
                std::find_if (map.begin(), map.end(),
                              [&] (const BitTriple& t) { return t.byteIndex == byteIndex && t.shift == shift; });

            if (found != map.end())
                found->mask |= 1 << bitIndex;
            else
                map.push_back ({ byteIndex, 1 << bitIndex, shift });
        }
    }

    return map;
}

DoriPatchFieldTables::BitMap DoriPatchFieldTables::getUnitMap (Layout layout, int unit, int value)
{
    // The unit is checked against maxUnits, not the layout's own count. On the 1on, unit 5 would
    // cover stream bytes 90 to 107, where the fixed fields lie, so callers must stay below
    // getUnitCount.
    if (layout == Layout::none || unit < 0 || unit >= maxUnits || value < 0 || value >= valuesPerUnit)
        return {};

    const auto& record = layout == Layout::family1on ? oneOnRecord[value] : zoRecord[value];
    std::vector<Segment> segments;

    for (const auto& segment : record)
        segments.push_back ({ segment.valueBit, streamBitOfRecord (unit, segment.streamBit), segment.count });

    // The table supplies value bits 0 to 6, and this adds bit 7. Stream bit 4 x 144 + 127 = 703
    // lies in message byte 101, bit 3, giving {101, 0x08, 4}.
    if (layout == Layout::family1on && value == parameter9 && unit == oneOnFifthUnit)
        segments.push_back ({ 7, streamBitOfRecord (unit, oneOnAmpFlagBit), 1 });

    auto map = deriveMap (segments);

    // Added after deriveMap, which would compute an ordinary shift from a value bit, whereas this
    // triple must carry flagShift. In unit 0 it is message byte 23, mask 0x40.
    if (layout == Layout::zivuvOzoru && value == parameter8)
    {
        int byteIndex = 0, bitIndex = 0;
        locateStreamBit (streamBitOfRecord (unit, zoParameter8FlagBit), byteIndex, bitIndex);
        map.push_back ({ byteIndex, 1 << bitIndex, flagShift });
    }

    return map;
}

DoriPatchFieldTables::BitMap DoriPatchFieldTables::getPedalMap (Layout layout, int pedalValue)
{
    if (layout != Layout::family1on || pedalValue < 0 || pedalValue >= pedalValueCount)
        return {};

    return deriveMap (oneOnPedals[pedalValue]);
}

DoriPatchFieldTables::BitMap DoriPatchFieldTables::getEffectCountMap (Layout layout)
{
    return deriveMap (fixedFields (layout).effectCount);
}

DoriPatchFieldTables::BitMap DoriPatchFieldTables::getEditSlotMap (Layout layout)
{
    return deriveMap (fixedFields (layout).editSlot);
}

DoriPatchFieldTables::BitMap DoriPatchFieldTables::getVolumeMap (Layout layout)
{
    return deriveMap (fixedFields (layout).volume);
}

int DoriPatchFieldTables::getLimitFlagsPosition (Layout layout)
{
    const auto& fields = fixedFields (layout);
    // Bit 0 is asked for because it leads to the byte holding the low seven bits; bit 7 would lead
    // to the group's high-bit byte.
    return fields.limitStreamByte < 0 ? 0 : messageByteOf (streamBit (fields.limitStreamByte, 0));
}

int DoriPatchFieldTables::getCountPosition (Layout layout)
{
    const auto& fields = fixedFields (layout);
    // The count itself can spread over two message bytes: on the 1on its bits 0 and 1 lie in byte
    // 108, but bit 2 lies in byte 101. Use getEffectCountMap to read or write it.
    return fields.effectCount.empty() ? 0 : messageByteOf (fields.effectCount.front().streamBit);
}

std::array<int, DoriPatchFieldTables::nameLength> DoriPatchFieldTables::getNamePositions (Layout layout)
{
    std::array<int, nameLength> positions{};
    const auto& fields = fixedFields (layout);

    // Each character is located separately because high-bit bytes interrupt the run: on the 1on
    // the name takes bytes 121 to 124 and 126 to 131, skipping 125.
    if (fields.nameStreamByte >= 0)
        for (int i = 0; i < nameLength; ++i)
            positions[(size_t)i] = messageByteOf (streamBit (fields.nameStreamByte + i, 0));

    return positions;
}

int DoriPatchFieldTables::getAmpBytePosition (int unit)
{
    return messageByteOf (streamBitOfRecord (unit, ampByteRecordBit));
}

// Takes no layout and checks no range, so the caller must know that the model has the flag. Unit 0
// gives byte 21, mask 0x20.
DoriPatchFieldTables::BitTriple DoriPatchFieldTables::getAmpFlag (int unit)
{
    int byteIndex = 0, bitIndex = 0;
    locateStreamBit (streamBitOfRecord (unit, oneOnAmpFlagBit), byteIndex, bitIndex);
    return { byteIndex, 1 << bitIndex, flagShift };
}

} // namespace dori
