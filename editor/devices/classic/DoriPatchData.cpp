#include "editor/devices/classic/DoriPatchData.h"

#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dori
{

namespace
{
using Tables = DoriPatchFieldTables;

constexpr int parameter8 = Tables::firstParamValue + 7;

// The amplifier byte of a ZivuvOzoru unit: the DU-50V's own amplifiers mark only that the cabinet is on;
// the others name the cabinet kind, and these cabinet choices are the plain ones.
constexpr int ampCabinetOn = 0x40;
constexpr int ampPlainCabinet = 0x50;
constexpr int ampOtherCabinet = 0x51;

bool isPlainCabinet (int value)
{
    switch (value)
    {
        case 16:
        case 32:
        case 48:
        case 96:
        case 112:
        case 192:
            return true;
        default:
            return false;
    }
}

/** The effect's version digit of the DU-50V, the first model of its catalogue. */
int du50vVersionDigit (const KivEffectInfo& effect)
{
    return effect.getVersion() & 0xF;
}

bool isTrailingSpace (juce::juce_wchar c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}
} // namespace

//==============================================================================
DoriPatchData::DoriPatchData (KivDevice* owner)
    : device (owner)
{
    layout = Tables::getLayout (device != nullptr ? device->getDeviceId() : -1);
    namePositions = Tables::getNamePositions (layout);
    messageLength = Tables::getMessageLength (layout);
    unitCount = Tables::getUnitCount (layout);
    limitFlagsPosition = Tables::getLimitFlagsPosition (layout);
    countPosition = Tables::getCountPosition (layout);

    buildBitMaps();
}

DoriPatchData::~DoriPatchData() = default;

void DoriPatchData::buildBitMaps()
{
    auto mapLayout = Layout::family1on;
    auto mappedUnits = Tables::getUnitCount (Layout::family1on);

    if (isZivuvOzoru())
    {
        mapLayout = messageLength == Tables::getMessageLength (Layout::ra60z) ? Layout::ra60z : Layout::zivuvOzoru;
        mappedUnits = maxUnits;
    }

    for (int unit = 0; unit < mappedUnits; ++unit)
        for (int value = 0; value < valuesPerUnit; ++value)
            unitMaps[(size_t)unit][(size_t)value] = Tables::getUnitMap (mapLayout, unit, value);

    for (int index = 0; index < pedalValueCount; ++index)
        pedalMaps[(size_t)index] = Tables::getPedalMap (mapLayout, index);

    effectCountMap = Tables::getEffectCountMap (layout);
    editSlotMap = Tables::getEditSlotMap (layout);
    volumeMap = Tables::getVolumeMap (layout);
}

//==============================================================================
bool DoriPatchData::is1on() const
{
    return Tables::getLayout (device != nullptr ? device->getDeviceId() : -1) == Layout::family1on;
}

bool DoriPatchData::isGuitar1on() const
{
    if (device == nullptr)
        return false;

    const auto id = device->getDeviceId();
    return id == 0x63 || id == 0x64 || id == 0x71 || id == 0x73;
}

bool DoriPatchData::isZivuvOzoru() const
{
    const auto family = Tables::getLayout (device != nullptr ? device->getDeviceId() : -1);
    return family == Layout::zivuvOzoru || family == Layout::ra60z;
}

bool DoriPatchData::isRa60z() const
{
    return isZivuvOzoru() && messageLength == Tables::getMessageLength (Layout::ra60z);
}

//==============================================================================
void DoriPatchData::setRawData (const std::shared_ptr<KivRawPresetData>& data)
{
    if (data == rawData)
        return;

    rawData = data;
    unpack();
}

int DoriPatchData::getAddressableLength (int bufferSize) const
{
    return std::min (messageLength, bufferSize);
}

int DoriPatchData::readBits (const juce::uint8* data, int size, const BitMap& map) const
{
    const auto limit = getAddressableLength (size);
    std::uint32_t value = 0;

    for (const auto& triple : map)
    {
        if (triple.shift == Tables::flagShift || triple.byteIndex < 0 || triple.byteIndex >= limit)
            continue;

        const auto bits = (std::uint32_t) (data[triple.byteIndex] & triple.mask);

        if (triple.shift >= 0)
            value |= triple.shift < 32 ? bits << triple.shift : 0;
        else
            value |= -triple.shift < 32 ? bits >> -triple.shift : 0;
    }

    return (int)value;
}

void DoriPatchData::writeBits (juce::uint8* data, int size, const BitMap& map, int value) const
{
    const auto limit = getAddressableLength (size);
    const auto bits = (std::uint32_t)value;

    for (const auto& triple : map)
    {
        if (triple.byteIndex < 0 || triple.byteIndex >= limit)
            continue;

        auto& byte = data[triple.byteIndex];
        const auto mask = (std::uint32_t)triple.mask;

        if (value == 0)
        {
            byte = (juce::uint8) (byte & ~mask);
        }
        else if (triple.shift == Tables::flagShift)
        {
            byte = (juce::uint8) (byte | mask);
        }
        else
        {
            std::uint32_t placed = 0;

            if (triple.shift >= 0)
                placed = triple.shift < 32 ? bits >> triple.shift : 0;
            else
                placed = -triple.shift < 32 ? bits << -triple.shift : 0;

            byte = (juce::uint8) ((byte & ~mask) | (placed & mask));
        }
    }
}

int DoriPatchData::readEffectCount (const juce::uint8* data, int size) const
{
    return readBits (data, size, effectCountMap);
}

void DoriPatchData::writeEffectCount (juce::uint8* data, int size) const
{
    writeBits (data, size, effectCountMap, effectCount <= 0 ? 1 : std::min (effectCount, unitCount));
}

int DoriPatchData::readEditSlot (const juce::uint8* data, int size) const
{
    if (isZivuvOzoru())
    {
        // A damaged field can name a unit above the last: it is read as the first unit, never as a
        // negative index.
        return std::max (0, unitCount - 1 - readBits (data, size, editSlotMap));
    }

    // The 1on message has no such field: the slot lives only in this object.
    return juce::jlimit (0, std::max (0, effectCount), editSlot);
}

void DoriPatchData::writeEditSlot (juce::uint8* data, int size) const
{
    // The map holds the field's width: the bits above it are dropped.
    if (isZivuvOzoru())
        writeBits (data, size, editSlotMap, unitCount - 1 - editSlot);
}

void DoriPatchData::clearDecodedFields()
{
    name = {};

    for (auto& unit : effects)
        unit.fill (0);

    pedalValues.fill (0);
    limitFlags = 0;
    effectCount = 0;
    editSlot = 0;

    if (is1on())
        volume = 0;
}

void DoriPatchData::unpack()
{
    if (rawData == nullptr || layout == Layout::none)
        return;

    const auto size = rawData->size();

    // A short message is kept as its holder gave it, but nothing is read from it: its fields would lie
    // beyond its end.
    if (size < messageLength)
    {
        clearDecodedFields();
        return;
    }

    const auto* data = rawData->begin();

    juce::juce_wchar characters[nameLength + 1] = {};
    int length = 0;

    for (const auto position : namePositions)
        if (const auto c = data[position]; c != 0)
            characters[length++] = (juce::juce_wchar)c;

    while (length > 0 && isTrailingSpace (characters[length - 1]))
        --length;

    characters[length] = 0;
    name = juce::String (juce::CharPointer_UTF32 (characters));

    for (auto& unit : effects)
        unit.fill (0);

    pedalValues.fill (0);

    for (int unit = 0; unit < unitCount; ++unit)
        for (int value = 0; value < valuesPerUnit; ++value)
            effects[(size_t)unit][(size_t)value] = readBits (data, size, unitMaps[(size_t)unit][(size_t)value]);

    limitFlags = data[limitFlagsPosition] & Tables::limitFlagsMask;
    effectCount = readEffectCount (data, size);
    editSlot = readEditSlot (data, size);

    if (is1on())
    {
        volume = readBits (data, size, volumeMap);

        if (device->hasExpressionPedal())
            for (int index = 0; index < pedalValueCount; ++index)
                pedalValues[(size_t)index] = readBits (data, size, pedalMaps[(size_t)index]);
    }
}

void DoriPatchData::writeAmpRule (juce::uint8* data, int size, int unit, KivEffectFactory& catalogue) const
{
    const auto effectId = effects[(size_t)unit][Tables::idValue];

    if (! catalogue.isAmpEffect (effectId))
        return;

    // Parameter 8 of the amplifier effects is the cabinet choice.
    const auto cabinet = effects[(size_t)unit][parameter8];

    if (isZivuvOzoru())
    {
        const auto position = Tables::getAmpBytePosition (unit);

        if (position >= getAddressableLength (size))
            return;

        int ampByte = 0;

        if (du50vVersionDigit (*catalogue.getEffectInfo (effectId)) != 0)
            ampByte = cabinet != 0 ? ampCabinetOn : 0;
        else if (cabinet != 0)
            ampByte = isPlainCabinet (cabinet) ? ampPlainCabinet : ampOtherCabinet;

        data[position] = (juce::uint8)ampByte;
    }
    else if (isGuitar1on())
    {
        writeBits (data, size, { Tables::getAmpFlag (unit) }, cabinet);
    }
}

bool DoriPatchData::pack()
{
    if (rawData == nullptr || device == nullptr)
        return false;

    const auto catalogue = device->getEffectFactory();

    if (catalogue == nullptr)
        return false;

    const auto fresh = catalogue->createDefaultPatch (device->getDeviceId());

    // The lengths also guard every write below: the maps never reach past the family's length.
    if (fresh == nullptr || fresh->size() != rawData->size() || fresh->size() != messageLength)
        return false;

    auto* data = fresh->getRawDataPointer();
    const auto size = fresh->size();

    const auto utf8 = name.toRawUTF8();
    const auto utf8Length = (int)std::strlen (utf8);

    for (int i = 0; i < nameLength; ++i)
    {
        auto c = i < utf8Length ? (int)(unsigned char)utf8[i] : ' ';

        if (c < 32 || c > 127)
            c = ' ';

        data[namePositions[(size_t)i]] = (juce::uint8)c;
    }

    const auto writtenUnits = std::min (effectCount, unitCount);

    for (int unit = 0; unit < writtenUnits; ++unit)
    {
        for (int value = 0; value < valuesPerUnit; ++value)
            writeBits (data, size, unitMaps[(size_t)unit][(size_t)value], effects[(size_t)unit][(size_t)value]);

        writeAmpRule (data, size, unit, *catalogue);
    }

    writeEffectCount (data, size);
    writeEditSlot (data, size);

    if (is1on())
    {
        // Seven bits: the byte beside them in the stream is the pedal target, and a data byte of a SysEx
        // message never has bit 7 set.
        writeBits (data, size, volumeMap, volume);

        if (device->hasExpressionPedal())
            for (int index = 0; index < pedalValueCount; ++index)
                writeBits (data, size, pedalMaps[(size_t)index], pedalValues[(size_t)index]);
    }

    if (std::memcmp (data, rawData->begin(), (size_t)size) == 0)
        return false;

    limitFlags = 0;
    rawData->setData (data, (size_t)size);
    return true;
}

bool DoriPatchData::update()
{
    return rawData != nullptr && pack();
}

//==============================================================================
void DoriPatchData::setName (const juce::String& newName)
{
    if (newName == name)
        return;

    name = newName;

    if (rawData != nullptr)
        pack();
}

int DoriPatchData::getEffectId (int unit) const
{
    return getUnitField (unit, Tables::idValue);
}

int DoriPatchData::isEffectOn (int unit) const
{
    return getUnitField (unit, Tables::onValue);
}

int DoriPatchData::getParamValue (int unit, int index) const
{
    if (index < 0 || index >= maxParams)
        return 0;

    return getUnitField (unit, Tables::firstParamValue + index);
}

int DoriPatchData::getUnitField (int unit, int field) const
{
    if (unit < 0 || unit >= maxUnits || field < 0 || field >= valuesPerUnit)
        return 0;

    return effects[(size_t)unit][(size_t)field];
}

void DoriPatchData::setEffectId (int unit, int effectId)
{
    if (unit >= 0 && unit < maxUnits)
        effects[(size_t)unit][Tables::idValue] = effectId;
}

void DoriPatchData::setEffectOn (int unit, int on)
{
    if (unit >= 0 && unit < maxUnits)
        effects[(size_t)unit][Tables::onValue] = on;
}

void DoriPatchData::setParamValue (int unit, int index, int value)
{
    if (unit >= 0 && unit < maxUnits && index >= 0 && index < maxParams)
        effects[(size_t)unit][(size_t)(Tables::firstParamValue + index)] = value;
}

int DoriPatchData::getPedalValue (int index) const
{
    return index >= 0 && index < pedalValueCount ? pedalValues[(size_t)index] : 0;
}

const DoriPatchData::BitMap& DoriPatchData::getUnitMap (int unit, int value) const
{
    static const BitMap none;

    if (unit < 0 || unit >= maxUnits || value < 0 || value >= valuesPerUnit)
        return none;

    return unitMaps[(size_t)unit][(size_t)value];
}

const DoriPatchData::BitMap& DoriPatchData::getPedalMap (int index) const
{
    static const BitMap none;
    return index >= 0 && index < pedalValueCount ? pedalMaps[(size_t)index] : none;
}

//==============================================================================
void DoriPatchData::getEffects (KivEffectInfoSet& set, int& outEditSlot) const
{
    outEditSlot = editSlot;

    // The set holds this patch alone: read into a set that held another patch, the two chains ran together.
    set.clearEffects();

    const auto catalogue = device != nullptr ? device->getEffectFactory() : nullptr;

    if (catalogue != nullptr)
    {
        for (int i = 0; i < effectCount; ++i)
        {
            // Only a damaged count reaches past the family's units: those read as empty units.
            const auto unit = i < unitCount ? effects[(size_t)i] : Unit{};
            const auto& entry = catalogue->getEffectInfo (unit[Tables::idValue]);

            if (entry == nullptr)
                continue;

            auto copy = entry->clone();
            copy->setOnState (unit[Tables::onValue]);
            copy->setOverProcessingLimit (i < 31 && ((limitFlags >> i) & 1) != 0);

            for (int j = 0; j < copy->getNumParams(); ++j)
                copy->setParamValue (j, j < maxParams ? unit[(size_t)(Tables::firstParamValue + j)] : 0);

            set.effects.push_back (copy);
        }
    }

    set.volume = volume;
    set.pedalTarget = pedalValues[0];
    set.pedalParameter = pedalValues[1];
    set.pedalMinimum = pedalValues[2];
    set.pedalMaximum = pedalValues[3];
}

bool DoriPatchData::setEffects (const KivEffectInfoSet& set, int newEditSlot)
{
    for (auto& unit : effects)
        unit.fill (0);

    volume = set.volume;
    pedalValues = { set.pedalTarget, set.pedalParameter, set.pedalMinimum, set.pedalMaximum };

    if (set.effects.empty())
    {
        effects[0][Tables::onValue] = 1;
        effects[0][Tables::idValue] = KivEffectInfo::emptyId;
        effectCount = 1;
        editSlot = 0;
    }
    else
    {
        // The message holds the family's units and no more; the object keeps what the message will hold.
        effectCount = std::min ((int)set.effects.size(), unitCount);

        for (int i = 0; i < effectCount; ++i)
        {
            const auto& effect = set.effects[(size_t)i];

            if (effect == nullptr)
                continue;

            auto& unit = effects[(size_t)i];
            unit[Tables::onValue] = effect->getOnState();
            unit[Tables::idValue] = effect->getId();

            for (int j = 0; j < std::min (effect->getNumParams(), maxParams); ++j)
                unit[(size_t)(Tables::firstParamValue + j)] = effect->getParamValue (j);
        }

        editSlot = newEditSlot;
    }

    return rawData != nullptr && pack();
}

} // namespace dori
