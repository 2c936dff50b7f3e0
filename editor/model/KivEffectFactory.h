#pragma once

#include "editor/model/Vector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace dori
{

class KivDevice;
class KivDeviceManager;
class KivEffectComp;
class KivEffectInfo;
class KivEffectProperties;
class KivGroupInfo;
class KivPresetInfo;
class KivRawPresetData;

/** The effect catalogue of one device: its categories and effects, a picture per effect, the user's
    favourite ranks and the module update lists.

    Each pedal family derives its own catalogue and fills the containers; the base owns them and does the
    lookups, the sorting, the menus and the rank file. Effect tiles and properties records belong to the
    patch editor, a library above this one: the base only declares the operations that make them.
*/
class KivEffectFactory
{
public:
    explicit KivEffectFactory (KivDevice* device);
    virtual ~KivEffectFactory();

    //==============================================================================
    /** Called once by the device after making the catalogue, before the ranks are loaded. */
    virtual void initialize() {}

    /** Spare hook for the families; nothing calls it. */
    virtual void initializeLate() {}

    /** A new effect tile of the family for the given copy of an entry; the caller owns it. */
    virtual KivEffectComp* createEffectComp (const std::shared_ptr<KivEffectInfo>& effect) = 0;

    /** The bytes of an empty patch of the model with that device id; empty when the family has none. */
    virtual std::shared_ptr<KivRawPresetData> createDefaultPatch (int deviceId) = 0;

    /** True when patches of the model with that SysEx device id can be used on this device. */
    virtual bool isCompatibleDevice (int deviceId) = 0;

    /** The record the effect properties panel shows. */
    virtual std::shared_ptr<KivEffectProperties>
    createEffectProperties (const std::shared_ptr<KivEffectInfo>& effect) = 0;

    /** A patch record from the bytes of a single-patch file in the family's own format; empty when none. */
    virtual std::shared_ptr<KivPresetInfo> createPresetFromNativeData (const juce::MemoryBlock& data) = 0;

    /** Checks a patch read from a file against the device; may replace it by one converted from a
        compatible model when conversion is allowed.
    */
    virtual juce::Result validatePatch (std::shared_ptr<KivPresetInfo>& preset, bool allowConversion) = 0;

    /** Writes the rank of every ranked entry to the device's rank file, replacing it as a whole. */
    virtual juce::Result saveRanks();

    //==============================================================================
    KivDevice* getDevice() const { return device; }
    KivDeviceManager* getDeviceManager() const;

    int getEffectTileStyle() const { return effectTileStyle; }
    void setEffectTileStyle (int style) { effectTileStyle = style; }

    //==============================================================================
    int getNumGroups() const { return (int)groups.size(); }

    /** Appends the ids of the categories in catalogue order, leaving out the bypass category 0. */
    void getGroupIds (juce::Array<int>& ids) const;

    /** The first category with that id; an empty pointer when there is none. */
    const std::shared_ptr<KivGroupInfo>& getGroup (int groupId) const;

    /** Name of the first category with that id; empty when there is none. */
    const juce::String& getGroupName (int groupId) const;

    /** The catalogue entry; an empty pointer when the catalogue lacks the id. */
    const std::shared_ptr<KivEffectInfo>& getEffectInfo (int effectId) const;

    /** True when the effect belongs to the amplifier category (id 3). */
    bool isAmpEffect (int effectId) const;

    /** The effect's picture; the transparent default picture when it has none. */
    const juce::Image& getEffectImage (int effectId) const;

    /** A tile for a copy of the entry; null when the catalogue lacks the id. */
    KivEffectComp* createEffectCompById (int effectId);

    //==============================================================================
    /** The entry's favourite rank 0..9; 0 when the catalogue lacks the id. */
    int getRank (int effectId) const;

    /** Sets the entry's rank (clamped into 0..9) and saves the rank file. False, with nothing saved, when
        the catalogue lacks the id or the rank would not change: the caller refreshes its lists on true.
    */
    bool setRank (int effectId, int rank);

    /** Takes the ranks that the device's rank file names. A missing file is no failure. A file that is
        not XML or has another root fails and changes no rank; a copy of it is kept beside it (".unreadable")
        because the next save would replace it.
    */
    juce::Result loadRanks();

    /** Where the rank file of the device with that name lies; an empty File keeps the ranks for the run
        only (a process without the program's application object: a tool, a fuzzer).
    */
    using RankFileLocator = std::function<juce::File (const juce::String& deviceName)>;

    /** Installed by the wiring; asking a catalogue for its rank file before that throws, naming the seam. */
    static void setRankFileLocator (RankFileLocator locator);

    /** The rank file of the device, where the installed locator puts it; the catalogue never makes the
        application object to find it.
    */
    juce::File getRankFile() const;

    //==============================================================================
    bool hasEffectUpdates() const { return ! updatedEffects.empty() || ! newEffects.empty(); }
    Vector<std::shared_ptr<KivEffectInfo>>& getUpdatedEffects() { return updatedEffects; }
    Vector<std::shared_ptr<KivEffectInfo>>& getNewEffects() { return newEffects; }

    //==============================================================================
    /** Appends the visible effects of the first category with that id: the rhythm effect first, then
        the ranked ones from rank 9 down, then the unranked ones, each run in name order.
    */
    void getSortedEffectIds (int groupId, juce::Array<int>& ids) const;

    /** Appends the visible effects of every category but 0, in catalogue order. */
    void getVisibleEffectIds (juce::Array<int>& ids) const;

    /** The loaded effects of one category in sorted order, the current one ticked. */
    juce::PopupMenu createGroupMenu (int groupId, int currentEffectId, bool* currentFound) const;

    /** One sub-menu per category that has a loaded effect. */
    juce::PopupMenu createEffectsMenu (int currentEffectId) const;

protected:
    /** Reads a catalogue document for one model (its digit mask and highest accepted version), keeps the
        categories that have effects and fills the effect map from them. A text that does not parse fails
        and leaves the catalogue as it was. Of entries with one id in several categories the first is
        looked up; a family that wants otherwise refills the map.
    */
    juce::Result loadCatalogue (const juce::String& documentText, int versionMask, int maxVersion);

    /** Refills the effect map from the categories, in catalogue order; the first entry of an id counts. */
    void fillEffectsFromGroups();

    KivDevice* device;
    int effectTileStyle = 1;
    Vector<std::shared_ptr<KivGroupInfo>> groups;
    std::map<int, std::shared_ptr<KivEffectInfo>> effects;
    std::map<int, juce::Image> pictures;
    juce::Image defaultPicture;
    Vector<std::shared_ptr<KivEffectInfo>> updatedEffects;
    Vector<std::shared_ptr<KivEffectInfo>> newEffects;

private:
    JUCE_DECLARE_NON_COPYABLE (KivEffectFactory)
};

} // namespace dori
