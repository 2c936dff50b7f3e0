#include "editor/model/KivPresetInfo.h"
#include "editor/document/KivDevice.h"

#include <limits>
#include <string>

namespace dori
{

namespace
{
const char* const corruptDataText = "The patch data is corrupt.";

/** Plain decimal digits only: the writer never puts signs, blanks or exponents there, so anything else
    is damage rather than a value to guess at.
*/
bool parseDecimal (const juce::String& text, juce::int64 maxValue, int& value)
{
    if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
        return false;

    const auto parsed = text.getLargeIntValue();

    if (parsed > maxValue)
        return false;

    value = (int)parsed;
    return true;
}

bool parseHex32 (const juce::String& text, juce::uint32& value)
{
    if (text.isEmpty() || text.length() > 8 || ! text.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    value = (juce::uint32)text.getHexValue32();
    return true;
}

juce::Result readNumberAttribute (const juce::XmlElement& element, const char* attribute, bool required,
                                  juce::int64 maxValue, int& value)
{
    if (! element.hasAttribute (attribute))
    {
        if (! required)
            return juce::Result::ok();

        return juce::Result::fail ("The patch record has no \"" + juce::String (attribute) + "\" attribute.");
    }

    if (! parseDecimal (element.getStringAttribute (attribute), maxValue, value))
        return juce::Result::fail ("The patch record's \"" + juce::String (attribute) +
                                   "\" attribute is not a whole number from 0 to " + juce::String (maxValue) + ".");

    return juce::Result::ok();
}

juce::Result requireTextAttribute (const juce::XmlElement& element, const char* attribute)
{
    if (element.hasAttribute (attribute))
        return juce::Result::ok();

    return juce::Result::fail ("The patch record has no \"" + juce::String (attribute) + "\" attribute.");
}

/** The bytes of one "data" child, or null when its size, hash and dump do not agree. Every entry must be
    at most two hexadecimal digits (an empty entry is a zero byte); a longer entry means the text was damaged.
*/
std::shared_ptr<KivRawPresetData> readDataChild (const juce::XmlElement& data)
{
    if (! data.hasAttribute ("size") || ! data.hasAttribute ("hash") || ! data.hasAttribute ("dump"))
        return {};

    int size = 0;
    juce::uint32 hash = 0;

    if (! parseDecimal (data.getStringAttribute ("size"), KivPresetInfo::maxDataSize, size) ||
        ! parseHex32 (data.getStringAttribute ("hash"), hash))
        return {};

    const auto& dump = data.getStringAttribute ("dump");

    if (KivPresetInfo::calculateDumpHash (dump) != hash)
        return {};

    auto bytes = std::make_shared<KivRawPresetData>();

    if (dump.isEmpty())
        return size == 0 ? bytes : nullptr;

    bytes->ensureStorageAllocated (size);
    int value = 0;
    int digits = 0;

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
            digits = 0;
            continue;
        }

        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

        if (digit < 0 || ++digits > 2)
            return {};

        value = value * 16 + digit;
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
    int newDeviceId = 0;
    int newDeviceCode = 0;
    int newIndex = 0;

    for (auto result : { readNumberAttribute (patchElement, "devId", true, 255, newDeviceId),
                         readNumberAttribute (patchElement, "devCode", false, 255, newDeviceCode),
                         readNumberAttribute (patchElement, "idx", false, std::numeric_limits<int>::max(), newIndex),
                         requireTextAttribute (patchElement, "ver"), requireTextAttribute (patchElement, "name"),
                         requireTextAttribute (patchElement, "desc") })
    {
        if (result.failed())
            return result;
    }

    std::shared_ptr<KivRawPresetData> bytes;

    // Tags are matched as the container matches "patch", without regard to case; the framework's own
    // lookup would do the same but asserts on it.
    for (auto* child : patchElement.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("data") && (bytes = readDataChild (*child)) != nullptr)
            break;

    if (bytes == nullptr)
        return juce::Result::fail (corruptDataText);

    deviceId = newDeviceId;
    deviceCode = newDeviceCode;
    version = patchElement.getStringAttribute ("ver");
    index = newIndex;
    name = patchElement.getStringAttribute ("name");
    description = patchElement.getStringAttribute ("desc");
    rawData = std::move (bytes);

    return juce::Result::ok();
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
