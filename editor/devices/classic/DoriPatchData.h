#pragma once

#include "editor/devices/classic/DoriPatchFieldTables.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace dori
{

class KivDevice;
class KivEffectFactory;
class KivEffectInfoSet;
class KivRawPresetData;

/** Translates between a classic patch message (1on, ZivuvOzoru, RA-60Z) and the editor's model: the patch
    name, the effect units with on state, effect id and nine parameters, the effect count, the unit selected
    for editing, the processing-limit marks, and on the 1on pedals the patch volume and the expression pedal.

    The codec is attached to the cell's own message object: a pack rewrites those bytes in place, so every
    holder of the object sees them. Every pack starts from a fresh copy of the model's default message (from
    the device's effect catalogue), so bits the codec does not write keep the default's value.

    No chain rules are enforced here: the codec carries what it is given within the widths of the fields and
    the family's unit count. It has no lock of its own; the device guards its cells' codecs with its lock.
    Made with std::make_shared and held through std::shared_ptr.
*/
class DoriPatchData
{
public:
    using BitTriple = DoriPatchFieldTables::BitTriple;
    using BitMap = DoriPatchFieldTables::BitMap;

    static constexpr int maxUnits = DoriPatchFieldTables::maxUnits;
    static constexpr int valuesPerUnit = DoriPatchFieldTables::valuesPerUnit;
    static constexpr int maxParams = DoriPatchFieldTables::maxParams;
    static constexpr int pedalValueCount = DoriPatchFieldTables::pedalValueCount;
    static constexpr int nameLength = DoriPatchFieldTables::nameLength;

    /** Sets the family's lengths and positions by the device id and builds the bit maps. The device is not
        owned and must outlive the codec.
    */
    explicit DoriPatchData (KivDevice* device);
    virtual ~DoriPatchData();

    //==============================================================================
    // The family, by the device id. The RA-60Z counts as ZivuvOzoru; it is told apart by its length.

    bool is1on() const;
    bool isGuitar1on() const;
    bool isZivuvOzoru() const;
    bool isRa60z() const;

    //==============================================================================
    /** Attaches the message (shared, not copied) and decodes it; the object already attached changes nothing
        and is not decoded again.
    */
    void setRawData (const std::shared_ptr<KivRawPresetData>& data);
    const std::shared_ptr<KivRawPresetData>& getRawData() const { return rawData; }

    /** Decodes the attached message into the fields. Without a message nothing happens. A message shorter
        than the family's length is kept as it is but not decoded: the fields then hold an empty patch
        (no name, no effects), and pack refuses the message.
    */
    void unpack();

    /** Encodes the fields into a fresh default message of the model and, when its bytes differ from the
        attached message, copies them into it in place. True when the attached bytes changed. False, with
        nothing changed, without a message, without a default message of the model or when the lengths
        differ.
    */
    bool pack();

    /** pack when a message is attached, else false. */
    bool update();

    //==============================================================================
    const juce::String& getName() const { return name; }

    /** A different text (exact comparison) is stored and, with a message attached, packed. */
    void setName (const juce::String& newName);

    int getEffectsCount() const { return effectCount; }

    /** The unit's effect id; 0 for a unit outside 0 to 5. */
    int getEffectId (int unit) const;

    /** The unit's on value; 0 for a unit outside 0 to 5. */
    int isEffectOn (int unit) const;

    /** Parameter index (0 to 8) of the unit; 0 for a unit or index outside the range. */
    int getParamValue (int unit, int index) const;

    /** Fills the set's effects with a copy of the catalogue entry of every unit below the effect count, with the
        unit's on state, processing-limit mark and parameters; ids the catalogue does not know are left out. The
        effects the set held before are dropped. Sets the set's volume and pedal values, and editSlot to the edit
        slot.
    */
    void getEffects (KivEffectInfoSet& set, int& editSlot) const;

    /** Replaces every unit from the set (at most the family's unit count reach the message; an empty set
        becomes one bypass unit, switched on) and packs. True when the attached message changed.
    */
    bool setEffects (const KivEffectInfoSet& set, int newEditSlot);

    /** A cell counts as loaded once it has a codec. */
    bool isLoaded() const { return true; }

    //==============================================================================
    int getEditSlot() const { return editSlot; }
    void setEditSlot (int newEditSlot) { editSlot = newEditSlot; }

    /** Ignored for a unit outside 0 to 5. */
    void setEffectId (int unit, int effectId);
    void setEffectOn (int unit, int on);

    /** Ignored for a unit outside 0 to 5 or an index outside 0 to 8. */
    void setParamValue (int unit, int index, int value);

    /** Unit value 0 to 10 (on, id, parameters 1 to 9); 0 outside the ranges. */
    int getUnitField (int unit, int field) const;

    int getMaxParams() const { return maxParams; }

    int getVolume() const { return volume; }
    int getPedalValue (int index) const;
    int getLimitFlags() const { return limitFlags; }
    int getMessageLength() const { return messageLength; }
    int getUnitCount() const { return unitCount; }

    //==============================================================================
    // The field tables this codec was built with.

    /** The map of a unit value; empty outside the ranges. */
    const BitMap& getUnitMap (int unit, int value) const;

    /** The map of a pedal value 0 to 3; empty outside the 1on family. */
    const BitMap& getPedalMap (int index) const;

    const std::array<int, nameLength>& getNamePositions() const { return namePositions; }
    int getLimitFlagsPosition() const { return limitFlagsPosition; }
    int getCountPosition() const { return countPosition; }

private:
    using Layout = DoriPatchFieldTables::Layout;
    using Unit = std::array<int, valuesPerUnit>;

    void buildBitMaps();
    void clearDecodedFields();

    /** The bytes a triple may touch: the family's length, and never beyond the buffer. */
    int getAddressableLength (int bufferSize) const;

    int readBits (const juce::uint8* data, int size, const BitMap& map) const;
    void writeBits (juce::uint8* data, int size, const BitMap& map, int value) const;

    int readEffectCount (const juce::uint8* data, int size) const;
    void writeEffectCount (juce::uint8* data, int size) const;
    int readEditSlot (const juce::uint8* data, int size) const;
    void writeEditSlot (juce::uint8* data, int size) const;
    void writeAmpRule (juce::uint8* data, int size, int unit, KivEffectFactory& catalogue) const;

    KivDevice* device;
    std::shared_ptr<KivRawPresetData> rawData;
    int messageLength = 0;
    int unitCount = 0;
    juce::String name;
    int limitFlags = 0;
    int effectCount = 0;
    int editSlot = -1;
    int volume = 0;
    std::array<int, pedalValueCount> pedalValues{};
    std::array<Unit, maxUnits> effects{};
    std::array<std::array<BitMap, valuesPerUnit>, maxUnits> unitMaps;
    std::array<BitMap, pedalValueCount> pedalMaps;
    std::array<int, nameLength> namePositions{};
    int limitFlagsPosition = 0;
    int countPosition = 0;

    Layout layout = Layout::none;
    BitMap effectCountMap;
    BitMap editSlotMap;
    BitMap volumeMap;

    JUCE_DECLARE_NON_COPYABLE (DoriPatchData)
};

} // namespace dori
