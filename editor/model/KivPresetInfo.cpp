#include "editor/model/KivPresetInfo.h"
#include "editor/document/KivDevice.h"

#include <limits>
#include <string>

namespace dori
{

namespace
{
const char* const corruptDataText = "The patch data is corrupt.";

/** Reads an attribute as the framework reads whole numbers (leading blanks skipped, an optional minus, the
    digits up to the first other character, 0 when there are none), except that a number beyond the range of
    an int is held at its end instead of wrapping round.
*/
int readInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 value = 0;

    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        value = juce::jmin (value * 10 + (c - '0'), (juce::int64)std::numeric_limits<int>::max() + 1);

    return (int)juce::jlimit ((juce::int64)std::numeric_limits<int>::min(),
                              (juce::int64)std::numeric_limits<int>::max(), negative ? -value : value);
}

int readIntegerAttribute (const juce::XmlElement& element, const char* attribute)
{
    return readInteger (element.getStringAttribute (attribute));
}

/** The bytes of one "data" child, or null when its size, hash and dump do not agree.

    Read as loosely as other writers and earlier versions wrote it (a hash with "0x" or in upper case, a size
    with blanks before it, entries of more than two digits whose low 8 bits count): the hash over the dump
    text is what guards the bytes against damage, and it must match exactly.
*/
std::shared_ptr<KivRawPresetData> readDataChild (const juce::XmlElement& data)
{
    const auto size = readIntegerAttribute (data, "size");

    // No patch comes near the limit: more is damage, and is not split up at all.
    if (size < 0 || size > KivPresetInfo::maxDataSize)
        return {};

    const auto hash = (juce::uint32)data.getStringAttribute ("hash").getHexValue32();
    const auto& dump = data.getStringAttribute ("dump");

    if (KivPresetInfo::calculateDumpHash (dump) != hash)
        return {};

    auto bytes = std::make_shared<KivRawPresetData>();

    if (dump.isEmpty())
        return size == 0 ? bytes : nullptr;

    bytes->ensureStorageAllocated (size);
    juce::uint32 value = 0;

    // Each entry is read as hexadecimal as the framework reads it (characters that are no digit are passed
    // over, an empty entry is 0); shifting keeps the low 8 bits.
    for (auto p = dump.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == ',')
        {
            // Stop at the first surplus entry rather than read on through a dump that cannot match.
            if (bytes->size() >= size)
                return {};

            bytes->add ((juce::uint8)value);
            value = 0;
            continue;
        }

        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

        if (digit >= 0)
            value = ((value << 4) | (juce::uint32)digit) & 0xFF;
    }

    bytes->add ((juce::uint8)value);

    if (bytes->size() != size)
        return {};

    return bytes;
}
} // namespace

//==============================================================================
KivPresetInfo::KivPresetInfo (const KivPresetInfo& other)
    : deviceId (other.deviceId)
    , deviceCode (other.deviceCode)
    , version (other.version)
    , index (other.index)
    , name (other.name)
    , description (other.description)
{
    setRawData (other.rawData);
}

KivPresetInfo& KivPresetInfo::operator= (const KivPresetInfo& other)
{
    if (this != &other)
    {
        deviceId = other.deviceId;
        deviceCode = other.deviceCode;
        version = other.version;
        index = other.index;
        name = other.name;
        description = other.description;
        setRawData (other.rawData);
    }

    return *this;
}

void KivPresetInfo::setRawData (const std::shared_ptr<KivRawPresetData>& bytes)
{
    rawData = bytes != nullptr ? KivRawPresetData::clone (*bytes) : nullptr;
}

bool KivPresetInfo::holdsWholePatch (const KivDevice& device) const
{
    const auto length = device.getPatchMessageLength();
    return rawData != nullptr && ! rawData->isEmpty() && (length <= 0 || rawData->size() == length);
}

//==============================================================================
void KivPresetInfo::assign (KivDevice* device, int cell, const juce::String& newName,
                            const juce::String& newDescription, const std::shared_ptr<KivRawPresetData>& bytes)
{
    if (device == nullptr)
        return;

    {
        // The identity fields are written by the MIDI thread when the identity reply arrives.
        const juce::ScopedLock sl (device->getLock());
        deviceId = device->getDeviceId() & 0xFF;
        deviceCode = device->getDeviceSubType() & 0xFF;
        version = device->getFirmwareVersion();
    }

    index = cell;
    name = newName;
    description = newDescription;
    rawData = bytes != nullptr ? KivRawPresetData::clone (*bytes) : std::make_shared<KivRawPresetData>();
}

void KivPresetInfo::readFromDevice (KivDevice* device, int cell)
{
    if (device == nullptr)
        return;

    const juce::ScopedLock sl (device->getLock());
    const auto bytes = device->getCellRawData (cell);
    assign (device, cell, device->getCellName (cell), device->getCellDescription (cell), bytes);
}

//==============================================================================
bool KivPresetInfo::writeToXml (juce::XmlElement& patchElement) const
{
    patchElement.setAttribute ("devId", deviceId);

    if (deviceCode != 0)
        patchElement.setAttribute ("devCode", deviceCode);

    patchElement.setAttribute ("ver", version);

    if (index != 0)
        patchElement.setAttribute ("idx", index);

    patchElement.setAttribute ("name", name);
    patchElement.setAttribute ("desc", description);

    if (rawData != nullptr)
    {
        const auto dump = makeDumpText (*rawData);
        auto* data = patchElement.createNewChildElement ("data");
        data->setAttribute ("size", rawData->size());
        data->setAttribute ("hash", juce::String::toHexString (calculateDumpHash (dump)));
        data->setAttribute ("dump", dump);
    }

    return true;
}

juce::Result KivPresetInfo::readFromXml (const juce::XmlElement& patchElement)
{
    rawData.reset();

    deviceId = readIntegerAttribute (patchElement, "devId");
    deviceCode = readIntegerAttribute (patchElement, "devCode");
    index = readIntegerAttribute (patchElement, "idx");
    version = patchElement.getStringAttribute ("ver");
    name = patchElement.getStringAttribute ("name");
    description = patchElement.getStringAttribute ("desc");

    // Tags are matched as the container matches "patch", without regard to case; the framework's own
    // lookup would do the same but asserts on it.
    for (auto* child : patchElement.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("data"))
            if (auto bytes = readDataChild (*child))
            {
                rawData = std::move (bytes);
                return juce::Result::ok();
            }

    // Whatever the record held before is no answer for this element: it is left without bytes.
    rawData = std::make_shared<KivRawPresetData>();
    return juce::Result::fail (corruptDataText);
}

//==============================================================================
juce::uint32 KivPresetInfo::calculateDumpHash (const juce::String& dumpText)
{
    return (juce::uint32)dumpText.hashCode();
}

juce::String KivPresetInfo::makeDumpText (const KivRawPresetData& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve ((size_t)bytes.size() * 3);

    for (const auto byte : bytes)
    {
        if (! text.empty())
            text += ',';

        if (byte >= 16)
            text += digits[byte >> 4];

        text += digits[byte & 15];
    }

    return juce::String (text);
}

} // namespace dori
