/*
 * Reads the effect library's JSON into a list of pedals and a list of effects, and compares two
 * such libraries. parse() walks the pedals in turn and merges their effects by id, so an effect
 * listed under several pedals becomes one entry whose modelMask gathers their bits. The
 * comparisons work on the finished lists and match entries through findEffect(). A failed parse
 * leaves both lists and the address empty, with the reason in the result.
 */
#include "editor/devices/nfour_modules/ZxNEffectLibrary.h"

#include "common/app/BinResManager.h"
#include "common/base/AddressEscapes.h"
#include "common/base/BoundedJson.h"
#include "editor/devices/core/KivModelDescriptor.h"

#include <map>

namespace dori
{

namespace
{
constexpr int libraryResourceId = 50;

// Ties a pedal's id in the JSON to its bit in an effect's modelMask and to its descriptor.
struct LibraryModel
{
    juce::uint32 modelId;
    juce::uint32 bit;
    const KivModelDescriptor* descriptor;
};

// The second-lowest byte of each id is the pedal's identity sub-type: 0x6E000F00 holds 15, the
// R1Ov's. The bits are not the device classes' modelMask values and must not be mixed with them:
// 0x10 is the V3Az here, but 16 is the Z1u's mask there.
const LibraryModel libraryModels[] = {
    { 0x6E000000u, 0x1u, &KivModelDescriptor::v5i },       { 0x6E000300u, 0x10u, &KivModelDescriptor::v3Az },
    { 0x6E000200u, 0x100u, &KivModelDescriptor::v3e },     { 0x6E000400u, 0x1000u, &KivModelDescriptor::v3i },
    { 0x6E000C00u, 0x10000u, &KivModelDescriptor::z1u },   { 0x6E000D00u, 0x100000u, &KivModelDescriptor::r1Uv },
    { 0x6E000E00u, 0x1000000u, &KivModelDescriptor::v1a }, { 0x6E000F00u, 0x10000000u, &KivModelDescriptor::r1Ov },
};

const LibraryModel* findLibraryModel (juce::uint32 modelId)
{
    for (const auto& model : libraryModels)
        if (model.modelId == modelId)
            return &model;

    return nullptr;
}

/** The maker's names of pedals that share the library but that the system does not serve. */
bool isPassedOverName (const juce::String& name)
{
    return juce::StringArray ({ "Y1u", "Y1Uv", "UNSEL", "Y1 D", "Y1X D" }).contains (name);
}

bool isDownloadAddress (const juce::String& text)
{
    if (! (text.startsWithIgnoreCase ("https://") || text.startsWithIgnoreCase ("http://")))
        return false;

    if (text.containsAnyOf (" \t\r\n"))
        return false;

    // The address class decodes a query's escapes as UTF-8 whatever bytes they give: check them first.
    if (! cmn::AddressEscapes::decodeToText (text))
        return false;

    return juce::URL (text).getDomain().isNotEmpty();
}

const char* const modelsMissingText = "Invalid the library definition: models definition not found or invalid";
} // namespace

ZxNEffectLibrary::ZxNEffectLibrary (const juce::String& json)
{
    // An empty text means the built-in library, not an empty one. The outcome of the parse is kept
    // in the result member.
    parse (json.isNotEmpty() ? json : cmn::BinResManager::getString (libraryResourceId));
}

ZxNEffectLibrary::~ZxNEffectLibrary() = default;

juce::Result ZxNEffectLibrary::parse (const juce::String& json)
{
    downloadUrl = {};
    models.clear();
    effects.clear();

    // A later model can fail after earlier ones were stored, so the lists are emptied again here;
    // no half-read library remains.
    const auto fail = [this] (const juce::String& text)
    {
        downloadUrl = {};
        models.clear();
        effects.clear();
        result = juce::Result::fail (text);
        return result;
    };

    juce::var document;
    parseJson (json, document);

    if (! document.hasProperty ("vdl_url"))
        return fail ("Invalid the library definition: download url not found");

    // Trimmed first, because the address test refuses blanks anywhere in the text.
    const auto url = document["vdl_url"].toString().trim();

    if (! isDownloadAddress (url))
        return fail ("Invalid the effects download url");

    const auto* modelList = document["models"].getArray();

    if (modelList == nullptr || modelList->isEmpty())
        return fail (modelsMissingText);

    // Finds an effect already met under another pedal; the effects list itself keeps the order of
    // first appearance.
    std::map<int, std::shared_ptr<EffectModel>> byId;

    for (const auto& element : *modelList)
    {
        const auto modelId = parseHex (element["modelId"].toString());
        const auto name = element["modelName"].toString();
        const auto* known = findLibraryModel (modelId);

        // An unreadable id was parsed as 0, which matches no table row, so it is skipped here too.
        // If every model is skipped, the parse still succeeds with empty lists.
        if (known == nullptr || isPassedOverName (name))
            continue;

        const auto* effectList = element["effects"].getArray();

        // For a pedal the table knows, a missing effect list rejects the whole library, whereas an
        // effect lacking a field is only left out.
        if (effectList == nullptr)
            return fail ("Invalid the library definition: the effect definition not found or invalid");

        auto model = std::make_shared<DeviceModel>();
        model->modelId = modelId;
        model->name = name;
        model->pictureUrl = element["jpegImage"].toString();
        models.push_back (model);

        for (const auto& effect : *effectList)
        {
            if (! effect.hasProperty ("type") || ! effect.hasProperty ("fileName") || ! effect.hasProperty ("version"))
                continue;

            const auto id = (int)parseHex (effect["type"].toString());
            // Indexing adds a null pointer for a new id, which the next test uses to tell a first
            // meeting from a repeat.
            auto& entry = byId[id];

            if (entry == nullptr)
            {
                entry = std::make_shared<EffectModel>();
                entry->effectId = id;
                entry->fileName = effect["fileName"].toString();
                entry->version = effect["version"].toString();
                effects.push_back (entry);
            }

            // Repeats add only their bit; file name and version stay those of the first mention.
            // An effect under the V5i and the V3Az ends with 0x1 | 0x10 = 0x11.
            entry->modelMask |= known->bit;
        }
    }

    downloadUrl = url;
    result = juce::Result::ok();
    return result;
}

std::shared_ptr<ZxNEffectLibrary::EffectModel> ZxNEffectLibrary::findEffect (int effectId) const
{
    for (const auto& effect : effects)
        if (effect->effectId == effectId)
            return effect;

    return nullptr;
}

// Looks one way only: effects that this library has and the other lacks are not reported. The
// entries added are shared with the other library, not copied.
void ZxNEffectLibrary::getAddedEffects (const ZxNEffectLibrary& other, Effects& added) const
{
    for (const auto& effect : other.effects)
        if (findEffect (effect->effectId) == nullptr)
            added.push_back (effect);
}

void ZxNEffectLibrary::getChangedEffects (const ZxNEffectLibrary& other, Effects& changed) const
{
    for (const auto& effect : other.effects)
    {
        const auto own = findEffect (effect->effectId);

        // A changed mask counts even with the same file and version, since the effect is then
        // listed for different pedals. Ids missing here are left to getAddedEffects().
        if (own != nullptr && (own->fileName != effect->fileName || own->version != effect->version ||
                               own->modelMask != effect->modelMask))
            changed.push_back (effect);
    }
}

bool ZxNEffectLibrary::isSameAs (const ZxNEffectLibrary& other) const
{
    // Ids are unique within each library, so with equal counts and nothing added, both hold the
    // same ids and no check the other way is needed. Of the pedals only the number is compared,
    // and the download address not at all.
    if (models.size() != other.models.size() || effects.size() != other.effects.size())
        return false;

    Effects differences;
    getAddedEffects (other, differences);
    getChangedEffects (other, differences);
    return differences.empty();
}

//==============================================================================
juce::uint32 ZxNEffectLibrary::getModelBit (juce::uint32 modelId)
{
    const auto* model = findLibraryModel (modelId);
    // 0 is no model's bit, so it can stand for an unknown id.
    return model != nullptr ? model->bit : 0;
}

const KivModelDescriptor* ZxNEffectLibrary::getModelDescriptor (juce::uint32 modelId)
{
    const auto* model = findLibraryModel (modelId);
    return model != nullptr ? model->descriptor : nullptr;
}

juce::Result ZxNEffectLibrary::parseJson (const juce::String& text, juce::var& result)
{
    return cmn::BoundedJson::parse (text, result, maxJsonDepth);
}

juce::uint32 ZxNEffectLibrary::parseHex (const juce::String& text)
{
    auto digits = text.trim();

    if (digits.startsWithIgnoreCase ("0x"))
        digits = digits.substring (2);

    // Over eight digits is refused even when the extra ones are leading zeros. The 0 returned for
    // bad text is also what "0" gives, so callers cannot tell the two apart.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789abcdefABCDEF") || digits.length() > 8)
        return 0;

    return (juce::uint32)digits.getHexValue32();
}

} // namespace dori
