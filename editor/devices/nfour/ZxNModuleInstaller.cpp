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

/** The device held as a job (KivDevice::holdJob, which raises the busy state) and the editor hold, for the whole of
    a sequence: an answer lost meanwhile is the sequence's to judge, and the device is not closed under it for that.
*/
struct JobGuards
{
    explicit JobGuards (ZxNDevice& device)
        : job (device.holdJob())
        , editor (&device)
    {
    }

    std::shared_ptr<void> job;
    KivDevice::ScopedEditorMode editor;
};

/** Follows the answers of a sequence's exchanges. Once one went missing, whether the pedal still listens is asked;
    a pedal found silent, or a device closed under the job, is sent nothing more to wait for, and the sequence says
    what is known of the pedal's files instead. A job asked to stop has no time to ask: an answer missing then counts
    as a silent pedal.
*/
class AnswerWatch
{
public:
    AnswerWatch (ZxNDevice& d, const ZxNModuleInstaller::StopCheck& stopCheck)
        : device (d)
        , shouldStop (stopCheck)
        , lostSeen (d.getLostCount())
    {
    }

    bool stopped() const { return shouldStop != nullptr && shouldStop(); }

    /** Whether an answer went missing since the last look (a closed device answers nothing). */
    bool missed()
    {
        const auto lost = device.getLostCount();
        const bool missing = lost != lostSeen || ! device.isDeviceOpen();

        if (missing && ! silent)
            silent = stopped() || ! device.stillAnswers();

        lostSeen = device.getLostCount();
        return missing;
    }

    /** Nothing more goes to the pedal: it no longer answers, or the device was closed. */
    bool isSilent()
    {
        missed();
        return silent;
    }

private:
    ZxNDevice& device;
    const ZxNModuleInstaller::StopCheck& shouldStop;
    int lostSeen;
    bool silent = false;
};

/** The pedal's files changed; until it flushes its file list it may lose the change when switched off. A pedal that
    does not answer is not said to have refused.
*/
juce::Result flushChange (ZxNDevice& device, AnswerWatch& watch)
{
    if (watch.isSilent())
        return juce::Result::fail (
            juce::String (ZxNModuleInstaller::notConfirmedText).replace ("_ERROR_", ZxNDevice::timeoutText));

    const auto flushed = device.fileListFlush();

    if (flushed.wasOk())
        return flushed;

    const auto text = watch.missed() ? ZxNModuleInstaller::notConfirmedText : ZxNModuleInstaller::notKeptText;
    return juce::Result::fail (juce::String (text).replace ("_ERROR_", flushed.getErrorMessage()));
}

/** Which list the pedal holds after a list write. */
enum class ListOnPedal
{
    written,
    former,
    unknown
};

/** Writes the list; one the pedal does not take is put back as it was where the pedal still answers (the file
    system removes a file before writing it, so a failed write would otherwise leave the pedal without any list).
    The write's failure goes into result.
*/
ListOnPedal writeList (ZxNVdl& list, const ZxNVdl& former, AnswerWatch& watch, juce::Result& result)
{
    result = list.writeToDevice (false);

    if (result.wasOk())
        return ListOnPedal::written;

    if (! watch.isSilent() && former.clone()->writeToDevice (true).wasOk())
        return ListOnPedal::former;

    return ListOnPedal::unknown;
}

juce::Result listNotKnown (const juce::Result& failure)
{
    return juce::Result::fail (
        juce::String (ZxNModuleInstaller::listNotKnownText).replace ("_ERROR_", failure.getErrorMessage()));
}

/** The program's list once the pedal's is not known: the former one, refusing every write until it is read again. */
std::shared_ptr<ZxNVdl> unknownList (const ZxNVdl& former, const juce::Result& failure)
{
    auto list = former.clone();
    list->markUnknown (listNotKnown (failure).getErrorMessage());
    return list;
}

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
                                                         const std::shared_ptr<KivEffectInfo>& effect,
                                                         const StopCheck& shouldStop)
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

    AnswerWatch watch (device, shouldStop);

    {
        const KivDevice::ScopedMemoryLock memory (&device);
        outcome.result = device.writeFile (fileName, module, shouldStop);

        // The pedal's list is as it was, whatever became of the module's file.
        if (outcome.result.failed())
            return outcome;

        juce::Result listWritten = juce::Result::ok();

        switch (writeList (*list, currentList, watch, listWritten))
        {
            case ListOnPedal::former:
                // The pedal's list does not name the module: its file would only take memory.
                device.deleteFile (fileName);
                outcome.result = listWritten;
                return outcome;

            case ListOnPedal::unknown:
                outcome.newList = unknownList (currentList, listWritten);
                outcome.result = listNotKnown (listWritten);
                return outcome;

            case ListOnPedal::written:
                break;
        }

        outcome.newList = list;
        outcome.nowLoaded.push_back (effect);
        outcome.result = flushChange (device, watch);
    }

    if (! watch.isSilent())
        device.refreshMemoryUsage();

    return outcome;
}

