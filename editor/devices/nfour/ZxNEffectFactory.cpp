/*
 * Keeps the effect catalogue of one pedal family in step with what the connected pedal reports as
 * installed. initialize() builds the catalogue from resources, filtered by model and firmware, and
 * refreshEffectLists() compares it with the pedal's own list to find new and outdated effects.
 * Installing and removing hand back an Outcome, which applyOutcome() takes over on the message
 * thread; the list pointer has a lock because worker threads fetch it too. Patches of other models
 * are read through a temporary device of their own model and rebuilt from the target's catalogue
 * entries.
 */
#include "editor/devices/nfour/ZxNEffectFactory.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/base/ProgressWindowThread.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/core/KivModelDescriptor.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
// Created on first call, so a maker can be set before any factory exists. Until then it is empty
// and createEffectComp() returns null.
ZxNEffectFactory::EffectCompMaker& effectCompMaker()
{
    static ZxNEffectFactory::EffectCompMaker maker;
    return maker;
}

/** The application's idle flag is down while a job runs: the device manager does not scan meanwhile. */
class ScopedNotIdle
{
public:
    // Asks for the application without creating it. Where there is none, the adapter stays null
    // and both ends of the scope do nothing.
    ScopedNotIdle()
        : adapter (KivMain::getInstanceWithoutCreating() != nullptr ? KivMain::getAppAdapter() : nullptr)
    {
        if (adapter != nullptr)
        {
            // The earlier value is restored instead of a fixed true, so scopes can nest: an inner
            // one finds false and puts false back, and only the outermost raises the flag again.
            wasIdle = adapter->isAppIdle();
            adapter->setAppIdle (false);
        }
    }

    ~ScopedNotIdle()
    {
        if (adapter != nullptr)
            adapter->setAppIdle (wasIdle);
    }

private:
    KivAppAdapter* adapter;
    bool wasIdle = true;
};

// Without an application object the failure is dropped, as there is nobody to show it to.
void showFailure (const juce::Result& result)
{
    if (result.failed())
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->showErrorMessage (result);
}

// The index is the position of the model's hex digit in a version mask, as set by chooseVersion()
// and read by getAvailability(). It does not follow the sub-types: V3Az has sub-type 3 but digit
// 1, V3e has sub-type 2 but digit 2.
const char* const modelCodes[] = { "V5i", "V3Az", "V3e", "V3i", "Z1u", "R1Uv", "V1a", "R1Ov" };

ZxNEffectFactory::ResourceReader& resourceReader()
{
    static ZxNEffectFactory::ResourceReader reader;
    return reader;
}

// A reader that has been set replaces the built-in resources completely: if it fails, the text is
// empty and the built-in resource is not tried.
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
    // One bit for each model, unlike the four-bit digits of the version masks: V3e is 2 here and
    // 0xF00 in chooseVersion().
    juce::uint64 mask;
    const KivModelDescriptor* descriptor;
};

// Sub-type is one key to a row, family type together with mask the other. Both must stay unique,
// since the searches below return the first match.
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

/** A job on the pedal's memory writes through its device on a worker until it ends: a device the port scan closes
    and everybody else lets go of meanwhile must not be freed under it. Let go of on the message thread, as the job
    ends (its catalogue, which the device owns, may own the job).
*/
std::shared_ptr<KivDevice> keepDevice (ZxNEffectFactory& factory)
{
    // The lock gives an empty pointer if no shared_ptr owns the device; the job then runs without
    // holding it.
    auto* device = factory.getDevice();
    return device != nullptr ? std::static_pointer_cast<KivDevice> (device->weak_from_this().lock()) : nullptr;
}

// The mask is compared as a whole, so a value with two bits set, such as 3, matches no model and
// gives null.
const FamilyModel* findByMask (int familyType, juce::uint64 mask)
{
    for (const auto& model : familyModels())
        if (model.familyType == familyType && model.mask == mask)
            return &model;

    return nullptr;
}
} // namespace

