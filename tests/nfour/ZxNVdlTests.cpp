// The pedal's effect list "FLST_SEQ.VT2": its record format, the changes an install or a removal makes, and the
// list read from and written to the virtual n/FOUR pedal through its file system.

#include "NFourPedalFixture.h"

#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"

#include <algorithm>
#include <atomic>
#include <thread>

using dori::KivEffectInfo;
using dori::KivGroupInfo;
using dori::ZxNVdl;

namespace
{
// 26 bytes in all: name in 0-12, version in 13-16, rank flag in 17, installed flag in 18, effect
// id in 19-22 with its low byte first, and 23-25, which the program keeps but does not use. A
// category's start and end records have the same size, so record n of a file begins at byte n *
// 26.
constexpr int recordSize = ZxNVdl::recordSize;

// One effect record in the builder's terms. The flags are plain ints that end up as single bytes,
// so only 0-255 survives the trip into the file.
struct Entry
{
    juce::String name;
    juce::String version;
    int rankFlag;
    int installed;
    juce::uint32 id;
    // Spread low byte first: 0x123456 becomes 56 34 12 in bytes 23, 24 and 25. Of a larger value
    // only the low 24 bits are written.
    int extra = 0; ///< written into bytes 23-25 when not 0
};

/** A list file written by hand, record by record, as the pedal keeps it. */
class ListBuilder
{
public:
    // Appends a start record, one record per entry and an end record, then returns the builder so
    // that calls can be chained. An empty entry list gives a category of just two records, which
    // the name-cutting test uses to have its new entry land at record 1.
    ListBuilder& category (int id, std::initializer_list<Entry> entries)
    {
        mark ('>', id);

        for (const auto& e : entries)
        {
            // Zeroed first, so a name or version shorter than its field is followed by NULs and an
            // entry without extra bytes has zeros there.
            juce::uint8 record[recordSize] = {};
            // Copies at most 13 bytes, counted in UTF-8 without a terminator. "COMPRESS.VD2" takes
            // 12 and leaves one NUL; a name of 13 fills the field and has no NUL at all.
            memcpy (record, e.name.toRawUTF8(), (size_t)juce::jmin ((size_t)13, e.name.getNumBytesAsUTF8()));
            memcpy (record + 13, e.version.toRawUTF8(), (size_t)juce::jmin ((size_t)4, e.version.getNumBytesAsUTF8()));
            record[17] = (juce::uint8)e.rankFlag;
            record[18] = (juce::uint8)e.installed;

            // The id goes in low byte first whatever the host's byte order: 0x01000010 is stored
            // as 10 00 00 01.
            for (int i = 0; i < 4; ++i)
                record[19 + i] = (juce::uint8) (e.id >> (8 * i));

            record[23] = (juce::uint8) (e.extra & 0xFF);
            record[24] = (juce::uint8) ((e.extra >> 8) & 0xFF);
            record[25] = (juce::uint8) ((e.extra >> 16) & 0xFF);
            bytes.append (record, sizeof (record));
        }

        mark ('<', id);
        return *this;
    }

    /** A record the reader does not understand: three letters that mark nothing it knows, then its own bytes. */
    ListBuilder& unknownRecord (juce::uint8 fill)
    {
        // The fill covers the whole record before the three letters go over its start, so bytes
        // 3-25 all carry the fill value. Different fills let a test tell whether exactly these
        // bytes came back.
        juce::uint8 record[recordSize];
        memset (record, fill, sizeof (record));
        memcpy (record, "#?#", 3);
        bytes.append (record, sizeof (record));
        return *this;
    }

    // Just the records, without the zeros that follow them in the pedal's file. Tests use this
    // form to cut or splice lists at record borders.
    juce::MemoryBlock records() const { return bytes; }

    juce::MemoryBlock file() const
    {
        // Padding is done on a copy, so the builder's own bytes stay bare and more categories can
        // still be added after a call. The size is fixed at 8502 bytes, room for 327 records;
        // anything beyond that would be cut off.
        auto whole = bytes;
        whole.setSize ((size_t)ZxNVdl::defaultFileSize, true);
        return whole;
    }

private:
    // A category border is the mark character three times, '>' for a start and '<' for an end,
    // with the category id in byte 4. Byte 3 and the rest stay 0. The id must fit in one byte.
    void mark (char c, int id)
    {
        juce::uint8 record[recordSize] = {};
        memset (record, c, 3);
        record[4] = (juce::uint8)id;
        bytes.append (record, sizeof (record));
    }

