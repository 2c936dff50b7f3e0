/*
 * Tests DoriPatchData, which packs a patch's effects, name, edit slot, volume and pedal values
 * into the bytes of a pedal message and reads them back. A typical case attaches a codec to a
 * shared message and calls setEffects or setName, which rewrite that same message in place. It
 * then checks single bytes, or decodes a clone with a second codec, so that values still held by
 * the first cannot hide a packing error. Packing needs an attached message and a catalogue whose
 * empty patch has the same length, and an effect must be in the device's catalogue before a set
 * can be filled with it or decoded to it. The closing cases swap the small test catalogues for the
 * shipped ones.
 */
#include "ClassicPatchTestKit.h"

#include "common/app/BinResManager.h"
#include "editor/devices/classic/Dori1onEffectFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriZoEffectFactory.h"
#include "editor/model/KivEffectInfoSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using test::ClassicTestDevice;
using test::TestCatalogue;

const int allModels[] = { test::du50v, test::ra60z, test::ru70roz, test::z1ed,  test::z1are,
                          test::r1ad,  test::d1uva, test::v1idIV,  test::d1aduZ };

/** Widths of parameters 1 to 9 and the effect id bits that the layout maps. */
std::array<int, 9> paramBitsOf (int model)
{
    // The two layouts differ in parameter 3 (10 bits here, 11 below) and parameter 9 (7 bits here,
    // 8 below). The fifth 1on unit reads an eighth bit of parameter 9, which this table leaves
    // out, so callers that look at that unit must allow for it.
    if (test::is1onModel (model))
        return { 12, 11, 10, 8, 8, 8, 8, 9, 7 };

    return { 12, 11, 11, 8, 8, 8, 8, 9, 8 };
}

std::uint32_t idMaskOf (int model)
{
    // Bits 0 to 5, 8 to 10, 17 to 22 and 30, which is 0x407E073F. The 1on layout adds bits 6 and
    // 28, giving 0x507E077F. Bit 31 is in neither mask, so an id made from them stays positive as
    // an int.
    const std::uint32_t shared = 0x3F | 0x700 | (0x3Fu << 17) | (1u << 30);
    return test::is1onModel (model) ? shared | 0x40 | (1u << 28) : shared;
}

struct UnitSpec
{
    int id;
    int on;
    // May be shorter than the effect's parameter list; fillSet then leaves the remaining values as
    // the cloned catalogue entry has them.
    std::vector<int> params;
};

/** A set of copies of catalogue entries with the given values. */
void fillSet (dori::KivEffectInfoSet& set, const dori::KivEffectFactory& catalogue, const std::vector<UnitSpec>& units)
{
    // Units are appended, so the order of the list is the order of the units in the message, and a
    // set that already holds effects keeps them in front.
    for (const auto& unit : units)
    {
        const auto& entry = catalogue.getEffectInfo (unit.id);
        // An id missing from the catalogue is a mistake in the test itself. The assertion stops
        // only debug builds, so add the effect to the catalogue before calling this.
        jassert (entry != nullptr);

        // The catalogue's entry is shared by every unit that uses the id. Setting values on it
        // directly would make two units with the same effect overwrite each other.
        auto copy = entry->clone();
        copy->setOnState (unit.on);

        for (size_t i = 0; i < unit.params.size(); ++i)
            copy->setParamValue ((int)i, unit.params[i]);

        set.effects.push_back (copy);
    }
}

// Builds the text for failure messages, so that a failed round trip shows both sets value by value
// instead of just reporting that they differ.
std::string describe (const dori::KivEffectInfoSet& set)
{
    std::ostringstream text;
    text << "volume " << set.volume << ", pedal " << set.pedalTarget << "/" << set.pedalParameter << "/"
         << set.pedalMinimum << "/" << set.pedalMaximum << ";";

    for (const auto& effect : set.effects)
    {
        // The base is sticky on a stream: without std::dec the on state, the parameters and the
        // numbers of the following effects would come out in hexadecimal too.
        text << " [0x" << std::hex << effect->getId() << std::dec << " on " << effect->getOnState() << ":";

        for (int i = 0; i < effect->getNumParams(); ++i)
            text << " " << effect->getParamValue (i);

        text << "]";
    }

    return text.str();
}

/** What a fresh codec of the model makes of the bytes. */
struct Decoded
{
    dori::KivEffectInfoSet set;
    // A value that no decode is expected to give, so a codec that leaves the slot unwritten shows
    // up in the comparison.
    int editSlot = -100;
    juce::String name;
    int count = 0;
};

// The codec lives only for this call, so the result depends on the bytes and the device's
// catalogue and on nothing that an earlier pack left in another codec. That is how the tests tell
// what is in the message from what is merely remembered.
Decoded decode (ClassicTestDevice& device, const dori::KivRawPresetData& bytes)
{
    Decoded result;
    dori::DoriPatchData codec (&device);
    // The clone keeps the caller's const message apart from the codec, which holds on to the
    // object it is given and packs into it.
    codec.setRawData (dori::KivRawPresetData::clone (bytes));
    codec.getEffects (result.set, result.editSlot);
    result.name = codec.getName();
    result.count = codec.getEffectsCount();
    return result;
}

bool payloadIsSevenBit (const dori::KivRawPresetData& bytes)
{
    // The first and last bytes are skipped because they are the frame bytes 0xF0 and 0xF7, which
    // have bit 7 set by design. Between them a MIDI system exclusive message may carry only values
    // up to 0x7F. With two bytes or fewer the loop does not run and the result is true.
    for (int i = 1; i < bytes.size() - 1; ++i)
        if ((bytes[i] & 0x80) != 0)
            return false;

    return true;
}

/** A codec on a model attached to a copy of the model's empty patch. */
struct Attached
{
    explicit Attached (int model)
        : device (model)
        , codec (&device)
        , bytes (test::makeEmptyPatch (model))
    {
        // The codec and this struct share one message, so after a pack the tests see the new bytes
        // through bytes without asking the codec for them.
        codec.setRawData (bytes);
    }

    // Must stay declared before codec: members are built in declaration order and destroyed in
    // reverse, and the codec is given the address of this device.
    ClassicTestDevice device;
    dori::DoriPatchData codec;
    std::shared_ptr<dori::KivRawPresetData> bytes;
};

constexpr int bypass = 0;
// This id and the three below use only bits that idMaskOf maps for both layouts, here bits 0 and
// 21. An id with any other bit would lose it in the message and read back as a different effect.
constexpr int plainEffect = 0x00200001;
constexpr int ampWithDu50vDigit = 0x00400003;
constexpr int ampWithoutDu50vDigit = 0x00400004;
constexpr int bit5Effect = 0x00600020;

/** The named effects of the hand-written cases: nine full-width parameters each. */
void addNamedEffects (TestCatalogue& catalogue)
{
    // Parentheses matter: this is nine elements of 4095, while braces would make a vector of the
    // two elements 9 and 4095. The range is deliberately wider than most fields, such as the 8
    // bits of parameter 4, so that tests can hand the codec values that do not fit.
    const std::vector<int> nine (9, 4095);
    catalogue.addEffect (0, bypass, {});
    catalogue.addEffect (1, plainEffect, nine);
    // The two group 3 entries differ in id and in the last argument, 0x111 against 0x110. The
    // amplifier byte test expects different bytes for them with the same cabinet value.
    catalogue.addEffect (3, ampWithDu50vDigit, nine, 0x111);
    catalogue.addEffect (3, ampWithoutDu50vDigit, nine, 0x110);
    catalogue.addEffect (2, bit5Effect, nine);
}

