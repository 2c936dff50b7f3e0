/*
 * Reads a patch blob (a PTCF header, then the chunks TXJ1, TXE1, EDTB and PPRM) into a chain of
 * effects with a name, a description and a volume, and writes it back after an edit. parse()
 * collects everything in locals, takes catalogue clones for the header's ids, fills them from the
 * EDTB records and only then replaces the patch's own state. The setters change that state and
 * call rebuildRawData(), which has buildBlob() write the chunks in the order parse() expects. The
 * flag readable governs both directions: after a failed read the setters do nothing and the raw
 * bytes stay as they came. Unit numbers count from 1 and differ from chain positions once an
 * effect takes more than one unit.
 */
#include "editor/devices/nfour/ZxNPatchData.h"

#include "common/app/AppBase.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <juce_events/juce_events.h>

namespace dori
{

namespace
{
using Field = ZxNUtils::BitField;

// Each entry gives a byte, a mask and a shift, to the left when positive and to the right when
// negative. The on flag is bit 0 of the record.
const Field kUnitOnField{ { 0, 0x01, 0 } };
// The id has 29 bits: byte 0 gives bits 0 to 6, byte 1 bits 7 to 14, the top bit of byte 2 bit 15,
// its other seven bits 16 to 22, and byte 3 bits 23 to 28. Id 1 therefore lies in byte 0 as 0x02,
// beside the on bit.
const Field kUnitEffectIdField{ { 0, 0xFE, -1 }, { 1, 0xFF, 7 }, { 2, 0x7F, 16 }, { 2, 0x80, 8 }, { 3, 0x3F, 23 } };

// The position in the table is the parameter's index. The first five values have 12 bits (up to
// 4095), the next eleven have 8 (up to 255) and the last has 6 (up to 63).
const std::vector<Field>& unitParamFields()
{
    static const std::vector<Field> fields{
        { { 3, 0xC0, -6 }, { 4, 0xFF, 2 }, { 5, 0x03, 10 } },
        { { 5, 0xFC, -2 }, { 6, 0x3F, 6 } },
        { { 6, 0xC0, -6 }, { 7, 0xFF, 2 }, { 8, 0x03, 10 } },
        { { 8, 0xFC, -2 }, { 9, 0x3F, 6 } },
        { { 9, 0xC0, -6 }, { 10, 0xFF, 2 }, { 11, 0x03, 10 } },
        { { 11, 0xFC, -2 }, { 12, 0x03, 6 } },
        { { 12, 0xFC, -2 }, { 13, 0x03, 6 } },
        { { 13, 0xFC, -2 }, { 14, 0x03, 6 } },
        { { 14, 0xFC, -2 }, { 15, 0x03, 6 } },
        { { 15, 0xC0, -6 }, { 16, 0x3F, 2 } },
        { { 16, 0xC0, -6 }, { 17, 0x3F, 2 } },
        { { 17, 0xC0, -6 }, { 18, 0x3F, 2 } },
        { { 18, 0xC0, -6 }, { 19, 0x3F, 2 } },
        { { 20, 0xFC, -2 }, { 21, 0x03, 6 } },
        { { 21, 0xFC, -2 }, { 22, 0x03, 6 } },
        { { 22, 0xFC, -2 }, { 23, 0x03, 6 } },
        { { 23, 0xFC, -2 } },
    };
    return fields;
}

// Nine flags: byte 0 holds the first eight, the top bit of byte 1 the ninth, which is why
// parsePatchParams() stops at nine effects.
const Field kPprmLimitBitsField{ { 0, 0xFF, 0 }, { 1, 0x80, 1 } };
// Nine bits, one for each unit, with bit 0 for unit 1. It shares byte 6 with the rhythm field, so
// both must be written through their masks.
const Field kPprmLooperUnitField{ { 5, 0xE0, -5 }, { 6, 0x3F, 3 } };
const Field kPprmRhythmUnitField{ { 6, 0xC0, -6 }, { 7, 0x7F, 2 } };
// Seven bits, so 0 to 127: the lowest bit is the top of byte 7 and the other six lie in byte 8.
const Field kPprmVolumeField{ { 7, 0x80, -7 }, { 8, 0x3F, 1 } };

constexpr int unitSize = ZxNPatchData::unitRecordSize;
constexpr int pprmSize = ZxNPatchData::pprmSize;

int unitToMask (int unit)
{
    // Unit 1 gives 1, unit 3 gives 4 and unit 9 gives 256. Unit 0 means no such unit and gives an
    // empty mask, as does a number above 16.
    return unit > 0 && unit <= 16 ? 1 << (unit - 1) : 0;
}

juce::uint32 readU32 (const juce::uint8* at)
{
    // Put together byte by byte, lowest first, so neither the alignment of the pointer nor the
    // byte order of the machine matters. The caller must have checked that four bytes are there.
    return (juce::uint32)at[0] | ((juce::uint32)at[1] << 8) | ((juce::uint32)at[2] << 16) | ((juce::uint32)at[3] << 24);
}

void writeU32 (juce::uint8* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) (value >> (8 * i));
}

bool isN (juce::uint64 mask)
{
    // True for a mask with exactly one of the bits 0 to 3 set; a combination such as 3 does not
    // count. isFour() does the same for bits 4 to 7.
    return mask == 1 || mask == 2 || mask == 4 || mask == 8;
}

bool isFour (juce::uint64 mask)
{
    return mask == 16 || mask == 32 || mask == 64 || mask == 128;
}

/** One chunk found in a blob: its payload lies inside the blob (checked in 64 bits before it is used). */
struct Chunk
{
    const juce::uint8* payload = nullptr;
    juce::uint64 length = 0;
    juce::uint64 next = 0;
};

bool findChunk (const juce::uint8* data, juce::uint64 size, juce::uint64 at, const char* tag, Chunk& chunk)
{
    // The order of the tests matters: at is compared with size first, because size - at would wrap
    // round to a huge number if at lay past the end.
    if (at > size || size - at < 8 || memcmp (data + at, tag, 4) != 0)
        return false;

    const juce::uint64 length = readU32 (data + at + 4);

    // The length comes from the blob itself. It is compared with what is left after the 8 bytes of
    // tag and length, a subtraction the test above has made safe from wrapping.
    if (size - at - 8 < length)
        return false;

    chunk.payload = data + at + 8;
    chunk.length = length;
    // The offset just past the payload, where parse() looks for the following chunk. No gap
    // between chunks is allowed for.
    chunk.next = at + 8 + length;
    return true;
}

juce::String textOf (const juce::uint8* data, juce::uint64 length)
{
    // The length is capped before the cast, since a 32-bit chunk length can exceed what an int
    // holds.
    return ZxNUtils::stringFromBytes (data, (int)juce::jmin (length, (juce::uint64)0x7FFFFFFF));
}

std::function<void (const juce::String&)>& warningSink()
{
    // Created at the first call and shared by all patches of the program.
    static std::function<void (const juce::String&)> sink;
    return sink;
}
} // namespace