    juce::MemoryBlock bytes;
};

// Ten records whose indexes the tests rely on when they patch or compare bytes: 0 start of 1, 1
// COMPRESS, 2 NOISEGT, 3 end of 1, 4 start of 3, 5 OVERDRIV, 6 end of 3, 7 start of 9, 8 HALL, 9
// end of 9. Adding or reordering entries here shifts offsets such as 8 * recordSize + 18 in
// several tests.
ListBuilder typicalList()
{
    ListBuilder list;
    // The top byte of each id equals the id of its category, as 0x03000010 does in category 3.
    // NOISEGT is the one entry that is listed but not installed, which the install and removal
    // tests depend on.
    list.category (1, { { "COMPRESS.VD2", "1.20", 1, 1, 0x01000010 }, { "NOISEGT.VD2", "1.10", 0, 0, 0x01000030 } })
        .category (3, { { "OVERDRIV.VD2", "1.30", 0, 1, 0x03000010, 0x123456 } })
        .category (9, { { "HALL.VD2", "1.20", 1, 1, 0x09000010 } });
    return list;
}

// Builds a list from file bytes without a device, going through the real parser. The check is an
// EXPECT because a function that returns a value cannot use gtest's ASSERT macros; after a failed
// parse the list is therefore still returned and the test goes on.
std::unique_ptr<ZxNVdl> listOf (const juce::MemoryBlock& bytes)
{
    auto list = std::make_unique<ZxNVdl> (nullptr);
    ZxNVdl::Categories categories;
    EXPECT_TRUE (ZxNVdl::parse (bytes.getData(), bytes.getSize(), categories).wasOk());
    list->setCategories (categories);
    return list;
}

/** The categories read, the runs of records the reader does not understand aside. */
std::vector<int> categoryIds (const ZxNVdl::Categories& categories)
{
    std::vector<int> ids;

    for (const auto& category : categories)
        if (! category->isUnknown())
            ids.push_back (category->id);

    return ids;
}

// The list as it would be written, which makes two lists comparable byte for byte, including bytes
// that no text field shows.
juce::MemoryBlock bytesOf (const ZxNVdl& list)
{
    juce::MemoryBlock out;
    EXPECT_TRUE (list.serialize (out).wasOk());
    return out;
}

// Counts records from 0, marks and unknown ones included. The index must name a record that lies
// wholly inside the file, since the copy is made straight from the file's bytes.
juce::MemoryBlock recordAt (const juce::MemoryBlock& file, int index)
{
    return juce::MemoryBlock (static_cast<const char*> (file.getData()) + index * recordSize, (size_t)recordSize);
}

/** A catalogue effect of the group with the module fields an install records. */
std::shared_ptr<KivEffectInfo> moduleEffect (KivGroupInfo& group, int id, const juce::String& fileName,
                                             const juce::String& fileVersion, int rank = 0)
{
    // The effect is given the address of the caller's group, so the group has to be declared
    // before the effect and outlive it.
    auto effect = std::make_shared<KivEffectInfo> (&group);
    effect->setId (id);
    effect->setFileName (fileName);
    effect->setFileVersion (fileVersion);
    effect->setRank (rank);
    return effect;
}

struct Found
{
    bool present = false;
    bool installed = false;
    juce::String version;
    // Starts at -1, which no test expects from a record, so a flag that was never filled in cannot
    // pass for a real 0 or 1.
    int rankFlag = -1;
};

// Gathers the answers of findEffect in one value. Look at `present` first: for an id that is not
// listed, the other fields say nothing about an entry.
Found find (const ZxNVdl& list, int id)
{
    Found f;
    f.present = list.findEffect (id, f.installed, f.version, f.rankFlag);
    return f;
}
} // namespace

//==============================================================================
TEST (ZxNVdl, WritesEachCategoryBetweenItsStartAndEndRecordsAndFillsWithZerosTo8502Bytes)
{
    ListBuilder two;
    two.category (1, { { "COMPRESS.VD2", "1.20", 1, 1, 0x01000010 } })
        .category (8, { { "DELAY.VD2", "1.30", 0, 1, 0x08000010 } });

    const auto written = bytesOf (*listOf (two.file()));

    // Has to hold before the next lines run, because they read the first 156 bytes of the buffer
    // directly. 156 is six records of 26: start, entry and end for each of the two categories.
    ASSERT_EQ (written.getSize(), 8502u);
    EXPECT_EQ (juce::MemoryBlock (written.getData(), 156), two.records());

    for (size_t i = 156; i < written.getSize(); ++i)
        ASSERT_EQ (static_cast<const juce::uint8*> (written.getData())[i], 0) << i;

    // The entry record, byte for byte: name, version, rank flag, installed flag, the id little-endian.
    EXPECT_EQ (test::toHex (static_cast<const juce::uint8*> (recordAt (written, 1).getData()), recordSize),
               "43 4F 4D 50 52 45 53 53 2E 56 44 32 00 31 2E 32 30 01 01 10 00 00 01 00 00 00");
}

TEST (ZxNVdl, ReadingAndWritingBackGivesThePedalsBytesEvenTheOnesItDoesNotUnderstand)
{
    auto file = typicalList().file();

    // Bytes no text holds: a letter after the name's NUL, a version byte that is not UTF-8; and bytes of the
    // category records besides their marks and ids, the end record's id included.
    static_cast<juce::uint8*> (file.getData())[2 * recordSize + 12] = 'Z';
    // The last byte of the hall entry's version field, which held the '0' of "1.20". A writer that
    // rebuilt the field from decoded text would not give this byte back.
    static_cast<juce::uint8*> (file.getData())[8 * recordSize + 16] = 0xE9;
    static_cast<juce::uint8*> (file.getData())[0 * recordSize + 3] = 0x7F;
    // The end record now says 0x42 while its start record says 1, and the list must still parse.
    // So an end mark closes the category that is open, whatever id it carries, and that odd id is
    // written back.
    static_cast<juce::uint8*> (file.getData())[3 * recordSize + 4] = 0x42;
    static_cast<juce::uint8*> (file.getData())[3 * recordSize + 25] = 0x01;
    const auto list = listOf (file);

    // Reading alone does not count as a change: the bytes match and the modified flag stays clear,
    // which later keeps an unforced write from sending anything.
    EXPECT_EQ (bytesOf (*list), file);
    EXPECT_FALSE (list->isModified());

    const auto overdrive = find (*list, 0x03000010);
    EXPECT_TRUE (overdrive.present);
    EXPECT_TRUE (overdrive.installed);
    EXPECT_EQ (overdrive.version, "1.30");

    const auto gate = find (*list, 0x01000030);
    EXPECT_TRUE (gate.present);
    EXPECT_FALSE (gate.installed);
    EXPECT_EQ (gate.rankFlag, 0);
    EXPECT_FALSE (find (*list, 0x02000010).present);
}