/** Random effects whose ids use only the layout's mapped bits and whose ranges fill the fields. */
std::vector<int> addRandomEffects (TestCatalogue& catalogue, int model, std::mt19937& random)
{
    // Ids and ranges come from the same two tables that describe the layout, so whatever is drawn
    // here can be stored without loss and a round trip may be compared for equality.
    const auto widths = paramBitsOf (model);
    const auto mask = idMaskOf (model);
    std::vector<int> ids;

    const auto addWith = [&] (int group, int id, int paramCount, int version)
    {
        std::vector<int> maxima;

        for (int i = 0; i < paramCount; ++i)
        {
            // The largest value that fits the field: 12 bits give 4095 and 7 bits give 127.
            const auto full = (1 << widths[(size_t)i]) - 1;
            // About one parameter in four gets a smaller maximum, from 0 to full - 1. An 8-bit
            // field then ends somewhere from 0 to 254, so ranges that stop short of the field's
            // width are covered as well.
            maxima.push_back (random() % 4 == 0 ? (int)(random() % (std::uint32_t)full) : full);
        }

        catalogue.addEffect (group, id, maxima, version);
        ids.push_back (id);
    };

    addWith (0, 0, 0, 0x111);
    // An id with every mapped bit set and nine parameters: the fullest record the layout can hold.
    addWith (1, (int)mask, 9, 0x111);

    // On a guitar 1on the amplifier flag is bit 7 of the fifth unit's ninth parameter: amplifiers there
    // have eight parameters, the cabinet last.
    const auto ampParams = test::is1onModel (model) ? 8 : 9;
    // The shifts give 0x00020002 and 0x00040004, whose bits are mapped in both layouts, so the
    // mask takes nothing away from these two ids.
    addWith (3, (int)((0x00010001u << 1) & mask), ampParams, 0x111);
    addWith (3, (int)((0x00020002u << 1) & mask), ampParams, 0x110);

    // Four entries are fixed above, so this adds twenty more. The loop counts ids rather than
    // attempts, because a draw may be rejected below.
    while (ids.size() < 24)
    {
        const auto id = (int)(random() & mask);

        // Zero is already the bypass effect, and a second entry for a known id would make it
        // unclear which ranges belong to it.
        if (id != 0 && catalogue.getEffectInfo (id) == nullptr)
        {
            // Group 3 is missing on purpose: amplifiers get flag bits of their own in the message,
            // so they are added above with a fixed parameter count. Group 0 is left to the bypass
            // effect.
            const int otherGroups[] = { 1, 2, 4, 5, 6 };
            addWith (otherGroups[random() % 5], id, (int)(random() % 10), 0x1111);
        }
    }

    return ids;
}

} // namespace

//==============================================================================
TEST (PackedPatchCodec, RandomEffectSetsPackAndUnpackIdenticallyOnEveryModel)
{
    // The fixed seed makes a build draw the same patches in each run, so a reported round can be
    // repeated. One generator serves all models, so changing the number of draws for one model
    // changes the patches of the models after it.
    std::mt19937 random (20240611);

    for (const auto model : allModels)
    {
        SCOPED_TRACE ("model 0x" + juce::String::toHexString (model).toStdString());

        ClassicTestDevice device (model);
        const auto ids = addRandomEffects (*device.catalogue, model, random);
        const auto units = test::unitCountOf (model);

        for (int round = 0; round < 300; ++round)
        {
            dori::KivEffectInfoSet set;
            // At least one unit, because an empty set is packed as one bypass unit and would not
            // read back equal.
            const auto count = 1 + (int)(random() % (std::uint32_t)units);

            for (int i = 0; i < count; ++i)
            {
                const auto& entry = device.catalogue->getEffectInfo (ids[random() % ids.size()]);
                auto copy = entry->clone();
                copy->setOnState ((int)(random() % 2));

                // The modulus is the maximum plus one, so the maximum itself can be drawn. A
                // parameter whose maximum is 0 gives modulus 1 and the value 0.
                for (int p = 0; p < copy->getNumParams(); ++p)
                    copy->setParamValue (p, (int)(random() % (std::uint32_t) (copy->getParam (p)->getMax() + 1)));

                set.effects.push_back (copy);
            }

            // Volume and pedal values are drawn only for models whose message carries them.
            // Elsewhere they keep the set's initial values, since a decode could not give them
            // back.
            if (test::is1onModel (model))
                set.volume = (int)(random() % 128);

            if (test::hasExpressionPedalModel (model))
            {
                set.pedalTarget = (int)(random() % 16);
                set.pedalParameter = (int)(random() % 16);
                set.pedalMinimum = (int)(random() % 256);
                set.pedalMaximum = (int)(random() % 256);
            }

            // Always an index of an existing unit. How slots outside the set behave is covered by
            // the edit slot tests further down.
            const auto editSlot = (int)(random() % (std::uint32_t)count);

            auto bytes = test::makeEmptyPatch (model);
            dori::DoriPatchData codec (&device);
            codec.setRawData (bytes);
            codec.setEffects (set, editSlot);

            ASSERT_TRUE (payloadIsSevenBit (*bytes));
            ASSERT_EQ (bytes->size(), test::messageLengthOf (model));

            const auto decoded = decode (device, *bytes);

            // The assertion macros leave the test at the first failure, so one bad round does not
            // repeat itself for the remaining rounds and models.
            ASSERT_TRUE (decoded.set.isEqual (set)) << "round " << round << "\n  packed:   " << describe (set)
                                                    << "\n  unpacked: " << describe (decoded.set);

            // The 1on message has no edit-slot field: a fresh codec starts from the first unit.
            ASSERT_EQ (decoded.editSlot, test::is1onModel (model) ? 0 : editSlot);
            ASSERT_EQ (decoded.name, "Empty");

            // Packing the same set again, or the decoded set, changes no byte.
            const auto before = *bytes;
            ASSERT_FALSE (codec.setEffects (set, editSlot));

            // A second codec attached to the same message decodes it first and then packs the
            // decoded set. This shows that decoding loses nothing that packing needs.
            dori::DoriPatchData other (&device);
            other.setRawData (bytes);
            ASSERT_FALSE (other.setEffects (decoded.set, decoded.editSlot));
            ASSERT_EQ (*bytes, before);
        }
    }
}