//==============================================================================
ZxNPatchData::ZxNPatchData (ZxNDevice* owner)
    : device (owner)
    , patchSize (owner != nullptr ? owner->getPatchDataSize() : ZxNDevice::defaultPatchDataSize)
    , maxUnits (owner != nullptr ? owner->getMaxEffects() : ZxNDevice::defaultMaxEffects)
    , familyType (owner != nullptr ? (juce::uint32)owner->getFamilyType() : 0)
    , modelMask (owner != nullptr ? owner->getModelMask() : 0)
{
    // A patch starts with one empty effect. Without a device or a catalogue there is none to
    // clone, and the chain starts with no entry at all.
    addEmptyEffect (effects);
}

ZxNPatchData::~ZxNPatchData() = default;

bool ZxNPatchData::isLooper (int effectId)
{
    return effectId == 0x1f000010 || effectId == 0x1f000020 || effectId == 0x1f000030 || effectId == 0x1f000040;
}

std::shared_ptr<KivEffectFactory> ZxNPatchData::getCatalogue() const
{
    return device != nullptr ? device->getEffectFactory() : nullptr;
}

const std::shared_ptr<KivEffectInfo>& ZxNPatchData::getCatalogueEffect (int id) const
{
    // Gives the returned reference something lasting to refer to when there is no catalogue.
    static const std::shared_ptr<KivEffectInfo> none;
    const auto catalogue = getCatalogue();
    return catalogue != nullptr ? catalogue->getEffectInfo (id) : none;
}

std::shared_ptr<KivEffectInfo> ZxNPatchData::makeEmptyEffect() const
{
    // Id 0 is the catalogue's empty effect. It is cloned so that each chain owns its entry and an
    // edit does not reach the catalogue.
    const auto& empty = getCatalogueEffect (0);
    return empty != nullptr ? empty->clone() : nullptr;
}

void ZxNPatchData::addEmptyEffect (Vector<std::shared_ptr<KivEffectInfo>>& list) const
{
    if (auto empty = makeEmptyEffect())
        list.push_back (std::move (empty));
}

const std::shared_ptr<KivEffectInfo>& ZxNPatchData::getEffect (int index) const
{
    // An index outside the chain yields a null pointer rather than a failure, so callers test the
    // result.
    static const std::shared_ptr<KivEffectInfo> none;
    return juce::isPositiveAndBelow (index, (int)effects.size()) ? effects[(size_t)index] : none;
}

