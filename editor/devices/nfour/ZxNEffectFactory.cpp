#include "editor/devices/nfour/ZxNEffectFactory.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivPresetInfo.h"

namespace dori
{

namespace
{
ZxNEffectFactory::EffectCompMaker& effectCompMaker()
{
    static ZxNEffectFactory::EffectCompMaker maker;
    return maker;
}

/** The application's idle flag is down while a job runs: the device manager does not scan meanwhile. */
class ScopedNotIdle
{
public:
    ScopedNotIdle()
        : adapter (KivMain::getInstanceWithoutCreating() != nullptr ? KivMain::getAppAdapter() : nullptr)
    {
        if (adapter != nullptr)
        {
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

void showFailure (const juce::Result& result)
{
    if (result.failed())
        if (auto* app = cmn::AppBase::getInstanceWithoutCreating())
            app->showErrorMessage (result);
}

const char* const modelCodes[] = { "V5i", "V3Az", "V3e", "V3i", "Z1u", "R1Uv", "V1a", "R1Ov" };
} // namespace

//==============================================================================
/** One module installed or removed behind a progress window. */
class ZxNEffectFactory::DeviceMemoryModifier : public juce::ThreadWithProgressWindow
{
public:
    DeviceMemoryModifier (ZxNEffectFactory& owner, std::shared_ptr<KivEffectInfo> effectToChange, bool install,
                          KivDevice::IDeviceMemoryHandler* handlerToTell)
        : juce::ThreadWithProgressWindow (juce::String (install ? "Loading the _ENAME_" : "Unloading the _ENAME_")
                                                  .replace ("_ENAME_", effectToChange->getName()) +
                                              " ...",
                                          true, false, 10000, {}, nullptr)
        , factory (&owner)
        , effect (std::move (effectToChange))
        , installing (install)
        , handler (handlerToTell)
    {
    }

    void run() override
    {
        const ScopedNotIdle notIdle;
        setProgress (-1.0);

        auto* device = factory != nullptr ? factory->getZxNDevice() : nullptr;
        const auto list = factory != nullptr ? factory->getEffectList() : nullptr;

        if (device == nullptr || list == nullptr)
        {
            outcome.result = juce::Result::fail ("Invalid VDL file");
            return;
        }

        outcome = installing ? ZxNModuleInstaller::install (*device, *list, effect)
                             : ZxNModuleInstaller::uninstall (*device, *list, effect);
    }

    void threadComplete (bool cancelled) override
    {
        // On the message thread: the catalogue takes the changes over before anyone is told.
        if (factory != nullptr)
            factory->applyOutcome (outcome);

        if (handler != nullptr)
            handler->memoryOperationFinished (cancelled, outcome.result);
        else
            showFailure (outcome.result);
    }

    const juce::Result& getResult() const { return outcome.result; }

private:
    juce::WeakReference<ZxNEffectFactory> factory;
    std::shared_ptr<KivEffectInfo> effect;
    const bool installing;
    KivDevice::IDeviceMemoryHandler* handler;
    ZxNModuleInstaller::Outcome outcome;
};

/** The batch "Update effects"; deletes itself when done. */
class ZxNEffectFactory::LoadEffectsThread : public juce::ThreadWithProgressWindow
{
public:
    LoadEffectsThread (ZxNEffectFactory& owner, const Vector<std::shared_ptr<KivEffectInfo>>& effectsToLoad,
                       juce::Component* dialogToClose)
        : juce::ThreadWithProgressWindow ("Update effects", true, false, 100, {}, nullptr)
        , factory (&owner)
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

        outcome = ZxNModuleInstaller::installBatch (
            *device, *list, effects, [this] { return threadShouldExit(); },
            [this] (double progress, const juce::String& status)
            {
                setProgress (progress);
                setStatusMessage (status);
            });
    }

    void threadComplete (bool) override
    {
        if (factory != nullptr)
            factory->applyOutcome (outcome);

        if (dialog != nullptr)
            dialog->exitModalState (1);

        showFailure (outcome.result);
        delete this;
    }

private:
    juce::WeakReference<ZxNEffectFactory> factory;
    Vector<std::shared_ptr<KivEffectInfo>> effects;
    juce::Component::SafePointer<juce::Component> dialog;
    ZxNModuleInstaller::Outcome outcome;
};

//==============================================================================
bool ZxNEffectFactory::isBuiltInEffect (int id)
{
    return id == KivEffectInfo::emptyId || id == rhythmId || id == 0x1f000010 || id == 0x1f000020 || id == 0x1f000030 ||
           id == 0x1f000040;
}

ZxNEffectFactory::ZxNEffectFactory (KivDevice* owner)
    : KivEffectFactory (owner)
{
}

ZxNEffectFactory::~ZxNEffectFactory()
{
    runningJob.reset();
}

void ZxNEffectFactory::setEffectCompMaker (EffectCompMaker maker)
{
    effectCompMaker() = std::move (maker);
}

ZxNDevice* ZxNEffectFactory::getZxNDevice() const
{
    return dynamic_cast<ZxNDevice*> (device);
}

//==============================================================================
ZxNEffectFactory::Reading ZxNEffectFactory::getReading (int subType, const juce::String& firmware)
{
    const auto below = [&firmware] (const char* threshold) { return firmware.compare (threshold) < 0; };

    switch (subType)
    {
        case 0:
            return { 0xF, below ("3.0") ? 0x2 : 0x3, false };
        case 2:
            return { 0xF00, below ("2.0") ? 0x100 : 0x200, false };
        case 3:
            return { 0xF0, below ("2.0") ? 0x10 : 0x20, false };
        case 4:
            return { 0xF000, below ("2.0") ? 0x1000 : 0x2000, false };
        case 12:
            return { 0xF0000, 0x10000, true };
        case 13:
            return { 0xF00000, 0x100000, true };
        case 14:
            return { 0xF000000, 0x1000000, true };
        case 15:
            return { (int)0xF0000000u, 0x10000000, true };
        default:
            return {};
    }
}

juce::StringArray ZxNEffectFactory::getAvailability (int versionMask)
{
    juce::StringArray models;

    for (int digit = 0; digit < 8; ++digit)
        if ((((juce::uint32)versionMask >> (4 * digit)) & 0xF) != 0)
            models.add (modelCodes[digit]);

    return models;
}

juce::String ZxNEffectFactory::makeDspText (double percent)
{
    return juce::String (percent, 2) + "%";
}

//==============================================================================
void ZxNEffectFactory::initialize()
{
    if (device == nullptr)
        return;

    const auto reading = getReading (device->getDeviceSubType(), device->getFirmwareVersion());

    if (loadCatalogue (cmn::BinResManager::getString (catalogueResource), reading.versionMask, reading.highestVersion)
            .failed())
        return;

    std::unique_ptr<juce::ZipFile> pictureArchive (cmn::BinResManager::getZipFile (picturesResource));
    const auto maxDsp = device->getMaxDspLoad();

    for (const auto& group : groups)
    {
        for (const auto& effect : group->effects.effects)
        {
            if (reading.oneUnitWide && effect->getSlots() > 1)
                effect->setSlotsOverride (1);

            if (effect->getId() == KivEffectInfo::emptyId && group->id != 0)
                continue;

            effect->setDspLoad (maxDsp > 0 ? effect->getDspLoad() * 100.0 / maxDsp : -1.0);

            if (pictureArchive != nullptr)
            {
                const auto index =
                    pictureArchive->getIndexOfFileName (juce::String::toHexString (effect->getId()) + ".png", true);

                if (index >= 0)
                {
                    std::unique_ptr<juce::InputStream> stream (pictureArchive->createStreamForEntry (index));

                    if (stream != nullptr)
                    {
                        const auto image = juce::ImageFileFormat::loadFrom (*stream);

                        if (image.isValid())
                            pictures[effect->getId()] = image;
                    }
                }
            }

            if (device->hasRhythm() && effect->getId() == rhythmId)
            {
                effect->setHasExternalOnState (true);
                effect->setExternalOnState (false);
            }
        }
    }

    if (device->isDeviceOpen())
    {
        setEffectList (std::make_shared<ZxNVdl> (device));
        refreshEffectLists();
    }
}

juce::Result ZxNEffectFactory::refreshEffectLists()
{
    auto list = getEffectList();

    if (list == nullptr)
    {
        list = std::make_shared<ZxNVdl> (device);
        setEffectList (list);
    }

    const auto result = list->readFromDevice();

    if (result.failed())
        return result;

    // Filled anew each time, so a second reading lists nothing twice.
    newEffects.clear();
    updatedEffects.clear();

    for (const auto& [id, effect] : effects)
    {
        const auto* group = effect->getGroup();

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
            const auto newer = effect->getFileVersion().compare (version) > 0;
            effect->setSelectedForUpdate (newer);

            if (newer)
                updatedEffects.push_back (effect);
        }
        else
        {
            effect->setLoaded (false);
            effect->setSelectedForUpdate (true);
            newEffects.push_back (effect);
        }
    }