TEST (PackedPatchCodec, PackingAnUnchangedPatchReportsNoChange)
{
    for (const auto model : allModels)
    {
        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet set;
        // Nine different values, so a swap of two parameters could not go unnoticed as it would
        // with equal ones.
        fillSet (set, *patch.device.catalogue, { { plainEffect, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } } });

        // The result tells whether any byte of the message changed. The first pack turns the empty
        // patch into a new one and returns true; the same set again gives the same bytes and
        // returns false, as do update and pack called directly.
        EXPECT_TRUE (patch.codec.setEffects (set, 0));
        EXPECT_FALSE (patch.codec.setEffects (set, 0));
        EXPECT_FALSE (patch.codec.update());
        EXPECT_FALSE (patch.codec.pack());

        dori::KivEffectInfoSet changed;
        // Only the ninth parameter differs, 10 instead of 9, and that alone must count as a
        // change.
        fillSet (changed, *patch.device.catalogue, { { plainEffect, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 10 } } });
        EXPECT_TRUE (patch.codec.setEffects (changed, 0));
    }
}

TEST (PackedPatchCodec, NamesKeepTenCharactersPaddedWithSpaces)
{
    struct Case
    {
        juce::String name;
        const char* bytes; // the ten name characters in the message
        juce::String unpacked;
    };

    // The message holds bytes, so the limit of ten and the replacement by spaces apply to the
    // UTF-8 bytes of the name. Reading trims spaces at the end but keeps those at the start: "Caf"
    // with two replaced bytes comes back as "Caf", while the same two bytes in front of the x come
    // back as two leading spaces.
    const Case cases[] = {
        { "AB", "AB        ", "AB" },
        { "Ten Chars!", "Ten Chars!", "Ten Chars!" },
        { "Eleven Char", "Eleven Cha", "Eleven Cha" },
        { "  lead", "  lead    ", "  lead" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9"), "Caf       ", "Caf" }, // two UTF-8 bytes, two spaces
        { juce::String::fromUTF8 ("\xc3\xa9x"), "  x       ", "  x" },
        { "tab\there", "tab here  ", "tab here" },
        { "", "          ", "" },
    };

    for (const auto model : { test::z1ed, test::du50v, test::ra60z })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name.toStdString());

            Attached patch (model);
            patch.codec.setName (c.name);

            // The name characters need not lie side by side in the message, so the codec is asked
            // for their positions. They are read in name order and compared with all ten expected
            // characters, padding included.
            const auto positions = patch.codec.getNamePositions();
            std::string written;

            for (const auto position : positions)
                written += (char)(*patch.bytes)[position];

            EXPECT_EQ (written, c.bytes);
            EXPECT_EQ (decode (patch.device, *patch.bytes).name, c.unpacked);
        }
    }
}

TEST (PackedPatchCodec, SettingTheCurrentNameDoesNotPack)
{
    Attached patch (test::r1ad);
    ASSERT_EQ (patch.codec.getName(), "Empty");

    // A bit that a pack would take back from the empty patch.
    patch.bytes->set (50, 0x55);
    const auto before = *patch.bytes;

    // An equal name returns before any packing, so the byte changed by hand survives. The
    // comparison is case sensitive: "empty" below is a new name and does pack.
    patch.codec.setName ("Empty");
    EXPECT_EQ (*patch.bytes, before);

    patch.codec.setName ("empty");
    EXPECT_NE (*patch.bytes, before);
    EXPECT_EQ (decode (patch.device, *patch.bytes).name, "empty");
}

TEST (PackedPatchCodec, AnEmptySetPacksAsOneBypassUnitSwitchedOn)
{
    for (const auto model : allModels)
    {
        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet filled;
        // Starts from two units with slot 1, both switched off, so that the count, the slot and
        // the on state each have to change when the empty set is packed.
        fillSet (filled, *patch.device.catalogue, { { plainEffect, 0, {} }, { plainEffect, 0, {} } });
        patch.codec.setEffects (filled, 1);

        const dori::KivEffectInfoSet empty;
        EXPECT_TRUE (patch.codec.setEffects (empty, 1));
        // Slot 1 was asked for, but only one unit is left, so the codec falls back to the first.
        EXPECT_EQ (patch.codec.getEditSlot(), 0);

        const auto decoded = decode (patch.device, *patch.bytes);
        ASSERT_EQ (decoded.set.effects.size(), 1u);
        // The unit is made by the codec, not taken from the set. It can be decoded here because
        // the bypass effect is in the catalogue.
        EXPECT_EQ (decoded.set.effects[0]->getId(), bypass);
        EXPECT_EQ (decoded.set.effects[0]->getOnState(), 1);
        EXPECT_EQ (decoded.count, 1);
    }
}

TEST (PackedPatchCodec, ACountOfZeroGivesAnEmptySetAndPacksBackAsOne)
{
    struct Case
    {
        int model;
        int byteIndex;
        int countBits;
    };

    // Each case names the byte and the bits to clear so that the unit count reads as zero. The
    // DU-50V and RA-60Z keep theirs under 0x1C but in different bytes, 130 and 89.
    for (const auto& c :
         { Case{ test::d1uva, 108, 0x60 }, Case{ test::du50v, 130, 0x1C }, Case{ test::ra60z, 89, 0x1C } })
    {
        auto bytes = test::makeEmptyPatch (c.model);
        bytes->set (c.byteIndex, (juce::uint8) ((*bytes)[c.byteIndex] & ~c.countBits));

        ClassicTestDevice device (c.model);
        addNamedEffects (*device.catalogue);
        dori::DoriPatchData codec (&device);
        codec.setRawData (bytes);

        dori::KivEffectInfoSet set;
        int slot = -5;
        codec.getEffects (set, slot);
        EXPECT_EQ (codec.getEffectsCount(), 0);
        EXPECT_TRUE (set.effects.empty());

        // The new name forces a pack. The codec then writes a count of one, so a message with a
        // count of zero is never written back as such.
        codec.setName ("Renamed");
        EXPECT_EQ (decode (device, *bytes).count, 1);
    }
}

TEST (PackedPatchCodec, ZivuvOzoruEditSlotIsStoredCountedFromTheLastUnit)
{
    struct Case
    {
        int model;
        int editSlot;
        int stored;
    };

    // Stored bits: bit 6 of the limit byte, then the high-bit byte, then bit 0 of the count byte (DU-50V).
    const auto storedOf = [] (int model, const dori::KivRawPresetData& b)
    {
        if (model == test::ra60z)
            return ((b[88] >> 6) & 1) | (((b[85] >> 4) & 1) << 1);

        return ((b[129] >> 6) & 1) | (((b[125] >> 3) & 1) << 1) | ((b[130] & 1) << 2);
    };

    // The stored value is the last unit's index minus the slot. With six units slot 5 gives 0 and
    // slot 2 gives 3; with the four units of the RA-60Z slot 0 gives 3.
    const Case cases[] = { { test::ra60z, 0, 3 },
                           { test::ra60z, 3, 0 },
                           { test::du50v, 5, 0 },
                           { test::du50v, 0, 5 },
                           { test::ru70roz, 2, 3 } };

    for (const auto& c : cases)
    {
        Attached patch (c.model);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet set;
        // Only four units are filled, yet slot 5 of the DU-50V must come back as 5. In this family
        // the slot is not limited to the number of effects, unlike on the 1on models.
        fillSet (set, *patch.device.catalogue, std::vector<UnitSpec> (4, { plainEffect, 1, {} }));
        patch.codec.setEffects (set, c.editSlot);

        EXPECT_EQ (storedOf (c.model, *patch.bytes), c.stored) << c.model << " slot " << c.editSlot;
        EXPECT_EQ (decode (patch.device, *patch.bytes).editSlot, c.editSlot);
    }
}