int ZxNPatchData::getUnitCount() const
{
    int units = 0;

    for (const auto& effect : effects)
        units += effect != nullptr ? effect->getSlots() : 0;

    return units;
}

void ZxNPatchData::setEditPosition (int position)
{
    // The inner jmax keeps the upper bound at 0 for an empty chain, where size - 1 would fall
    // below the lower bound.
    editPosition = juce::jlimit (0, juce::jmax (0, (int)effects.size() - 1), position);
}

void ZxNPatchData::setName (const juce::String& newName)
{
    if (! readable)
        return;

    // Trailing spaces are dropped because parse() drops them too: the header pads the name with
    // spaces, so they could not be told from the padding.
    name = newName.trimEnd();
    rebuildRawData();
}

void ZxNPatchData::setDescription (const juce::String& newDescription)
{
    if (! readable)
        return;

    description = newDescription;
    rebuildRawData();
}

void ZxNPatchData::setVolume (int newVolume)
{
    if (! readable)
        return;

    volume = newVolume;
    rebuildRawData();
}

//==============================================================================
juce::Result ZxNPatchData::setRawData (const std::shared_ptr<KivRawPresetData>& data)
{
    // The same object is not parsed a second time; reparse() is the way to read its bytes again. A
    // null pointer goes on and fails there.
    if (data != nullptr && data == rawData)
        return juce::Result::ok();

    // The object is shared with the caller, not copied: rebuildRawData() later writes the edited
    // bytes into this same object.
    rawData = data;
    editPosition = effects.empty() ? -1 : 0;
    return reparse();
}

juce::Result ZxNPatchData::reparse()
{
    if (rawData == nullptr || rawData->isEmpty())
    {
        // The chain and texts of the last patch read stay in place, but with readable false the
        // setters no longer touch them.
        readable = false;
        readError = invalidMidiText;
        return juce::Result::fail (invalidMidiText);
    }

    // The size of the blob as it came becomes the size that buildBlob() pads to and the limit that
    // rebuildRawData() enforces.
    patchSize = rawData->size();
    return parse (rawData->getRawDataPointer(), (size_t)rawData->size());
}

juce::Result ZxNPatchData::parseRawData (const std::shared_ptr<KivRawPresetData>& data)
{
    if (data == nullptr || data->isEmpty())
        return juce::Result::fail (invalidMidiText);

    // Parsed into a patch of its own: nothing of this one changes.
    ZxNPatchData scratch (device);
    return scratch.parse (data->getRawDataPointer(), (size_t)data->size());
}

