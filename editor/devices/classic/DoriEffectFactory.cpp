/*
 * Builds the effect catalogue for one pedal model and uses it to describe effects, draw tiles and
 * check or convert patches. The constructor picks a catalogue by device id and firmware text, then
 * fills the groups, the lookup by effect id and the pictures that the other methods draw on.
 * validatePatch is the way in for foreign patches: it checks the size, calls convertPatch if the
 * patch belongs to another model, and goes on with the converted bytes. The tile maker and the
 * resource reader are shared by all factories, and the reader has to be set before a factory is
 * constructed to affect its catalogue.
 */
#include "editor/devices/classic/DoriEffectFactory.h"

#include "common/app/BinResManager.h"
#include "common/base/SafeFileWriter.h"
#include "common/base/Seam.h"
#include "editor/devices/classic/BaseDoriDevice.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <map>
#include <utility>

namespace dori
{

namespace
{
// These ids select the catalogue, the default patch and the model class, so each must equal the id
// its device reports.
constexpr int z1edId = 0x63;
constexpr int z1AreId = 0x64;
constexpr int r1adId = 0x65;
constexpr int d1UvaId = 0x66;
constexpr int v1idIVId = 0x71;
constexpr int d1AduZId = 0x73;
constexpr int du50vId = 0x58;
constexpr int ra60zId = 0x5F;
constexpr int ru70rozId = 0x61;

constexpr int catalogueLineWrap = 60;

// The firmware generation that unlocks the second digit value of the bass 1on models.
const char* const secondGenerationFirmware = "1.30";

// The seam is built on first use, so a maker can be installed during static initialisation without
// depending on the order of source files.
cmn::Seam<DoriEffectFactory::EffectCompMaker>& effectCompMaker()
{
    static cmn::Seam<DoriEffectFactory::EffectCompMaker> seam (
        "The maker of classic effect tiles (DoriEffectTileMaker::install)");
    return seam;
}

// Empty until setResourceReader fills it; while it is empty, the two functions below read from
// BinResManager.
DoriEffectFactory::ResourceReader& resourceReader()
{
    static DoriEffectFactory::ResourceReader reader;
    return reader;
}

juce::String readResourceText (int id)
{
    if (const auto& reader = resourceReader())
    {
        juce::MemoryBlock content;

        // A reader that reports failure gives empty text; there is no second try with the embedded
        // resource.
        if (! reader (id, content))
            return {};

        return juce::String::createStringFromData (content.getData(), (int)content.getSize());
    }

    return cmn::BinResManager::getString (id);
}

std::unique_ptr<juce::ZipFile> openResourceArchive (int id)
{
    if (const auto& reader = resourceReader())
    {
        juce::MemoryBlock content;

        if (! reader (id, content))
            return {};

        // The stream takes over the block, and the true flag makes the ZipFile delete the stream,
        // so nothing refers to this function's locals after it returns.
        return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (std::move (content)), true);
    }