TEST (PackedPatchCodec, OneOnEditSlotLivesInTheCodecLimitedToTheEffectCount)
{
    Attached patch (test::z1ed);
    addNamedEffects (*patch.device.catalogue);

    dori::KivEffectInfoSet set;
    fillSet (set, *patch.device.catalogue, std::vector<UnitSpec> (3, { plainEffect, 1, {} }));

    // With three effects the upper limit is 3, the count itself and not the last index 2, so 7
    // becomes 3. A negative slot becomes 0.
    for (const auto& [given, read] : { std::pair{ 7, 3 }, std::pair{ -1, 0 }, std::pair{ 2, 2 } })
    {
        patch.codec.setEffects (set, given);
        // Decoding the message again must not reset the slot, because the 1on message has no field
        // that could supply it.
        patch.codec.unpack();
        EXPECT_EQ (patch.codec.getEditSlot(), read) << given;
    }
}

TEST (PackedPatchCodec, ZivuvOzoruAmplifierByteFollowsTheCabinetChoice)
{
    struct Case
    {
        int model;
        int effect;
        int cabinet;
        int unit;
        int ampByte;
    };

    // A cabinet of 0 leaves the byte at 0x00. Any other value sets 0x40, and the effect without
    // the digit adds 0x10. In these cases 0x01 joins for 64 and 193, where bits 4 and 5 of the
    // cabinet are clear, and not for 96, 16 and 112, where at least one of them is set.
    const Case cases[] = {
        { test::du50v, ampWithoutDu50vDigit, 64, 0, 0x51 },    { test::du50v, ampWithoutDu50vDigit, 96, 1, 0x50 },
        { test::du50v, ampWithoutDu50vDigit, 0, 2, 0x00 },     { test::ru70roz, ampWithoutDu50vDigit, 16, 5, 0x50 },
        { test::ru70roz, ampWithoutDu50vDigit, 193, 4, 0x51 }, { test::du50v, ampWithDu50vDigit, 64, 3, 0x40 },
        { test::du50v, ampWithDu50vDigit, 0, 0, 0x00 },        { test::ra60z, ampWithoutDu50vDigit, 112, 3, 0x50 },
        { test::ra60z, ampWithDu50vDigit, 1, 1, 0x40 },
    };

    // One byte for each unit, indexed by unit. The gaps between them are uneven, so the positions
    // are listed rather than calculated.
    const int ampBytes[] = { 23, 43, 64, 84, 105, 126 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (
            juce::String::formatted ("model %x cabinet %d unit %d", c.model, c.cabinet, c.unit).toStdString());

        Attached patch (c.model);
        addNamedEffects (*patch.device.catalogue);

        // Fills the units in front of the tested one with a plain effect that is switched off and
        // whose values are zero, so the amplifier lands exactly at index c.unit.
        std::vector<UnitSpec> units ((size_t)c.unit + 1, { plainEffect, 0, {} });
        units.back() = { c.effect, 1, { 0, 0, 0, 0, 0, 0, 0, c.cabinet, 0 } };

        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue, units);
        patch.codec.setEffects (set, 0);

        EXPECT_EQ ((*patch.bytes)[ampBytes[c.unit]], c.ampByte);
        EXPECT_TRUE (decode (patch.device, *patch.bytes).set.isEqual (set));
    }
}

TEST (PackedPatchCodec, DU50vParameter8FlagIsSetForAnyEffectButNotOnTheRA60z)
{
    // A plain effect with a parameter 8 of 3 sets 0x40 in the first unit's byte on the DU-50V. On
    // the RA-60Z the same bit is set only for amplifiers, as the cases above show.
    for (const auto& [model, expected] : { std::pair{ test::du50v, 0x40 }, std::pair{ test::ra60z, 0x00 } })
    {
        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue, { { plainEffect, 1, { 0, 0, 0, 0, 0, 0, 0, 3, 0 } } });
        patch.codec.setEffects (set, 0);
        EXPECT_EQ ((*patch.bytes)[23] & 0x40, expected);

        // Packing a zero afterwards must take the flag away again, so it follows the present value
        // and does not stay from the previous pack.
        dori::KivEffectInfoSet cleared;
        fillSet (cleared, *patch.device.catalogue, { { plainEffect, 1, {} } });
        patch.codec.setEffects (cleared, 0);
        EXPECT_EQ ((*patch.bytes)[23] & 0x40, 0);
    }
}

TEST (PackedPatchCodec, GuitarOneOnAmplifierFlagFollowsTheCabinetAndBassModelsLeaveIt)
{
    // The cabinet is parameter 8. On the guitar models any value except 0 sets the flag, be it 1
    // or 500; on the two bass models the same byte stays clear whatever the cabinet is.
    for (const auto& [model, cabinet, flagSet] :
         { std::tuple{ test::z1ed, 1, true }, std::tuple{ test::z1ed, 0, false }, std::tuple{ test::d1aduZ, 500, true },
           std::tuple{ test::r1ad, 1, false }, std::tuple{ test::d1uva, 7, false } })
    {
        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        // Unit index 2: flag in byte 61, mask 0x10.
        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue,
                 { { plainEffect, 0, {} },
                   { plainEffect, 0, {} },
                   { ampWithoutDu50vDigit, 1, { 0, 0, 0, 0, 0, 0, 0, cabinet, 0 } } });
        patch.codec.setEffects (set, 0);

        EXPECT_EQ (((*patch.bytes)[61] & 0x10) != 0, flagSet) << model << " cabinet " << cabinet;
    }

    // In the fifth unit the flag is also bit 7 of parameter 9: a read gives it back there.
    Attached patch (test::z1ed);
    addNamedEffects (*patch.device.catalogue);

    dori::KivEffectInfoSet set;
    fillSet (set, *patch.device.catalogue,
             { { plainEffect, 0, {} },
               { plainEffect, 0, {} },
               { plainEffect, 0, {} },
               { plainEffect, 0, {} },
               { ampWithoutDu50vDigit, 1, { 0, 0, 0, 0, 0, 0, 0, 2, 5 } } });
    patch.codec.setEffects (set, 0);

    // Parameter 9 was packed as 5, and the cabinet of 2 set the shared bit, so the value comes
    // back as 133. Code that compares a guitar 1on patch with its decoded form has to allow for
    // this.
    EXPECT_EQ (decode (patch.device, *patch.bytes).set.effects[4]->getParamValue (8), 5 + 128);
}