juce::Result ZxNPatchData::parse (const void* source, size_t length)
{
    const auto* data = static_cast<const juce::uint8*> (source);
    const auto size = (juce::uint64)length;

    // Everything is read into locals first and taken only once the whole blob has passed: a blob that fails
    // anywhere leaves no half-read chain behind.
    const auto fail = [this] (const char* text)
    {
        // Only the flag and the text change on failure. The values of the previous patch are kept,
        // as is the raw data.
        readable = false;
        readError = text;
        return juce::Result::fail (text);
    };

    // The size is tested before the tag, so that the tag and the fixed header fields below are
    // read inside the blob.
    if (data == nullptr || size < (juce::uint64)headerFixedSize || memcmp (data, "PTCF", 4) != 0)
        return fail (invalidPatchText);

    // These offsets mirror writeHeaderChunk(): family at 8, number of ids at 12, the model mask as
    // two halves from 16, the name at 26. A change to one side needs the same change to the other.
    const juce::uint32 newFamily = readU32 (data + 8);
    const juce::uint64 unitIds = readU32 (data + 12);
    const juce::uint64 newMask = (juce::uint64)readU32 (data + 16) | ((juce::uint64)readU32 (data + 20) << 32);
    // The name's field is filled with spaces, which are not part of it.
    const auto newName = textOf (data + 26, nameSize).trimEnd();

    // 64 bits: 4 × N of a hostile N must not wrap round to a small number.
    if ((size - headerFixedSize) / 4 < unitIds)
        return fail (badUnitCountText);

    Vector<std::shared_ptr<KivEffectInfo>> chain;
    double newDsp = 0.0;
    // Starting at 1 makes an id of 1 at the head of the list an empty unit, as there is no effect
    // before it to continue.
    int lastSlots = 1;
    const bool rhythmOn = device != nullptr && device->isRhythmOn();

    for (juce::uint64 i = 0; i < unitIds; ++i)
    {
        const auto id = (int)readU32 (data + headerFixedSize + 4 * i);
        std::shared_ptr<KivEffectInfo> taken;

        // With A taking two units and B one, the ids A, 1, B, 1 give the chain A, B, empty. A
        // skipped id leaves lastSlots as it is, so a three-unit effect has both of its
        // continuations passed over.
        if (id == 1)
        {
            // After a two-unit effect an id of 1 continues it; otherwise it is an empty unit.
            if (lastSlots > 1)
                continue;

            taken = makeEmptyEffect();
        }
        else if (const auto& entry = getCatalogueEffect (id))
        {
            taken = entry->clone();
        }

        // An id the catalogue does not know leaves no entry in the chain.
        if (taken == nullptr)
            continue;

        // This state comes from the device, not from the patch's own record.
        if (isRhythm (taken->getId()))
            taken->setExternalOnState (rhythmOn);

        newDsp += taken->getDspLoad();
        lastSlots = taken->getSlots();
        chain.push_back (std::move (taken));
    }

    // Each search starts where the previous chunk ended, and the chain of || stops at the first
    // one missing, so next is read only from a chunk that was found. Another order of chunks is
    // refused.
    Chunk txj1, txe1, edtb, pprm;
    const auto afterHeader = (juce::uint64)headerFixedSize + 4 * unitIds;

    if (! findChunk (data, size, afterHeader, "TXJ1", txj1) || ! findChunk (data, size, txj1.next, "TXE1", txe1) ||
        ! findChunk (data, size, txe1.next, "EDTB", edtb) || ! findChunk (data, size, edtb.next, "PPRM", pprm) ||
        pprm.length < (juce::uint64)pprmSize)
        return fail (invalidPatchText);

    // The chain's records are read into the chain not yet taken, so a failure here also leaves nothing behind.
    if (const auto editBuffer = parseEditBuffer (edtb.payload, edtb.length, chain); editBuffer.failed())
        return fail (invalidEditBufferText);

    // Nothing below can fail, so the members change together or not at all.
    familyType = newFamily;
    modelMask = newMask;
    // Counts the header's ids with the continuations among them, so it can be larger than the
    // number of effects.
    usedUnits = (int)unitIds;

    // The header's length field is the blob's on the wire; the copy holds the header's own payload length.
    parsedHeaderChunk = juce::MemoryBlock (data, (size_t)afterHeader);
    writeU32 (static_cast<juce::uint8*> (parsedHeaderChunk.getData()) + 4, (juce::uint32) (afterHeader - 8));
    // The payload pointer is moved back 8 bytes so that the copy includes the tag and the length.
    parsedTxj1Chunk = juce::MemoryBlock (txj1.payload - 8, (size_t)(txj1.length + 8));
    parsedTxe1Chunk = juce::MemoryBlock (txe1.payload - 8, (size_t)(txe1.length + 8));
    parsedEdtbChunk = juce::MemoryBlock (edtb.payload - 8, (size_t)(edtb.length + 8));
    parsedPprmPayload = juce::MemoryBlock (pprm.payload, (size_t)pprm.length);

    name = newName;
    description = textOf (txe1.payload, txe1.length);
    effects = std::move (chain);
    dspLoad = newDsp;
    // The last step cannot fail: the chunk was found with its 12 bytes.
    parsePatchParams (pprm.payload);
    // Set only after parsePatchParams(), which marks the effects and therefore needs the new chain
    // already in place.
    readable = true;
    readError.clear();
    // The former position may lie past the end of the new chain; this brings it back into range,
    // and turns -1 into 0.
    setEditPosition (editPosition);
    return juce::Result::ok();
}

//==============================================================================
void ZxNPatchData::writeTextChunk (juce::MemoryOutputStream& out, const char* tag, const juce::String& text)
{
    // The start is remembered because the stream already holds earlier chunks; the length written
    // as 0 here is filled in once the payload's size is known.
    const auto start = out.getDataSize();
    out.write (tag, 4);
    out.writeInt (0);

    // An empty text gets no NUL either: its chunk is only the 8 bytes of tag and length.
    if (text.isNotEmpty())
    {
        const auto utf8 = text.toUTF8();
        out.write (utf8.getAddress(), utf8.sizeInBytes()); // with its NUL
    }

    // Pads the whole chunk to a multiple of 4. "abc" with its NUL takes 4 bytes and needs nothing;
    // "abcd" takes 5 and gets 3 more, so its length reads 8.
    while ((out.getDataSize() - start) % 4 != 0)
        out.writeByte (0);

    // The pointer is fetched after the last write, since the stream may move its buffer as it
    // grows.
    auto* bytes = static_cast<juce::uint8*> (const_cast<void*> (out.getData()));
    writeU32 (bytes + start + 4, (juce::uint32) (out.getDataSize() - start - 8));
}

void ZxNPatchData::writeTxj1Chunk (juce::MemoryOutputStream& out) const
{
    writeTextChunk (out, "TXJ1", txj1Text);
}

