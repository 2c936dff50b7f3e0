/*
 * Turns a file of 26-byte records into a tree of categories and entries and back again, carrying
 * along the bytes it does not interpret. A read fetches the file from the pedal, parses it into a
 * fresh tree, swaps that in and rebuilds the map from effect id to entry that lookups and updates
 * use. A write turns the tree back into bytes under the lock and sends them after releasing it.
 * The tree, the id map, the modified flag and the read failure are guarded by that one lock, and a
 * recorded read failure bars writing until a later read succeeds.
 */
#include "editor/devices/nfour/ZxNVdl.h"

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"

namespace dori
{

namespace
{
// An entry record is laid out without gaps: name in bytes 0 to 12, version 13 to 16, rank 17,
// installed 18, id 19 to 22, then a word at 23 and a byte at 25, which makes 26. fillEntry and
// appendEntryRecord both rely on these offsets and must stay mirror images.
constexpr int nameBytes = 13;
constexpr int versionOffset = 13;
constexpr int versionBytes = 4;
constexpr int rankOffset = 17;
constexpr int installedOffset = 18;
constexpr int idOffset = 19;
constexpr int wordOffset = 23;
constexpr int byteOffset = 25;
constexpr const char* unparsedText = "Unable to parse VDL";

// Reads three bytes unchecked, so the caller must have made sure that they exist.
bool startsWith (const juce::uint8* record, char mark)
{
    return record[0] == (juce::uint8)mark && record[1] == (juce::uint8)mark && record[2] == (juce::uint8)mark;
}

void appendCategoryRecord (juce::MemoryOutputStream& out, char mark, juce::uint8 id,
                           const std::array<juce::uint8, ZxNVdl::recordSize>& asRead)
{
    // The record as read is reused only while it still fits the category. A start record must also
    // carry the current id in byte 4; an end record needs its mark alone, because parse takes the
    // id from the start record and does not compare the two. A category built in memory has
    // all-zero records, fails the mark test and gets a fresh record below.
    if (startsWith (asRead.data(), mark) && (mark == '<' || asRead[4] == id))
    {
        out.write (asRead.data(), asRead.size());
        return;
    }

    juce::uint8 record[ZxNVdl::recordSize] = {};
    memset (record, mark, 3);
    record[4] = id;
    out.write (record, sizeof (record));
}

bool isAllZero (const juce::uint8* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;

    return true;
}

/** Takes the fill off the end of the last run of unknown records, whole records at a time (and the piece of
    one at the very end), so that a list that grows moves the records before the fill and not the fill.
*/
void dropTrailingFill (ZxNVdl::Categories& parsed)
{
    // Only a run at the very end can be fill. Zero records that are followed by a category hold
    // that category at its offset and therefore stay.
    if (parsed.empty() || ! parsed.back()->isUnknown())
        return;

    auto& block = parsed.back()->unknownRecords;
    auto size = block.getSize();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // The odd piece goes first, since the loop below only works on a whole number of records. For
    // 60 zero bytes the piece is 8, which leaves 52; the loop then takes two records and nothing
    // remains. A piece with a nonzero byte stays, and the loop's remainder test then keeps
    // everything before it too.
    if (const auto piece = size % (size_t)ZxNVdl::recordSize; piece != 0 && isAllZero (bytes + size - piece, piece))
        size -= piece;

    while (size >= (size_t)ZxNVdl::recordSize && size % (size_t)ZxNVdl::recordSize == 0 &&
           isAllZero (bytes + size - ZxNVdl::recordSize, (size_t)ZxNVdl::recordSize))
        size -= (size_t)ZxNVdl::recordSize;

    // An emptied block would make isUnknown false, and the element would be written out as a
    // category with a start and an end record. It is removed instead.
    if (size == 0)
        parsed.pop_back();
    else
        block.setSize (size);
}

void appendEntryRecord (juce::MemoryOutputStream& out, const ZxNVdl::VDLEffect& entry)
{
    juce::uint8 record[ZxNVdl::recordSize] = {};

    // The raw field is compared through the same decoding that produced the text. If the field
    // holds "ABC", a zero and leftover bytes, and the name is still "ABC", the leftovers are
    // written back; after a rename the new text goes into the zeroed record and is cut at 13
    // bytes.
    if (ZxNUtils::stringFromBytes (entry.nameField.data(), nameBytes) == entry.fileName)
        memcpy (record, entry.nameField.data(), nameBytes);
    else
        ZxNUtils::copyStringToBuffer (entry.fileName, record, nameBytes);

    if (ZxNUtils::stringFromBytes (entry.versionField.data(), versionBytes) == entry.version)
        memcpy (record + versionOffset, entry.versionField.data(), versionBytes);
    else
        ZxNUtils::copyStringToBuffer (entry.version, record + versionOffset, versionBytes);
    record[rankOffset] = entry.rankFlag;
    record[installedOffset] = entry.installedFlag;
    // Unsigned, so that the shifts below bring in zeros for a negative id too. The lowest byte
    // goes first: 0x01000010 is stored as 10 00 00 01.
    const auto id = (juce::uint32)entry.effectId;

    for (int i = 0; i < 4; ++i)
        record[idOffset + i] = (juce::uint8) (id >> (8 * i));

    record[wordOffset] = (juce::uint8) (entry.extraWord & 0xFF);
    record[wordOffset + 1] = (juce::uint8) (entry.extraWord >> 8);
    record[byteOffset] = entry.extraByte;
    out.write (record, sizeof (record));
}

std::shared_ptr<ZxNVdl::VDLEffect> readEntryRecord (const juce::uint8* record, ZxNVdl::VDLCategory* category)
{
    auto entry = std::make_shared<ZxNVdl::VDLEffect>();
    entry->category = category;
    ZxNVdl::fillEntry (*entry, record);
    return entry;
}
} // namespace

ZxNVdl::ZxNVdl (KivDevice* owner)
    : device (owner)
{
}

ZxNVdl::~ZxNVdl() = default;

//==============================================================================
juce::Result ZxNVdl::readFromDevice()
{
    const auto result = readPedalList();

    // Whatever the pedal holds after a read that failed is unknown to the program, be it a list it cannot
    // follow or one another program changed: a list written now could take the pedal's changes with it.
    const juce::ScopedLock sl (lock);
    // A successful read stores an empty text, which also lifts a reason set by markUnknown.
    readFailure = result.failed() ? result.getErrorMessage() : juce::String();
    return result;
}

// Fetches and parses without holding the lock, so other threads can keep asking the old list
// during the transfer. The lock is taken only for the swap at the end, and each failure returns
// before it.
juce::Result ZxNVdl::readPedalList()
{
    auto* pedal = dynamic_cast<ZxNDevice*> (device);

    if (pedal == nullptr)
        return juce::Result::fail ("Unable to locate VDL");

    juce::uint32 size = 0;
    juce::String foundName;

    // Looked up before reading so that a list that cannot be found gets its own message, apart
    // from one that cannot be read.
    if (pedal->findFile (kVdlFileName, size, foundName).failed())
        return juce::Result::fail ("Unable to locate VDL");

    juce::MemoryBlock bytes;

    if (pedal->readWholeFile (kVdlFileName, bytes).failed())
        return juce::Result::fail ("Unable to read VDL");

    Categories parsed;

    if (parse (bytes.getData(), bytes.getSize(), parsed).failed())
        return juce::Result::fail (unparsedText);

    const juce::ScopedLock sl (lock);
    categories = std::move (parsed);
    // Remembers how far serialize has to pad: a file of 9000 bytes is filled to 9000 again, one of
    // 2600 grows to 8502.
    fileSize = juce::jmax ((int)defaultFileSize, (int)juce::jmin (bytes.getSize(), (size_t)0x7FFFFFFF));
    // Must follow the swap. The old map would still hand out entries of the replaced tree, whose
    // category pointers no longer point at living categories.
    rebuildIndex();
    return juce::Result::ok();
}

juce::Result ZxNVdl::checkWritable() const
{
    const juce::ScopedLock sl (lock);
    return readFailure.isNotEmpty() ? juce::Result::fail (readFailure) : juce::Result::ok();
}

void ZxNVdl::markUnknown (const juce::String& reason)
{
    const juce::ScopedLock sl (lock);
    readFailure = reason;
}

juce::Result ZxNVdl::writeToDevice (bool force)
{
    juce::MemoryBlock bytes;

    {
        const juce::ScopedLock sl (lock);

        // Tested before the modified flag, so an unmodified list also reports the failure instead
        // of success.
        if (readFailure.isNotEmpty())
            return juce::Result::fail (readFailure);

        if (! modified && ! force)
            return juce::Result::ok();

        // Takes the lock a second time on the same thread, which juce::CriticalSection allows.
        // Checks and bytes thus come from one state of the list, and the block's end frees the
        // lock before the slow transfer.
        serialize (bytes);
    }

    auto* pedal = dynamic_cast<ZxNDevice*> (device);

    if (pedal == nullptr)
        return juce::Result::fail ("Unable to locate VDL");

    const auto result = pedal->writeFile (kVdlFileName, bytes);

    if (result.failed())
        return result;

    pedal->fileListFlush();
    return juce::Result::ok();
}

//==============================================================================
bool ZxNVdl::findEffect (int id, bool& installed, juce::String& version, int& rankFlag) const
{
    // The three outputs are set only when an entry is found; on false they keep the caller's
    // values.
    const juce::ScopedLock sl (lock);
    const auto entry = findEntry (id);

    if (entry == nullptr)
        return false;

    installed = entry->installedFlag != 0;
    version = entry->version;
    rankFlag = entry->rankFlag;
    return true;
}

// Changes the held tree only; nothing reaches the pedal until writeToDevice. Where several entries
// share an id, the one in the index is changed and the others stay as they are.
bool ZxNVdl::updateEffect (const std::shared_ptr<KivEffectInfo>& effect, int operation)
{
    if (effect == nullptr)
        return false;

    const juce::ScopedLock sl (lock);
    auto entry = findEntry (effect->getId());
    const juce::uint8 rankFlag = effect->getRank() > 0 ? 1 : 0;

    switch (operation)
    {
        case install:
        {
            if (entry == nullptr)
            {
                const auto* group = effect->getGroup();

                // Both refusals of a new install come before anything is changed, so a false
                // result leaves the list untouched.
                if (group == nullptr)
                    return false;

                VDLCategory* target = nullptr;

                // The search does not stop at a hit, so of several categories with the group's id
                // the last one receives the entry.
                for (const auto& category : categories)
                    if (category != nullptr && ! category->isUnknown() && category->id == group->id)
                        target = category.get();

                if (target == nullptr)
                    return false;

                entry = std::make_shared<VDLEffect>();
                // A plain pointer, valid because the tree owns the category through a shared
                // pointer: the category object stays in place even when the vector around it
                // grows.
                entry->category = target;
                entry->effectId = effect->getId();
                target->effects.push_back (entry);

                // Known at once, so that a second install before the next read finds the entry instead of
                // adding another one.
                entriesById[entry->effectId] = entry;
            }

            entry->fileName = effect->getFileName();
            entry->version = effect->getFileVersion();
            entry->rankFlag = rankFlag;
            entry->installedFlag = 1;
            // An install marks the list modified even if the values are the same as before, unlike
            // a removal or a rank change, which do so only when the flag differs.
            modified = true;
            return true;
        }

        case remove:
            if (entry == nullptr)
                return false;

            if (entry->installedFlag != 0)
            {
                entry->installedFlag = 0;
                modified = true;
            }

            // True also when the entry was already marked as removed: the result tells that the
            // entry exists, not that something changed.
            return true;

        case rank:
            if (entry == nullptr)
                return false;

            if (entry->rankFlag != rankFlag)
            {
                entry->rankFlag = rankFlag;
                modified = true;
            }

            return true;

        default:
            return false;
    }
}

std::shared_ptr<ZxNVdl> ZxNVdl::clone() const
{
    auto copy = std::make_shared<ZxNVdl> (device);
    // Only the source needs locking; no other thread can know the copy yet.
    const juce::ScopedLock sl (lock);
    copy->categories = copyCategories (categories);
    copy->rebuildIndex();
    copy->modified = modified;
    copy->readFailure = readFailure;
    copy->fileSize = fileSize;
    return copy;
}

// Leaves the modified flag and the file size alone, so an unforced write afterwards still depends
// on the flag's earlier value.
void ZxNVdl::setCategories (const Categories& newCategories)
{
    auto copies = copyCategories (newCategories);
    const juce::ScopedLock sl (lock);
    categories = std::move (copies);
    rebuildIndex();
}

ZxNVdl::Categories ZxNVdl::getCategories() const
{
    const juce::ScopedLock sl (lock);
    return copyCategories (categories);
}

int ZxNVdl::getInstalledCount() const
{
    const juce::ScopedLock sl (lock);
    int count = 0;

    // No null checks are needed here: parse and copyCategories, which supply the held tree, put no
    // null pointers into it. Entries are counted rather than ids, so two installed entries with
    // one id count twice.
    for (const auto& category : categories)
        for (const auto& entry : category->effects)
            if (entry->installedFlag != 0)
                ++count;

    return count;
}

bool ZxNVdl::isModified() const
{
    const juce::ScopedLock sl (lock);
    return modified;
}

//==============================================================================
juce::Result ZxNVdl::serialize (juce::MemoryBlock& out) const
{
    juce::MemoryOutputStream stream;
    const juce::ScopedLock sl (lock);

    for (const auto& category : categories)
    {
        if (category->isUnknown())
        {
            stream << category->unknownRecords;
            continue;
        }

        appendCategoryRecord (stream, '>', category->id, category->startRecord);

        for (const auto& entry : category->effects)
            appendEntryRecord (stream, *entry);

        appendCategoryRecord (stream, '<', category->id, category->endRecord);
    }

    // A category with two entries takes four records, 104 bytes, and is followed by 8398 zeros at
    // the default size. This also puts back the fill that dropTrailingFill took off.
    while ((int)stream.getDataSize() < fileSize)
        stream.writeByte (0);

    out = stream.getMemoryBlock();
    return juce::Result::ok();
}

juce::Result ZxNVdl::parse (const void* data, size_t size, Categories& result)
{
    if (data == nullptr || size < 1 || size > (size_t)maxFileSize)
        return juce::Result::fail (unparsedText);

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto record = (size_t)recordSize;
    // Built up separately and moved into the result only at the end, so a failure halfway leaves
    // the caller's categories alone.
    Categories parsed;
    size_t p = 0;

    while (p < size)
    {
        // The length test comes first because startsWith needs three bytes. A shorter tail is
        // stored as unknown bytes.
        if (size - p < 3 || ! startsWith (bytes + p, '>'))
        {
            // Not understood, so kept: the pedal's next reading of its list must find it where it was.
            const auto length = juce::jmin (record, size - p);

            // Neighbouring unknown records are gathered in one element. The new element is empty,
            // but the append that follows adds at least one byte and so makes it count as unknown.
            if (parsed.empty() || ! parsed.back()->isUnknown())
                parsed.push_back (std::make_shared<VDLCategory>());

            parsed.back()->unknownRecords.append (bytes + p, length);
            p += length;
            continue;
        }

        if (size - p < record)
            return juce::Result::fail (unparsedText);

        auto category = std::make_shared<VDLCategory>();
        category->id = bytes[p + 4];
        memcpy (category->startRecord.data(), bytes + p, record);
        size_t q = p + record;

        for (;; q += record)
        {
            // q moves on only past a record known to be whole, so it never exceeds size and the
            // unsigned subtraction cannot wrap. A start mark here means that the open category was
            // never closed.
            if (size - q < record || startsWith (bytes + q, '>'))
                return juce::Result::fail (unparsedText);

            if (startsWith (bytes + q, '<'))
                break;

            // The entry keeps the address of the category object, which stays the same when the
            // shared pointer is moved into the list below.
            category->effects.push_back (readEntryRecord (bytes + q, category.get()));
        }

        memcpy (category->endRecord.data(), bytes + q, record);
        parsed.push_back (std::move (category));
        p = q + record;
    }

    dropTrailingFill (parsed);
    result = std::move (parsed);
    return juce::Result::ok();
}

juce::Result ZxNVdl::parseStream (juce::InputStream& stream, Categories& result)
{
    // -1 when the stream cannot tell; a length it tells is held against what it gives.
    const auto announced = stream.getNumBytesRemaining();

    if (announced > (juce::int64)maxFileSize)
        return juce::Result::fail (unparsedText);

    // One byte past the longest list, so that a longer stream shows itself without being read whole.
    juce::MemoryBlock bytes ((size_t)maxFileSize + 1);
    size_t got = 0;

    while (got < bytes.getSize())
    {
        // A stream may hand over less than was asked for, so reading goes on until it gives
        // nothing more or the buffer is full. The cast to int is harmless, as at most 68017 bytes
        // are asked for.
        const auto n = stream.read (static_cast<char*> (bytes.getData()) + got, (int)(bytes.getSize() - got));

        if (n < 0)
            return juce::Result::fail ("Unable to read VDL");

        if (n == 0)
            break;

        got += (size_t)n;
    }

    // Comes before the empty test, so a stream that announces bytes and gives none is reported as
    // unreadable, not as empty.
    if (announced >= 0 && (juce::int64)got != announced)
        return juce::Result::fail ("Unable to read VDL");

    if (got == 0)
        return juce::Result::fail ("Unable to read KivDevice KivEffectComp List");

    // A stream of unknown length that filled the extra byte arrives here with 68017 bytes, one
    // over the limit, and parse refuses it.
    return parse (bytes.getData(), got, result);
}

void ZxNVdl::fillEntry (VDLEffect& entry, const juce::uint8* record)
{
    // The raw fields are kept beside the decoded texts so that appendEntryRecord can tell later
    // whether a text was changed.
    memcpy (entry.nameField.data(), record, nameBytes);
    memcpy (entry.versionField.data(), record + versionOffset, versionBytes);
    entry.fileName = ZxNUtils::stringFromBytes (record, nameBytes);
    entry.version = ZxNUtils::stringFromBytes (record + versionOffset, versionBytes);
    entry.rankFlag = record[rankOffset];
    entry.installedFlag = record[installedOffset];
    entry.effectId = (juce::int32)juce::ByteOrder::littleEndianInt (record + idOffset);
    entry.extraWord = juce::ByteOrder::littleEndianShort (record + wordOffset);
    entry.extraByte = record[byteOffset];
}

ZxNVdl::Categories ZxNVdl::copyCategories (const Categories& source)
{
    Categories copies;

    for (const auto& category : source)
    {
        // Null categories and entries are dropped here, which lets the other loops over the held
        // tree go without checks.
        if (category == nullptr)
            continue;

        auto copy = std::make_shared<VDLCategory>();
        copy->id = category->id;
        copy->startRecord = category->startRecord;
        copy->endRecord = category->endRecord;
        copy->unknownRecords = category->unknownRecords;

        for (const auto& entry : category->effects)
        {
            if (entry == nullptr)
                continue;

            auto entryCopy = std::make_shared<VDLEffect> (*entry);
            // The copied entry still points at the source's category and would dangle once the
            // source is gone.
            entryCopy->category = copy.get();
            copy->effects.push_back (std::move (entryCopy));
        }

        copies.push_back (std::move (copy));
    }

    return copies;
}

//==============================================================================
void ZxNVdl::rebuildIndex()
{
    entriesById.clear();

    // Of two entries with one id the later in the file counts.
    for (const auto& category : categories)
        for (const auto& entry : category->effects)
            entriesById[entry->effectId] = entry;
}

// Expects the lock to be held; returns null for an unknown id. The result is the held entry
// itself, not a copy, so updateEffect changes the list through it.
std::shared_ptr<ZxNVdl::VDLEffect> ZxNVdl::findEntry (int id) const
{
    const auto found = entriesById.find (id);
    return found != entriesById.end() ? found->second : nullptr;
}

} // namespace dori