    return juce::Result::ok();
}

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

//==============================================================================
KivEffectComp* ZxNEffectFactory::createEffectComp (const std::shared_ptr<KivEffectInfo>& effect)
{
    if (effect == nullptr || effectCompMaker() == nullptr)
        return nullptr;

    return effectCompMaker() (effect, getEffectImage (effect->getId()));
}

std::shared_ptr<KivRawPresetData> ZxNEffectFactory::createDefaultPatch (int)
{
    // The family's patch record is made by the patch format, which this catalogue does not hold.
    return {};
}

bool ZxNEffectFactory::isCompatibleDevice (int deviceId)
{
    return device != nullptr && deviceId == (int)device->getDeviceId();
}

std::shared_ptr<KivEffectProperties>
ZxNEffectFactory::createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect)
{
    if (effect == nullptr)
        return {};

    auto properties = std::make_shared<KivEffectProperties>();
    properties->effectId = effect->getId();
    properties->name = effect->getName();
    properties->category = effect->getGroup() != nullptr ? effect->getGroup()->name : juce::String();

    if (effect->getDspLoad() >= 0)
        properties->dspRequired = makeDspText (effect->getDspLoad());

    properties->version = effect->getFileVersion();
    properties->installed = effect->isLoaded() ? "Yes" : "No";
    properties->availability = getAvailability (effect->getVersion());
    properties->favourite = getRank (effect->getId()) > 0 ? "yes" : "no";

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
                    properties->uses.push_back ({ cell, device->getCellNumberText (cell), device->getCellName (cell) });
                    break;
                }
            }
        }
    }

    return properties;
}