void ZxNPatchData::writeTxe1Chunk (juce::MemoryOutputStream& out) const
{
    writeTextChunk (out, "TXE1", description);
}

void ZxNPatchData::writeEdtbChunk (juce::MemoryOutputStream& out, const Vector<std::shared_ptr<KivEffectInfo>>& list)
{
    const auto start = out.getDataSize();
    out.write ("EDTB", 4);
    out.writeInt (0);

    for (const auto& effect : list)
    {
        // At least one record for each effect, even one that reports no slots. The block starts
        // zeroed, so parameters that are not set are written as 0.
        const auto slots = juce::jmax (1, effect->getSlots());
        juce::HeapBlock<juce::uint8> units ((size_t)(slots * unitSize), true);

        // A continuation unit reads as on, with id 1.
        for (int s = 0; s < slots; ++s)
            units[s * unitSize] = 0x03;

        // Replaces the continuation mark in the first record only. The id, the on flag and the
        // parameters lie in that record, and any others keep 0x03: on bit 1 plus id 1 shifted up
        // by one.
        setUnitEffectId (units, effect->getId());
        setUnitOn (units, effect->getOnState());

        for (int p = 0; p < juce::jmin (effect->getNumParams(), maxParams); ++p)
            if (const auto& param = effect->getParam (p))
                setUnitParam (units, p, param->getValue());

        out.write (units, (size_t)(slots * unitSize));
    }

    auto* bytes = static_cast<juce::uint8*> (const_cast<void*> (out.getData()));
    writeU32 (bytes + start + 4, (juce::uint32) (out.getDataSize() - start - 8));
}

void ZxNPatchData::writeHeaderChunk (juce::MemoryOutputStream& out,
                                     const Vector<std::shared_ptr<KivEffectInfo>>& list) const
{
    // Writes the fixed fields, the name and then the ids. The length and the number of ids are
    // placeholders until the list has been written.
    const auto start = out.getDataSize();
    out.write ("PTCF", 4);
    out.writeInt (0);
    out.writeInt ((int)familyType);
    out.writeInt (0);
    out.writeInt64 ((juce::int64)modelMask);
    out.writeShort (0);

    // The name's UTF-8 bytes, not its characters: a name with a non-ASCII letter must not lose its last bytes.
    juce::uint8 nameField[nameSize];
    memset (nameField, 0x20, sizeof (nameField));
    const auto utf8 = name.toUTF8();
    // The size includes the NUL, hence the - 1. A shorter name keeps the spaces behind it; a
    // longer one is cut at nameSize bytes.
    memcpy (nameField, utf8.getAddress(), juce::jmin ((size_t)nameSize, utf8.sizeInBytes() - 1));
    out.write (nameField, sizeof (nameField));

    juce::uint32 ids = 0;

    for (const auto& effect : list)
    {
        out.writeInt (effect->getId());
        ++ids;

        // Each further unit is written as id 1 and counted. A two-unit A followed by a one-unit B
        // gives A, 1, B and a count of 3, the form parse() reads back.
        for (int s = 1; s < effect->getSlots(); ++s, ++ids)
            out.writeInt (1);
    }

    auto* bytes = static_cast<juce::uint8*> (const_cast<void*> (out.getData()));
    // Covers the header alone for now; buildBlob() replaces it with the size of the whole blob.
    writeU32 (bytes + start + 4, (juce::uint32) (out.getDataSize() - start - 8));
    writeU32 (bytes + start + 12, ids);
}

void ZxNPatchData::writePprmChunk (juce::MemoryOutputStream& out) const
{
    // Starts from zeros, so the bits outside the fields set below are 0, apart from the two bytes
    // for the models that isN() accepts.
    juce::uint8 payload[pprmSize] = {};

    if (isN (modelMask))
    {
        payload[9] = 0x84;
        payload[10] = 0x0C;
    }

    setPprmLimitBits (payload, limitBits);
    setPprmLooperUnit (payload, looperUnit);
    setPprmRhythmUnit (payload, rhythmUnit);
    setPprmVolume (payload, volume);

    out.write ("PPRM", 4);
    out.writeInt (pprmSize);
    out.write (payload, sizeof (payload));
}