//==============================================================================
/** One module installed or removed behind a progress window. */
class ZxNEffectFactory::DeviceMemoryModifier : public cmn::ProgressWindowThread
{
public:
    // The base class is initialised first, so the title reads the effect's name before the pointer
    // is moved into the member.
    DeviceMemoryModifier (ZxNEffectFactory& owner, std::shared_ptr<KivEffectInfo> effectToChange, bool install,
                          KivDevice::IDeviceMemoryHandler* handlerToTell)
        : cmn::ProgressWindowThread (juce::String (install ? "Loading the _ENAME_" : "Unloading the _ENAME_")
                                             .replace ("_ENAME_", effectToChange->getName()) +
                                         " ...",
                                     true, false)
        , factory (&owner)
        , deviceKeeper (keepDevice (owner))
        , effect (std::move (effectToChange))
        , installing (install)
        , handler (handlerToTell)
    {
    }

    // Runs on the worker. It leaves its result in outcome, which threadComplete() passes on after
    // the run, so the catalogue's flags and lists are not touched from here.
    void run() override
    {
        const ScopedNotIdle notIdle;
        // Lies outside 0 to 1, which a JUCE progress bar shows as activity of unknown length; a
        // single module reports no steps.
        setProgress (-1.0);

        auto* device = factory != nullptr ? factory->getZxNDevice() : nullptr;
        // Holding the list by shared_ptr keeps it alive for the whole job, even if the factory
        // gets another list meanwhile.
        const auto list = factory != nullptr ? factory->getEffectList() : nullptr;

        if (device == nullptr || list == nullptr)
        {
            outcome.result = juce::Result::fail ("Invalid VDL file");
            return;
        }

        // Asked by the installer while it works, so that a request to end the thread reaches it.
        const auto shouldStop = [this] { return threadShouldExit(); };
        outcome = installing ? ZxNModuleInstaller::install (*device, *list, effect, shouldStop)
                             : ZxNModuleInstaller::uninstall (*device, *list, effect, shouldStop);
    }

    void threadComplete (bool cancelled) override
    {
        // Let go of last: a device closed and let go under the job goes with it, and with its catalogue this job.
        const auto keeper = std::move (deviceKeeper);

        // On the message thread: the catalogue takes the changes over before anyone is told.
        if (factory != nullptr)
            factory->applyOutcome (outcome);

        // A handler that has gone meanwhile cannot report a failure any more: the job does it in its place.
        if (auto* h = handler.get())
            h->memoryOperationFinished (cancelled, outcome.result);
        else
            showFailure (outcome.result);
    }

    const juce::Result& getResult() const { return outcome.result; }

private:
    // Turns null when the factory is destroyed, which is why run() and threadComplete() both test
    // it before use.
    juce::WeakReference<ZxNEffectFactory> factory;
    std::shared_ptr<KivDevice> deviceKeeper;
    std::shared_ptr<KivEffectInfo> effect;
    const bool installing;
    // Weak, because the handler can disappear while the job is still working.
    juce::WeakReference<KivDevice::IDeviceMemoryHandler> handler;
    ZxNModuleInstaller::Outcome outcome;
};

/** The batch "Update effects"; deletes itself when done. */
class ZxNEffectFactory::LoadEffectsThread : public cmn::ProgressWindowThread
{
public:
    // Takes its own copy of the effects, so the caller's vector may change or go. The object must
    // come from new, because threadComplete() deletes it.
    LoadEffectsThread (ZxNEffectFactory& owner, const Vector<std::shared_ptr<KivEffectInfo>>& effectsToLoad,
                       juce::Component* dialogToClose)
        : cmn::ProgressWindowThread ("Update effects", true, false)
        , factory (&owner)
        , deviceKeeper (keepDevice (owner))
        , effects (effectsToLoad)
        , dialog (dialogToClose)
    {
    }

    void run() override
    {
        const ScopedNotIdle notIdle;
        auto* device = factory != nullptr ? factory->getZxNDevice() : nullptr;
        const auto list = factory != nullptr ? factory->getEffectList() : nullptr;

        if (device == nullptr || list == nullptr)
            return;

        // The second callback carries progress and status text from the batch to the window, both
        // from the worker thread.
        outcome = ZxNModuleInstaller::installBatch (
            *device, *list, effects, [this] { return threadShouldExit(); },
            [this] (double done, const juce::String& status)
            {
                setProgress (done);
                setStatusMessage (status);
            });
    }