std::shared_ptr<KivPresetInfo> ZxNEffectFactory::createPresetFromNativeData (const juce::MemoryBlock&)
{
    return {};
}

juce::Result ZxNEffectFactory::validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool)
{
    if (preset == nullptr || device == nullptr)
        return juce::Result::fail ("Unable to convert the patch data");

    if (preset->getDeviceId() != (int)device->getDeviceId())
        return juce::Result::fail ("Invalid device type: current 0x" +
                                   juce::String::toHexString ((int)device->getDeviceId()) + ", expected  0x" +
                                   juce::String::toHexString (preset->getDeviceId()));

    if (preset->getDeviceCode() == (int)device->getDeviceSubType())
        return juce::Result::ok();

    return juce::Result::fail ("Unable to convert the patch data");
}

juce::Result ZxNEffectFactory::saveRanks()
{
    return KivEffectFactory::saveRanks();
}

//==============================================================================
bool ZxNEffectFactory::installEffect (int id, KivDevice::IDeviceMemoryHandler* handler)
{
    const auto& effect = getEffectInfo (id);

    if (isBuiltInEffect (id) || effect == nullptr || getZxNDevice() == nullptr)
        return false;

    runningJob.reset();
    runningJob = std::make_unique<DeviceMemoryModifier> (*this, effect, true, handler);
    runningJob->launchThread (juce::Thread::Priority::normal);
    return true;
}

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
    if (toLoad.empty() || getZxNDevice() == nullptr)
        return;

    (new LoadEffectsThread (*this, toLoad, dialog))->launchThread (juce::Thread::Priority::normal);
}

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

    juce::WeakReference<ZxNEffectFactory> self (this);
    juce::MessageManager::callAsync (
        [self, outcome]
        {
            if (auto* factory = self.get())
                factory->applyOutcome (outcome);
        });
}

void ZxNEffectFactory::applyOutcome (const ZxNModuleInstaller::Outcome& outcome)
{
    if (outcome.newList != nullptr)
        setEffectList (outcome.newList);

    for (const auto& effect : outcome.nowUnloaded)
        effect->setLoaded (false);

    for (const auto& effect : outcome.nowLoaded)
    {
        effect->setLoaded (true);
        effect->setSelectedForUpdate (false);

        // Installed now, so not offered again.
        const auto leave = [&effect] (Vector<std::shared_ptr<KivEffectInfo>>& list)
        { list.erase (std::remove (list.begin(), list.end(), effect), list.end()); };

        leave (newEffects);
        leave (updatedEffects);
    }
}

} // namespace dori