TEST (ZxNVdl, RecordsItDoesNotUnderstandAreKeptInTheirPlacesAndWrittenBackAsRead)
{
    const Entry compressor{ "COMPRESS.VD2", "1.20", 1, 1, 0x01000010 };
    const Entry gate{ "NOISEGT.VD2", "1.10", 0, 0, 0x01000030 };
    const Entry overdrive{ "OVERDRIV.VD2", "1.30", 0, 1, 0x03000010 };
    const Entry hall{ "HALL.VD2", "1.20", 1, 1, 0x09000010 };

    // The same four entries with unknown records before, between and after the categories. The
    // hall entry therefore sits at record 9, 10 and 8 in turn, and the code below has to look it
    // up.
    const std::pair<const char*, ListBuilder> cases[] = {
        { "after the first category", ListBuilder()
                                          .category (1, { compressor, gate })
                                          .unknownRecord (0x5A)
                                          .category (3, { overdrive })
                                          .category (9, { hall }) },
        { "two before the first category", ListBuilder()
                                               .unknownRecord (1)
                                               .unknownRecord (0)
                                               .category (1, { compressor, gate })
                                               .category (3, { overdrive })
                                               .category (9, { hall }) },
        { "after the last category", ListBuilder()
                                         .category (1, { compressor, gate })
                                         .category (3, { overdrive })
                                         .category (9, { hall })
                                         .unknownRecord (0xFF) },
    };

    KivGroupInfo reverb (9, "Reverb");

    for (const auto& [where, built] : cases)
    {
        const auto file = built.file();
        const auto list = listOf (file);

        // Unknown runs are held in the same vector as the categories, which is why the ids are
        // compared with those runs left out.
        EXPECT_EQ (categoryIds (list->getCategories()), (std::vector<int>{ 1, 3, 9 })) << where;
        EXPECT_TRUE (find (*list, 0x01000030).present) << where;
        EXPECT_TRUE (find (*list, 0x09000010).installed) << where;
        EXPECT_EQ (bytesOf (*list), file) << where;

        // A new entry at the end of the last category moves what follows it by one record and keeps it whole.
        const auto room = moduleEffect (reverb, 0x09000020, "ROOM.VD2", "1.10");
        ASSERT_TRUE (list->updateEffect (room, ZxNVdl::install)) << where;
        const auto written = bytesOf (*list);
        const auto* start = static_cast<const char*> (file.getData());
        // Finds the record index of the hall entry from the byte offset of its name, which starts
        // its record. In the first case the offset is 234, and 234 / 26 = 9.
        const auto hallAt =
            (int)(std::search (start, start + file.getSize(), "HALL.VD2", "HALL.VD2" + 8) - start) / recordSize;

        // The expected file has three parts: everything up to and including the hall entry, the
        // new record, and the old remainder shortened by one record. With hall at 9 that is 260 +
        // 26 + 8216 = 8502 bytes, so the insertion uses up 26 bytes of the zero fill and the file
        // keeps its length.
        juce::MemoryBlock expected (file.getData(), (size_t)(hallAt + 1) * recordSize);
        // Taken from the written file itself, so this comparison proves the position of the new
        // record and the bytes around it, not the new record's content.
        expected.append (recordAt (written, hallAt + 1).getData(), recordSize);
        expected.append (static_cast<const char*> (file.getData()) + (hallAt + 1) * recordSize,
                         file.getSize() - (size_t)(hallAt + 1) * recordSize - recordSize);
        EXPECT_EQ (written, expected) << where;
        EXPECT_EQ (bytesOf (*listOf (written)), written) << where;
    }
}

TEST (ZxNVdl, DataWithoutACategoryStartReadsAsNoCategoryAndKeepsItsBytes)
{
    // Record 0 now begins with "<>>", which is neither mark. The two entries and the end record of
    // category 1 then lie outside any category; they are kept as unknown records, and reading
    // picks up again at category 3.
    juce::MemoryBlock endFirst = typicalList().file();
    static_cast<char*> (endFirst.getData())[0] = '<';

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        std::vector<int> categories;
    } cases[] = {
        { "zeros", juce::MemoryBlock (8502, true), {} },
        { "text", juce::MemoryBlock ("not a list at all, not a list at all", 36), {} },
        { "a broken start mark", endFirst, { 3, 9 } },
    };

    for (const auto& c : cases)
    {
        ZxNVdl::Categories categories;
        ASSERT_TRUE (ZxNVdl::parse (c.bytes.getData(), c.bytes.getSize(), categories).wasOk()) << c.what;
        EXPECT_EQ (categoryIds (categories), c.categories) << c.what;

        ZxNVdl list (nullptr);
        list.setCategories (categories);
        // The 36 bytes of text are not a whole number of records (26 + 10), yet they must come
        // back unchanged, padded with zeros to the file size. The other two cases already have
        // 8502 bytes and are compared as they are.
        auto expected = c.bytes;
        expected.setSize (juce::jmax (expected.getSize(), (size_t)ZxNVdl::defaultFileSize), true);
        EXPECT_EQ (bytesOf (list), expected) << c.what;
    }
}

