#pragma once

#include "editor/model/Vector.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace dori
{

class KivEffectInfo;
class ZxNDevice;
class ZxNVdl;

/** The pedal side of installing and removing effect modules: the module file from resource 52, the memory rule,
    the module file and the effect list "FLST_SEQ.VT2" written to the pedal, in that order.

    The sequences run on a job's worker thread and change nothing of the catalogue: each returns an Outcome that
    says which list the pedal now holds and which effects are now loaded or not, and the catalogue takes it over on
    the message thread (ZxNEffectFactory), so the interface never sees the list or the flags change under it.

    The sequences write the list they are given without reading it again. Each first refuses, with that read's
    failure and nothing sent, a list whose latest reading from the pedal failed: whatever it wrote would replace a
    list the program could not follow, or one changed since it was read. Then it holds the
    device as a job (KivDevice::holdJob), holds the editor mode and brackets its writes with the memory hold. A list
    write that fails puts the former list back on the pedal where it can (the file system removes a file before
    writing it, so a failed write would otherwise leave the pedal without any list); where it cannot, the outcome's
    list is the former one marked not known (ZxNVdl::markUnknown) and the failure says so (listNotKnownText). Once
    an answer went missing the pedal is asked whether it still listens, and a pedal found silent, or a device closed
    under the job, is sent nothing more. Every change ends with a flush of the pedal's file list; a flush the pedal
    refuses fails the outcome with notKeptText, one it does not answer with notConfirmedText, each still carrying the
    list and the flags of what the pedal's files now hold.
*/
class ZxNModuleInstaller
{
public:
    /** The size of the effect list file, which the memory rule keeps free beside a module. */
    static constexpr int listReserve = 8502;

    /** A change written whose file list the pedal refused to flush; _ERROR_ is the flush's failure. */
    static constexpr const char* notKeptText =
        "The pedal did not keep its file list (_ERROR_): the change may be lost when the pedal is switched off. "
        "Switch it off and on, then look at its effects again.";

    /** A change written whose flush of the file list went unanswered: it may have been kept or not. */
    static constexpr const char* notConfirmedText =
        "The pedal did not answer whether it kept its file list (_ERROR_): the change may be lost when the pedal is "
        "switched off. Switch it off and on, then look at its effects again.";

    /** A list write that went wrong and could not be put right (the pedal went silent, or refused the former list
        too); _ERROR_ is the write's failure. The program's list then refuses every change until it is read again.
    */
    static constexpr const char* listNotKnownText =
        "Writing the pedal's effect list did not end as it should (_ERROR_), and the former list could not be put "
        "back: which effects the pedal lists is not known. Switch it off and on, then look at its effects again.";

    /** What a sequence leaves behind for the catalogue to take over. */
    struct Outcome
    {
        juce::Result result{ juce::Result::ok() };

        /** The list the pedal now holds; null when the pedal's list did not change. */
        std::shared_ptr<ZxNVdl> newList;

        /** Effects whose module is now on the pedal and listed as installed. */
        Vector<std::shared_ptr<KivEffectInfo>> nowLoaded;

        /** Effects whose module is no longer usable on the pedal. */
        Vector<std::shared_ptr<KivEffectInfo>> nowUnloaded;
    };

    /** Asked between two modules of a batch and between two chunks of a module file; true ends the job after the
        modules written so far (a module cut off is closed and deleted), and an answer missing from then on counts as
        a silent pedal, which is asked nothing more: a job behind a progress window that was dismissed ends within
        moments.
    */
    using StopCheck = std::function<bool()>;

    /** Told before each module of a batch: the share done (0..1) and the status text. */
    using ProgressCallback = std::function<void (double, const juce::String&)>;

    /** The entry of resource 52 named by the effect's file name (letter case ignored), whole. Failures, each
        followed by the file name: "Unable to find the effect file: " (no resource, no entry), "Unable to load the
        effect file: " (the entry does not open), "Invalid the effect file: " (it is empty).
    */
    static juce::Result readEffectModuleFile (const KivEffectInfo& effect, juce::MemoryBlock& data,
                                              juce::String& fileName);

    /** Whether resource 52 has an entry named by the effect's file name (letter case ignored); false for an
        effect without one.
    */
    static bool hasModuleFile (const KivEffectInfo& effect);

    /** The refusal of the memory rule for one module: the text naming the bytes required and available. */
    static juce::String makeMemoryText (const KivEffectInfo& effect, juce::int64 required, juce::int64 available);

    /** Installs one module: refused when the effect is loaded already, when its size plus the list's does not stay
        below the pedal's free memory as last read, or when the list has no category for it ("Invalid VDL file").
    */
    static Outcome install (ZxNDevice& device, const ZxNVdl& currentList, const std::shared_ptr<KivEffectInfo>& effect,
                            const StopCheck& shouldStop = {});

    /** Removes one module: its list entry's installed flag is cleared and the list written, then its file deleted.
        A file the pedal does not delete fails the outcome, which still carries the new list and the effect as
        unloaded: the pedal's list no longer names it.
    */
    static Outcome uninstall (ZxNDevice& device, const ZxNVdl& currentList,
                              const std::shared_ptr<KivEffectInfo>& effect, const StopCheck& shouldStop = {});

    /** Installs several modules in one memory hold and writes the list once at the end. Each module must fit the
        memory left after the ones written before it. A module that cannot be read, does not fit or cannot be
        written ends the batch with that failure; a stop request ends it quietly. Either way the list the pedal
        gets names exactly the modules that were written, and only they become loaded.
    */
    static Outcome installBatch (ZxNDevice& device, const ZxNVdl& currentList,
                                 const Vector<std::shared_ptr<KivEffectInfo>>& effects, const StopCheck& shouldStop,
                                 const ProgressCallback& progress);
};

} // namespace dori