// Not const, because the padding below changes the chain itself. It has to come before the header
// and the records are written, so that both describe the same effects. The catalogue is checked
// first: without an empty effect to add, the loop would never reach five.
juce::MemoryBlock ZxNPatchData::buildBlob()
{
    // FOUR chains are padded to five effects, each a copy of the empty effect of its own: padding with the
    // catalogue's shared entry would let an edit of one padding effect change the catalogue and every patch.
    if (isFour (modelMask) && effects.size() <= 4)
        if (getCatalogueEffect (0) != nullptr)
            while (effects.size() < 5)
                addEmptyEffect (effects);

    juce::MemoryOutputStream out;
    writeHeaderChunk (out, effects);
    writeTxj1Chunk (out);
    writeTxe1Chunk (out);
    writeEdtbChunk (out, effects);
    writePprmChunk (out);

    juce::MemoryBlock blob (out.getData(), out.getDataSize());
    // The length field takes the size before padding, counting all chunks and the header's own 8
    // bytes.
    writeU32 (static_cast<juce::uint8*> (blob.getData()) + 4, (juce::uint32)blob.getSize());

    // Zeros fill the blob up to patchSize. A larger blob is returned as it is, which lets callers
    // see by how much it is too long.
    if ((int)blob.getSize() < patchSize)
        blob.setSize ((size_t)patchSize, true);

    return blob;
}

bool ZxNPatchData::rebuildRawData()
{
    // The bytes of a patch that did not read stay as they came: a rebuild would write a chain nobody read.
    if (! readable)
        return false;

    const auto blob = buildBlob();

    // A blob that is too long is not stored; rawData keeps its former bytes and the caller learns
    // of it from the result.
    if ((int)blob.getSize() > patchSize)
        return false;

    if (rawData == nullptr)
        rawData = std::make_shared<KivRawPresetData>();

    // Written into the existing object, so others holding the same pointer see the new bytes.
    rawData->setData (static_cast<const juce::uint8*> (blob.getData()), blob.getSize());
    return true;
}

//==============================================================================
void ZxNPatchData::getEffects (KivEffectInfoSet& out, int& position) const
{
    // The set holds this patch alone: read into a set that held another patch, the two chains ran together.
    out.clearEffects();

    // Empty units are left out and the rest are cloned, so the receiver can edit the set without
    // touching this patch.
    for (const auto& effect : effects)
        if (effect != nullptr && ! effect->isEmpty())
            out.effects.push_back (effect->clone());

    if (out.effects.empty())
        addEmptyEffect (out.effects);

    // Limited to the shortened list: for A, empty, B with position 2, the set holds A and B and
    // the position becomes 1.
    position = juce::jlimit (0, juce::jmax (0, (int)out.effects.size() - 1), editPosition);
    out.volume = volume;
}

void ZxNPatchData::updateSpecialUnits()
{
    // Starts at 0, meaning none, so a unit from an earlier chain does not survive. Only the first
    // effect of each kind is recorded.
    rhythmUnit = 0;
    looperUnit = 0;
    int unit = 1;

    for (const auto& effect : effects)
    {
        if (isRhythm (effect->getId()) && rhythmUnit == 0)
            rhythmUnit = unit;

        if (isLooper (effect->getId()) && looperUnit == 0)
            looperUnit = unit;

        // Counts units, not effects: a looper behind one two-unit effect is at unit 3, though it
        // is second in the chain.
        unit += effect->getSlots();
    }
}

