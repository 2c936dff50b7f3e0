/*
 * Builds empty patches for the classic models and gives tests an effect catalogue and a device
 * that need neither catalogue files nor MIDI. Predicates on the device id choose the message
 * length, the unit count and the byte table. Two inverse functions translate between message bits
 * and the unpacked bit stream, and the record helpers use one of them to reach a unit's bit in
 * place. The device creates its catalogue with itself as owner; the catalogue hands out a copy of
 * a patch the test stored, or else a newly built one.
 */
#pragma once

#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace test
{

/** The classic models by SysEx device id. */
enum ClassicModel
{
    // The enum is unscoped so that these names compare with plain int ids without casts.
    du50v = 0x58,
    ra60z = 0x5F,
    ru70roz = 0x61,
    z1ed = 0x63,
    z1are = 0x64,
    r1ad = 0x65,
    d1uva = 0x66,
    v1idIV = 0x71,
    d1aduZ = 0x73
};

// These six ids share one length, unit count and byte table. A model added to the enum but not
// here gets the 146-byte, six-unit answers below.
inline bool is1onModel (int id)
{
    return id == z1ed || id == z1are || id == r1ad || id == d1uva || id == v1idIV || id == d1aduZ;
}

// This is is1onModel without r1ad and d1uva, the two whose empty patch differs.
inline bool isGuitar1onModel (int id)
{
    return id == z1ed || id == z1are || id == v1idIV || id == d1aduZ;
}

inline bool hasExpressionPedalModel (int id)
{
    return id == z1are || id == d1uva || id == d1aduZ;
}

// The last branch takes any remaining id, so an unknown one also yields 146, although
// makeEmptyPatch returns null for it.
inline int messageLengthOf (int id)
{
    return is1onModel (id) ? 134 : (id == ra60z ? 105 : 146);
}

inline int unitCountOf (int id)
{
    return is1onModel (id) ? 5 : (id == ra60z ? 4 : 6);
}

/** The built-in empty patch of a model, written out from its byte table (every byte not listed is 0). */
inline std::shared_ptr<dori::KivRawPresetData> makeEmptyPatch (int id)
{
    std::vector<std::pair<int, int>> bytes;
    // The lengths set below must agree with messageLengthOf, which states them a second time.
    int length = 0;

    if (is1onModel (id))
    {
        length = 134;
        bytes = { { 0, 0xF0 },   { 1, 0x52 },   { 3, id },     { 4, 0x28 },   { 6, 0x01 },   { 26, 0x01 },
                  { 47, 0x01 },  { 67, 0x01 },  { 88, 0x01 },  { 108, 0x20 }, { 110, 0x64 }, { 121, 0x45 },
                  { 122, 0x6D }, { 123, 0x70 }, { 124, 0x74 }, { 126, 0x79 }, { 127, 0x20 }, { 128, 0x20 },
                  { 129, 0x20 }, { 130, 0x20 }, { 131, 0x20 }, { 133, 0xF7 } };

        if (id == r1ad || id == d1uva)
        {
            // Index 110 is already listed as 0x64. Pairs are applied in order, so this later one
            // wins and the byte ends as 0x32.
            bytes.push_back ({ 110, 0x32 });
            bytes.push_back ({ 111, 0x04 });
            bytes.push_back ({ 115, 0x20 });
            bytes.push_back ({ 116, 0x03 });
        }
    }
    else if (id == du50v || id == ru70roz)
    {
        length = 146;
        bytes = { { 0, 0xF0 },   { 1, 0x52 },   { 3, id },     { 4, 0x28 },   { 26, 0x01 },
                  { 67, 0x01 },  { 129, 0x40 }, { 130, 0x05 }, { 131, 0x0F }, { 132, 0x45 },
                  { 134, 0x6D }, { 135, 0x70 }, { 136, 0x74 }, { 137, 0x79 }, { 138, 0x20 },
                  { 139, 0x20 }, { 140, 0x20 }, { 142, 0x20 }, { 143, 0x20 }, { 145, 0xF7 } };
    }
    else if (id == ra60z)
    {
        length = 105;
        bytes = { { 0, 0xF0 },  { 1, 0x52 },  { 3, 0x5F },   { 4, 0x28 },   { 6, 0x01 },  { 26, 0x01 },
                  { 47, 0x01 }, { 67, 0x01 }, { 85, 0x10 },  { 88, 0x40 },  { 89, 0x04 }, { 90, 0x0F },
                  { 91, 0x45 }, { 92, 0x6D }, { 94, 0x70 },  { 95, 0x74 },  { 96, 0x79 }, { 97, 0x20 },
                  { 98, 0x20 }, { 99, 0x20 }, { 100, 0x20 }, { 102, 0x20 }, { 104, 0xF7 } };
    }
    else
    {
        return {};
    }

    auto patch = std::make_shared<dori::KivRawPresetData>();
    // The zeros go in first, so the loop below only overwrites positions that exist.
    patch->insertMultiple (0, 0, length);

    for (const auto& [index, value] : bytes)
        patch->set (index, (juce::uint8)value);

    return patch;
}

//==============================================================================
/** The packing rule seen from the message side: the stream bit that a message byte's bit carries. */
inline int streamBitOfMessageBit (int byteIndex, int bit)
{
    // From byte 5 on, the message runs in groups of eight: a lead byte with the top bits of seven
    // stream bytes, then their low seven bits. Byte 7 has offset 2, so its bit 0 is stream bit (0
    // + 2 - 1) * 8 = 8. The byte index must be at least 5 and the bit 0 to 6.
    const auto offset = byteIndex - 5;
    const auto group = offset / 8;
    const auto position = offset % 8;

    // The lead byte counts downwards: bit 6 belongs to the group's first stream byte and bit 0 to
    // its seventh. Byte 5, bit 6 gives stream bit 7.
    if (position == 0)
        return (7 * group + (6 - bit)) * 8 + 7;

    return (7 * group + position - 1) * 8 + bit;
}

/** The message byte and mask of a stream bit. */
inline std::pair<int, int> messageBitOfStreamBit (int streamBit)
{
    // This undoes streamBitOfMessageBit, so the two must change together. Stream bit 144 is bit 0
    // of stream byte 18, in group 2 at position 4, and lands in message byte 5 + 16 + 1 + 4 = 26
    // with mask 1.
    const auto streamByte = streamBit / 8;
    const auto bit = streamBit % 8;
    const auto group = streamByte / 7;
    const auto position = streamByte % 7;

    if (bit == 7)
        return { 5 + 8 * group, 1 << (6 - position) };

    return { 5 + 8 * group + 1 + position, 1 << bit };
}

// Unit records lie end to end, 144 stream bits each. Nothing checks recordBit, so 144 would read
// the first bit of the next unit.
inline bool isRecordBitSet (const dori::KivRawPresetData& message, int unit, int recordBit)
{
    const auto [byteIndex, mask] = messageBitOfStreamBit (144 * unit + recordBit);
    return (message[byteIndex] & mask) != 0;
}

// The mask is only ORed in, so this cannot clear a bit that is already set.
inline void setRecordBit (dori::KivRawPresetData& message, int unit, int recordBit)
{
    const auto [byteIndex, mask] = messageBitOfStreamBit (144 * unit + recordBit);
    message.set (byteIndex, (juce::uint8) (message[byteIndex] | mask));
}

//==============================================================================
/** A catalogue made in code: the tests name its effects; the empty patches are those of the byte tables
    unless a test replaces one.
*/
class TestCatalogue : public dori::KivEffectFactory
{
public:
    explicit TestCatalogue (dori::KivDevice* owner)
        : KivEffectFactory (owner)
    {
    }

    /** Adds a category (once) and an effect with parameters of the given highest raw values. */
    std::shared_ptr<dori::KivEffectInfo> addEffect (int groupId, int id, const std::vector<int>& maxima,
                                                    int versionMask = 0x1111)
    {
        // The reference lets a new group fill the map entry itself, so later calls with the same
        // id find it.
        auto& group = groupsById[groupId];

        if (group == nullptr)
        {
            group = std::make_shared<dori::KivGroupInfo> (groupId, "Group " + juce::String (groupId));
            groups.push_back (group);
        }

        // The effect receives a bare pointer; groupsById and groups keep the group alive.
        auto effect = std::make_shared<dori::KivEffectInfo> (group.get());
        effect->setId (id);
        effect->setName ("Effect " + juce::String::toHexString (id));
        effect->setVersion (versionMask);

        for (const auto maximum : maxima)
        {
            auto param = std::make_shared<dori::KivParamInfo>();
            param->setType (1);
            param->setMax (maximum);
            param->setDefault (0);
            effect->addParam (param);
        }

        // A repeated id replaces the entry in effects, while the group's list keeps both objects.
        group->effects.effects.push_back (effect);
        effects[id] = effect;
        return effect;
    }

    dori::KivEffectComp* createEffectComp (const std::shared_ptr<dori::KivEffectInfo>&) override { return nullptr; }

    std::shared_ptr<dori::KivRawPresetData> createDefaultPatch (int deviceId) override
    {
        ++defaultPatchRequests;
        // A model without an entry differs from one whose entry is null: the first falls through
        // to the byte table, the second yields no patch. A stored patch is cloned so that callers
        // cannot alter it.
        const auto found = emptyPatches.find (deviceId);

        if (found != emptyPatches.end())
            return found->second != nullptr ? dori::KivRawPresetData::clone (*found->second) : nullptr;

        return makeEmptyPatch (deviceId);
    }

    bool isCompatibleDevice (int) override { return false; }
    std::shared_ptr<dori::KivEffectProperties>
    createEffectProperties (const std::shared_ptr<dori::KivEffectInfo>&) override
    {
        return {};
    }
    std::shared_ptr<dori::KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock&) override { return {}; }
    juce::Result validatePatch (std::shared_ptr<dori::KivPresetInfo>&, bool) override { return juce::Result::ok(); }

    /** Replaces the empty patch of a model; an empty pointer makes the catalogue have none. */
    std::map<int, std::shared_ptr<dori::KivRawPresetData>> emptyPatches;
    int defaultPatchRequests = 0;

private:
    std::map<int, std::shared_ptr<dori::KivGroupInfo>> groupsById;
};

/** A classic model without a MIDI side, holding a test catalogue (no rank file is read for it). */
class ClassicTestDevice : public dori::KivDevice
{
public:
    explicit ClassicTestDevice (int id)
        : KivDevice (nullptr, "Test " + juce::String::toHexString (id), (juce::uint8)id)
    {
        // Both pointers share one object, so effects added through catalogue are seen through
        // effectFactory. After setCatalogue they differ, as only effectFactory changes.
        catalogue = std::make_shared<TestCatalogue> (this);
        effectFactory = catalogue;
    }

    // Dropping the base's reference here leaves the catalogue member as the device's last one.
    // That member is destroyed before the base part, so a catalogue held by nobody else goes while
    // its owner's base still exists.
    ~ClassicTestDevice() override { effectFactory.reset(); }

    bool hasExpressionPedal() const override { return hasExpressionPedalModel (getDeviceId()); }

    void setFirmware (const juce::String& text) { firmwareVersion = text; }

    /** Puts another catalogue in place (or none). */
    void setCatalogue (std::shared_ptr<dori::KivEffectFactory> replacement) { effectFactory = std::move (replacement); }

    std::shared_ptr<TestCatalogue> catalogue;
};

} // namespace test