TEST (PackedPatchCodec, ValuesKeepTheirFieldWidthsInEveryUnit)
{
    struct Case
    {
        int model;
        int unit;
        int param; // 1 to 9
        int value;
        int readBack;
    };

    // A value that is too large loses its upper bits and is not limited to the maximum: 150 in a
    // 7-bit field becomes 150 - 128 = 22, and 4096 in 12 bits becomes 0. The fifth 1on unit keeps
    // 150, since its parameter 9 has an eighth bit.
    const Case cases[] = {
        { test::du50v, 0, 1, 4095, 4095 }, { test::du50v, 0, 1, 4096, 0 },    { test::ra60z, 3, 1, 4095, 4095 },
        { test::du50v, 4, 9, 4, 4 },       { test::du50v, 4, 9, 200, 200 },   { test::z1ed, 4, 9, 150, 150 },
        { test::z1ed, 0, 9, 150, 22 },     { test::r1ad, 3, 9, 150, 22 },     { test::z1ed, 2, 3, 1023, 1023 },
        { test::z1ed, 2, 3, 1024, 0 },     { test::du50v, 2, 3, 2047, 2047 }, { test::d1uva, 1, 8, 511, 511 },
        { test::ru70roz, 5, 8, 512, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (
            juce::String::formatted ("model %x unit %d parameter %d value %d", c.model, c.unit, c.param, c.value)
                .toStdString());

        Attached patch (c.model);
        addNamedEffects (*patch.device.catalogue);

        std::vector<UnitSpec> units ((size_t)c.unit + 1, { plainEffect, 0, {} });
        // Sized to nine first, because the next line writes by index. Parameters are counted from
        // 1 in the table and from 0 in the vector.
        units.back().params.assign (9, 0);
        units.back().params[(size_t)c.param - 1] = c.value;

        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue, units);
        patch.codec.setEffects (set, 0);

        const auto decoded = decode (patch.device, *patch.bytes);
        ASSERT_EQ ((int)decoded.set.effects.size(), c.unit + 1);
        EXPECT_EQ (decoded.set.effects.back()->getParamValue (c.param - 1), c.readBack);
    }

    // ZivuvOzoru parameter 1 of 4095 fills record bits 29 to 40; 4096 leaves them all clear.
    for (const auto& [value, set] : { std::pair{ 4095, true }, std::pair{ 4096, false } })
    {
        Attached patch (test::du50v);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet effects;
        fillSet (effects, *patch.device.catalogue, { { plainEffect, 0, { value } } });
        patch.codec.setEffects (effects, 0);

        // Twelve bits, one for each bit of parameter 1. Only the thirteenth bit of 4096 is set,
        // and it must not spill into a neighbouring field, nor may the value be capped to 4095.
        for (int bit = 29; bit <= 40; ++bit)
            EXPECT_EQ (test::isRecordBitSet (*patch.bytes, 0, bit), set) << "record bit " << bit;
    }
}

TEST (PackedPatchCodec, EffectIdsMadeOfMappedBitsReadBackInEveryUnit)
{
    for (const auto model : allModels)
    {
        SCOPED_TRACE ("model 0x" + juce::String::toHexString (model).toStdString());

        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        // Every mapped bit alone, and the bass amplifiers' bit 5 in the fourth unit.
        std::vector<int> ids;

        // Stops at bit 30, the highest one mapped, so 1 << bit never reaches the sign bit of an
        // int.
        for (int bit = 0; bit < 31; ++bit)
            if ((idMaskOf (model) & (1u << bit)) != 0)
                ids.push_back (1 << bit);

        ids.push_back ((int)idMaskOf (model));

        for (const auto id : ids)
            patch.device.catalogue->addEffect (4, id, {});

        // Each pass moves the list on by one unit. With the first id taken from every position in
        // turn, each id visits every unit except the fourth, which always holds bit5Effect.
        for (size_t first = 0; first < ids.size(); ++first)
        {
            std::vector<UnitSpec> units;

            for (int unit = 0; unit < test::unitCountOf (model); ++unit)
                units.push_back ({ unit == 3 ? bit5Effect : ids[(first + (size_t)unit) % ids.size()], 1, {} });

            dori::KivEffectInfoSet set;
            fillSet (set, *patch.device.catalogue, units);
            patch.codec.setEffects (set, 0);

            const auto decoded = decode (patch.device, *patch.bytes);
            EXPECT_TRUE (decoded.set.isEqual (set)) << describe (set) << "\n" << describe (decoded.set);
        }
    }
}

TEST (PackedPatchCodec, OneOnAlwaysZeroRecordBitsAreClearedWhateverTheDefaultHolds)
{
    Attached patch (test::z1are);
    addNamedEffects (*patch.device.catalogue);

    auto noisy = test::makeEmptyPatch (test::z1are);

    for (int unit = 0; unit < 5; ++unit)
        for (const auto bit : { 29, 42, 55 })
            test::setRecordBit (*noisy, unit, bit);

    // Replaced after the codec was attached to a clean message. The stray bits can therefore reach
    // the result only through the empty patch that a pack starts from, and the codec has to clear
    // them itself.
    patch.device.catalogue->emptyPatches[test::z1are] = noisy;

    dori::KivEffectInfoSet set;
    // The first three parameters get the largest values their 1on fields of 12, 11 and 10 bits can
    // hold, so clearing the three bits must not cost any of them a bit.
    fillSet (set, *patch.device.catalogue, std::vector<UnitSpec> (5, { plainEffect, 1, { 4095, 2047, 1023 } }));
    patch.codec.setEffects (set, 0);

    for (int unit = 0; unit < 5; ++unit)
        for (const auto bit : { 29, 42, 55 })
            EXPECT_FALSE (test::isRecordBitSet (*patch.bytes, unit, bit)) << "unit " << unit << " record bit " << bit;

    EXPECT_TRUE (decode (patch.device, *patch.bytes).set.isEqual (set));
}

TEST (PackedPatchCodec, VolumeIsWrittenAsItsLowSevenBits)
{
    // Only the low seven bits are stored: 200 is 128 + 72 and gives 72, 128 gives 0 and 255 gives
    // 127. Without the cut the eighth bit would run into the pedal target.
    for (const auto& [volume, byte] : { std::pair{ 0, 0x00 }, std::pair{ 120, 120 }, std::pair{ 127, 127 },
                                        std::pair{ 128, 0x00 }, std::pair{ 200, 72 }, std::pair{ 255, 127 } })
    {
        Attached patch (test::z1are);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue, { { plainEffect, 1, {} } });
        set.volume = volume;
        set.pedalTarget = 0; // pedal target bit 0 is the stream bit above the volume
        set.pedalMinimum = 0xFF;
        patch.codec.setEffects (set, 0);

        EXPECT_EQ ((*patch.bytes)[110], byte) << volume;
        EXPECT_TRUE (payloadIsSevenBit (*patch.bytes)) << volume;

        const auto decoded = decode (patch.device, *patch.bytes);
        EXPECT_EQ (decoded.set.volume, volume & 0x7F);
        EXPECT_EQ (decoded.set.pedalTarget, 0);
        EXPECT_EQ (decoded.set.pedalMinimum, 0xFF);
    }
}

