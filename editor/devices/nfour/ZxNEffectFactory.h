#pragma once

#include "editor/devices/nfour/ZxNModuleInstaller.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"

#include <functional>
#include <memory>

namespace dori
{

class ZxNDevice;
class ZxNVdl;

/** The effect catalogue of the n and FOUR pedals: the effects of the family's catalogue (resource 53) that the
    connected model and firmware run, their pictures (resource 51), which modules the pedal holds and in which
    version (its effect list, ZxNVdl), the lists of modules to offer ("new": offered by the catalogue, absent from
    the pedal's list; "updated": listed, and newer in the catalogue), the properties record and the installing
    and removing of modules.

    Jobs on the pedal's memory run on a worker thread behind a progress window (ZxNModuleInstaller does the
    pedal's part); what they change of the catalogue (the current effect list, the loaded flags, the update
    lists) is taken over on the message thread when the job ends, so the interface never reads them while they
    change. The current list itself is swapped under a lock of its own.

    It also admits patches from files: a single-patch file of the family becomes a patch record of the model
    that wrote it, and a patch of another model of the family is converted for the connected one by reading
    it through a temporary device of its own model (with the firmware that wrote it, so that the effects that
    firmware offers are known) and rebuilding it here.
*/
class ZxNEffectFactory : public KivEffectFactory
{
public:
    /** Makes the family's effect tiles; they belong to the patch editor, a library above this one. */
    using EffectCompMaker = std::function<KivEffectComp*(const std::shared_ptr<KivEffectInfo>&, const juce::Image&)>;

    using ResourceReader = std::function<bool (int resourceId, juce::MemoryBlock& content)>;

    static constexpr int catalogueResource = 53;
    static constexpr int picturesResource = 51;
    static constexpr int rhythmGroupId = 20;

    static constexpr const char* cannotConvertText = "Unable to convert the patch data";

    /** The built-in effects: the empty one, the Rhythm and the four Loopers. */
    static constexpr int rhythmId = 0x1e000010;
    static bool isBuiltInEffect (int id);

    explicit ZxNEffectFactory (KivDevice* device);
    ~ZxNEffectFactory() override;

    /** Registered once by the program's installation call (ZxNEffectTileMaker::install). */
    static void setEffectCompMaker (EffectCompMaker maker);

    /** Tests hand in a catalogue of their own; an empty reader goes back to the embedded resource. */
    static void setResourceReader (ResourceReader reader);

    /** The digit mask and highest version of a model (sub-type) and firmware; both 0 for an unknown model. */
    static void chooseVersion (int subType, const juce::String& firmware, int& versionMask, int& maxVersion);

    //==============================================================================
    /** Reads the catalogue for the device's model and firmware, its pictures, and, with the pedal open, its
        effect list (whose failure leaves every module's loaded flag as the catalogue reader left it).
    */
    void initialize() override;

    KivEffectComp* createEffectComp (const std::shared_ptr<KivEffectInfo>& effect) override;

    /** An empty patch of the connected model ("Empty", volume 100, one empty effect; five on a FOUR pedal). */
    std::shared_ptr<KivRawPresetData> createDefaultPatch (int deviceId) override;

    bool isCompatibleDevice (int deviceId) override;
    std::shared_ptr<KivEffectProperties> createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect) override;

