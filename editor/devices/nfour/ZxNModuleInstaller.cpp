#include "editor/devices/nfour/ZxNModuleInstaller.h"

#include "common/app/BinResManager.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/model/KivEffectInfo.h"

namespace dori
{

namespace
{
constexpr int modulesResourceId = 52;
constexpr const char* invalidListText = "Invalid VDL file";

juce::String withEffectName (const juce::String& text, const KivEffectInfo& effect)
{
    return text.replace ("_ENAME_", effect.getName());
}

/** The pedal's files changed; until it flushes its file list it may lose the change when switched off. */
juce::Result flushChange (ZxNDevice& device)
{
    const auto flushed = device.fileListFlush();

    if (flushed.wasOk())
        return flushed;

    return juce::Result::fail (
        juce::String (ZxNModuleInstaller::notKeptText).replace ("_ERROR_", flushed.getErrorMessage()));
}

/** The editor hold and the busy state, for the whole of a sequence. */
struct JobGuards
{
    explicit JobGuards (ZxNDevice& device)
        : busy (&device)
        , editor (&device)
    {
    }

    KivHrdwDevice::ScopedBusyState busy;
    KivDevice::ScopedEditorMode editor;
};

/** Opens the module archive into archive; the index of the entry named by the file name, letter case ignored,
    or -1 when there is no archive, no name or no such entry.
*/
int findModule (const juce::String& fileName, std::unique_ptr<juce::ZipFile>& archive)
{
    archive.reset (cmn::BinResManager::getZipFile (modulesResourceId));
    return archive != nullptr && fileName.isNotEmpty() ? archive->getIndexOfFileName (fileName, true) : -1;
}
} // namespace

bool ZxNModuleInstaller::hasModuleFile (const KivEffectInfo& effect)
{
    std::unique_ptr<juce::ZipFile> archive;
    return findModule (effect.getFileName(), archive) >= 0;
}

juce::Result ZxNModuleInstaller::readEffectModuleFile (const KivEffectInfo& effect, juce::MemoryBlock& data,
                                                       juce::String& fileName)
{
    data.reset();
    fileName = effect.getFileName();

    std::unique_ptr<juce::ZipFile> archive;
    const auto index = findModule (fileName, archive);

    if (index < 0)
        return juce::Result::fail ("Unable to find the effect file: " + fileName);

    std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (index));

    if (stream == nullptr)
        return juce::Result::fail ("Unable to load the effect file: " + fileName);

    stream->readIntoMemoryBlock (data);

    if (data.isEmpty())
        return juce::Result::fail ("Invalid the effect file: " + fileName);

    return juce::Result::ok();
}

juce::String ZxNModuleInstaller::makeMemoryText (const KivEffectInfo& effect, juce::int64 required,
                                                 juce::int64 available)
{
    return withEffectName ("There is not enough device memory available to load the '_ENAME_' effect. Require: _REQ_, "
                           "available: _AVAIL_. You can uninstall not used effects: "
                           "Effect->Properties->Uninstall.",
                           effect)
        .replace ("_REQ_", juce::String (required))
        .replace ("_AVAIL_", juce::String (available));
}

//==============================================================================
ZxNModuleInstaller::Outcome ZxNModuleInstaller::install (ZxNDevice& device, const ZxNVdl& currentList,
                                                         const std::shared_ptr<KivEffectInfo>& effect)
{
    Outcome outcome;

    if (effect == nullptr)
    {
        outcome.result = juce::Result::fail ("Unknown effect");
        return outcome;
    }

    // Before any module file goes to the pedal: its list could not be followed, so it cannot name the module.
    outcome.result = currentList.checkWritable();

    if (outcome.result.failed())
        return outcome;

    if (effect->isLoaded())
    {
        outcome.result = juce::Result::fail (withEffectName ("The effect _ENAME_ already installed", *effect));
        return outcome;
    }

    const JobGuards guards (device);

    juce::MemoryBlock module;
    juce::String fileName;
    outcome.result = readEffectModuleFile (*effect, module, fileName);

    if (outcome.result.failed())
        return outcome;

    auto list = currentList.clone();
    const auto required = (juce::int64)module.getSize() + listReserve;
    const auto available = (juce::int64)device.getFreeMemory();

    if (required >= available)
    {
        outcome.result = juce::Result::fail (makeMemoryText (*effect, required, available));
        return outcome;
    }

    if (! list->updateEffect (effect, ZxNVdl::install))
    {
        outcome.result = juce::Result::fail (invalidListText);
        return outcome;
    }

    {
        const KivDevice::ScopedMemoryLock memory (&device);
        outcome.result = device.writeFile (fileName, module);

        if (outcome.result.failed())
            return outcome;

        outcome.result = writeList (*list, currentList);

        if (outcome.result.failed())
        {
            // The pedal's list does not name the module: its file would only take memory.
            device.deleteFile (fileName);
            return outcome;
        }

        outcome.newList = list;
        outcome.nowLoaded.push_back (effect);
        outcome.result = flushChange (device);
    }

    device.refreshMemoryUsage();
    return outcome;
}

