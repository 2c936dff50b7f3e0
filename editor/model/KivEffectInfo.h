#pragma once

#include "editor/model/KivParamInfo.h"
#include "editor/model/Vector.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivGroupInfo;

/** One effect: its identity, names, resource needs, module file, state flags and parameters.

    A device's effect catalogue holds one record per effect it offers (the catalogue entry); a patch holds
    copies made with clone, which carry the patch's values and remember the catalogue entry they descend
    from. The loaded and selected-for-update flags live on that entry, so every copy sees the catalogue's
    state at once. Copies must therefore not outlive the catalogue.
*/
class KivEffectInfo
{
public:
    /** The bypass id: the empty slot. */
    static constexpr int emptyId = 0;
    /** The rhythm effect of the n and FOUR pedals. */
    static constexpr int rhythmId = 0x1e000010;

    explicit KivEffectInfo (KivGroupInfo* group = nullptr);
    virtual ~KivEffectInfo();

    //==============================================================================
    /** The catalogue category; null for an effect without one. Copies share it. */
    KivGroupInfo* getGroup() const { return group; }

    /** Null in a catalogue entry; in a copy, the catalogue entry it descends from (never another copy). */
    KivEffectInfo* getSourceEntry() const { return sourceEntry; }

    int getId() const { return id; }
    void setId (int newId) { id = newId; }

    /** True for the empty slot (id 0). */
    bool isEmpty() const { return id == emptyId; }