TEST (ZxNVdl, AListWhoseStructureCannotBeFollowedDoesNotParse)
{
    const auto records = typicalList().records();
    const auto* bytes = static_cast<const char*> (records.getData());

    // The first category's end record gone: the next category starts inside it.
    juce::MemoryBlock startInside (bytes, 3 * recordSize);
    // Skips record 3, so the start record of category 3 comes directly after the NOISEGT entry
    // while category 1 is still open.
    startInside.append (bytes + 4 * recordSize, records.getSize() - 4 * recordSize);
    startInside.setSize ((size_t)ZxNVdl::defaultFileSize, true);

    // Keeps the start record and the COMPRESS entry; after them come only zeros, so no end mark is
    // ever met.
    juce::MemoryBlock endMissing (bytes, 2 * recordSize);
    endMissing.setSize ((size_t)ZxNVdl::defaultFileSize, true);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "no bytes", juce::MemoryBlock() },
        { "cut in the middle of an entry", juce::MemoryBlock (bytes, 2 * recordSize + 10) },
        { "a category whose end is missing", endMissing },
        { "a category start inside a category", startInside },
        { "a category start cut short", juce::MemoryBlock (bytes, recordSize - 1) },
    };

    for (const auto& [what, data] : cases)
    {
        // One element put in beforehand shows whether a failed parse leaves the caller's
        // categories alone; clearing or partly filling them would change the size from 1.
        ZxNVdl::Categories untouched (1);
        // An empty block may have a null data pointer, so the parser is given a valid pointer with
        // size 0 instead.
        EXPECT_EQ (ZxNVdl::parse (data.isEmpty() ? "" : data.getData(), data.getSize(), untouched).getErrorMessage(),
                   "Unable to parse VDL")
            << what;
        EXPECT_EQ (untouched.size(), 1u) << what;
    }
}

namespace
{
/** A stream over bytes that can announce a length other than what it gives, give them a few at a time, fail its
    reads, and count what was taken from it.
*/
class TestStream : public juce::InputStream
{
public:
    // An announced length of -2 means the true size of the content, while -1 is passed on, being
    // JUCE's value for a length that is not known. The default chunk of 7 does not divide 26, so a
    // record arrives in pieces (7 + 7 + 7 + 5) and a reader that expects a full read per call
    // would fail.
    explicit TestStream (juce::MemoryBlock content, juce::int64 announced = -2, int chunk = 7, bool failing = false)
        : bytes (std::move (content))
        , length (announced == -2 ? (juce::int64)bytes.getSize() : announced)
        , chunkSize (chunk)
        , fails (failing)
    {
    }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= bytes.getSize(); }
    juce::int64 getPosition() override { return (juce::int64)position; }
    // Seeking is refused, so the reader has to get through the list in one forward pass.
    bool setPosition (juce::int64) override { return false; }

    int read (void* dest, int wanted) override
    {
        if (fails)
            return -1;

        // Gives the least of what was asked, the chunk size and what is left. Short reads are
        // normal for a stream, and 0 here means the content has run out.
        const auto n = (size_t)juce::jmin (wanted, chunkSize, (int)(bytes.getSize() - position));

        if (n == 0) // an empty block has no data pointer to copy from
            return 0;

        memcpy (dest, static_cast<const char*> (bytes.getData()) + position, n);
        position += n;
        return (int)n;
    }

    // Bytes handed out so far; the tests use it to show how far a reader went before it gave up.
    size_t taken() const { return position; }

private:
    juce::MemoryBlock bytes;
    juce::int64 length;
    int chunkSize;
    bool fails;
    size_t position = 0;
};

// Puts parsed categories into a list without a device and serializes it, so results from the two
// readers can be compared as file bytes, unknown records included.
juce::MemoryBlock bytesOf (const ZxNVdl::Categories& categories)
{
    ZxNVdl list (nullptr);
    list.setCategories (categories);
    return bytesOf (list);
}
} // namespace

TEST (ZxNVdl, TheStreamReaderReadsAGoodListAsTheBufferReaderDoes)
{
    // Adds an unknown record and a further category after the last one, so the reader must find
    // its way back into a category after bytes it does not know.
    auto withUnknown = typicalList();
    withUnknown.unknownRecord (0x5A).category (7, { { "CHORUS.VD2", "1.00", 0, 1, 0x07000010 } });
    // Exactly maxFileSize bytes, the largest size still accepted. The refusal test uses one byte
    // more, and the two together pin the limit down.
    auto longerThanThePedals = typicalList().records();
    longerThanThePedals.setSize ((size_t)ZxNVdl::maxFileSize, true);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "the pedal's file", typicalList().file() },
        { "records without the fill", typicalList().records() },
        { "a record it does not understand", withUnknown.file() },
        { "no category at all", juce::MemoryBlock (ZxNVdl::defaultFileSize, true) },
        { "the longest list taken", longerThanThePedals },
    };

    for (const auto& [what, data] : cases)
    {
        ZxNVdl::Categories fromBuffer, fromStream, fromUnsizedStream;
        ASSERT_TRUE (ZxNVdl::parse (data.getData(), data.getSize(), fromBuffer).wasOk()) << what;

        // Announces its true length and gives 7 bytes at a time, so the reader must go on asking
        // until it has them all.
        TestStream sized (data);
        ASSERT_TRUE (ZxNVdl::parseStream (sized, fromStream).wasOk()) << what;
        EXPECT_EQ (bytesOf (fromStream), bytesOf (fromBuffer)) << what;

        // A stream that cannot tell its length is read to its end, a few bytes at a time.
        TestStream unsized (data, -1, 3);
        ASSERT_TRUE (ZxNVdl::parseStream (unsized, fromUnsizedStream).wasOk()) << what;
        EXPECT_EQ (bytesOf (fromUnsizedStream), bytesOf (fromBuffer)) << what;
    }

    // Read through the stream, the list still answers for its entries.
    ZxNVdl::Categories categories;
    TestStream stream (typicalList().file());
    ASSERT_TRUE (ZxNVdl::parseStream (stream, categories).wasOk());
    ZxNVdl list (nullptr);
    list.setCategories (categories);
    const auto found = find (list, 0x03000010);
    EXPECT_TRUE (found.present && found.installed);
    EXPECT_EQ (found.version, "1.30");
}

