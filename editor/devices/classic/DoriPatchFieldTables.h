#pragma once

#include <array>
#include <vector>

namespace dori
{

/** Where every value of a classic patch lies in its SysEx message: the 1on layout (Z1ed, Z1Are, R1ad, D1Uva,
    V1id-IV, D1Adu-Z), the ZivuvOzoru layout (DU-50V, RU-70ROZ) and the RA-60Z layout.

    The message carries a stream of 8-bit bytes in groups of eight message bytes: a high-bit byte followed
    by bits 0 to 6 of seven stream bytes. The tables here say which stream bits hold each value; the packing
    rule turns them into bit maps ({byte index, mask, shift} triples) that address the message bytes
    directly, so the codec never unpacks the message as a whole.

    This is a wire format shared with the pedals: every offset and width is binding.
*/
class DoriPatchFieldTables
{
public:
    /** The bits of one value held in one message byte: value bits = (byte AND mask) shifted left by shift
        (right by minus shift when negative). A flag triple (shift flagShift) is set when the value is
        nonzero, cleared when it is 0, and is never read.
    */
    struct BitTriple
    {
        int byteIndex;
        int mask;
        int shift;

        bool operator== (const BitTriple& other) const
        {
            return byteIndex == other.byteIndex && mask == other.mask && shift == other.shift;
        }

        bool operator!= (const BitTriple& other) const { return ! operator== (other); }
    };

    /** The triples of one value; they touch disjoint bits, so their order does not matter. */
    using BitMap = std::vector<BitTriple>;

    /** Value bits from consecutive stream bits: value bit valueBit + i comes from streamBit + i. A value bit
        of -1 marks a stream bit that is always written 0: reading drops it, writing clears it.
    */
    struct Segment
    {
        int valueBit;
        int streamBit;
        int count;
    };

    enum class Layout
    {
        none,
        family1on,
        zivuvOzoru,
        ra60z
    };

    static constexpr int flagShift = 65535;

    /** Every unit value: on, effect id, parameters 1 to 9. */
    static constexpr int valuesPerUnit = 11;
    static constexpr int onValue = 0;
    static constexpr int idValue = 1;
    static constexpr int firstParamValue = 2;
    static constexpr int maxParams = 9;

    /** Pedal target, pedal parameter, pedal minimum (pedal up), pedal maximum (pedal down). */
    static constexpr int pedalValueCount = 4;

    /** The most units of any layout; the codec always keeps this many. */
    static constexpr int maxUnits = 6;

    static constexpr int nameLength = 10;
    static constexpr int recordBits = 144;
    static constexpr int limitFlagsMask = 0x3F;

    /** The layout of the model with that SysEx device id; none for any other id. */
    static Layout getLayout (int deviceId);

    /** 134, 146 or 105; 0 for none. */
    static int getMessageLength (Layout layout);

    /** 5, 6 or 4; 0 for none. */
    static int getUnitCount (Layout layout);

    /** The message byte and bit (0 to 7) of a stream bit; bit 7 of a stream byte lies in the group's
        high-bit byte.
    */
    static void locateStreamBit (int streamBit, int& byteIndex, int& bitIndex);

    /** The bit map of the segments: value bits that land in one message byte with the same difference
        (value bit minus byte bit) form one triple, in the order of their first bit.
    */
    static BitMap deriveMap (const std::vector<Segment>& segments);

    /** The map of value (onValue, idValue, firstParamValue + n) of a unit 0 to 5; the ZivuvOzoru layout
        adds the flag triple of parameter 8. Units beyond the layout's own still get maps (past its end).
    */
    static BitMap getUnitMap (Layout layout, int unit, int value);

    /** The map of a pedal value (0 to 3); 1on layout only, empty otherwise. */
    static BitMap getPedalMap (Layout layout, int pedalValue);

    /** The three-bit effect count. */
    static BitMap getEffectCountMap (Layout layout);

    /** The stored edit slot (unit count minus 1 minus the edit slot); empty on the 1on, which has none. */
    static BitMap getEditSlotMap (Layout layout);

    /** The patch volume: 1on only, empty otherwise. Seven bits; the eighth stream bit is pedal target bit 0. */
    static BitMap getVolumeMap (Layout layout);

    /** The message byte of the processing-limit bits (read with limitFlagsMask); 0 for none. */
    static int getLimitFlagsPosition (Layout layout);

    /** The message byte of the effect count's lowest bit; 0 for none. */
    static int getCountPosition (Layout layout);

    /** The message bytes of the ten name characters, in name order; all 0 for none. */
    static std::array<int, nameLength> getNamePositions (Layout layout);

    /** ZivuvOzoru and RA-60Z: the message byte whose bits 0 to 6 are the amplifier byte of the unit. */
    static int getAmpBytePosition (int unit);

    /** Guitar 1on models: the amplifier flag of the unit, a flag triple. */
    static BitTriple getAmpFlag (int unit);

private:
    static int streamBitOfRecord (int unit, int recordBit) { return unit * recordBits + recordBit; }
};

} // namespace dori
