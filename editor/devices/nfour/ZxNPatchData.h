#pragma once

#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/model/Vector.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dori
{

class KivEffectFactory;
class KivEffectInfo;
class KivEffectInfoSet;
class KivRawPresetData;
class ZxNDevice;

/** One patch of an n or FOUR pedal, read from and written back to the family's chunked blob.

    The blob is five chunks in a fixed order ("PTCF" header with the unit ids, "TXJ1" text, "TXE1" description,
    "EDTB" one 24-byte record per unit, "PPRM" patch-level values), then zeros up to the pedal's patch size.
    A blob that parses rebuilds byte for byte.

    A blob is checked whole before anything of it is taken: every chunk header and payload, and every unit
    record that the chain reads, must lie inside it. A blob that fails leaves the object as it was and marks
    it unreadable: its bytes are kept as they came, and no rebuild ever writes over them (a rebuild of a chain
    that was never read would send the pedal a damaged patch). It becomes readable again only when a blob that
    parses replaces it.

    No lock of its own: the device's lock guards every patch it holds.
*/
class ZxNPatchData
{
public:
    static constexpr int rhythmId = 0x1e000010;
    static constexpr int unitRecordSize = 24;
    static constexpr int pprmSize = 12;
    static constexpr int nameSize = 10;
    static constexpr int headerFixedSize = 36;
    static constexpr double dspLimit = 100.0;

    static constexpr const char* invalidPatchText = "Invalid patch data";
    static constexpr const char* badUnitCountText = "Invalid patch data: bad used unit num";
    static constexpr const char* invalidMidiText = "Invalid MIDI data";
    static constexpr const char* invalidEditBufferText = "Invalid patch edit buffer!";
    static constexpr const char* secondRhythmText = "Only one instance of 'Rhythm' is allowed.";
    static constexpr const char* secondLooperText = "Only one instance of 'Looper' is allowed.";
    static constexpr const char* dspLimitText = "Unable to add '_FX_' because the DSP load limit was exceeded.";
    static constexpr const char* unitLimitText =
        "Unable to add '_FX_' because the pedal has only _UNITS_ units for the effects of a patch.";
    static constexpr const char* tooLongText =
        "The patch would not fit into the pedal's patch memory (_SIZE_ of _MAX_ bytes): the chain is left as it was.";

    explicit ZxNPatchData (ZxNDevice* device);
    virtual ~ZxNPatchData();

    //==============================================================================
    /** Keeps the bytes and parses them. The pointer already held: success, nothing parsed. Empty or null
        bytes: "Invalid MIDI data".
    */
    juce::Result setRawData (const std::shared_ptr<KivRawPresetData>& data);

    /** Parses the bytes already held again. */
    juce::Result reparse();

    /** Parses the bytes without keeping them. */
    juce::Result parseRawData (const std::shared_ptr<KivRawPresetData>& data);

    /** Reads a blob into the patch. On failure nothing of the blob is used and the patch is unreadable. */
    juce::Result parse (const void* data, size_t length);

    /** Writes the blob from the fields into the raw data (made when absent, else rewritten in place). False,
        with the raw data unchanged, for an unreadable patch or a blob longer than the patch size.
    */
    bool rebuildRawData();

    /** The blob the fields give, without keeping it; its size may exceed the patch size. */
    juce::MemoryBlock buildBlob();

    //==============================================================================
    const std::shared_ptr<KivRawPresetData>& getRawData() const { return rawData; }

    /** False after a blob that did not parse, until one that parses replaces it. */
    bool isReadable() const { return readable; }
    const juce::String& getReadError() const { return readError; }

    const juce::String& getName() const { return name; }
    const juce::String& getDescription() const { return description; }
    double getDspLoad() const { return dspLoad; }
    int getEffectCount() const { return (int)effects.size(); }
    int getUnitCount() const;
    int getEditPosition() const { return editPosition; }
    int getPatchSize() const { return patchSize; }
    int getMaxUnits() const { return maxUnits; }
    int getVolume() const { return volume; }
    int getRhythmUnit() const { return rhythmUnit; }
    int getLooperUnit() const { return looperUnit; }
    int getLimitBits() const { return limitBits; }
    juce::uint32 getFamilyType() const { return familyType; }
    juce::uint64 getModelMask() const { return modelMask; }
    int getUsedUnits() const { return usedUnits; }

    /** The chunks of the last blob that parsed, kept as they came: the header (its length field holding its own
        payload length, not the blob's), the TXJ1, TXE1 and EDTB chunks whole, and the PPRM payload alone. A blob
        that fails leaves them as they were; a rebuild never writes them, so after an edit they still show what
        the pedal last sent. Empty until a blob parses.
    */
    const juce::MemoryBlock& getParsedHeaderChunk() const { return parsedHeaderChunk; }
    const juce::MemoryBlock& getParsedTxj1Chunk() const { return parsedTxj1Chunk; }
    const juce::MemoryBlock& getParsedTxe1Chunk() const { return parsedTxe1Chunk; }
    const juce::MemoryBlock& getParsedEdtbChunk() const { return parsedEdtbChunk; }
    const juce::MemoryBlock& getParsedPprmPayload() const { return parsedPprmPayload; }

    const std::shared_ptr<KivEffectInfo>& getEffect (int index) const;
    const Vector<std::shared_ptr<KivEffectInfo>>& getChain() const { return effects; }

    void setEditPosition (int position);

    /** Trailing white space removed, then rebuilt; ignored for an unreadable patch. */
    void setName (const juce::String& newName);

    /** Taken as given, then rebuilt; ignored for an unreadable patch. The description is kept as the blob holds
        it, white space at its end included, so that a patch whose description is read and set again rebuilds to
        the same bytes: only where it is shown is it trimmed (ZxNDescManager).
    */
    void setDescription (const juce::String& newDescription);

    /** The patch-level volume, as the pedal reports it; then rebuilt. */
    void setVolume (int newVolume);

    //==============================================================================
    // The chain as the editor sees it.

    /** The effects that are not empty (one empty effect when there are none) and the volume; the effects the set
        held before are dropped.
    */
    void getEffects (KivEffectInfoSet& out, int& position) const;

    /** Writes an edited chain back under the family's rules: one Rhythm, one Looper, a DSP sum below 100, no
        more units than the pedal has and a blob that fits the patch size. A refusal keeps the former chain
        (and warns when showMessages is set). True when the patch was rebuilt, false when only the edit
        position changed or the patch is unreadable.
    */
    bool setEffects (const KivEffectInfoSet& in, int position, bool showMessages);

    /** Both chains read out equal. False for null. */
    bool hasSameEffects (const std::shared_ptr<ZxNPatchData>& other) const;

    /** Appends a copy of the catalogue's empty effect. */
    void addEmptyEffect (Vector<std::shared_ptr<KivEffectInfo>>& list) const;

    static bool isRhythm (int effectId) { return effectId == rhythmId; }
    static bool isLooper (int effectId);

    //==============================================================================
    // Record fields, over a 24-byte unit record or the 12-byte PPRM payload.

    static int getUnitEffectId (const juce::uint8* unit);
    static void setUnitEffectId (juce::uint8* unit, int id);
    static int getUnitOn (const juce::uint8* unit);
    static void setUnitOn (juce::uint8* unit, int on);
    static int getUnitParam (const juce::uint8* unit, int index);
    static void setUnitParam (juce::uint8* unit, int index, int value);
    static int getPprmVolume (const juce::uint8* pprm);
    static void setPprmVolume (juce::uint8* pprm, int value);
    static int getPprmLimitBits (const juce::uint8* pprm);
    static void setPprmLimitBits (juce::uint8* pprm, int value);
    static int getPprmRhythmUnit (const juce::uint8* pprm);
    static void setPprmRhythmUnit (juce::uint8* pprm, int unit);
    static int getPprmLooperUnit (const juce::uint8* pprm);
    static void setPprmLooperUnit (juce::uint8* pprm, int unit);

    /** The effect's on state and parameters from its first unit record. */
    static void readUnitInto (const juce::uint8* unit, KivEffectInfo& effect);

    /** Reads the record at offset of an edit buffer of length bytes into the effect. Returns the bytes of the
        record that lie inside the buffer: 24 when it is whole (then read), fewer when the buffer ends inside it,
        0 when it ends before it (then nothing is read).
    */
    static int readUnit (const juce::uint8* buffer, juce::uint64 length, juce::uint64 offset, KivEffectInfo& effect);

    /** The edit buffer step of the reader: each effect of the chain from its first record, the next effect's
        record 24 bytes × its units further on. "Invalid patch edit buffer!" when an effect has no whole record.
    */
    static juce::Result parseEditBuffer (const juce::uint8* payload, juce::uint64 length,
                                         const Vector<std::shared_ptr<KivEffectInfo>>& chain);

    /** The patch-level step of the reader, over 12 payload bytes: the processing-limit bits (and each effect's
        flag), the Rhythm and Looper units and the volume.
    */
    void parsePatchParams (const juce::uint8* pprm);

    /** Parameters an effect may have (the fields of a unit record). */
    static constexpr int maxParams = 17;

    /** Shows a warning on the message thread (the application's box; tests may take them instead). */
    static void showWarning (const juce::String& text);

    /** Tests only: where warnings go instead of the application's box; empty goes back to the box. */
    static void setWarningSink (std::function<void (const juce::String&)> sink);

private:
    std::shared_ptr<KivEffectFactory> getCatalogue() const;
    const std::shared_ptr<KivEffectInfo>& getCatalogueEffect (int id) const;
    std::shared_ptr<KivEffectInfo> makeEmptyEffect() const;
    void writeHeaderChunk (juce::MemoryOutputStream& out, const Vector<std::shared_ptr<KivEffectInfo>>& list) const;
    void writePprmChunk (juce::MemoryOutputStream& out) const;
    void writeTxj1Chunk (juce::MemoryOutputStream& out) const;
    void writeTxe1Chunk (juce::MemoryOutputStream& out) const;
    static void writeEdtbChunk (juce::MemoryOutputStream& out, const Vector<std::shared_ptr<KivEffectInfo>>& list);
    static void writeTextChunk (juce::MemoryOutputStream& out, const char* tag, const juce::String& text);
    void updateSpecialUnits();

    ZxNDevice* device;
    std::shared_ptr<KivRawPresetData> rawData;
    int patchSize;
    int maxUnits;
    int editPosition = 0;
    juce::String name{ "Empty" };
    juce::String txj1Text; // never set: the reader does not keep the TXJ1 text, so it is written empty
    juce::String description;
    Vector<std::shared_ptr<KivEffectInfo>> effects;
    double dspLoad = 0.0;
    int volume = 100;
    int rhythmUnit = 0;
    int looperUnit = 0;
    int limitBits = 0;
    juce::uint32 familyType;
    juce::uint64 modelMask;
    int usedUnits = 0;
    juce::MemoryBlock parsedHeaderChunk, parsedTxj1Chunk, parsedTxe1Chunk, parsedEdtbChunk, parsedPprmPayload;
    bool readable = true;
    juce::String readError;

    JUCE_DECLARE_NON_COPYABLE (ZxNPatchData)
};

} // namespace dori