TEST (PackedPatchCodec, ModelsWithoutExpressionPedalNeitherReadNorWritePedalValues)
{
    for (const auto model : { test::z1ed, test::r1ad, test::v1idIV })
    {
        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        // Pedal bytes as the pedal might hold them: a decode of this model must not see them.
        auto withPedal = test::makeEmptyPatch (model);
        withPedal->set (111, 0x7F);
        withPedal->set (112, 0x7F);
        // Both pedal bytes are full, but for these models the decoded value must still be 0.
        EXPECT_EQ (decode (patch.device, *withPedal).set.pedalMinimum, 0);

        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue, { { plainEffect, 1, {} } });
        set.pedalTarget = 9;
        set.pedalParameter = 9;
        set.pedalMinimum = 99;
        set.pedalMaximum = 99;
        patch.codec.setEffects (set, 0);

        const auto empty = test::makeEmptyPatch (model);

        // The bytes are compared with a fresh empty patch, so they must be exactly what the pack
        // started from although the set asks for other pedal values.
        for (const auto index : { 109, 111, 112, 115, 116 })
            EXPECT_EQ ((*patch.bytes)[index], (*empty)[index]) << "byte " << index;

        const auto decoded = decode (patch.device, *patch.bytes);
        EXPECT_EQ (decoded.set.pedalTarget + decoded.set.pedalParameter + decoded.set.pedalMinimum +
                       decoded.set.pedalMaximum,
                   0);
    }
}

TEST (PackedPatchCodec, ZivuvOzoruVolumeIsNotInTheMessage)
{
    Attached patch (test::du50v);
    addNamedEffects (*patch.device.catalogue);

    dori::KivEffectInfoSet set;
    fillSet (set, *patch.device.catalogue, { { plainEffect, 1, {} } });
    set.volume = 100;
    patch.codec.setEffects (set, 0);

    // The codec that was given the volume remembers it, while a new codec on the same bytes finds
    // none and reports 0. On these models the volume is lost when only the message is passed on.
    EXPECT_EQ (patch.codec.getVolume(), 100);
    EXPECT_EQ (decode (patch.device, *patch.bytes).set.volume, 0);
}

TEST (PackedPatchCodec, TheSameMessageAttachedAgainIsNotDecodedAgain)
{
    Attached patch (test::du50v);
    // Byte 137 holds the fifth character of the name, the y of "Empty". It is changed behind the
    // codec's back.
    patch.bytes->set (137, 'Z');

    // The codec recognises the message by the object and not by its content, so it keeps the
    // values it decoded before. Whoever edits the bytes directly has to call unpack or attach a
    // clone, as below, for the change to be seen.
    patch.codec.setRawData (patch.bytes);
    EXPECT_EQ (patch.codec.getName(), "Empty");

    patch.codec.setRawData (dori::KivRawPresetData::clone (*patch.bytes));
    EXPECT_EQ (patch.codec.getName(), "EmptZ");
}

TEST (PackedPatchCodec, ShortMessagesAreKeptButNotDecoded)
{
    for (const auto model : allModels)
    {
        const auto length = test::messageLengthOf (model);

        // Covers no bytes at all, a few bytes, half a message and the two lengths just below the
        // full one. One byte less than the family's length is already too short.
        for (const auto size : { 0, 1, 6, length / 2, length - 2, length - 1 })
        {
            SCOPED_TRACE (juce::String::formatted ("model %x size %d", model, size).toStdString());

            ClassicTestDevice device (model);
            addNamedEffects (*device.catalogue);
            dori::DoriPatchData codec (&device);

            // A decoded patch first, so that nothing of it may linger.
            codec.setRawData (test::makeEmptyPatch (model));
            ASSERT_EQ (codec.getName(), "Empty");

            const auto full = test::makeEmptyPatch (model);
            auto shortMessage = std::make_shared<dori::KivRawPresetData> (full->getRawDataPointer(), size);
            const auto before = *shortMessage;

            // Attaching the short message empties the name, the effects and the slot. Otherwise
            // the previous patch would seem to belong to the new message.
            codec.setRawData (shortMessage);
            EXPECT_EQ (codec.getName(), "");
            EXPECT_EQ (codec.getEffectsCount(), 0);

            dori::KivEffectInfoSet set;
            int slot = -5;
            codec.getEffects (set, slot);
            EXPECT_TRUE (set.effects.empty());
            EXPECT_EQ (slot, 0);

            // Edits are accepted, but none of them may pack: writing a full patch would run past
            // the end of the short message, so its bytes must stay as they were.
            codec.setName ("New");
            EXPECT_FALSE (codec.update());
            dori::KivEffectInfoSet one;
            fillSet (one, *device.catalogue, { { plainEffect, 1, {} } });
            EXPECT_FALSE (codec.setEffects (one, 0));
            EXPECT_EQ (*shortMessage, before);
            EXPECT_EQ (codec.getRawData(), shortMessage);
        }
    }
}

TEST (PackedPatchCodec, GarbageMessagesDecodeWithinTheFieldWidths)
{
    std::mt19937 random (7);

    for (const auto model : allModels)
    {
        ClassicTestDevice device (model);
        addNamedEffects (*device.catalogue);

        for (int round = 0; round < 50; ++round)
        {
            // The family's length or longer, every byte random (bit 7 included).
            const auto size = test::messageLengthOf (model) + (round % 5 == 0 ? (int)(random() % 40) : 0);
            auto garbage = std::make_shared<dori::KivRawPresetData>();

            for (int i = 0; i < size; ++i)
                garbage->add ((juce::uint8)random());

            dori::DoriPatchData codec (&device);
            codec.setRawData (garbage);

            EXPECT_LE (codec.getEffectsCount(), 7);
            EXPECT_LE (codec.getName().length(), 10);

            for (int unit = 0; unit < 6; ++unit)
            {
                EXPECT_EQ (codec.getEffectId (unit) & ~(int)idMaskOf (model), 0);
                EXPECT_LE (codec.isEffectOn (unit), 1);

                // The fifth 1on unit has an eighth bit of parameter 9.
                for (int p = 0; p < 9; ++p)
                    EXPECT_LT (codec.getParamValue (unit, p), 1 << (paramBitsOf (model)[(size_t)p] +
                                                                    (test::is1onModel (model) && unit == 4 && p == 8)));

                // Units that the model does not have read as 0 even though the bytes are random.
                // Neither number can be negative, so a sum of 0 means that both are 0.
                if (unit >= test::unitCountOf (model))
                {
                    EXPECT_EQ (codec.getEffectId (unit) + codec.isEffectOn (unit), 0);
                }
            }

            dori::KivEffectInfoSet set;
            int slot = -5;
            codec.getEffects (set, slot);
            // The slot field has at most three bits, so random bytes can give an index beyond the
            // effects in the set. Callers must check it before using it.
            EXPECT_GE (slot, 0);
            EXPECT_LT (slot, 8);

            // Written back through a message of the family's length, the patch is a valid message again.
            if (size == test::messageLengthOf (model))
            {
                codec.setName ("Clean");
                codec.setEffects (set, 0);
                // The pack begins with the empty patch, so the random bytes are replaced
                // throughout, frame bytes included, and no set eighth bit remains.
                EXPECT_TRUE (payloadIsSevenBit (*garbage));
                EXPECT_EQ ((*garbage)[0], 0xF0);
                EXPECT_EQ ((*garbage)[size - 1], 0xF7);
            }
        }
    }
}

