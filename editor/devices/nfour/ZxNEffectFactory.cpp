#include "editor/devices/nfour/ZxNEffectFactory.h"

#include "common/app/BinResManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNModelFactory.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
ZxNEffectFactory::ResourceReader& resourceReader()
{
    static ZxNEffectFactory::ResourceReader reader;
    return reader;
}

juce::String readResourceText (int id)
{
    if (const auto& reader = resourceReader())
    {
        juce::MemoryBlock content;
        return reader (id, content) ? content.toString() : juce::String();
    }

    return cmn::BinResManager::getString (id);
}

/** A model of the family: its patch header's family type and mask, the sub-type of its identity. */
struct FamilyModel
{
    int subType;
    int familyType;
    juce::uint64 mask;
    const KivModelDescriptor* descriptor;
};

const std::vector<FamilyModel>& familyModels()
{
    static const std::vector<FamilyModel> models{
        { 0, 1, 1, &KivModelDescriptor::v5i },   { 2, 1, 2, &KivModelDescriptor::v3e },
        { 3, 1, 4, &KivModelDescriptor::v3Az },  { 4, 1, 8, &KivModelDescriptor::v3i },
        { 12, 2, 16, &KivModelDescriptor::z1u }, { 13, 2, 32, &KivModelDescriptor::r1Uv },
        { 14, 2, 64, &KivModelDescriptor::v1a }, { 15, 2, 128, &KivModelDescriptor::r1Ov },
    };
    return models;
}

const FamilyModel* findBySubType (int subType)
{
    for (const auto& model : familyModels())
        if (model.subType == subType)
            return &model;

    return nullptr;
}

const FamilyModel* findByMask (int familyType, juce::uint64 mask)
{
    for (const auto& model : familyModels())
        if (model.familyType == familyType && model.mask == mask)
            return &model;

    return nullptr;
}
} // namespace

ZxNEffectFactory::ZxNEffectFactory (KivDevice* owner)
    : KivEffectFactory (owner)
{
}

ZxNEffectFactory::~ZxNEffectFactory() = default;

void ZxNEffectFactory::setResourceReader (ResourceReader reader)
{
    resourceReader() = std::move (reader);
}

ZxNDevice* ZxNEffectFactory::getZxNDevice() const
{
    return dynamic_cast<ZxNDevice*> (device);
}

void ZxNEffectFactory::chooseVersion (int subType, const juce::String& firmware, int& versionMask, int& maxVersion)
{
    const auto below = [&firmware] (const char* threshold) { return firmware.compare (threshold) < 0; };

    switch (subType)
    {
        case 0:
            versionMask = 0xF;
            maxVersion = below ("3.0") ? 0x2 : 0x3;
            break;
        case 2:
            versionMask = 0xF00;
            maxVersion = below ("2.0") ? 0x100 : 0x200;
            break;
        case 3:
            versionMask = 0xF0;
            maxVersion = below ("2.0") ? 0x10 : 0x20;
            break;
        case 4:
            versionMask = 0xF000;
            maxVersion = below ("2.0") ? 0x1000 : 0x2000;
            break;
        case 12:
            versionMask = 0xF0000;
            maxVersion = 0x10000;
            break;
        case 13:
            versionMask = 0xF00000;
            maxVersion = 0x100000;
            break;
        case 14:
            versionMask = 0xF000000;
            maxVersion = 0x1000000;
            break;
        case 15:
            versionMask = (int)0xF0000000u;
            maxVersion = 0x10000000;
            break;
        default:
            versionMask = 0;
            maxVersion = 0;
            break;
    }
}

void ZxNEffectFactory::initialize()
{
    int versionMask = 0, maxVersion = 0;
    chooseVersion (device->getDeviceSubType(), device->getFirmwareVersion(), versionMask, maxVersion);

    Vector<std::shared_ptr<KivGroupInfo>> read;

    if (KivGroupInfo::readCatalogue (readResourceText (catalogueResource), versionMask, maxVersion, read).failed())
        return;

    groups = std::move (read);
    effects.clear();

    const auto* zxn = getZxNDevice();
    const bool four = zxn != nullptr && zxn->getFamilyType() == 2;
    const auto capacity = device->getMaxDspLoad();

    for (const auto& group : groups)
    {
        for (const auto& effect : group->effects.effects)
        {
            if (effect == nullptr)
                continue;

            if (four && effect->getSlots() > 1)
                effect->setSlotsOverride (1);

            if (effect->getId() == 0 && group->id != 0)
                continue;

            // The document gives the load in the pedal's own units; the chain rules count in percent of it.
            effect->setDspLoad (capacity > 0.0 ? effect->getDspLoad() * 100.0 / capacity : -1.0);

            if (device->hasRhythm() && ZxNPatchData::isRhythm (effect->getId()))
            {
                effect->setHasExternalOnState (true);
                effect->setExternalOnState (false);
            }

            effects[effect->getId()] = effect;
        }
    }
}

std::shared_ptr<KivRawPresetData> ZxNEffectFactory::createDefaultPatch (int)
{
    auto* zxn = getZxNDevice();

    if (zxn == nullptr)
        return {};

    ZxNPatchData patch (zxn);
    patch.rebuildRawData();
    return patch.getRawData();
}

bool ZxNEffectFactory::isCompatibleDevice (int deviceId)
{
    return deviceId == device->getDeviceId();
}