    return std::unique_ptr<juce::ZipFile> (cmn::BinResManager::getZipFile (id));
}

/** Which catalogue document a model reads, and with which digit mask and highest digit value. */
struct CatalogueChoice
{
    // 0 means that the model has no catalogue, and buildCatalogue then stops early.
    int resourceId = 0;
    // Covers one hex digit of an effect's version, the one that belongs to the model.
    int versionMask = 0;
    // Sits in the same digit as the mask, so a masked version compares with it without a shift:
    // mask 0xF00 goes with level 0x200, not 2.
    int level = 0;
};

// The 1on digit positions must agree with the order of names in Dori1onEffectFactory: digit 0 is
// the Z1ed, 1 the Z1Are, 2 the R1ad and 3 the D1Uva. A D1Uva with firmware "1.30" gets mask 0xF000
// and level 0x2000; with "1.20" the level is 0x1000.
CatalogueChoice chooseCatalogue (int deviceId, const juce::String& firmware)
{
    // Only the exact text counts: a pedal that reports anything else runs the first generation.
    const auto secondGeneration = firmware == secondGenerationFirmware;

    switch (deviceId)
    {
        case du50vId:
            return { DoriEffectFactory::zivuvOzoruCatalogueResource, 0xF, 0x3 };
        case ra60zId:
            return { DoriEffectFactory::zivuvOzoruCatalogueResource, 0xF0, 0x20 };
        case ru70rozId:
            return { DoriEffectFactory::zivuvOzoruCatalogueResource, 0xF00, 0x200 };
        case z1edId:
        case v1idIVId:
            return { DoriEffectFactory::oneOnCatalogueResource, 0xF, 0x1 };
        case z1AreId:
        case d1AduZId:
            return { DoriEffectFactory::oneOnCatalogueResource, 0xF0, 0x10 };
        case r1adId:
            return { DoriEffectFactory::oneOnCatalogueResource, 0xF00, secondGeneration ? 0x200 : 0x100 };
        case d1UvaId:
            return { DoriEffectFactory::oneOnCatalogueResource, 0xF000, secondGeneration ? 0x2000 : 0x1000 };
        default:
            return {};
    }
}

// Guards makeModelDevice, whose switch needs a case for each id accepted here.
bool isOneOnId (int deviceId)
{
    switch (deviceId)
    {
        case z1edId:
        case z1AreId:
        case r1adId:
        case d1UvaId:
        case v1idIVId:
        case d1AduZId:
            return true;
        default:
            return false;
    }
}

using ByteSetting = std::pair<int, juce::uint8>;

/** A message of the given length holding 0 except where the settings say otherwise. */
std::shared_ptr<KivRawPresetData> makePatch (int length, std::initializer_list<ByteSetting> settings,
                                             std::initializer_list<ByteSetting> more = {})
{
    juce::HeapBlock<juce::uint8> bytes ((size_t)length, true);

    // The second list is written after the first and wins where both set the same byte. An index
    // outside the message is dropped instead of writing past the block.
    for (const auto& list : { settings, more })
        for (const auto& [index, value] : list)
            if (index >= 0 && index < length)
                bytes[index] = value;

    return std::make_shared<KivRawPresetData> (bytes.get(), length);
}

// The length of 134 is also the size validatePatch demands of a patch with a 1on id, so changing
// it would reject existing patches. The message is framed by the MIDI SysEx bytes 0xF0 and 0xF7,
// the latter at the last index, 133.
std::shared_ptr<KivRawPresetData> makeOneOnDefaultPatch (int deviceId)
{
    const auto id = (juce::uint8)deviceId;
    // The two bass models start with another value in byte 110 and with three further bytes set.
    const auto bass = deviceId == r1adId || deviceId == d1UvaId;

    // clang-format off
    return makePatch (134,
        { { 0, 0xF0 }, { 1, 0x52 }, { 3, id }, { 4, 0x28 },
          { 6, 0x01 }, { 26, 0x01 }, { 47, 0x01 }, { 67, 0x01 }, { 88, 0x01 },
          { 108, 0x20 }, { 110, (juce::uint8) (bass ? 0x32 : 0x64) },
          { 121, 0x45 }, { 122, 0x6D }, { 123, 0x70 }, { 124, 0x74 }, { 126, 0x79 },
          { 127, 0x20 }, { 128, 0x20 }, { 129, 0x20 }, { 130, 0x20 }, { 131, 0x20 },
          { 133, 0xF7 } },
        bass ? std::initializer_list<ByteSetting> { { 111, 0x04 }, { 115, 0x20 }, { 116, 0x03 } }
             : std::initializer_list<ByteSetting> {});
    // clang-format on
}

// Serves the DU-50V and the RU-70ROZ, whose default patches differ in the id at byte 3 alone.
// validatePatch takes its size of 146 as the required one for both.
std::shared_ptr<KivRawPresetData> makeZivuvOzoruDefaultPatch (int deviceId)
{
    // clang-format off
    return makePatch (146,
        { { 0, 0xF0 }, { 1, 0x52 }, { 3, (juce::uint8)deviceId }, { 4, 0x28 },
          { 26, 0x01 }, { 67, 0x01 },
          { 129, 0x40 }, { 130, 0x05 }, { 131, 0x0F },
          { 132, 0x45 }, { 134, 0x6D }, { 135, 0x70 }, { 136, 0x74 }, { 137, 0x79 },
          { 138, 0x20 }, { 139, 0x20 }, { 140, 0x20 }, { 142, 0x20 }, { 143, 0x20 },
          { 145, 0xF7 } });
    // clang-format on
}

// Needs no id parameter because a single model uses this shorter layout; byte 3 holds the value of
// ra60zId.
std::shared_ptr<KivRawPresetData> makeRa60zDefaultPatch()
{
    // clang-format off
    return makePatch (105,
        { { 0, 0xF0 }, { 1, 0x52 }, { 3, 0x5F }, { 4, 0x28 },
          { 6, 0x01 }, { 26, 0x01 }, { 47, 0x01 }, { 67, 0x01 },
          { 85, 0x10 }, { 88, 0x40 }, { 89, 0x04 }, { 90, 0x0F },
          { 91, 0x45 }, { 92, 0x6D }, { 94, 0x70 }, { 95, 0x74 }, { 96, 0x79 },
          { 97, 0x20 }, { 98, 0x20 }, { 99, 0x20 }, { 100, 0x20 }, { 102, 0x20 },
          { 104, 0xF7 } });
    // clang-format on
}

// Gives the digits without a prefix, so 0x73 becomes "73" and the messages add "0x" where they
// want it.
juce::String toHexText (int value)
{
    return juce::String::toHexString (value);
}

// Like C's strtol in base 10, kept within int.
int readLeadingNumber (const juce::String& token)
{
    // Reading stops at the first character that is no digit: "30b" gives 30, and text without a
    // leading number gives 0. Where long is wider than int, the clamp keeps a huge number from
    // wrapping in the cast.
    const auto value = std::strtol (token.toRawUTF8(), nullptr, 10);
    return (int)juce::jlimit ((long)std::numeric_limits<int>::min(), (long)std::numeric_limits<int>::max(), value);
}
} // namespace