TEST (PackedPatchCodec, WithoutAMessageTheFieldsAreKeptAndNothingPacks)
{
    ClassicTestDevice device (test::d1uva);
    addNamedEffects (*device.catalogue);
    dori::DoriPatchData codec (&device);

    // Before any message is attached the slot is -1; after a decode, even of a message that is too
    // short, it is 0 or more.
    EXPECT_EQ (codec.getEditSlot(), -1);
    codec.unpack();
    codec.setName ("Kept");
    EXPECT_EQ (codec.getName(), "Kept");

    dori::KivEffectInfoSet set;
    fillSet (set, *device.catalogue, { { plainEffect, 1, { 5 } } });
    set.volume = 90;
    // False means only that no byte was written. The fields have taken the new values all the
    // same, as the next checks show.
    EXPECT_FALSE (codec.setEffects (set, 0));
    EXPECT_FALSE (codec.update());
    EXPECT_EQ (codec.getEffectId (0), plainEffect);
    EXPECT_EQ (codec.getParamValue (0, 0), 5);
    EXPECT_EQ (codec.getVolume(), 90);
    // The codec gives up before it asks the catalogue for an empty patch, because without a
    // message there is nothing to write to.
    EXPECT_EQ (device.catalogue->defaultPatchRequests, 0);
}

TEST (PackedPatchCodec, PackRefusesWithoutAnEmptyPatchOfTheSameLength)
{
    struct Case
    {
        const char* what;
        std::shared_ptr<dori::KivRawPresetData> emptyPatch;
        bool catalogue;
    };

    // One byte too long, which is enough for the pack to refuse it.
    auto longer = test::makeEmptyPatch (test::r1ad);
    longer->add (0xF7);

    const Case cases[] = { { "no empty patch", nullptr, true },
                           { "empty patch of another length", longer, true },
                           { "no catalogue", test::makeEmptyPatch (test::r1ad), false } };

    for (const auto& c : cases)
    {
        Attached patch (test::r1ad);
        addNamedEffects (*patch.device.catalogue);
        patch.device.catalogue->emptyPatches[test::r1ad] = c.emptyPatch;

        // Takes the catalogue away from the device as the codec sees it. The catalogue member
        // still holds the test catalogue, which fillSet needs further down.
        if (! c.catalogue)
            patch.device.setCatalogue (nullptr);

        const auto before = *patch.bytes;
        // This tries to pack as well, so the final comparison of the bytes covers both setName and
        // setEffects.
        patch.codec.setName ("Other");

        dori::KivEffectInfoSet set;
        fillSet (set, *patch.device.catalogue, { { plainEffect, 1, {} } });
        EXPECT_FALSE (patch.codec.setEffects (set, 0)) << c.what;
        EXPECT_EQ (*patch.bytes, before) << c.what;
    }
}

TEST (PackedPatchCodec, UnknownEffectIdsStayInTheMessageButLeaveTheSet)
{
    Attached patch (test::ru70roz);
    addNamedEffects (*patch.device.catalogue);
    patch.device.catalogue->addEffect (5, 0x00000007, { 255 });

    dori::KivEffectInfoSet set;
    fillSet (set, *patch.device.catalogue,
             { { plainEffect, 1, { 1 } }, { 0x00000007, 1, { 2 } }, { plainEffect, 0, { 3 } } });

    // Decoded by a model whose catalogue lacks the middle effect.
    ClassicTestDevice reader (test::ru70roz);
    addNamedEffects (*reader.catalogue);
    patch.codec.setEffects (set, 0);

    dori::DoriPatchData codec (&reader);
    codec.setRawData (patch.bytes);
    // The codec's own fields still show all three units, so the unknown effect can be read by its
    // unit index and is not lost from the message.
    EXPECT_EQ (codec.getEffectsCount(), 3);
    EXPECT_EQ (codec.getEffectId (1), 0x00000007);

    dori::KivEffectInfoSet decoded;
    int slot = 0;
    codec.getEffects (decoded, slot);
    // The remaining effects close up: index 1 of the set is the third unit, whose value is 3. An
    // index into a decoded set is therefore not always a unit index.
    ASSERT_EQ (decoded.effects.size(), 2u);
    EXPECT_EQ (decoded.effects[0]->getParamValue (0), 1);
    EXPECT_EQ (decoded.effects[1]->getParamValue (0), 3);
}

TEST (PackedPatchCodec, ProcessingLimitMarksComeFromThePedalAndAPackClearsThem)
{
    Attached patch (test::du50v);
    addNamedEffects (*patch.device.catalogue);

    dori::KivEffectInfoSet set;
    fillSet (set, *patch.device.catalogue, std::vector<UnitSpec> (3, { plainEffect, 1, {} }));
    patch.codec.setEffects (set, 0);

    // The pedal marks the second unit.
    auto reported = dori::KivRawPresetData::clone (*patch.bytes);
    // The low six bits of byte 129 hold the marks, where 0x02 stands for the second unit. Bit 6 of
    // the same byte belongs to the edit slot, so only the mark is added.
    reported->set (129, (juce::uint8) ((*reported)[129] | 0x02));

    dori::DoriPatchData codec (&patch.device);
    codec.setRawData (reported);
    EXPECT_EQ (codec.getLimitFlags(), 0x02);

    dori::KivEffectInfoSet decoded;
    int slot = 0;
    codec.getEffects (decoded, slot);
    ASSERT_EQ (decoded.effects.size(), 3u);
    EXPECT_FALSE (decoded.effects[0]->isOverProcessingLimit());
    EXPECT_TRUE (decoded.effects[1]->isOverProcessingLimit());

    // A pack writes the empty patch's limit bits and forgets the pedal's.
    EXPECT_TRUE (codec.setEffects (decoded, 0));
    EXPECT_EQ (codec.getLimitFlags(), 0);
    // The mask leaves out bit 6, which holds part of the edit slot and may be set.
    EXPECT_EQ ((*reported)[129] & 0x3F, 0);
}

TEST (PackedPatchCodec, LargerSetsReachTheMessageUpToTheUnitCount)
{
    for (const auto model : { test::ra60z, test::z1ed })
    {
        Attached patch (model);
        addNamedEffects (*patch.device.catalogue);

        dori::KivEffectInfoSet set;
        // Seven effects are more than either model has units for: the RA-60Z takes four and the
        // 1on model five. The rest is dropped without an error, so a caller has to compare counts
        // to notice it.
        fillSet (set, *patch.device.catalogue, std::vector<UnitSpec> (7, { plainEffect, 1, { 9 } }));
        patch.codec.setEffects (set, 0);

        EXPECT_EQ (patch.codec.getEffectsCount(), test::unitCountOf (model));
        EXPECT_EQ ((int)decode (patch.device, *patch.bytes).set.effects.size(), test::unitCountOf (model));
    }
}

TEST (PackedPatchCodec, EveryEmptyPatchDecodesToEmptyWithOneBypassUnit)
{
    for (const auto model : allModels)
    {
        ClassicTestDevice device (model);
        addNamedEffects (*device.catalogue);

        const auto decoded = decode (device, *test::makeEmptyPatch (model));
        EXPECT_EQ (decoded.name, "Empty") << model;
        EXPECT_EQ (decoded.count, 1) << model;
        ASSERT_EQ (decoded.set.effects.size(), 1u);
        EXPECT_EQ (decoded.set.effects[0]->getId(), bypass);
        EXPECT_EQ (decoded.editSlot, 0);
    }
}