    void threadComplete (bool) override
    {
        // As a local it outlives the delete below: the device, and a factory that goes with it, is
        // let go of only after this object has been destroyed.
        const auto keeper = std::move (deviceKeeper);

        if (factory != nullptr)
            factory->applyOutcome (outcome);

        // The pointer is null if the dialog was closed in the meantime. Otherwise it ends with
        // code 1, whether or not the batch succeeded.
        if (dialog != nullptr)
            dialog->exitModalState (1);

        showFailure (outcome.result);
        // Nothing after this may touch a member.
        delete this;
    }

private:
    juce::WeakReference<ZxNEffectFactory> factory;
    std::shared_ptr<KivDevice> deviceKeeper;
    Vector<std::shared_ptr<KivEffectInfo>> effects;
    juce::Component::SafePointer<juce::Component> dialog;
    ZxNModuleInstaller::Outcome outcome;
};

//==============================================================================
bool ZxNEffectFactory::isBuiltInEffect (int id)
{
    // These ids are refused by installEffect() and uninstallEffect(), so neither starts a job for
    // them.
    return id == KivEffectInfo::emptyId || id == rhythmId || id == 0x1f000010 || id == 0x1f000020 || id == 0x1f000030 ||
           id == 0x1f000040;
}

// The catalogue stays empty until initialize() has run.
ZxNEffectFactory::ZxNEffectFactory (KivDevice* owner)
    : KivEffectFactory (owner)
{
}

ZxNEffectFactory::~ZxNEffectFactory()
{
    // The job goes first, while the lock and the lists it reaches through the factory still exist.
    runningJob.reset();
}

// The maker is shared by all factories, not kept for one of them.
void ZxNEffectFactory::setEffectCompMaker (EffectCompMaker maker)
{
    effectCompMaker() = std::move (maker);
}

// Must be set before initialize(), which reads the catalogue text through it. An empty reader
// brings the built-in resources back.
void ZxNEffectFactory::setResourceReader (ResourceReader reader)
{
    resourceReader() = std::move (reader);
}

// Null when there is no device or it is of another class; callers have to test for it.
ZxNDevice* ZxNEffectFactory::getZxNDevice() const
{
    return dynamic_cast<ZxNDevice*> (device);
}

// Every known model owns one hex digit of a 32-bit version value. The mask selects that digit and
// maxVersion is the highest value accepted in it. Sub-type 2 with firmware "1.20" gives mask 0xF00
// and maximum 0x100; with "2.0" the maximum becomes 0x200.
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
            // The top digit does not fit a positive int, so this mask is negative. Code that
            // shifts it has to go through an unsigned type, as getAvailability() does.
            versionMask = (int)0xF0000000u;
            maxVersion = 0x10000000;
            break;
        // An unknown sub-type gets an empty mask, which getReading() takes as the sign that the
        // model is not known.
        default:
            versionMask = 0;
            maxVersion = 0;
            break;
    }
}

ZxNEffectFactory::Reading ZxNEffectFactory::getReading (int subType, const juce::String& firmware)
{
    Reading reading;
    chooseVersion (subType, firmware, reading.versionMask, reading.highestVersion);
    // True for sub-types 12 to 15, the models of family type 2, for which initialize() sets every
    // effect to one slot. An unknown sub-type such as 16 has mask 0 and stays false.
    reading.oneUnitWide = reading.versionMask != 0 && subType >= 12;
    return reading;
}

// Only whether a digit is zero counts, not its value: 0x201 has digits 0 and 2 set and gives V5i
// and V3e.
juce::StringArray ZxNEffectFactory::getAvailability (int versionMask)
{
    juce::StringArray models;

    for (int digit = 0; digit < 8; ++digit)
        if ((((juce::uint32)versionMask >> (4 * digit)) & 0xF) != 0)
            models.add (modelCodes[digit]);

    return models;
}

// Always two decimals: 12.5 becomes "12.50%".
juce::String ZxNEffectFactory::makeDspText (double percent)
{
    return juce::String (percent, 2) + "%";
}