TEST (ZxNVdl, TheStreamReaderRefusesWhatTheBufferReaderRefusesWithTheSameText)
{
    const auto records = typicalList().records();
    const auto* bytes = static_cast<const char*> (records.getData());

    // Like the splice in the buffer test, but without the zero fill, so the stream ends right
    // after the last end record.
    juce::MemoryBlock startInside (bytes, 3 * recordSize);
    startInside.append (bytes + 4 * recordSize, records.getSize() - 4 * recordSize);

    juce::MemoryBlock endMissing (bytes, 2 * recordSize);
    endMissing.setSize ((size_t)ZxNVdl::defaultFileSize, true);

    // A good list whose fill runs one byte past the longest list either reader takes.
    auto overlong = typicalList().records();
    overlong.setSize ((size_t)ZxNVdl::maxFileSize + 1, true);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "cut in the middle of an entry", juce::MemoryBlock (bytes, 2 * recordSize + 10) },
        { "a category whose end is missing", endMissing },
        { "a category start inside a category", startInside },
        { "a category start cut short", juce::MemoryBlock (bytes, recordSize - 1) },
        { "longer than any list", overlong },
    };

    for (const auto& [what, data] : cases)
    {
        ZxNVdl::Categories fromBuffer (1);
        const auto bufferResult = ZxNVdl::parse (data.getData(), data.getSize(), fromBuffer);
        EXPECT_EQ (bufferResult.getErrorMessage(), "Unable to parse VDL") << what;
        EXPECT_EQ (fromBuffer.size(), 1u) << what;

        // Each broken list is streamed twice, once with its true length and once with the length
        // unknown. Both ways must end in the text the buffer reader gives, so a caller sees the
        // same error whichever reader was used.
        for (const auto announced : { (juce::int64)data.getSize(), (juce::int64)-1 })
        {
            ZxNVdl::Categories fromStream (1);
            TestStream stream (data, announced);
            EXPECT_EQ (ZxNVdl::parseStream (stream, fromStream).getErrorMessage(), bufferResult.getErrorMessage())
                << what << ", length announced " << announced;
            EXPECT_EQ (fromStream.size(), 1u) << what;

            // Bounded: an overlong stream is never read much past the longest list.
            EXPECT_LE (stream.taken(), (size_t)ZxNVdl::maxFileSize + 1) << what;
        }
    }
}

TEST (ZxNVdl, AStreamThatIsEmptyFailsOrLiesAboutItsLengthIsRefusedAndChangesNothing)
{
    const auto file = typicalList().file();
    const auto size = (juce::int64)file.getSize();

    // The stream is part of each case and moves forward as it is read, so the table and the loop
    // variable are not const and each case can be read only once.
    struct
    {
        const char* what;
        TestStream stream;
        const char* error;
    } cases[] = {
        { "empty", TestStream ({}), "Unable to read KivDevice KivEffectComp List" },
        { "empty, length unknown", TestStream ({}, -1), "Unable to read KivDevice KivEffectComp List" },
        { "empty, announcing a list", TestStream ({}, size), "Unable to read VDL" },
        { "ending before the length it announced", TestStream (file, size + recordSize), "Unable to read VDL" },
        { "going on past the length it announced", TestStream (file, size - recordSize), "Unable to read VDL" },
        { "whose reads fail", TestStream (file, size, 7, true), "Unable to read VDL" },
        { "announcing more than any list", TestStream (file, ZxNVdl::maxFileSize + 1), "Unable to parse VDL" },
    };

    for (auto& c : cases)
    {
        ZxNVdl::Categories untouched (1);
        EXPECT_EQ (ZxNVdl::parseStream (c.stream, untouched).getErrorMessage(), juce::String (c.error)) << c.what;
        EXPECT_EQ (untouched.size(), 1u) << c.what;
    }

    // A length beyond any list is refused before a byte is read.
    TestStream huge (file, (juce::int64)1 << 40);
    // The announced length is 2^40 bytes. The zero count below shows that the length is checked
    // before the first read.
    ZxNVdl::Categories categories;
    EXPECT_TRUE (ZxNVdl::parseStream (huge, categories).failed());
    EXPECT_EQ (huge.taken(), 0u);
}