// Returns false when the patch is not readable or nothing but the edit position could change. True
// means the patch was gone through and rebuilt, not that the new chain was accepted: a refused
// chain also returns true, with a warning if showMessages is set.
bool ZxNPatchData::setEffects (const KivEffectInfoSet& in, int position, bool showMessages)
{
    if (! readable)
        return false;

    if (in.effects.size() == effects.size() && in.volume == volume)
    {
        bool same = true;

        for (size_t i = 0; i < effects.size() && same; ++i)
            same = effects[i] != nullptr && effects[i]->isEqual (in.effects[i]);

        if (same)
        {
            setEditPosition (position);
            return false;
        }
    }

    // Taken before the chain is checked, so the new volume holds even if the effects are refused.
    volume = in.volume;

    const auto warn = [showMessages] (const juce::String& text)
    {
        if (showMessages)
            showWarning (text);
    };

    // A second rhythm or looper sets refused and the scan goes on, while a limit that is reached
    // sets stopped and ends it. Either one keeps the former chain as a whole; no part of the new
    // one is used.
    bool rhythmSeen = false, looperSeen = false, refused = false, stopped = false;
    double sum = 0.0;
    int units = 0;
    Vector<std::shared_ptr<KivEffectInfo>> accepted;

    for (const auto& effect : in.effects)
    {
        if (effect == nullptr || effect->isEmpty())
            continue;

        const auto id = effect->getId();

        if (isRhythm (id) && rhythmSeen)
        {
            refused = true;
            warn (secondRhythmText);
            continue;
        }

        if (isLooper (id) && looperSeen)
        {
            refused = true;
            warn (secondLooperText);
            continue;
        }

        rhythmSeen = rhythmSeen || isRhythm (id);
        looperSeen = looperSeen || isLooper (id);
        sum += effect->getDspLoad();

        // A sum equal to the limit is refused as well. The load of the effect at hand is already
        // included, so the message names the one that went over.
        if (sum >= dspLimit)
        {
            stopped = true;
            warn (juce::String (dspLimitText).replace ("_FX_", effect->getName()));
            break;
        }

        // More units than the pedal has would be cut off or refused by the pedal: the chain is not sent.
        units += juce::jmax (1, effect->getSlots());

        // A maxUnits of 0 switches this test off. With 4 units, three single effects and a double
        // one make 5 and are refused.
        if (maxUnits > 0 && units > maxUnits)
        {
            stopped = true;
            warn (juce::String (unitLimitText)
                      .replace ("_FX_", effect->getName())
                      .replace ("_UNITS_", juce::String (maxUnits)));
            break;
        }

        accepted.push_back (effect);
    }

    // Copies the pointers, so the former effects outlive the clear() below and can be put back if
    // the new blob turns out too long.
    auto formerChain = effects;
    const auto formerDsp = dspLoad;

    if (! stopped && ! refused)
    {
        dspLoad = sum;
        effects.clear();

        // The accepted entries still belong to the caller; clones keep later changes to them out
        // of this patch.
        for (const auto& effect : accepted)
            effects.push_back (effect->clone());
    }

    // Reached when the set held only empty effects: the chain keeps one empty entry, provided the
    // catalogue has it.
    if (effects.empty())
    {
        addEmptyEffect (effects);
        editPosition = 0;
    }
    else
    {
        setEditPosition (position);
    }

    // Must run before the rebuild, which writes both unit numbers into the PPRM chunk.
    updateSpecialUnits();
    limitBits = 0;

    // The flags on the effects are cleared along with limitBits, as parsePatchParams() derives
    // them from those bits.
    for (auto& effect : effects)
        effect->setOverProcessingLimit (false);

    // The patch is readable at this point, so a failure here can only mean that the blob exceeds
    // patchSize.
    if (! rebuildRawData())
    {
        // Measured while the new chain is still in place, because the warning gives its size.
        const auto tooLong = (int)buildBlob().getSize();

        // The former chain fitted when it was read or built: it is kept, and the pedal gets it unchanged.
        effects = std::move (formerChain);
        dspLoad = formerDsp;
        // The unit numbers were worked out for the rejected chain and must follow the former one
        // before it is written again.
        updateSpecialUnits();
        setEditPosition (position);
        rebuildRawData();

        warn (juce::String (tooLongText)
                  .replace ("_SIZE_", juce::String (tooLong))
                  .replace ("_MAX_", juce::String (patchSize)));
    }

    return true;
}

bool ZxNPatchData::hasSameEffects (const std::shared_ptr<ZxNPatchData>& other) const
{
    if (other == nullptr)
        return false;

    // Both sides go through getEffects(), so empty units between effects make no difference. The
    // two positions are fetched only because the call needs them.
    KivEffectInfoSet mine, theirs;
    int a = 0, b = 0;
    getEffects (mine, a);
    other->getEffects (theirs, b);
    return mine.isEqual (theirs);
}

//==============================================================================
void ZxNPatchData::readUnitInto (const juce::uint8* unit, KivEffectInfo& effect)
{
    effect.setOnState (getUnitOn (unit));

    for (int p = 0; p < juce::jmin (effect.getNumParams(), maxParams); ++p)
        effect.setParamValue (p, getUnitParam (unit, p));
}

int ZxNPatchData::readUnit (const juce::uint8* buffer, juce::uint64 length, juce::uint64 offset, KivEffectInfo& effect)
{
    // The result tells three cases apart: 0 when no record starts at the offset, fewer bytes than
    // a record when the buffer ends inside it, and unitSize when it was read.
    if (buffer == nullptr || offset >= length)
        return 0;

    // A record the buffer ends inside is not read: its missing bytes would be read from past the blob.
    if (length - offset < (juce::uint64)unitSize)
        return (int)(length - offset);

    readUnitInto (buffer + offset, effect);
    return unitSize;
}

juce::Result ZxNPatchData::parseEditBuffer (const juce::uint8* payload, juce::uint64 length,
                                            const Vector<std::shared_ptr<KivEffectInfo>>& chain)
{
    // Only an effect's first record is read; the ids the records hold are not (the header's list is the chain).
    juce::uint64 offset = 0;

    for (const auto& effect : chain)
    {
        const auto read = readUnit (payload, length, offset, *effect);

        // Refuses a missing record and a cut-off one alike; the remainder is 0 only for a whole
        // record.
        if (read == 0 || read % unitSize != 0)
            return juce::Result::fail (invalidEditBufferText);

        // Steps over the continuation records too: after a two-unit effect the next read starts 2
        // * unitSize further on.
        offset += (juce::uint64)unitSize * (juce::uint64)juce::jmax (1, effect->getSlots());
    }

    return juce::Result::ok();
}