void ZxNEffectFactory::initialize()
{
    int versionMask = 0, maxVersion = 0;
    chooseVersion (device->getDeviceSubType(), device->getFirmwareVersion(), versionMask, maxVersion);

    // Read into a local first, so a catalogue that cannot be read leaves the present groups and
    // effects as they were.
    Vector<std::shared_ptr<KivGroupInfo>> read;

    if (KivGroupInfo::readCatalogue (readResourceText (catalogueResource), versionMask, maxVersion, read).failed())
        return;

    groups = std::move (read);
    effects.clear();

    const auto* zxn = getZxNDevice();
    const bool four = zxn != nullptr && zxn->getFamilyType() == 2;
    // The catalogue's loads are scaled by this: with a capacity of 40, a load of 10 becomes 25
    // percent. Without a positive capacity the load is set to -1, and createEffectProperties()
    // then leaves its text out.
    const auto capacity = device->getMaxDspLoad();
    // Takes ownership of the archive. It may be null, in which case loadPicture() returns at once
    // and the effects simply have no pictures.
    std::unique_ptr<juce::ZipFile> pictureArchive (cmn::BinResManager::getZipFile (picturesResource));

    for (const auto& group : groups)
    {
        for (const auto& effect : group->effects.effects)
        {
            if (effect == nullptr)
                continue;

            // Later slot counts, such as the one in convertPatch(), depend on this override.
            if (four && effect->getSlots() > 1)
                effect->setSlotsOverride (1);

            // Id 0 is taken from group 0 only; an entry with the same id in a later group would
            // otherwise replace it in the map.
            if (effect->getId() == 0 && group->id != 0)
                continue;

            // The document gives the load in the pedal's own units; the chain rules count in percent of it.
            effect->setDspLoad (capacity > 0.0 ? effect->getDspLoad() * 100.0 / capacity : -1.0);

            if (device->hasRhythm() && ZxNPatchData::isRhythm (effect->getId()))
            {
                effect->setHasExternalOnState (true);
                effect->setExternalOnState (false);
            }

            // The map keeps one entry for each id, so when two groups hold the same id the later
            // one wins here, while both stay in their groups.
            effects[effect->getId()] = effect;
            loadPicture (pictureArchive.get(), effect->getId());
        }
    }

    // Reading the installed list needs an open pedal. Without one the catalogue is still complete,
    // but nothing has been compared with a device.
    if (device->isDeviceOpen())
    {
        setEffectList (std::make_shared<ZxNVdl> (device));
        refreshEffectLists();
    }
}

void ZxNEffectFactory::loadPicture (juce::ZipFile* archive, int id)
{
    if (archive == nullptr)
        return;

    // Pictures are named by the id in hex without leading zeros, and case is ignored: id 0x2a is
    // looked up as "2a.png". A missing or unreadable picture is not an error.
    const auto index = archive->getIndexOfFileName (juce::String::toHexString (id) + ".png", true);

    if (index < 0)
        return;

    std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (index));

    if (stream == nullptr)
        return;

    const auto image = juce::ImageFileFormat::loadFrom (*stream);

    if (image.isValid())
        pictures[id] = image;
}

// Sorts the catalogue against the pedal's list: entries the pedal does not know go to newEffects,
// entries with a later version in the catalogue to updatedEffects.
juce::Result ZxNEffectFactory::refreshEffectLists()
{
    auto list = getEffectList();

    if (list == nullptr)
    {
        list = std::make_shared<ZxNVdl> (device);
        setEffectList (list);
    }

    const auto result = list->readFromDevice();

    // Returning before the lists are cleared keeps the last good comparison when the pedal cannot
    // be read.
    if (result.failed())
        return result;

    // Filled anew each time, so a second reading lists nothing twice.
    newEffects.clear();
    updatedEffects.clear();

    for (const auto& [id, effect] : effects)
    {
        const auto* group = effect->getGroup();

        // Effects of these two groups count as present without asking the pedal's list, so they
        // are never offered as new or updated here.
        if (group != nullptr && (group->id == 0 || group->id == 20))
        {
            effect->setLoaded (true);
            continue;
        }

        bool installed = false;
        juce::String version;
        int rankFlag = 0;

        if (list->findEffect (id, installed, version, rankFlag))
        {
            effect->setLoaded (installed);
            effect->setRank (rankFlag);
            // Strictly later only: "1.10" against the pedal's "1.00" is an update, an equal
            // version is not. This holds for every effect in the pedal's list, installed or not.
            const auto newer = effect->getFileVersion().compare (version) > 0;
            effect->setSelectedForUpdate (newer);

            if (newer)
                updatedEffects.push_back (effect);
        }
        else
        {
            effect->setLoaded (false);
            // New effects are preselected just like outdated ones.
            effect->setSelectedForUpdate (true);
            newEffects.push_back (effect);
        }
    }

    return juce::Result::ok();
}