    /** A record of the bytes of a "vptc" file: empty when they are longer than a patch, do not parse, or come
        from a model the family cannot read them for.
    */
    std::shared_ptr<KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock& data) override;

    juce::Result validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool allowConversion) override;
    juce::Result saveRanks() override;

    /** Rewrites the record in place as a patch of the connected model; false leaves it as it was. */
    bool convertPatch (std::shared_ptr<KivPresetInfo>& preset);

    /** Whether a record of another model of the family converts for the connected one, under the conditions
        validatePatch converts with; when it does, the record is converted in place (convertPatch), as there.
        A record of the connected model itself answers false: it needs no conversion.
    */
    bool canConvertPatch (std::shared_ptr<KivPresetInfo>& preset);

    /** An unopened device of the family's model with that family type and model mask, named "tmp_dev"; empty
        for a pair no model has.
    */
    std::shared_ptr<KivDevice> makeTempDevice (int familyType, juce::uint64 modelMask,
                                               const juce::String& firmware = {});

    //==============================================================================
    /** The digit mask and highest accepted version of a model's "ver" digit, by sub-type and firmware text; and
        whether its two-unit effects are drawn one unit wide. 0 and 0 for a sub-type outside the family.
    */
    struct Reading
    {
        int versionMask = 0;
        int highestVersion = 0;
        bool oneUnitWide = false;
    };

    static Reading getReading (int subType, const juce::String& firmware);

    /** The codes of the models whose digit of the version mask is not 0, in the order of the digits. */
    static juce::StringArray getAvailability (int versionMask);

    /** The DSP share as the properties show it: rounded to hundredths, always two decimals ("12.05%"). */
    static juce::String makeDspText (double percent);

    //==============================================================================
    bool isEffectInstallable (int id) const { return ! isBuiltInEffect (id); }

    /** Reads the pedal's list again and rebuilds the loaded flags, ranks and update lists from it. */
    juce::Result refreshEffectLists();

    /** The pedal's list as last read or written; null until read. */
    std::shared_ptr<ZxNVdl> getEffectList() const;

    /** The catalogue's modules as an effect list in the pedal's format, as ZxNVdl writes it: a category per
        catalogue group below the rhythm group, in catalogue order, and an entry per effect with its module file
        name and version, its rank (byte 17, the rank itself, not a flag) and its loaded flag (byte 18); as long
        as the current list's file, 8502 bytes without one. Nothing writes it to the pedal: the pedal's own list
        is the one that counts.
    */
    juce::Result serializeCatalogueVdl (juce::MemoryBlock& out) const;

    /** Whether resource 52 holds the module file of the catalogue's effect with that id; false for an effect
        without a module and for an id the catalogue lacks.
    */
    bool hasModuleFile (int id) const;

    /** Has the device read the pedal's memory figures again (and tell its listeners); nothing without a device. */
    void refreshMemoryUsage();

    /** The module file of the catalogue's effect with that id, as ZxNModuleInstaller::readEffectModuleFile reads
        it; "Unknown effect id: " and the id in lower-case hexadecimal for an id the catalogue lacks, with the
        data and the file name emptied.
    */
    juce::Result readEffectModuleFileById (int id, juce::MemoryBlock& data, juce::String& fileName) const;

    /** Starts the install or removal of one module behind a progress window; false, with nothing started, for a
        built-in effect or an id the catalogue lacks. The handler is told on the message thread when it ends;
        without one a failure is shown.
    */
    bool installEffect (int id, KivDevice::IDeviceMemoryHandler* handler);
    bool uninstallEffect (int id, KivDevice::IDeviceMemoryHandler* handler);

    /** Starts the batch "Update effects" for the effects; nothing for none. The dialog, when given, leaves its
        modal state when the batch ends.
    */
    void loadEffectsToDeviceMemory (const Vector<std::shared_ptr<KivEffectInfo>>& effects, juce::Component* dialog);

    /** The sequences the jobs run, on the calling thread; their outcome is taken over on the message thread. */
    juce::Result installEffectModule (const std::shared_ptr<KivEffectInfo>& effect);
    juce::Result uninstallEffectModule (const std::shared_ptr<KivEffectInfo>& effect);

    /** Takes over what a job changed: the pedal's new list, the loaded flags; installed modules leave the update
        lists. On the message thread at once, else posted to it.
    */
    void takeOver (const ZxNModuleInstaller::Outcome& outcome);

    class DeviceMemoryModifier;
    class LoadEffectsThread;

private:
    ZxNDevice* getZxNDevice() const;
    void loadPicture (juce::ZipFile* archive, int id);
    void applyOutcome (const ZxNModuleInstaller::Outcome& outcome);
    void setEffectList (std::shared_ptr<ZxNVdl> list);

    mutable juce::CriticalSection listLock;
    std::shared_ptr<ZxNVdl> effectList;
    std::unique_ptr<DeviceMemoryModifier> runningJob;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZxNEffectFactory)
    JUCE_DECLARE_NON_COPYABLE (ZxNEffectFactory)
};

} // namespace dori