//==============================================================================
std::shared_ptr<KivDevice> ZxNEffectFactory::makeTempDevice (int familyType, juce::uint64 modelMask,
                                                             const juce::String& firmware)
{
    // FOUR patches too: a FOUR pedal's own file must come back onto a FOUR pedal.
    const auto* model = findByMask (familyType, modelMask);

    if (model == nullptr)
        return {};

    auto made = ZxNModelFactory::createDevice (getDeviceManager(), model->subType, "tmp_dev");

    if (auto* zxn = dynamic_cast<ZxNDevice*> (made.get()))
        zxn->setReadingIdentity (model->subType,
                                 firmware.isNotEmpty() ? firmware : model->descriptor->getNewestFirmware());

    return made;
}

std::shared_ptr<KivPresetInfo> ZxNEffectFactory::createPresetFromNativeData (const juce::MemoryBlock& data)
{
    auto* zxn = getZxNDevice();

    if (zxn == nullptr || data.isEmpty() || data.getSize() > (size_t)zxn->getPatchDataSize())
        return {};

    juce::MemoryBlock padded (data);
    padded.setSize ((size_t)zxn->getPatchDataSize(), true);

    auto bytes =
        std::make_shared<KivRawPresetData> (static_cast<const juce::uint8*> (padded.getData()), (int)padded.getSize());
    ZxNPatchData patch (zxn);

    if (patch.setRawData (bytes).failed())
        return {};

    auto source = makeTempDevice ((int)patch.getFamilyType(), patch.getModelMask());

    if (source == nullptr)
        return {};

    auto record = std::make_shared<KivPresetInfo>();
    record->setDeviceId (source->getDeviceId());
    record->setDeviceCode (source->getDeviceSubType());
    record->setVersion (source->getFirmwareVersion());
    record->setIndex (0);
    record->setName (patch.getName());
    record->setDescription (patch.getDescription());
    record->setRawData (bytes);
    return record;
}

juce::Result ZxNEffectFactory::validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool allowConversion)
{
    if (preset == nullptr)
        return juce::Result::fail (cannotConvertText);

    const int ownId = device->getDeviceId();

    if (preset->getDeviceId() != ownId)
        return juce::Result::fail ("Invalid device type: current 0x" + juce::String::toHexString (ownId) +
                                   ", expected  0x" + juce::String::toHexString (preset->getDeviceId()));

    if (preset->getDeviceCode() == (int)device->getDeviceSubType())
        return juce::Result::ok();

    const bool v3iPair = device->getDeviceSubType() != 4 || preset->getDeviceCode() == 4;

    if (allowConversion && preset->getDeviceId() == ZxNDevice::familyDeviceId && v3iPair && convertPatch (preset))
        return juce::Result::ok();

    return juce::Result::fail (cannotConvertText);
}

bool ZxNEffectFactory::convertPatch (std::shared_ptr<KivPresetInfo>& preset)
{
    auto* target = getZxNDevice();

    if (preset == nullptr || target == nullptr || preset->getRawData() == nullptr || preset->getRawData()->isEmpty())
        return false;

    const auto* model = findBySubType (preset->getDeviceCode());

    if (model == nullptr || preset->getDeviceId() != ZxNDevice::familyDeviceId)
        return false;

    auto tempDevice = makeTempDevice (model->familyType, model->mask, preset->getVersion());
    auto* source = dynamic_cast<ZxNDevice*> (tempDevice.get());

    if (source == nullptr)
        return false;

    const auto code = preset->getDeviceCode();
    const auto sourceName = code == 2 ? "Vora V3e" : code == 3 ? "Vora V3Az" : code == 0 ? "Vora V5i" : "cvt_dev";
    source->setDeviceName (sourceName);

    ZxNPatchData sourcePatch (source);

    if (sourcePatch.setRawData (KivRawPresetData::clone (*preset->getRawData())).failed())
        return false;

    KivEffectInfoSet sourceSet;
    int position = 0;
    sourcePatch.getEffects (sourceSet, position);

    KivEffectInfoSet targetSet;
    targetSet.copyFrom (sourceSet);
    targetSet.clearEffects();

    const auto catalogue = target->getEffectFactory();
    int units = 0;

    for (const auto& effect : sourceSet.effects)
    {
        if (effect == nullptr || effect->isEmpty() || catalogue == nullptr ||
            catalogue->getEffectInfo (effect->getId()) == nullptr)
            continue;

        const auto& entry = catalogue->getEffectInfo (effect->getId());

        if (units + entry->getSlots() > target->getMaxEffects())
            break;

        units += entry->getSlots();

        // The target's own entry, carrying the source's on state and values: its DSP load and slots are the
        // target's.
        auto converted = entry->clone();
        converted->setOnState (effect->getOnState());

        for (int p = 0; p < effect->getNumParams(); ++p)
            converted->setParamValue (p, effect->getParamValue (p));

        targetSet.effects.push_back (converted);
    }

    ZxNPatchData targetPatch (target);
    targetPatch.setEffects (targetSet, position, false);

    if (targetPatch.getUnitCount() == 0)
        return false;

    const auto newDescription =
        juce::String ("('DEV_NAME' patch)").replace ("DEV_NAME", sourceName) + ": " + sourcePatch.getDescription();

    targetPatch.setName (sourcePatch.getName());
    targetPatch.setDescription (newDescription);
    targetPatch.setEditPosition (position);

    if (! targetPatch.rebuildRawData())
        return false;

    preset->setDeviceId (target->getDeviceId());
    preset->setDeviceCode (target->getDeviceSubType());
    preset->setVersion (target->getFirmwareVersion());
    preset->setRawData (targetPatch.getRawData());
    preset->setDescription (targetPatch.getDescription());
    return true;
}

} // namespace dori