// Returns its own reference, taken under the lock. A caller can go on using that list after
// setEffectList() has put another in place.
std::shared_ptr<ZxNVdl> ZxNEffectFactory::getEffectList() const
{
    const juce::ScopedLock sl (listLock);
    return effectList;
}

void ZxNEffectFactory::setEffectList (std::shared_ptr<ZxNVdl> list)
{
    const juce::ScopedLock sl (listLock);
    effectList = std::move (list);
}

// Writes the catalogue's present state in the format of the pedal's list. The factory's current
// list is not changed, since the work is done on a clone or on a fresh list.
juce::Result ZxNEffectFactory::serializeCatalogueVdl (juce::MemoryBlock& out) const
{
    ZxNVdl::Categories categories;

    for (const auto& group : groups)
    {
        // Only groups from 0 up to, but not including, the rhythm group go into the list.
        if (group == nullptr || group->id < 0 || group->id >= rhythmGroupId)
            continue;

        auto category = std::make_shared<ZxNVdl::VDLCategory>();
        category->id = (juce::uint8)group->id;

        for (const auto& effect : group->effects.effects)
        {
            if (effect == nullptr)
                continue;

            auto entry = std::make_shared<ZxNVdl::VDLEffect>();
            // A plain pointer back to the owner. It stays valid when the shared_ptr is moved into
            // categories, because the category object itself does not move.
            entry->category = category.get();
            entry->fileName = effect->getFileName();
            entry->version = effect->getFileVersion();
            // The rank has one byte in the entry, so it is limited first: 300 is written as 255
            // and -1 as 0. A bare cast would wrap round.
            entry->rankFlag = (juce::uint8)juce::jlimit (0, 255, effect->getRank());
            entry->installedFlag = effect->isLoaded() ? 1 : 0;
            entry->effectId = effect->getId();
            category->effects.push_back (std::move (entry));
        }

        categories.push_back (std::move (category));
    }

    // A copy of the current list, so that the result is as long as the pedal's file.
    const auto current = getEffectList();
    auto list = current != nullptr ? current->clone() : std::make_shared<ZxNVdl> (device);
    list->setCategories (categories);
    return list->serialize (out);
}

bool ZxNEffectFactory::hasModuleFile (int id) const
{
    const auto& effect = getEffectInfo (id);
    return effect != nullptr && ZxNModuleInstaller::hasModuleFile (*effect);
}

void ZxNEffectFactory::refreshMemoryUsage()
{
    if (auto* zxn = getZxNDevice())
        zxn->refreshMemoryUsage();
}

juce::Result ZxNEffectFactory::readEffectModuleFileById (int id, juce::MemoryBlock& data, juce::String& fileName) const
{
    const auto& effect = getEffectInfo (id);

    if (effect == nullptr)
    {
        // The outputs are emptied, so a caller that reuses its buffers does not find the previous
        // module in them.
        data.reset();
        fileName.clear();
        return juce::Result::fail ("Unknown effect id: " + juce::String::toHexString (id));
    }

    return ZxNModuleInstaller::readEffectModuleFile (*effect, data, fileName);
}

//==============================================================================
KivEffectComp* ZxNEffectFactory::createEffectComp (const std::shared_ptr<KivEffectInfo>& effect)
{
    if (effect == nullptr || effectCompMaker() == nullptr)
        return nullptr;

    return effectCompMaker() (effect, getEffectImage (effect->getId()));
}

