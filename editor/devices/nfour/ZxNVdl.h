#pragma once

#include "editor/model/Vector.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <memory>

namespace dori
{

class KivDevice;
class KivEffectInfo;

/** The name of the pedal's effect list in its file system. */
inline constexpr const char* kVdlFileName = "FLST_SEQ.VT2";

/** The pedal's effect list, the file "FLST_SEQ.VT2": the effect modules in its memory, grouped by category, each
    with its module file name, version, rank and installed flags and its effect id.

    The file is a run of 26-byte records (a category start ">>>", its entries, a category end "<<<"), zero-filled
    to 8502 bytes. Reading keeps every byte of it: the three bytes of an entry the program does not understand (23
    to 25), the category records whole, and records between categories that are no category start, which are kept
    as read in their place. A list read and written again is the pedal's file byte for byte. A list whose
    structure cannot be followed (a category without its end) is not read at all. While the latest read of the
    pedal's list failed, for whatever reason, nothing is written over it: what the pedal holds is then unknown,
    and a list written from a partial or an older reading would take the rest of the pedal's list, or another
    program's changes to it, with it.

    The list is read and changed from job threads while the interface asks it which modules are installed, so
    every member takes the list's own lock. Changes are meant to go through a clone: change and write the copy,
    and make it the current list only after the pedal took it.
*/
class ZxNVdl
{
public:
    static constexpr int recordSize = 26;
    static constexpr int defaultFileSize = 8502;

    /** The longest list either reader takes: eight times the pedal's file, room for far more entries than
        there are modules. Anything longer is no list the pedal wrote, and is refused before it is read into
        memory.
    */
    static constexpr int maxFileSize = 8 * defaultFileSize;

    struct VDLCategory;

    /** One entry of the list. */
    struct VDLEffect
    {
        VDLCategory* category = nullptr; ///< the category that holds the entry
        juce::String fileName;
        juce::String version;
        juce::uint8 rankFlag = 0;
        juce::uint8 installedFlag = 0;
        juce::int32 effectId = 0;
        juce::uint16 extraWord = 0; ///< bytes 23-24, meaning unknown
        juce::uint8 extraByte = 0;  ///< byte 25, meaning unknown

        /** The name and version fields as read: written back as they were while the texts still read so, so
            that bytes no text can hold (after a NUL, not UTF-8) survive.
        */
        std::array<juce::uint8, 13> nameField{};
        std::array<juce::uint8, 4> versionField{};
    };

    /** One category with its entries, in file order; or, when unknownRecords holds bytes, no category but the
        records found between two categories that the reader does not understand, to be written back as read.
    */
    struct VDLCategory
    {
        juce::uint8 id = 0;
        Vector<std::shared_ptr<VDLEffect>> effects;

        /** The start and end records as read: written back as they were while they still mark this category,
            so that their bytes besides the mark and the id survive.
        */
        std::array<juce::uint8, recordSize> startRecord{};
        std::array<juce::uint8, recordSize> endRecord{};

        juce::MemoryBlock unknownRecords;

        bool isUnknown() const { return ! unknownRecords.isEmpty(); }
    };

    using Categories = Vector<std::shared_ptr<VDLCategory>>;

    /** Empty, not modified; the device is used through its n/FOUR file-system operations and not owned. */
    explicit ZxNVdl (KivDevice* device);
    virtual ~ZxNVdl();

    /** Finds and reads the list on the pedal; on success its categories and the file's size (8502 bytes at
        least) replace the held ones. Failures: "Unable to locate VDL" (no such file, or no n/FOUR pedal), "Unable
        to read VDL", "Unable to parse VDL" (see parse). A failed read leaves the held list as it was; the modified
        flag is never touched. After a failed read the list cannot be written (checkWritable) until a read succeeds.
    */
    juce::Result readFromDevice();

    /** The failure of the latest read of the pedal's list while it failed (clones included), else ok; a list
        never read is writable.
    */
    juce::Result checkWritable() const;

    /** What the pedal's list holds is no longer known (a write of it went unanswered and could not be put right):
        as after a failed read, the list refuses every write with the reason until a read succeeds.
    */
    void markUnknown (const juce::String& reason);

    /** Writes the list as "FLST_SEQ.VT2" when it was modified or when forced, then flushes the pedal's file list
        (whose result does not count); the file system's failure otherwise. Refused, forced or not, with
        checkWritable's failure.
    */
    juce::Result writeToDevice (bool force);

    /** False when no entry has the id; else the entry's installed flag, version text and rank flag. */
    bool findEffect (int id, bool& installed, juce::String& version, int& rankFlag) const;

    enum Operation
    {
        install = 0,
        remove = 1,
        rank = 2
    };

    /** Records an install (the entry takes the effect's module file name, module version, rank flag and the
        installed flag; a new entry goes to the category of the effect's group, false without one), a removal
        (the installed flag is cleared; the entry stays; false without an entry) or a rank change (false
        without an entry). False for a null effect or another operation.
    */
    bool updateEffect (const std::shared_ptr<KivEffectInfo>& effect, int operation);

    /** A deep copy: same device, copied categories and entries, modified flag and file size. */
    std::shared_ptr<ZxNVdl> clone() const;

    /** Deep copies of the given categories replace the held ones. */
    void setCategories (const Categories& newCategories);

    /** Deep copies of the held categories. */
    Categories getCategories() const;

    /** The number of entries whose installed flag is set. */
    int getInstalledCount() const;

    bool isModified() const;
    int getFileSize() const { return fileSize; }
    KivDevice* getDevice() const { return device; }

    /** The file's bytes: the records category by category, unknown records in their places, then zeros up to
        the file size (a longer list is written whole).
    */
    juce::Result serialize (juce::MemoryBlock& out) const;

    /** Reads the file's bytes into categories, and the records between them that are no category start into
        unknown ones; zeros at the end are the fill, and bytes after the last whole record count as one more
        unknown record. "Unable to parse VDL" for no bytes at all, for more than maxFileSize bytes, for a category
        start whose end does not follow before the data ends, and for a category start inside a category; the
        categories given are then left as they were.
    */
    static juce::Result parse (const void* data, size_t size, Categories& categories);

    /** Reads the list's bytes from the stream, at most maxFileSize of them, and hands them to parse: whatever
        the stream holds reads, and fails, as the same bytes in memory would (more than maxFileSize of them
        included, refused without reading on when the stream announces so many). Besides: "Unable to read
        KivDevice KivEffectComp List" for a stream without bytes, and "Unable to read VDL" for one that gives
        fewer or more bytes than its length announces or whose read fails. The categories given are left as
        they were on any failure.
    */
    static juce::Result parseStream (juce::InputStream& stream, Categories& categories);

    /** Fills the entry from one entry record of the file (recordSize bytes): the name and version texts up to
        their first NUL and their fields as read, the two flags, the id and bytes 23-25. The entry's category
        is left as it was.
    */
    static void fillEntry (VDLEffect& entry, const juce::uint8* record);

    /** Deep copies whose entries point at their new categories. */
    static Categories copyCategories (const Categories& source);

private:
    /** The reading itself; the held list changes only on success. */
    juce::Result readPedalList();

    void rebuildIndex();
    std::shared_ptr<VDLEffect> findEntry (int id) const;

    KivDevice* const device;
    mutable juce::CriticalSection lock;
    Categories categories;
    std::map<int, std::shared_ptr<VDLEffect>> entriesById;
    bool modified = false;
    juce::String readFailure; ///< the latest read's failure; empty after a successful read or none
    int fileSize = defaultFileSize;

    JUCE_DECLARE_NON_COPYABLE (ZxNVdl)
};

} // namespace dori