void ZxNPatchData::parsePatchParams (const juce::uint8* pprm)
{
    limitBits = getPprmLimitBits (pprm);
    rhythmUnit = getPprmRhythmUnit (pprm);
    looperUnit = getPprmLooperUnit (pprm);
    volume = getPprmVolume (pprm);

    // Bit i belongs to the effect at chain position i, not to unit i: a value of 5 marks the first
    // and the third effect. The test i < 9 comes first and also keeps the shift in range.
    for (size_t i = 0; i < effects.size(); ++i)
        effects[i]->setOverProcessingLimit (i < 9 && (limitBits & (1 << i)) != 0);
}

int ZxNPatchData::getUnitEffectId (const juce::uint8* unit)
{
    return (int)ZxNUtils::getBitField (unit, unitSize, kUnitEffectIdField);
}

void ZxNPatchData::setUnitEffectId (juce::uint8* unit, int id)
{
    ZxNUtils::setBitField (id, unit, unitSize, kUnitEffectIdField);
}

int ZxNPatchData::getUnitOn (const juce::uint8* unit)
{
    return (int)ZxNUtils::getBitField (unit, unitSize, kUnitOnField);
}

void ZxNPatchData::setUnitOn (juce::uint8* unit, int on)
{
    ZxNUtils::setBitField (on, unit, unitSize, kUnitOnField);
}

int ZxNPatchData::getUnitParam (const juce::uint8* unit, int index)
{
    const auto& fields = unitParamFields();
    // An index without a field reads as 0, and setUnitParam() ignores it, so callers need not know
    // the size of the table.
    return juce::isPositiveAndBelow (index, (int)fields.size())
               ? (int)ZxNUtils::getBitField (unit, unitSize, fields[(size_t)index])
               : 0;
}

void ZxNPatchData::setUnitParam (juce::uint8* unit, int index, int value)
{
    const auto& fields = unitParamFields();

    if (juce::isPositiveAndBelow (index, (int)fields.size()))
        ZxNUtils::setBitField (value, unit, unitSize, fields[(size_t)index]);
}

int ZxNPatchData::getPprmVolume (const juce::uint8* pprm)
{
    return (int)ZxNUtils::getBitField (pprm, pprmSize, kPprmVolumeField);
}

void ZxNPatchData::setPprmVolume (juce::uint8* pprm, int value)
{
    ZxNUtils::setBitField (value, pprm, pprmSize, kPprmVolumeField);
}

int ZxNPatchData::getPprmLimitBits (const juce::uint8* pprm)
{
    return (int)ZxNUtils::getBitField (pprm, pprmSize, kPprmLimitBitsField);
}

void ZxNPatchData::setPprmLimitBits (juce::uint8* pprm, int value)
{
    ZxNUtils::setBitField (value, pprm, pprmSize, kPprmLimitBitsField);
}

// The pedal's form is a mask with one bit for each unit, while the class keeps a unit number. The
// conversion stays inside this getter and its setter, and the looper's pair works the same way.
int ZxNPatchData::getPprmRhythmUnit (const juce::uint8* pprm)
{
    return ZxNUtils::maskToIndex ((int)ZxNUtils::getBitField (pprm, pprmSize, kPprmRhythmUnitField));
}

void ZxNPatchData::setPprmRhythmUnit (juce::uint8* pprm, int unit)
{
    ZxNUtils::setBitField (unitToMask (unit), pprm, pprmSize, kPprmRhythmUnitField);
}

int ZxNPatchData::getPprmLooperUnit (const juce::uint8* pprm)
{
    return ZxNUtils::maskToIndex ((int)ZxNUtils::getBitField (pprm, pprmSize, kPprmLooperUnitField));
}

void ZxNPatchData::setPprmLooperUnit (juce::uint8* pprm, int unit)
{
    ZxNUtils::setBitField (unitToMask (unit), pprm, pprmSize, kPprmLooperUnitField);
}

//==============================================================================
void ZxNPatchData::setWarningSink (std::function<void (const juce::String&)> sink)
{
    // Passing an empty function removes the sink and brings the message boxes back.
    warningSink() = std::move (sink);
}

void ZxNPatchData::showWarning (const juce::String& text)
{
    // A sink takes the place of the box and runs at once, on the thread that called.
    if (warningSink())
    {
        warningSink() (text);
        return;
    }

    // Boxes belong to the message thread, whichever thread found the fault.
    juce::MessageManager::callAsync (
        [text]
        {
            // The call runs later, when the application object may be gone, so it is looked up
            // without being created. The text is captured by value because this function has
            // returned by then.
            if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
                app->showWarningMessage (juce::Result::fail (text));
        });
}

} // namespace dori