//==============================================================================
DoriEffectFactory::DoriEffectFactory (KivDevice* owner)
    : KivEffectFactory (owner)
{
    // The firmware text is read here, at construction, so a device that reports its version later
    // does not change this catalogue by itself.
    buildCatalogue();
}

DoriEffectFactory::~DoriEffectFactory() = default;

void DoriEffectFactory::setEffectCompMaker (EffectCompMaker maker)
{
    // createEffectComp fetches the maker on each call, so factories that already exist pick it up
    // as well.
    effectCompMaker().install (std::move (maker));
}

void DoriEffectFactory::setResourceReader (ResourceReader reader)
{
    // Setting an empty reader brings back the embedded resources for factories built from then on.
    resourceReader() = std::move (reader);
}

void DoriEffectFactory::buildCatalogue()
{
    if (device == nullptr)
        return;

    const auto choice = chooseCatalogue (device->getDeviceId(), device->getFirmwareVersion());

    if (choice.resourceId == 0)
        return;

    // Opened once for the whole build. A missing archive costs just the pictures, since
    // findPicture then returns an invalid image and the effects are still registered.
    const auto archive = openResourceArchive (picturesResource);

    // A catalogue that does not parse leaves the catalogue empty; the embedded documents always parse.
    if (KivGroupInfo::readCatalogue (readResourceText (choice.resourceId), choice.versionMask, choice.level, groups)
            .failed())
        return;

    // Effects of one name share one picture (the bypass entries, for one), so each entry is decoded once.
    std::map<juce::String, juce::Image> decoded;

    auto findPicture = [&] (const juce::String& name) -> juce::Image
    {
        if (archive == nullptr)
            return {};

        const auto known = decoded.find (name);

        if (known != decoded.end())
            return known->second;

        juce::Image picture;

        // The entry is looked up with case taken into account, so the effect's name and the
        // picture's file name must match exactly.
        if (const auto* entry = archive->getEntry (name + ".png", false))
            if (const std::unique_ptr<juce::InputStream> stream{ archive->createStreamForEntry (*entry) })
                picture = juce::ImageFileFormat::loadFrom (*stream);

        // A failed lookup is remembered too, as an invalid image, so a missing picture is searched
        // for once per name.
        decoded.emplace (name, picture);
        return picture;
    };

    for (const auto& group : groups)
    {
        for (const auto& effect : group->effects.effects)
        {
            const auto id = effect->getId();

            // The empty effect belongs to the bypass category alone.
            if (id == KivEffectInfo::emptyId && group->id != 0)
                continue;

            // A later category's entry of the same id is the one looked up; both stay in their categories.
            effects[id] = effect;
            effect->setDspLoad (-1.0);

            const auto picture = findPicture (effect->getName());

            // An invalid image is not stored, so a later entry without a picture leaves the one
            // found earlier for the same id in place.
            if (picture.isValid())
                pictures[id] = picture;
        }
    }
}