    /** Invisible catalogue effects are left out of the sorted effect lists and the menus. */
    bool isVisible() const { return visible; }
    void setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }

    bool isAlwaysOn() const { return alwaysOn; }
    void setAlwaysOn (bool shouldBeAlwaysOn) { alwaysOn = shouldBeAlwaysOn; }
    bool isNotAlwaysOn() const { return ! alwaysOn; }

    /** The version mask: one hexadecimal digit per model of a family. */
    int getVersion() const { return versionMask; }
    void setVersion (int newVersionMask) { versionMask = newVersionMask; }
    /** Reads the mask from hexadecimal text, as the catalogue writes it. */
    void setVersion (const juce::String& hexText);

    const juce::String& getName() const { return name; }
    void setName (const juce::String& newName) { name = newName; }

    const juce::String& getDescription() const { return description; }
    void setDescription (const juce::String& newDescription) { description = newDescription; }

    /** The usage rank 0..9; writes are clamped into that range. */
    int getRank() const { return rank; }
    void setRank (int newRank);

    /** Whether the effect is present in the pedal's memory; kept on the catalogue entry. */
    bool isLoaded() const;
    void setLoaded (bool isNowLoaded);

    /** Whether the module is marked for installation or update; kept on the catalogue entry. */
    bool isSelectedForUpdate() const;
    void setSelectedForUpdate (bool isNowSelected);

    /** False for always-on effects and for the empty slot. */
    bool canBeSwitchedOff() const { return ! alwaysOn && id != emptyId; }

    /** The on/off state of the effect in a patch; nonzero is on. */
    int getOnState() const { return onState; }
    void setOnState (int newOnState) { onState = newOnState; }

    /** The value of the parameter at the index; 0 when the index is outside the list. */
    int getParamValue (int index) const;
    /** Ignored when the index is outside the list. */
    void setParamValue (int index, int newValue);

    bool isOverProcessingLimit() const { return overProcessingLimit; }
    void setOverProcessingLimit (bool isOver) { overProcessingLimit = isOver; }

    /** The processing load in percent of the pedal's capacity; -1 when no load is known. */
    double getDspLoad() const { return dspLoad; }
    void setDspLoad (double newLoad) { dspLoad = newLoad; }

    /** Whether the on/off display follows a device-side state instead of the on state. */
    bool hasExternalOnState() const { return externalOnState; }
    void setHasExternalOnState (bool hasIt) { externalOnState = hasIt; }

    bool getExternalOnState() const { return externalOn; }
    void setExternalOnState (bool isOn) { externalOn = isOn; }

    /** The pedal's effect units the effect occupies; writes are clamped into 1..2 (the catalogue's value is
        kept as read).
    */
    int getSlots() const { return slots; }
    void setSlots (int newSlots);

    /** The width in the chain editor: the slots override when above 0, else the slots. */
    int getSlotsInChain() const { return slotsOverride > 0 ? slotsOverride : slots; }
    int getSlotsOverride() const { return slotsOverride; }
    /** Clamped into -1..2; -1 and 0 mean none. */
    void setSlotsOverride (int newOverride);

    /** The number of parameter pages, 1 or 2; reads and writes are clamped into that range. */
    int getPset() const;
    void setPset (int newPset);

    int getFlags() const { return flags; }
    void setFlags (int newFlags) { flags = newFlags; }

    const juce::String& getFileVersion() const { return fileVersion; }
    void setFileVersion (const juce::String& newFileVersion) { fileVersion = newFileVersion; }

    const juce::String& getFileName() const { return fileName; }
    void setFileName (const juce::String& newFileName) { fileName = newFileName; }

    //==============================================================================
    /** The parameters in order; each names this effect as its parent. */
    Vector<std::shared_ptr<KivParamInfo>>& getParams() { return params; }
    const Vector<std::shared_ptr<KivParamInfo>>& getParams() const { return params; }
    int getNumParams() const { return (int)params.size(); }

    /** The parameter at the index; an empty pointer when the index is outside the list. */
    const std::shared_ptr<KivParamInfo>& getParam (int index) const;

    /** The name of the parameter at the index; empty when the index is outside the list. */
    juce::String getParamName (int index) const;

    /** Makes this effect the parameter's parent and appends it. */
    void addParam (const std::shared_ptr<KivParamInfo>& param);

    void resetParamsToDefaults();

    //==============================================================================
    /** True when ids, on states and parameter counts are equal and every pair of parameters at the same
        index has the same type and raw value. Names, flags, ranks and the other fields do not count.
    */
    bool isEqual (const std::shared_ptr<KivEffectInfo>& other) const;

    /** A copy with copies of the parameters, descending from this effect's catalogue entry. */
    std::shared_ptr<KivEffectInfo> clone() const;

    //==============================================================================
    /** Fills the record from an "effect" element of a catalogue, with one parameter per "param" child.
        Missing attributes take the catalogue's defaults; slots and pset keep the record's values then.
        Parameters the record held before are dropped.
    */
    void readFromXml (const juce::XmlElement& effect);

    /** Writes the effect's attributes and one "param" child per parameter into the given element in the
        catalogue's canonical form.
    */
    void writeToXml (juce::XmlElement& effect) const;

protected:
    /** Only clone copies: a plain copy would share the parameters. */
    KivEffectInfo (const KivEffectInfo&) = default;

private:
    KivEffectInfo* getFlagHolder() { return sourceEntry != nullptr ? sourceEntry : this; }
    const KivEffectInfo* getFlagHolder() const { return sourceEntry != nullptr ? sourceEntry : this; }

    KivGroupInfo* group;
    KivEffectInfo* sourceEntry = nullptr;
    int id = 0;
    bool visible = true;
    bool alwaysOn = false;
    int versionMask = 0;
    juce::String name;
    juce::String description;
    int rank = 0;
    bool loaded = true;
    bool selectedForUpdate = false;
    int onState = 0;
    bool overProcessingLimit = false;
    double dspLoad = 0.0;
    bool externalOnState = false;
    bool externalOn = false;
    int slots = 1;
    int slotsOverride = -1;
    int pset = 1;
    int flags = 0;
    juce::String fileVersion;
    juce::String fileName;
    Vector<std::shared_ptr<KivParamInfo>> params;

    KivEffectInfo& operator= (const KivEffectInfo&) = delete;
};

} // namespace dori