TEST (PackedPatchCodec, FamilyTestsFollowTheDeviceId)
{
    struct Case
    {
        int id;
        bool oneOn, guitar, zo, ra;
    };

    // In this table a guitar model is also a 1on model and the RA-60Z also belongs to the
    // ZivuvOzoru family, so code that treats the RA-60Z differently must test for it first. The id
    // 0x6E belongs to no family.
    const Case cases[] = {
        { test::z1ed, true, true, false, false },   { test::z1are, true, true, false, false },
        { test::r1ad, true, false, false, false },  { test::d1uva, true, false, false, false },
        { test::v1idIV, true, true, false, false }, { test::d1aduZ, true, true, false, false },
        { test::du50v, false, false, true, false }, { test::ru70roz, false, false, true, false },
        { test::ra60z, false, false, true, true },  { 0x6E, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        ClassicTestDevice device (c.id);
        const dori::DoriPatchData codec (&device);
        EXPECT_EQ (codec.is1on(), c.oneOn) << c.id;
        EXPECT_EQ (codec.isGuitar1on(), c.guitar) << c.id;
        EXPECT_EQ (codec.isZivuvOzoru(), c.zo) << c.id;
        EXPECT_EQ (codec.isRa60z(), c.ra) << c.id;
    }
}

TEST (PackedPatchCodec, ADeviceOfNoClassicFamilyDecodesNothingAndNeverPacks)
{
    ClassicTestDevice device (0x6E);
    dori::DoriPatchData codec (&device);

    // A complete DU-50V message, which would decode on its own model. That nothing is read from it
    // comes from the device id alone.
    auto bytes = test::makeEmptyPatch (test::du50v);
    const auto before = *bytes;
    codec.setRawData (bytes);

    EXPECT_EQ (codec.getName(), "");
    EXPECT_EQ (codec.getEffectsCount(), 0);
    EXPECT_FALSE (codec.update());
    codec.setName ("X");
    EXPECT_EQ (*bytes, before);
}

//==============================================================================
namespace
{
/** The shipped catalogues, read without their pictures (not needed to code patches). */
struct ShippedCatalogues
{
    ShippedCatalogues()
    {
        // The reader is set for the factory class as a whole, so it affects every factory while
        // this object lives. Create the object before the catalogues, and do not let two of them
        // overlap, since the first one destroyed would remove the reader of the other.
        dori::DoriEffectFactory::setResourceReader (
            [] (int id, juce::MemoryBlock& content) {
                // Answers false for the pictures without loading them; all other resources come
                // from the program's own.
                return id != dori::DoriEffectFactory::picturesResource && cmn::BinResManager::getResource (id, content);
            });
    }

    ~ShippedCatalogues() { dori::DoriEffectFactory::setResourceReader ({}); }

    static std::shared_ptr<dori::KivEffectFactory> make (ClassicTestDevice& device)
    {
        // The same split by family as in the codec: the catalogue has to fit the device, or its
        // ids and empty patch would belong to the other layout.
        if (test::is1onModel (device.getDeviceId()))
            return std::make_shared<dori::Dori1onEffectFactory> (&device);

        return std::make_shared<dori::DoriZoEffectFactory> (&device);
    }
};
} // namespace

TEST (PackedPatchCodec, TheShippedEmptyPatchesAreTheTabledOnesAndDecodeToEmpty)
{
    const ShippedCatalogues shipped;

    for (const auto model : allModels)
    {
        ClassicTestDevice device (model);
        device.setCatalogue (ShippedCatalogues::make (device));

        const auto emptyPatch = device.getEffectFactory()->createDefaultPatch (model);
        ASSERT_NE (emptyPatch, nullptr);
        // Links the test kit's table to the shipped data. The tests above pack onto the kit's
        // empty patches, so they say something about the real ones only while the two agree byte
        // for byte.
        EXPECT_EQ (*emptyPatch, *test::makeEmptyPatch (model)) << model;

        const auto decoded = decode (device, *emptyPatch);
        EXPECT_EQ (decoded.name, "Empty");
        ASSERT_EQ (decoded.set.effects.size(), 1u) << model;
        EXPECT_TRUE (decoded.set.effects[0]->isEmpty());
    }
}

TEST (PackedPatchCodec, RandomPatchesOfTheShippedCataloguesPackAndUnpackIdentically)
{
    const ShippedCatalogues shipped;
    std::mt19937 random (99);

    for (const auto model : allModels)
    {
        SCOPED_TRACE ("model 0x" + juce::String::toHexString (model).toStdString());

        ClassicTestDevice device (model);
        device.setFirmware ("1.30");
        device.setCatalogue (ShippedCatalogues::make (device));
        const auto& catalogue = *device.getEffectFactory();

        juce::Array<int> ids;
        catalogue.getVisibleEffectIds (ids);
        // Makes sure the bypass effect can be drawn. If it is in the list already, it is just
        // drawn a little more often.
        ids.add (0);
        // Stops here when a catalogue did not load properly. The ids are picked with a modulus of
        // this size, and tests on a handful of effects would prove little.
        ASSERT_GT (ids.size(), 10);

        for (int round = 0; round < 200; ++round)
        {
            dori::KivEffectInfoSet set;
            // What a decode should give. It equals the packed set except for the amplifier flag of
            // the fifth guitar 1on unit, so the codec is given set and the result is compared with
            // expected.
            dori::KivEffectInfoSet expected;
            const auto count = 1 + (int)(random() % (std::uint32_t)test::unitCountOf (model));

            for (int i = 0; i < count; ++i)
            {
                auto copy = catalogue.getEffectInfo (ids[(int)(random() % (std::uint32_t)ids.size())])->clone();
                copy->setOnState ((int)(random() % 2));

                for (int p = 0; p < copy->getNumParams(); ++p)
                    copy->setParamValue (p, (int)(random() % (std::uint32_t) (copy->getParam (p)->getMax() + 1)));

                set.effects.push_back (copy);

                // On the guitar 1on models the amplifier flag of the fifth unit is bit 7 of its ninth parameter.
                auto read = copy->clone();

                // All conditions are needed: other units have no eighth bit there, bass models
                // leave the flag alone, and a cabinet of 0 does not set it. The change goes into a
                // second clone, so the set that is packed keeps its original value.
                if (i == 4 && test::isGuitar1onModel (model) && catalogue.isAmpEffect (copy->getId()) &&
                    copy->getParamValue (7) != 0)
                    read->setParamValue (8, copy->getParamValue (8) | 0x80);

                expected.effects.push_back (read);
            }

            // Both sets get the same volume, from 0 to 120. The other models have no volume in the
            // message, so it stays at its initial value in both.
            if (test::is1onModel (model))
                expected.volume = set.volume = (int)(random() % 121);

            auto bytes = device.getEffectFactory()->createDefaultPatch (model);
            dori::DoriPatchData codec (&device);
            codec.setRawData (bytes);
            codec.setEffects (set, 0);

            const auto decoded = decode (device, *bytes);
            ASSERT_TRUE (decoded.set.isEqual (expected)) << "round " << round << "\n  packed:   " << describe (set)
                                                         << "\n  unpacked: " << describe (decoded.set);
            // Packs the original set and not the decoded one, so the shared flag bit must come out
            // the same each time.
            ASSERT_FALSE (codec.setEffects (set, 0));
        }
    }
}
