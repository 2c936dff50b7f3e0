#pragma once

#include "editor/model/KivRawPresetData.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivDevice;

/** One patch as patch files, backup files, the clipboard and the forum carry it: where it came from (model,
    firmware, cell), its name and description, and bytes of its own.

    The record never shares its bytes with a device cell or with another record: whatever stores bytes into
    it stores a fresh copy, and copying a record copies its bytes. Its XML form (an element named by the
    caller, with one "data" child) is the unit of the patch container.
*/
class KivPresetInfo
{
public:
    KivPresetInfo() = default;
    KivPresetInfo (const KivPresetInfo& other);
    KivPresetInfo& operator= (const KivPresetInfo& other);
    KivPresetInfo (KivPresetInfo&&) = default;
    KivPresetInfo& operator= (KivPresetInfo&&) = default;
    virtual ~KivPresetInfo() = default;

    //==============================================================================
    /** SysEx device id byte of the model that produced the patch. */
    int getDeviceId() const { return deviceId; }
    void setDeviceId (int newDeviceId) { deviceId = newDeviceId; }

    /** Sub-type byte from that model's identity reply. */
    int getDeviceCode() const { return deviceCode; }
    void setDeviceCode (int newDeviceCode) { deviceCode = newDeviceCode; }

    /** Firmware version text of the pedal that produced the patch. */
    const juce::String& getVersion() const { return version; }
    void setVersion (const juce::String& newVersion) { version = newVersion; }

    /** The cell the patch was read from, 0 for the first. */
    int getIndex() const { return index; }
    void setIndex (int newIndex) { index = newIndex; }

    const juce::String& getName() const { return name; }
    void setName (const juce::String& newName) { name = newName; }

    const juce::String& getDescription() const { return description; }
    void setDescription (const juce::String& newDescription) { description = newDescription; }

    /** The held pointer itself; null when the record holds no bytes. */
    std::shared_ptr<KivRawPresetData>& getRawData() { return rawData; }
    const std::shared_ptr<KivRawPresetData>& getRawData() const { return rawData; }

    /** Stores a copy of the bytes; a null pointer leaves the record without bytes. */
    void setRawData (const std::shared_ptr<KivRawPresetData>& bytes);

    /** Whether the bytes are a whole patch of the device's model: some, of the model's one length where its family has
        one. A cell whose reading went wrong gives a record without, and so does every cell of a device closed since (it
        empties its copies), or a backup that a damaged file or a faulty writer left without its data.
    */
    bool holdsWholePatch (const KivDevice& device) const;

    //==============================================================================
    /** Fills the whole record: model, firmware and cell from the device, then the given name, description
        and a copy of the bytes. Missing bytes are kept as an empty patch. A null device changes nothing.
    */
    void assign (KivDevice* device, int cell, const juce::String& newName, const juce::String& newDescription,
                 const std::shared_ptr<KivRawPresetData>& bytes);

    /** Takes a cell's name, description and bytes through the device's own operations. The device lock is
        held throughout, so all three belong to the same state of the cell even when the caller holds none.
    */
    void readFromDevice (KivDevice* device, int cell);

    //==============================================================================
    /** Writes the attributes and, when there are bytes, the "data" child into an element made by the
        caller. Always returns true.
    */
    bool writeToXml (juce::XmlElement& patchElement) const;

    /** Reads the form that writeToXml writes, and the looser forms of other writers: numbers read as whole
        numbers (0 when missing), texts empty when missing. The first "data" child whose size, hash and dump
        agree gives the bytes; children that fail are skipped. When none agrees ("The patch data is corrupt.")
        the attributes are still read and the bytes are empty.
    */
    juce::Result readFromXml (const juce::XmlElement& patchElement);

    /** The check value of a dump text, as the "hash" attribute carries it. */
    static juce::uint32 calculateDumpHash (const juce::String& dumpText);

    /** The bytes as lower-case hexadecimal without leading zeros, joined by ",". */
    static juce::String makeDumpText (const KivRawPresetData& bytes);

    /** More bytes than this in one "data" child are taken for damage: no patch comes near it. */
    static constexpr int maxDataSize = 1 << 16;

private:
    int deviceId = 0;
    int deviceCode = 0;
    juce::String version;
    int index = 0;
    juce::String name;
    juce::String description;
    std::shared_ptr<KivRawPresetData> rawData;
};

} // namespace dori