// Gathers what is known about one effect, including the patches that use it. For this it goes
// through every cell of the device on each call, so the cost grows with the number of patches.
std::shared_ptr<KivEffectProperties>
ZxNEffectFactory::createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect)
{
    if (effect == nullptr)
        return {};

    auto properties = std::make_shared<KivEffectProperties>();
    properties->effectId = effect->getId();
    properties->name = effect->getName();
    properties->category = effect->getGroup() != nullptr ? effect->getGroup()->name : juce::String();

    // A negative load means unknown, as set by initialize() when the device gives no capacity.
    if (effect->getDspLoad() >= 0)
        properties->dspText = makeDspText (effect->getDspLoad());

    properties->version = effect->getFileVersion();
    properties->installed = effect->isLoaded() ? "Yes" : "No";
    properties->compatibleModels = getAvailability (effect->getVersion());
    properties->favorite = getRank (effect->getId()) > 0 ? "yes" : "no";

    if (device != nullptr)
    {
        for (int cell = 0; cell < device->getCellCount(); ++cell)
        {
            KivEffectInfoSet set;
            device->getCellEffects (cell, set, nullptr);

            for (const auto& used : set.effects)
            {
                if (used != nullptr && used->getId() == effect->getId())
                {
                    properties->usedInPatches.push_back (
                        { cell, device->getCellNumberText (cell), device->getCellName (cell) });
                    // One hit is enough: a patch that uses the effect twice is listed once.
                    break;
                }
            }
        }
    }

    return properties;
}

juce::Result ZxNEffectFactory::saveRanks()
{
    return KivEffectFactory::saveRanks();
}

//==============================================================================
bool ZxNEffectFactory::installEffect (int id, KivDevice::IDeviceMemoryHandler* handler)
{
    const auto& effect = getEffectInfo (id);

    // False means that no job was started and the handler will hear nothing. After true, the
    // result arrives later through the handler.
    if (isBuiltInEffect (id) || effect == nullptr || getZxNDevice() == nullptr)
        return false;

    // The old job is destroyed before the new one is built. Assigning alone would build the new
    // one first, with two jobs existing for a moment.
    runningJob.reset();
    runningJob = std::make_unique<DeviceMemoryModifier> (*this, effect, true, handler);
    runningJob->launchThread (juce::Thread::Priority::normal);
    return true;
}

// Mirrors installEffect() and shares its job slot, so starting a removal replaces an earlier
// installation job as well.
bool ZxNEffectFactory::uninstallEffect (int id, KivDevice::IDeviceMemoryHandler* handler)
{
    const auto& effect = getEffectInfo (id);

    if (isBuiltInEffect (id) || effect == nullptr || getZxNDevice() == nullptr)
        return false;

    runningJob.reset();
    runningJob = std::make_unique<DeviceMemoryModifier> (*this, effect, false, handler);
    runningJob->launchThread (juce::Thread::Priority::normal);
    return true;
}

void ZxNEffectFactory::loadEffectsToDeviceMemory (const Vector<std::shared_ptr<KivEffectInfo>>& toLoad,
                                                  juce::Component* dialog)
{
    // Nothing is started here, and the dialog stays open, because only the job's end closes it.
    if (toLoad.empty() || getZxNDevice() == nullptr)
        return;

    (new LoadEffectsThread (*this, toLoad, dialog))->launchThread (juce::Thread::Priority::normal);
}

// Works on the calling thread and returns when the installer is done, without a progress window or
// a way to stop. Called away from the message thread, it returns before the catalogue's flags have
// changed, because takeOver() only posts the change.
juce::Result ZxNEffectFactory::installEffectModule (const std::shared_ptr<KivEffectInfo>& effect)
{
    auto* zxn = getZxNDevice();
    const auto list = getEffectList();

    if (zxn == nullptr || list == nullptr)
        return juce::Result::fail ("Invalid VDL file");

    const auto outcome = ZxNModuleInstaller::install (*zxn, *list, effect);
    takeOver (outcome);
    return outcome.result;
}

// The counterpart of installEffectModule(), with the same rule: off the message thread, the loaded
// flag follows later.
juce::Result ZxNEffectFactory::uninstallEffectModule (const std::shared_ptr<KivEffectInfo>& effect)
{
    auto* zxn = getZxNDevice();
    const auto list = getEffectList();

    if (zxn == nullptr || list == nullptr)
        return juce::Result::fail ("Invalid VDL file");

    const auto outcome = ZxNModuleInstaller::uninstall (*zxn, *list, effect);
    takeOver (outcome);
    return outcome.result;
}