ZxNModuleInstaller::Outcome ZxNModuleInstaller::uninstall (ZxNDevice& device, const ZxNVdl& currentList,
                                                           const std::shared_ptr<KivEffectInfo>& effect,
                                                           const StopCheck& shouldStop)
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
    AnswerWatch watch (device, shouldStop);

    {
        const KivDevice::ScopedMemoryLock memory (&device);
        auto list = currentList.clone();

        if (! list->updateEffect (effect, ZxNVdl::remove))
        {
            outcome.result = juce::Result::fail (invalidListText);
            return outcome;
        }

        juce::Result listWritten = juce::Result::ok();

        switch (writeList (*list, currentList, watch, listWritten))
        {
            case ListOnPedal::former:
                outcome.result = listWritten;
                return outcome;

            case ListOnPedal::unknown:
                // Whether the pedal still lists the module is not known: the program offers it no more.
                outcome.newList = unknownList (currentList, listWritten);
                outcome.nowUnloaded.push_back (effect);
                outcome.result = listNotKnown (listWritten);
                return outcome;

            case ListOnPedal::written:
                break;
        }

        // The list no longer names the module whatever follows; a file the pedal keeps still takes its memory,
        // which the user must hear of. A silent pedal's file stays, and its list may not be kept: it hears that.
        outcome.newList = list;
        outcome.nowUnloaded.push_back (effect);

        if (! watch.isSilent())
            outcome.result = device.deleteFile (effect->getFileName());

        const auto flushed = flushChange (device, watch);

        if (outcome.result.wasOk())
            outcome.result = flushed;
    }

    if (! watch.isSilent())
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
    AnswerWatch watch (device, shouldStop);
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

            failure = device.writeFile (fileName, module, shouldStop);

            if (failure.failed())
            {
                // A stop ends the batch quietly, also in the middle of a module, which then is not on the pedal.
                if (watch.stopped())
                    failure = juce::Result::ok();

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
                if (! watch.isSilent())
                    device.deleteFile (fileName);

                failure = juce::Result::fail (invalidListText);
                break;
            }

            written.push_back (effect);
            listChanged = true;
            available -= (juce::int64)module.getSize();
        }

        // The list goes to the pedal for the modules that were written, also when the batch ended early: a
        // module on the pedal that its list does not name would only take memory. A pedal that went silent keeps
        // the list it had.
        if (listChanged && ! watch.isSilent())
        {
            if (progress != nullptr)
                progress (0.99, "Commit changes...");

            juce::Result listWritten = juce::Result::ok();

            switch (writeList (*list, currentList, watch, listWritten))
            {
                case ListOnPedal::written:
                {
                    const auto flushed = flushChange (device, watch);
                    outcome.newList = list;
                    outcome.nowLoaded = written;

                    if (failure.wasOk())
                        failure = flushed;

                    break;
                }

                case ListOnPedal::former:
                    // The former list is back. Each new module goes; an update whose write failed took the older
                    // module with it all the same, so its effect stays unloaded though that list names it.
                    for (const auto& effect : written)
                        if (! effect->isLoaded() && ! watch.isSilent())
                            device.deleteFile (effect->getFileName());

                    if (failure.wasOk())
                        failure = listWritten;

                    break;

                case ListOnPedal::unknown:
                {
                    // Neither the new modules nor the list they would be named in are known to be there.
                    outcome.newList = unknownList (currentList, listWritten);
                    const auto notKnown = listNotKnown (listWritten);
                    failure = juce::Result::fail (failure.failed()
                                                      ? failure.getErrorMessage() + "\n" + notKnown.getErrorMessage()
                                                      : notKnown.getErrorMessage());
                    break;
                }
            }
        }

        outcome.result = failure;
    }

    if (! watch.isSilent())
        device.refreshMemoryUsage();

    return outcome;
}

} // namespace dori