//==============================================================================
KivEffectComp* DoriEffectFactory::createEffectComp (const std::shared_ptr<KivEffectInfo>& effect)
{
    if (effect == nullptr)
        return nullptr;

    const auto maker = effectCompMaker().get();

    // Until a maker is installed the result is null, as it is for a null effect, so callers have
    // to check it.
    if (! maker)
        return nullptr;

    return maker (effect, getEffectImage (effect->getId()));
}

// Takes the id of any classic model, not just the owner's: validatePatch uses the result to learn
// the right size for a foreign patch before converting it. Null marks an unknown model.
std::shared_ptr<KivRawPresetData> DoriEffectFactory::createDefaultPatch (int deviceId)
{
    switch (deviceId)
    {
        case z1edId:
        case z1AreId:
        case r1adId:
        case d1UvaId:
        case v1idIVId:
        case d1AduZId:
            return makeOneOnDefaultPatch (deviceId);
        case du50vId:
        case ru70rozId:
            return makeZivuvOzoruDefaultPatch (deviceId);
        case ra60zId:
            return makeRa60zDefaultPatch();
        default:
            return {};
    }
}

bool DoriEffectFactory::isCompatibleDevice (int deviceId)
{
    if (device != nullptr && deviceId == (int)device->getDeviceId())
        return true;

    // A model object is built just to learn whether there is one, and is dropped at once. Firmware
    // plays no part here, so convertPatch can still refuse a patch of a compatible id.
    return makeModelDevice (deviceId) != nullptr;
}

std::shared_ptr<KivPresetInfo> DoriEffectFactory::createPresetFromNativeData (const juce::MemoryBlock&)
{
    return {};
}

// The names follow the hex digits of the effect's version, lowest first. With "Z1ed", "Z1Are",
// "R1ad", "D1Uva", a version of 0x1020 has digits 1 and 3 set and lists the Z1Are and the D1Uva.
std::shared_ptr<KivEffectProperties>
DoriEffectFactory::makeEffectProperties (const std::shared_ptr<KivEffectInfo>& effect,
                                         const juce::StringArray& modelNames)
{
    if (effect == nullptr)
        return {};

    auto properties = std::make_shared<KivEffectProperties>();

    const auto id = effect->getId();

    properties->effectId = id;
    properties->name = effect->getName();
    properties->category = effect->getGroup() != nullptr ? effect->getGroup()->name : juce::String();
    properties->favorite = getRank (id) > 0 ? "yes" : "no";

    const auto mask = (juce::uint32)effect->getVersion();

    // A 32-bit mask has room for eight names; a ninth would shift by 32, which C++ leaves
    // undefined.
    for (int digit = 0; digit < modelNames.size(); ++digit)
        if (((mask >> (4 * digit)) & 0xF) != 0)
            properties->compatibleModels.add (modelNames[digit]);

    // The cast gives null for a missing device or one of another family, and the list of patches
    // then stays empty.
    if (auto* classic = dynamic_cast<BaseDoriDevice*> (device))
    {
        // Workers store cells while the properties panel asks: every cell is read under the device lock.
        const juce::ScopedLock sl (classic->getLock());

        for (int cell = 0; cell < classic->getCellCount(); ++cell)
        {
            const auto patch = classic->getCellPatchData (cell);

            if (patch == nullptr)
                continue;

            for (int unit = 0; unit < patch->getEffectsCount(); ++unit)
            {
                // The first match ends the search of this patch, so one that uses the effect twice
                // is listed once.
                if (patch->getEffectId (unit) == id)
                {
                    properties->usedInPatches.push_back ({ cell, classic->getCellNumberText (cell), patch->getName() });
                    break;
                }
            }
        }
    }

    return properties;
}