void ZxNEffectFactory::takeOver (const ZxNModuleInstaller::Outcome& outcome)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyOutcome (outcome);
        return;
    }

    // The message may run after the factory has gone, so it carries a weak reference and its own
    // copy of the outcome.
    juce::WeakReference<ZxNEffectFactory> self (this);
    juce::MessageManager::callAsync (
        [self, outcome]
        {
            if (auto* factory = self.get())
                factory->applyOutcome (outcome);
        });
}

// Belongs on the message thread; both jobs and takeOver() see to that. An outcome without a new
// list leaves the current one in place.
void ZxNEffectFactory::applyOutcome (const ZxNModuleInstaller::Outcome& outcome)
{
    if (outcome.newList != nullptr)
        setEffectList (outcome.newList);

    // Unloaded effects come first, so one that is in both lists ends up as loaded.
    for (const auto& effect : outcome.nowUnloaded)
        effect->setLoaded (false);

    for (const auto& effect : outcome.nowLoaded)
    {
        effect->setLoaded (true);
        effect->setSelectedForUpdate (false);

        // Installed now, so not offered again.
        const auto leave = [&effect] (Vector<std::shared_ptr<KivEffectInfo>>& list)
        { list.erase (std::remove (list.begin(), list.end(), effect), list.end()); };

        // Entries are matched by pointer, not by id, so the outcome must hold the catalogue's own
        // objects. An effect missing from a list changes nothing there.
        leave (newEffects);
        leave (updatedEffects);
    }
}

//==============================================================================
std::shared_ptr<KivRawPresetData> ZxNEffectFactory::createDefaultPatch (int)
{
    // The requested number has no influence: every default patch is a newly constructed one,
    // turned into bytes for this device.
    auto* zxn = getZxNDevice();

    if (zxn == nullptr)
        return {};

    ZxNPatchData patch (zxn);
    patch.rebuildRawData();
    return patch.getRawData();
}

bool ZxNEffectFactory::isCompatibleDevice (int deviceId)
{
    // Only the device id counts here. Models of the family share it and differ in sub-type, which
    // validatePatch() looks at.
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

    auto made = KivHrdwDeviceManager::createFourFamilyDevice (getDeviceManager(), model->subType, "tmp_dev");

    // The temporary device takes on the model and firmware of the patch. Without a firmware, the
    // model's newest is assumed.
    if (auto* zxn = dynamic_cast<ZxNDevice*> (made.get()))
        zxn->setReadingIdentity (model->subType,
                                 firmware.isNotEmpty() ? firmware : model->descriptor->getNewestFirmware());

    return made;
}

std::shared_ptr<KivPresetInfo> ZxNEffectFactory::createPresetFromNativeData (const juce::MemoryBlock& data)
{
    auto* zxn = getZxNDevice();

    // Data longer than a patch is refused, while shorter data is accepted and filled up below.
    if (zxn == nullptr || data.isEmpty() || data.getSize() > (size_t)zxn->getPatchDataSize())
        return {};

    juce::MemoryBlock padded (data);
    // The added bytes are zero: 800 bytes for a patch size of 1000 get 200 zeros at the end.
    padded.setSize ((size_t)zxn->getPatchDataSize(), true);

    auto bytes =
        std::make_shared<KivRawPresetData> (static_cast<const juce::uint8*> (padded.getData()), (int)padded.getSize());
    ZxNPatchData patch (zxn);

    if (patch.setRawData (bytes).failed())
        return {};

    // The model comes from the patch's own header, not from the connected pedal. The record thus
    // keeps its true origin, and validatePatch() can tell whether a conversion is needed.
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
    // The padded bytes are stored as they were read, not rebuilt from the parsed patch.
    record->setRawData (bytes);
    return record;
}

// Success with conversion allowed may mean that the preset has been rewritten for this device.
// Without that permission, a patch of another sub-type is refused even if it could be converted.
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

    // This call performs the conversion itself, so nothing more is left to do afterwards.
    if (allowConversion && canConvertPatch (preset))
        return juce::Result::ok();

    return juce::Result::fail (cannotConvertText);
}