TEST (ZxNVdl, FillsAnEntryFromItsRecordAndLeavesItsCategory)
{
    // A 13-byte name without NUL, the id with its top bit set, and bytes 23-25 the program does not use.
    juce::uint8 record[recordSize] = {};
    memcpy (record, "ABCDEFGHI.VD2", 13);
    memcpy (record + 13, "1.20", 4);
    record[17] = 7;
    record[18] = 1;
    // Fills bytes 19-25: the id 0x8A000010, then 34 12 read as the word 0x1234, then 0x56. With
    // the top bit set the id is negative as a signed int, so the check below compares it as
    // unsigned.
    const juce::uint8 tail[] = { 0x10, 0x00, 0x00, 0x8A, 0x34, 0x12, 0x56 };
    memcpy (record + 19, tail, sizeof (tail));

    ZxNVdl::VDLCategory category;
    ZxNVdl::VDLEffect entry;
    // Set before the fill and checked after it: filling an entry must not reset the link to its
    // category.
    entry.category = &category;
    ZxNVdl::fillEntry (entry, record);

    EXPECT_EQ (entry.fileName, "ABCDEFGHI.VD2");
    EXPECT_EQ (entry.version, "1.20");
    // Comes back as the 7 in the record. Reading keeps the flag's byte value, whereas an install
    // stores 1 for an effect of rank 3.
    EXPECT_EQ (entry.rankFlag, 7);
    EXPECT_EQ (entry.installedFlag, 1);
    EXPECT_EQ ((juce::uint32)entry.effectId, 0x8A000010u);
    EXPECT_EQ (entry.extraWord, 0x1234);
    EXPECT_EQ (entry.extraByte, 0x56);
    EXPECT_EQ (entry.category, &category);

    // Texts end at their first NUL; the fields keep the bytes after it, which a write gives back.
    memcpy (record, "SHORT.VD2\0XY", 12);
    // The version becomes "1", NUL, ".5", so the text is "1" while all four bytes stay in the
    // field. In the name, only 12 bytes were overwritten; byte 12 is still the '2' of the earlier
    // name, and the comparison of all 13 bytes covers it too.
    memcpy (record + 13, "1\0.5", 4);
    ZxNVdl::fillEntry (entry, record);

    EXPECT_EQ (entry.fileName, "SHORT.VD2");
    EXPECT_EQ (entry.version, "1");
    EXPECT_EQ (juce::MemoryBlock (entry.nameField.data(), 13), juce::MemoryBlock (record, 13));
    EXPECT_EQ (juce::MemoryBlock (entry.versionField.data(), 4), juce::MemoryBlock (record + 13, 4));
}

TEST (ZxNVdl, CutsAModuleNameAfterThirteenBytes)
{
    // The cut takes no account of the extension: "ABCDEFGHIJK.VD2" is stored as "ABCDEFGHIJK.V".
    const std::pair<const char*, const char*> names[] = {
        { "ABCDEFGH.VD2", "41 42 43 44 45 46 47 48 2E 56 44 32 00" },    // 12 characters keep a NUL
        { "ABCDEFGHI.VD2", "41 42 43 44 45 46 47 48 49 2E 56 44 32" },   // 13 fill the field
        { "ABCDEFGHIJK.VD2", "41 42 43 44 45 46 47 48 49 4A 4B 2E 56" }, // longer ones are cut
    };

    for (const auto& [name, expected] : names)
    {
        KivGroupInfo group (2, "Filter");
        ZxNVdl list (nullptr);
        // An empty category 2 has to be there first, because an install adds entries only to a
        // category the list already has. The new entry then stands at record 1, between the start
        // and end records.
        list.setCategories (listOf (ListBuilder().category (2, {}).file())->getCategories());
        ASSERT_TRUE (list.updateEffect (moduleEffect (group, 0x02000010, name, "1.00"), ZxNVdl::install));

        const auto record = recordAt (bytesOf (list), 1);
        EXPECT_EQ (test::toHex (static_cast<const juce::uint8*> (record.getData()), 13), expected) << name;
        EXPECT_EQ (listOf (bytesOf (list))->getCategories()[0]->effects[0]->fileName,
                   juce::String (name).substring (0, 13))
            << name;
    }
}

TEST (ZxNVdl, AnInstallUpdatesTheEntryOrAddsOneToTheCategoryOfTheEffectsGroup)
{
    KivGroupInfo dynamics (1, "Dynamics");
    KivGroupInfo filter (2, "Filter");
    const auto list = listOf (typicalList().file());

    // An entry that is there takes the effect's file, version and rank, and is installed.
    ASSERT_TRUE (list->updateEffect (moduleEffect (dynamics, 0x01000030, "NOISEGT.VD2", "1.20", 3), ZxNVdl::install));
    auto gate = find (*list, 0x01000030);
    EXPECT_TRUE (gate.installed);
    EXPECT_EQ (gate.version, "1.20");
    EXPECT_EQ (gate.rankFlag, 1);
    EXPECT_TRUE (list->isModified());

    // A new one goes to the end of its category, and is found at once: a second install changes it in place.
    const auto limiter = moduleEffect (dynamics, 0x01000040, "LIMITER.VD2", "1.30");
    ASSERT_TRUE (list->updateEffect (limiter, ZxNVdl::install));
    ASSERT_TRUE (list->updateEffect (limiter, ZxNVdl::install));
    // Taken after both installs of the limiter: three entries, not four, prove that the second
    // install found the first one's entry by its id.
    const auto categories = list->getCategories();
    ASSERT_EQ (categories[0]->effects.size(), 3u);
    EXPECT_EQ (categories[0]->effects[2]->fileName, "LIMITER.VD2");
    EXPECT_TRUE (find (*list, 0x01000040).installed);

    // Record 3 is the limiter, where the end record of category 1 stood before. Parsing the file
    // and writing it again must give the same record.
    const auto written = bytesOf (*list);
    EXPECT_EQ (recordAt (written, 3), recordAt (bytesOf (*listOf (written)), 3));

    // An effect whose category the list lacks changes nothing.
    const auto before = bytesOf (*list);
    EXPECT_FALSE (list->updateEffect (moduleEffect (filter, 0x02000010, "AUTOWAH.VD2", "1.10"), ZxNVdl::install));
    EXPECT_EQ (bytesOf (*list), before);
    // Neither a null effect nor an operation that is neither install nor remove is carried out.
    // The 7 is tried on an effect that is listed, so only the operation can be the reason for the
    // refusal.
    EXPECT_FALSE (list->updateEffect (nullptr, ZxNVdl::install));
    EXPECT_FALSE (list->updateEffect (moduleEffect (dynamics, 0x01000010, "COMPRESS.VD2", "1.20"), 7));
}