//==============================================================================
std::shared_ptr<KivDevice> DoriEffectFactory::makeModelDevice (int deviceId)
{
    if (device == nullptr)
        return {};

    const int ownId = device->getDeviceId();

    // Only the 1on models read each other's patches; each takes those of the five others.
    if (! isOneOnId (ownId) || ! isOneOnId (deviceId) || ownId == deviceId)
        return {};

    auto* manager = getDeviceManager();

    // The guard above lets through exactly the six ids handled here; the default is reached only
    // if isOneOnId gains an id without a case.
    switch (deviceId)
    {
        case z1edId:
            return std::make_shared<DoriZ1ed> (manager, KivModelDescriptor::z1ed.displayName);
        case z1AreId:
            return std::make_shared<DoriZ1Are> (manager, KivModelDescriptor::z1Are.displayName);
        case r1adId:
            return std::make_shared<DoriR1ad> (manager, KivModelDescriptor::r1ad.displayName);
        case d1UvaId:
            return std::make_shared<DoriD1Uva> (manager, KivModelDescriptor::d1Uva.displayName);
        // The V1id-IV writes Z1ed patches and the D1Adu-Z Z1Are patches.
        case v1idIVId:
            // The class supplies the patch layout while the name remains the V1id-IV's, which lets
            // the conversion note name the pedal the patch came from.
            return std::make_shared<DoriZ1ed> (manager, KivModelDescriptor::v1idIV.displayName);
        case d1AduZId:
            return std::make_shared<DoriZ1Are> (manager, KivModelDescriptor::d1AduZ.displayName);
        default:
            return {};
    }
}

// Decodes the patch through an object of its own model, matches its effects by id with this
// catalogue and writes them into fresh bytes. The preset is changed in the last steps alone, so a
// false result leaves it as it was.
bool DoriEffectFactory::convertPatch (std::shared_ptr<KivPresetInfo>& preset)
{
    if (preset == nullptr || device == nullptr)
        return false;

    const auto model = makeModelDevice (preset->getDeviceId());

    if (model == nullptr)
        return false;

    // The model object has no firmware text: a device that has not identified itself converts nothing.
    if (device->getFirmwareVersion() == model->getFirmwareVersion())
        return false;

    const auto& bytes = preset->getRawData();
    auto converted = createDefaultPatch (preset->getDeviceId());

    if (bytes == nullptr || converted == nullptr)
        return false;

    auto source = std::make_shared<DoriPatchData> (model.get());
    auto target = std::make_shared<DoriPatchData> (device);

    // The source reads a copy: the record never shares its bytes.
    source->setRawData (KivRawPresetData::clone (*bytes));
    // The target has to work on this very object, because converted, not target, is what the
    // preset receives at the end.
    target->setRawData (converted);
    target->setName (source->getName());

    KivEffectInfoSet set;
    int editSlot = 0;
    source->getEffects (set, editSlot);
    // The source's own entries are dropped; the loop below refills the list with entries from this
    // model's catalogue.
    set.clearEffects();

    for (int unit = 0; unit < source->getEffectsCount(); ++unit)
    {
        const auto& entry = getEffectInfo (source->getEffectId (unit));

        // An effect this model lacks is left out; the later ones move up.
        if (entry == nullptr)
            continue;

        // The catalogue entry is shared, so the switch state and the parameter values go into a
        // clone.
        auto effect = entry->clone();

        if (effect->canBeSwitchedOff())
            effect->setOnState (source->isEffectOn (unit));

        // Values are read by the source's unit number, which can run ahead of the position in the
        // set: if unit 1 is left out, unit 2 becomes the second effect but is still read as unit
        // 2.
        for (int param = 0; param < effect->getNumParams(); ++param)
            effect->setParamValue (param, source->getParamValue (unit, param));

        set.effects.push_back (std::move (effect));
    }

    // A set that does not fit is given up here, before the preset has been touched.
    if (! target->setEffects (set, 0))
        return false;

    preset->setDeviceId (device->getDeviceId());
    // With this device's own firmware text, the converted preset passes the version checks in
    // validatePatch, where both numbers are then equal.
    preset->setVersion (device->getFirmwareVersion());
    preset->setRawData (converted);
    const auto note = juce::String ("(Converted from 'DEV_NAME' patch)").replace ("DEV_NAME", model->getDeviceName());
    preset->setDescription (note + " " + preset->getDescription());
    return true;
}