ZxNModuleInstaller::Outcome ZxNModuleInstaller::uninstall (ZxNDevice& device, const ZxNVdl& currentList,
                                                           const std::shared_ptr<KivEffectInfo>& effect)
{
    Outcome outcome;

    if (effect == nullptr)
    {
        outcome.result = juce::Result::fail ("Unknown effect");
        return outcome;
    }

    outcome.result = currentList.checkWritable();

    if (outcome.result.failed())
        return outcome;

    if (! effect->isLoaded())
    {
        outcome.result = juce::Result::fail (withEffectName ("The effect _ENAME_ is not installed", *effect));
        return outcome;
    }

    const JobGuards guards (device);

    {
        const KivDevice::ScopedMemoryLock memory (&device);
        auto list = currentList.clone();

        if (! list->updateEffect (effect, ZxNVdl::remove))
        {
            outcome.result = juce::Result::fail (invalidListText);
            return outcome;
        }

        outcome.result = writeList (*list, currentList);

        if (outcome.result.failed())
            return outcome;

        // The list no longer names the module whatever follows; a file the pedal keeps still takes its memory,
        // which the user must hear of.
        outcome.newList = list;
        outcome.nowUnloaded.push_back (effect);
        outcome.result = device.deleteFile (effect->getFileName());
        const auto flushed = flushChange (device);

        if (outcome.result.wasOk())
            outcome.result = flushed;
    }

    device.refreshMemoryUsage();
    return outcome;
}

ZxNModuleInstaller::Outcome ZxNModuleInstaller::installBatch (ZxNDevice& device, const ZxNVdl& currentList,
                                                              const Vector<std::shared_ptr<KivEffectInfo>>& effects,
                                                              const StopCheck& shouldStop,
                                                              const ProgressCallback& progress)
{
    Outcome outcome;

    if (effects.empty())
        return outcome;

    outcome.result = currentList.checkWritable();

    if (outcome.result.failed())
        return outcome;

    const JobGuards guards (device);
    Vector<std::shared_ptr<KivEffectInfo>> written;

    {
        const KivDevice::ScopedMemoryLock memory (&device);
        auto list = currentList.clone();

        // What is left after each module written, not the figure from before the batch.
        auto available = (juce::int64)device.getFreeMemory();
        auto failure = juce::Result::ok();
        bool listChanged = false;
        int count = 0;

        for (const auto& effect : effects)
        {
            ++count;

            if (effect == nullptr)
                continue;

            if (shouldStop != nullptr && shouldStop())
                break;

            if (progress != nullptr)
                progress ((double)count / (double)effects.size() - 0.01,
                          juce::String ("Update : '_EN_' ...").replace ("_EN_", effect->getName()));

            juce::MemoryBlock module;
            juce::String fileName;
            failure = readEffectModuleFile (*effect, module, fileName);

            if (failure.failed())
                break;

            if ((juce::int64)module.getSize() + listReserve >= available)
            {
                failure = juce::Result::fail (
                    withEffectName ("Not enough memory available to load the _ENAME_ effect", *effect));
                break;
            }

            failure = device.writeFile (fileName, module);

            if (failure.failed())
            {
                // The file system removes a file before writing it: an update whose write failed took the older
                // module with it, so the list must no longer name it installed.
                if (effect->isLoaded() && list->updateEffect (effect, ZxNVdl::remove))
                {
                    outcome.nowUnloaded.push_back (effect);
                    listChanged = true;
                }

                break;
            }

            if (! list->updateEffect (effect, ZxNVdl::install))
            {
                device.deleteFile (fileName);
                failure = juce::Result::fail (invalidListText);
                break;
            }

            written.push_back (effect);
            listChanged = true;
            available -= (juce::int64)module.getSize();
        }

        // The list goes to the pedal for the modules that were written, also when the batch ended early: a
        // module on the pedal that its list does not name would only take memory.
        if (listChanged)
        {
            if (progress != nullptr)
                progress (0.99, "Commit changes...");

            const auto listWritten = writeList (*list, currentList);

            if (listWritten.failed())
            {
                for (const auto& effect : written)
                    if (! effect->isLoaded())
                        device.deleteFile (effect->getFileName());

                outcome.nowUnloaded.clear();

                if (failure.wasOk())
                    failure = listWritten;
            }
            else
            {
                const auto flushed = flushChange (device);
                outcome.newList = list;
                outcome.nowLoaded = written;

                if (failure.wasOk())
                    failure = flushed;
            }
        }

        outcome.result = failure;
    }

    device.refreshMemoryUsage();
    return outcome;
}

juce::Result ZxNModuleInstaller::writeList (ZxNVdl& list, const ZxNVdl& former)
{
    const auto result = list.writeToDevice (false);

    if (result.failed())
        former.clone()->writeToDevice (true);

    return result;
}

} // namespace dori