TEST (ZxNVdl, ARemovalClearsTheInstalledByteAndKeepsTheRecord)
{
    KivGroupInfo reverb (9, "Reverb");
    const auto file = typicalList().file();
    const auto fresh = listOf (file);

    ASSERT_TRUE (fresh->updateEffect (moduleEffect (reverb, 0x09000010, "HALL.VD2", "1.20"), ZxNVdl::remove));
    const auto written = bytesOf (*fresh);
    EXPECT_TRUE (fresh->isModified());

    // Record 8 is the hall entry: only its byte 18 changed.
    auto expected = file;
    static_cast<juce::uint8*> (expected.getData())[8 * recordSize + 18] = 0;
    EXPECT_EQ (written, expected);

    // Removing what is not installed succeeds without a change; what is not listed fails.
    const auto again = listOf (file);
    // The effect is made with the reverb group although its id belongs to category 1. The call
    // still succeeds, so a removal finds its entry by id and not by the group.
    EXPECT_TRUE (again->updateEffect (moduleEffect (reverb, 0x01000030, "NOISEGT.VD2", "1.10"), ZxNVdl::remove));
    EXPECT_FALSE (again->isModified());
    EXPECT_FALSE (again->updateEffect (moduleEffect (reverb, 0x09000020, "ROOM.VD2", "1.10"), ZxNVdl::remove));
}

TEST (ZxNVdl, ACloneChangesWithoutTouchingItsSource)
{
    KivGroupInfo reverb (9, "Reverb");
    const auto list = listOf (typicalList().file());
    const auto before = bytesOf (*list);

    const auto copy = list->clone();
    ASSERT_TRUE (copy->updateEffect (moduleEffect (reverb, 0x09000010, "HALL.VD2", "1.20"), ZxNVdl::remove));

    // Clone and source must not share entries: the removal clears a flag in the copy, and the
    // source still has to show the hall as installed, with its bytes and modified flag as before.
    EXPECT_EQ (bytesOf (*list), before);
    EXPECT_FALSE (list->isModified());
    EXPECT_TRUE (find (*list, 0x09000010).installed);
    EXPECT_FALSE (find (*copy, 0x09000010).installed);

    // A clone of a changed list is changed too, so it is written.
    EXPECT_TRUE (copy->clone()->isModified());
}

TEST (ZxNVdl, AnswersWhileAnotherThreadReplacesItsCategories)
{
    const auto list = listOf (typicalList().file());
    const auto other = listOf (ListBuilder().category (9, { { "ROOM.VD2", "1.10", 0, 1, 0x09000020 } }).file());
    // The two sets of categories differ in a way the reader can see: this one has the hall and not
    // the room, the other the room and not the hall.
    const auto a = list->getCategories();
    const auto b = other->getCategories();
    std::atomic<bool> stop{ false };

    // Works on the test's locals by reference, so it must be joined before they go out of scope.
    // Each pass replaces the whole set, starting with the other list's.
    std::thread swapper (
        [&]
        {
            for (int i = 0; ! stop; ++i)
                list->setCategories (i % 2 == 0 ? b : a);
        });

    int answers = 0;

    for (int i = 0; i < 3000; ++i)
    {
        // Two separate questions, so a swap may fall between them and make both entries appear, or
        // neither. Such a pass is simply not counted; only the passes that saw exactly one entry
        // are.
        const auto hall = find (*list, 0x09000010);
        const auto room = find (*list, 0x09000020);
        answers += hall.present != room.present ? 1 : 0;
        juce::MemoryBlock bytes;
        list->serialize (bytes);
        ASSERT_EQ (bytes.getSize(), 8502u);
    }

    // Must be set before the join, since the thread's loop ends on nothing else.
    stop = true;
    swapper.join();

    // Each question sees one whole list or the other; most see exactly one of the two entries.
    EXPECT_GT (answers, 0);
}

//==============================================================================
class EffectListOnThePedal : public test::NFourPedal
{
};