// More than a question: when it returns true, the preset already holds the converted patch. A
// preset of the device's own sub-type gives false, as there is nothing to convert.
bool ZxNEffectFactory::canConvertPatch (std::shared_ptr<KivPresetInfo>& preset)
{
    if (preset == nullptr || device == nullptr || preset->getDeviceId() != device->getDeviceId() ||
        preset->getDeviceCode() == (int)device->getDeviceSubType())
        return false;

    // For a device of sub-type 4 only a source of sub-type 4 would pass, and that has already
    // returned above, so such a device takes no converted patches. Other devices accept sub-type 4
    // as a source.
    const bool v3iPair = device->getDeviceSubType() != 4 || preset->getDeviceCode() == 4;
    return preset->getDeviceId() == ZxNDevice::familyDeviceId && v3iPair && convertPatch (preset);
}

// Reads the patch as its source model, picks the target's entries for the same effects and builds
// new bytes. The preset is written only at the very end, so every failure leaves it unchanged.
bool ZxNEffectFactory::convertPatch (std::shared_ptr<KivPresetInfo>& preset)
{
    auto* target = getZxNDevice();

    if (preset == nullptr || target == nullptr || preset->getRawData() == nullptr || preset->getRawData()->isEmpty())
        return false;

    const auto* model = findBySubType (preset->getDeviceCode());

    if (model == nullptr || preset->getDeviceId() != ZxNDevice::familyDeviceId)
        return false;

    // Must live as long as source and sourcePatch, which use it through plain pointers. The
    // preset's own firmware version is passed on, so the bytes are read as that firmware's.
    auto tempDevice = makeTempDevice (model->familyType, model->mask, preset->getVersion());
    auto* source = dynamic_cast<ZxNDevice*> (tempDevice.get());

    if (source == nullptr)
        return false;

    const auto code = preset->getDeviceCode();
    // Goes into the new description; sub-types without a name of their own here appear as
    // "cvt_dev".
    const auto sourceName = code == 2 ? "Vora V3e" : code == 3 ? "Vora V3Az" : code == 0 ? "Vora V5i" : "cvt_dev";
    source->setDeviceName (sourceName);

    ZxNPatchData sourcePatch (source);

    // Works on a clone, so the preset's bytes stay as they are if the conversion is given up.
    if (sourcePatch.setRawData (KivRawPresetData::clone (*preset->getRawData())).failed())
        return false;

    KivEffectInfoSet sourceSet;
    int position = 0;
    sourcePatch.getEffects (sourceSet, position);

    KivEffectInfoSet targetSet;
    // Copying and then clearing the effects keeps whatever else the set carries.
    targetSet.copyFrom (sourceSet);
    targetSet.clearEffects();

    const auto catalogue = target->getEffectFactory();
    int units = 0;

    for (const auto& effect : sourceSet.effects)
    {
        // Effects the target's catalogue does not have are left out without failing the
        // conversion, so the result can be shorter than the source.
        if (effect == nullptr || effect->isEmpty() || catalogue == nullptr ||
            catalogue->getEffectInfo (effect->getId()) == nullptr)
            continue;

        const auto& entry = catalogue->getEffectInfo (effect->getId());

        // Stops at the first effect that does not fit instead of trying narrower ones behind it.
        // With 6 units allowed and 5 used, an effect of 2 slots ends the loop, although a later
        // one of 1 slot would still fit.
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

    // If no effect could be carried over, the conversion fails rather than giving an empty patch.
    if (targetPatch.getUnitCount() == 0)
        return false;

    // A source described as "Lead" becomes "('cvt_dev' patch): Lead".
    const auto newDescription =
        juce::String ("('DEV_NAME' patch)").replace ("DEV_NAME", sourceName) + ": " + sourcePatch.getDescription();

    targetPatch.setName (sourcePatch.getName());
    targetPatch.setDescription (newDescription);
    targetPatch.setEditPosition (position);

    // Name, description and position are set before this call, so that the bytes are built from
    // the final values.
    if (! targetPatch.rebuildRawData())
        return false;

    // The preset takes the target's identity together with its bytes, so a later validatePatch()
    // sees the device's own sub-type and does not convert again.
    preset->setDeviceId (target->getDeviceId());
    preset->setDeviceCode (target->getDeviceSubType());
    preset->setVersion (target->getFirmwareVersion());
    preset->setRawData (targetPatch.getRawData());
    preset->setDescription (targetPatch.getDescription());
    return true;
}

} // namespace dori