// The checks build on each other: size, model, version, then effect ids. Conversion changes the
// caller's preset in place, and it stays converted even if a later check fails.
juce::Result DoriEffectFactory::validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool allowConversion)
{
    const auto unknownSize = juce::Result::fail ("Invalid patch data: unknown data size");

    if (preset == nullptr || device == nullptr)
        return unknownSize;

    const auto defaultPatch = createDefaultPatch (preset->getDeviceId());
    const auto& bytes = preset->getRawData();

    // The size must match exactly: 134 bytes for a 1on id, 146 for the DU-50V and RU-70ROZ, 105
    // for the RA-60Z.
    if (defaultPatch == nullptr || bytes == nullptr || bytes->isEmpty() || bytes->size() != defaultPatch->size())
        return unknownSize;

    const int ownId = device->getDeviceId();

    // convertPatch runs only for a foreign id and only if the caller allows it; after a success
    // the preset carries ownId and is treated as native.
    if (preset->getDeviceId() != ownId && ! (allowConversion && convertPatch (preset)))
        return juce::Result::fail ("Invalid device type" + juce::String (": current 0x") + toHexText (ownId) +
                                   ", expected  0x" + toHexText (preset->getDeviceId()));

    auto patch = std::make_shared<DoriPatchData> (device);
    // The bytes are fetched from the preset again because a conversion has replaced them since the
    // size check.
    patch->setRawData (KivRawPresetData::clone (*preset->getRawData()));

    int deviceMajor = 0, deviceMinor = 0, patchMajor = 0, patchMinor = 0;
    parseVersion (device->getFirmwareVersion(), deviceMajor, deviceMinor);
    parseVersion (preset->getVersion(), patchMajor, patchMinor);

    // On a device with 1.30, a patch of 1.20 passes, while 1.31 and 2.0 stop here and 0.9 stops at
    // the next test.
    if (patchMajor > deviceMajor || (patchMajor == deviceMajor && patchMinor > deviceMinor))
        return juce::Result::fail ("Invalid patch data: unsupported version" + juce::String (" = ") +
                                   preset->getVersion());

    // An older minor number is accepted, an older major one is not. A version that cannot be
    // parsed counts as 0.0 and so fails here on a device with major 1.
    if (patchMajor < deviceMajor)
        return juce::Result::fail ("Invalid patch data: incompatible version number " + juce::String (" = ") +
                                   preset->getVersion() + " in patch file");

    for (int unit = 0; unit < patch->getEffectsCount(); ++unit)
    {
        // Effects that are switched off are checked as well, since the on state is not consulted.
        const auto id = patch->getEffectId (unit);

        if (getEffectInfo (id) == nullptr)
            return juce::Result::fail ("Invalid patch data: unknown effect id = " + toHexText (id));
    }

    return juce::Result::ok();
}

//==============================================================================
void DoriEffectFactory::parseVersion (const juce::String& version, int& major, int& minor)
{
    // Cleared first, so that text without a dot leaves 0.0 behind.
    major = 0;
    minor = 0;

    juce::StringArray tokens;
    tokens.addTokens (version, ".", "");

    // A lone "1" therefore reads as 0.0, not 1.0, while "1.30.5" gives 1 and 30 and drops the
    // rest. The parts are whole numbers, so "1.3" ranks below "1.30".
    if (tokens.size() < 2)
        return;

    major = readLeadingNumber (tokens[0]);
    minor = readLeadingNumber (tokens[1]);
}

bool DoriEffectFactory::isAmpEffect (const std::shared_ptr<KivEffectInfo>& effect)
{
    return effect != nullptr && effect->getGroup() != nullptr && effect->getGroup()->id == ampGroupId;
}

// Models count from 1 at the lowest hex digit: for a version of 0x210, model 3 gives 2 and model 1
// gives 0.
int DoriEffectFactory::getVersionDigit (const std::shared_ptr<KivEffectInfo>& effect, int model)
{
    if (effect == nullptr)
        return 0;

    const auto mask = (juce::uint32)effect->getVersion();

    // A model outside 1 to 7 asks for no single digit and gets the whole mask.
    if (model < 1 || model > 7)
        return (int)mask;

    return (int)((mask >> (4 * (model - 1))) & 0xF);
}

juce::Result DoriEffectFactory::writeCatalogue (const juce::File& file) const
{
    juce::XmlElement root ("effects");

    // Walks the groups instead of the lookup by id, so an effect listed in two categories is
    // written in both.
    for (const auto& group : groups)
        group->writeToXml (*root.createNewChildElement ("group"));

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = catalogueLineWrap;

    // The writer's result is passed on, so the caller learns of a failed write.
    return cmn::SafeFileWriter::write (file, root.toString (format));
}

} // namespace dori