TEST_F (EffectListOnThePedal, ReadsAndWritesTheListThroughThePedalsFileSystem)
{
    openAndReadInfo();

    // The list the pedal starts with comes back byte for byte.
    const auto own = pedal->getFile ("FLST_SEQ.VT2");
    // Forced below, as a list just read is not modified and would otherwise not be written. The
    // write must give back the pedal's own bytes exactly.
    ZxNVdl ownList (device.get());
    ASSERT_TRUE (ownList.readFromDevice().wasOk());
    EXPECT_GT (ownList.getInstalledCount(), 20);
    ASSERT_TRUE (ownList.writeToDevice (true).wasOk());
    EXPECT_EQ (pedal->getFile ("FLST_SEQ.VT2"), own);

    const auto original = typicalList().file();
    pedal->setFile ("FLST_SEQ.VT2", original);

    ZxNVdl list (device.get());
    ASSERT_TRUE (list.readFromDevice().wasOk());
    EXPECT_TRUE (find (list, 0x09000010).installed);

    // Not modified: nothing goes to the pedal unless forced.
    pedal->clearLog();
    ASSERT_TRUE (list.writeToDevice (false).wasOk());
    EXPECT_TRUE (requestHeads().isEmpty());

    // The count is taken just before the forced write, so the check below shows that one write
    // brings exactly one flush.
    const auto flushes = pedal->getFlushCount();
    ASSERT_TRUE (list.writeToDevice (true).wasOk());
    EXPECT_EQ (pedal->getFile ("FLST_SEQ.VT2"), original);
    EXPECT_EQ (pedal->getFlushCount(), flushes + 1);

    // A change is written; the pedal then holds the changed list.
    KivGroupInfo reverb (9, "Reverb");
    // The clone keeps the device along with the entries, so it can be written directly. Its change
    // marks it as modified, and an unforced write is enough.
    auto changed = list.clone();
    ASSERT_TRUE (changed->updateEffect (moduleEffect (reverb, 0x09000010, "HALL.VD2", "1.20"), ZxNVdl::remove));
    ASSERT_TRUE (changed->writeToDevice (false).wasOk());

    ZxNVdl reread (device.get());
    ASSERT_TRUE (reread.readFromDevice().wasOk());
    EXPECT_FALSE (find (reread, 0x09000010).installed);
    EXPECT_EQ (pedal->getFile ("FLST_SEQ.VT2"), bytesOf (*changed));
}

TEST_F (EffectListOnThePedal, AListWhoseLatestReadFailedIsKeptAsItWasAndNeverWrittenUntilAReadSucceeds)
{
    openAndReadInfo();
    pedal->setFile ("FLST_SEQ.VT2", typicalList().file());

    ZxNVdl list (device.get());
    ASSERT_TRUE (list.readFromDevice().wasOk());
    // The last good content. Each failed read below must leave the list holding exactly these
    // bytes.
    const auto held = bytesOf (list);

    // One failure for each stage of a read: finding the file, transferring it and parsing it. Each
    // has its own text, which the list remembers and gives again when a write is refused.
    const std::pair<std::function<void()>, const char*> faults[] = {
        { [this] { pedal->removeFile ("FLST_SEQ.VT2"); }, "Unable to locate VDL" },
        { [this] { pedal->corruptNextChunkCrcs (1); }, "Unable to read VDL" },
        { [this] { pedal->setFile ("FLST_SEQ.VT2", {}); }, "Unable to parse VDL" },
    };

    for (const auto& [fault, text] : faults)
    {
        // A good file is put back before each fault, so that no case inherits the missing or empty
        // file of the one before.
        pedal->setFile ("FLST_SEQ.VT2", typicalList().file());
        fault();
        // Recorded after the fault and before any write is tried. Comparing the names as well
        // shows that a refused write does not create the removed file again.
        const auto onPedal = pedal->getFileNames();
        const auto ownList = pedal->getFile ("FLST_SEQ.VT2");

        EXPECT_EQ (list.readFromDevice().getErrorMessage(), text);
        EXPECT_EQ (bytesOf (list), held) << text;

        // What the pedal holds now is unknown: nothing is written over it, not even forced, not from a clone.
        EXPECT_EQ (list.checkWritable().getErrorMessage(), juce::String (text));
        EXPECT_EQ (list.writeToDevice (true).getErrorMessage(), juce::String (text));
        // The clone is refused with the same text, so the remembered failure is copied with the
        // list and cloning is no way round it.
        EXPECT_EQ (list.clone()->writeToDevice (true).getErrorMessage(), juce::String (text));
        EXPECT_EQ (pedal->getFileNames(), onPedal) << text;
        EXPECT_EQ (pedal->getFile ("FLST_SEQ.VT2"), ownList) << text;
    }

    // A list that is no list at all reads as no category, without an error, and can be written again.
    pedal->setFile ("FLST_SEQ.VT2", juce::MemoryBlock ("VDL?", 4));
    EXPECT_TRUE (list.readFromDevice().wasOk());
    EXPECT_TRUE (categoryIds (list.getCategories()).empty());
    EXPECT_TRUE (list.checkWritable().wasOk());

    // Without an n/FOUR pedal there is nothing to find.
    EXPECT_EQ (ZxNVdl (nullptr).readFromDevice().getErrorMessage(), "Unable to locate VDL");
}

TEST_F (EffectListOnThePedal, AFailedWriteReportsTheFileSystemsText)
{
    openAndReadInfo();
    pedal->setFile ("FLST_SEQ.VT2", typicalList().file());

    ZxNVdl list (device.get());
    ASSERT_TRUE (list.readFromDevice().wasOk());
    // Set only after the read has succeeded, so that it meets the write. The write is forced
    // because the unmodified list would otherwise send nothing and never reach the fault.
    pedal->setFileSystemFault (0x23, -4);
    EXPECT_EQ (list.writeToDevice (true).getErrorMessage(), "Device File System: Disk: out of space");
}
