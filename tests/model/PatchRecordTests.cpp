/*
 * Checks how a patch's bytes and the record around them are copied, written to XML, read back and
 * taken from a device. KivRawPresetData holds the bytes, and KivPresetInfo keeps a copy of its own
 * beside the header fields. writeToXml puts the header into attributes and the bytes into a data
 * child with a size, a hash and a dump; readFromXml takes the first such child whose parts agree
 * and otherwise reports corrupt data. Null bytes and an empty array are different states
 * throughout. The helpers at the top build records and elements for the tests below.
 */
#include "editor/document/KivDevice.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Compared with the whole error message, so a change to the reader's wording has to be made here
// as well.
const juce::String corruptText ("The patch data is corrupt.");

// An empty list gives an object that holds no bytes, which the record treats differently from a
// null pointer.
std::shared_ptr<dori::KivRawPresetData> makeBytes (const Bytes& bytes)
{
    return std::make_shared<dori::KivRawPresetData> (bytes.data(), (int)bytes.size());
}

Bytes bytesOf (const dori::KivRawPresetData& data)
{
    return Bytes (data.begin(), data.end());
}

/** A record with every field away from its initial value, so a field that is lost or swapped shows. */
dori::KivPresetInfo makeFullRecord()
{
    dori::KivPresetInfo record;
    record.setDeviceId (0x6E);
    record.setDeviceCode (0x03);
    record.setVersion ("2.10");
    record.setIndex (42);
    // Angle brackets, double quotes, an ampersand and a letter outside ASCII must each be escaped
    // or encoded to survive in an attribute.
    record.setName (juce::String::fromUTF8 ("Lead <\"Ä\"> & co"));
    // An XML parser may turn a plain line break in an attribute into a blank, so this text comes
    // back whole only if the break is written in escaped form.
    record.setDescription ("two\nlines, with 'quotes'");
    record.setRawData (makeBytes ({ 0xF0, 0x52, 0x00, 0x63, 0x28, 0x0F, 0x10, 0xFF, 0xF7 }));
    return record;
}

void expectSameRecord (const dori::KivPresetInfo& actual, const dori::KivPresetInfo& expected)
{
    EXPECT_EQ (actual.getDeviceId(), expected.getDeviceId());
    EXPECT_EQ (actual.getDeviceCode(), expected.getDeviceCode());
    EXPECT_EQ (actual.getVersion(), expected.getVersion());
    EXPECT_EQ (actual.getIndex(), expected.getIndex());
    EXPECT_EQ (actual.getName(), expected.getName());
    EXPECT_EQ (actual.getDescription(), expected.getDescription());
    // Both must be null or both set before either is dereferenced below. The bytes are then
    // compared by value, since each record holds an array of its own. A fatal failure here leaves
    // only this helper, not the test that called it.
    ASSERT_EQ (actual.getRawData() == nullptr, expected.getRawData() == nullptr);

    if (expected.getRawData() != nullptr)
    {
        EXPECT_EQ (bytesOf (*actual.getRawData()), bytesOf (*expected.getRawData()));
    }
}

std::unique_ptr<juce::XmlElement> writePatch (const dori::KivPresetInfo& record)
{
    auto element = std::make_unique<juce::XmlElement> ("patch");
    // A fatal assertion needs a function that returns void, so a failed write is only noted here
    // and the element is still returned.
    EXPECT_TRUE (record.writeToXml (*element));
    return element;
}

/** A "data" child as a file might hold it; the hash is that of the dump unless one is given. */
juce::XmlElement* addDataChild (juce::XmlElement& patch, const juce::String& size, const juce::String& dump,
                                const juce::String& hash = {})
{
    // The patch element owns the new child. The pointer returned lets a case remove an attribute
    // or change the tag afterwards.
    auto* data = patch.createNewChildElement ("data");
    data->setAttribute ("size", size);
    // The hash is taken over the dump's text and not over the bytes it names, so even a loosely
    // written dump gets a hash that fits its own spelling.
    data->setAttribute (
        "hash", hash.isNotEmpty() ? hash : juce::String::toHexString (dori::KivPresetInfo::calculateDumpHash (dump)));
    data->setAttribute ("dump", dump);
    return data;
}

// devCode and idx are left out, so a record read from this element must hold 0 in both;
// expectCorruptElementRead relies on that. The id is written in decimal, 88 being 0x58.
std::unique_ptr<juce::XmlElement> makePatchElement()
{
    auto patch = std::make_unique<juce::XmlElement> ("patch");
    patch->setAttribute ("devId", 88);
    patch->setAttribute ("ver", "1.00");
    patch->setAttribute ("name", "Clean");
    patch->setAttribute ("desc", "");
    return patch;
}
} // namespace

//==============================================================================
TEST (RawPresetData, CopiesAMessageWithItsStatusByteFirstAndComparesByBytes)
{
    // The five bytes of the body become a message of seven, as createSysExMessage puts 0xF0 before
    // them and 0xF7 after them.
    const juce::uint8 body[] = { 0x52, 0x00, 0x58, 0x28, 0x01 };
    const auto message = juce::MidiMessage::createSysExMessage (body, (int)sizeof (body));
    const dori::KivRawPresetData data (message);

    EXPECT_EQ (bytesOf (data), (Bytes{ 0xF0, 0x52, 0x00, 0x58, 0x28, 0x01, 0xF7 }));
    EXPECT_TRUE (data.isSameAs (message));

    const juce::uint8 changedBody[] = { 0x52, 0x00, 0x58, 0x28, 0x02 };
    EXPECT_FALSE (data.isSameAs (juce::MidiMessage::createSysExMessage (changedBody, (int)sizeof (changedBody))));
    // Four bytes of the same body give a message that agrees in its first five bytes but is one
    // byte shorter.
    EXPECT_FALSE (data.isSameAs (juce::MidiMessage::createSysExMessage (body, 4)));
    EXPECT_FALSE (dori::KivRawPresetData().isSameAs (message));
}

TEST (RawPresetData, GivesAnEmptyArrayForNoBytesANullPointerOrANegativeSize)
{
    const juce::uint8 bytes[] = { 1, 2, 3 };

    EXPECT_TRUE (dori::KivRawPresetData().isEmpty());
    // A positive size with a null pointer, or a negative size with a good pointer, must count as
    // no bytes before anything is read.
    EXPECT_TRUE (dori::KivRawPresetData (nullptr, 3).isEmpty());
    EXPECT_TRUE (dori::KivRawPresetData (bytes, -1).isEmpty());
    EXPECT_EQ (bytesOf (dori::KivRawPresetData (bytes, 2)), (Bytes{ 1, 2 }));
}

TEST (RawPresetData, CloneHoldsBytesOfItsOwn)
{
    auto original = makeBytes ({ 1, 2, 3 });
    auto copy = dori::KivRawPresetData::clone (*original);
    // Changing the original after the copy is made would show through if the two shared their
    // storage.
    original->set (0, 9);

    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (bytesOf (*copy), (Bytes{ 1, 2, 3 }));
}

TEST (RawPresetData, SetDataKeepsTheBytesForNoInputAndOverwritesInPlaceForTheSameSize)
{
    auto data = makeBytes ({ 1, 2, 3 });
    const auto* storage = data->getRawDataPointer();
    const juce::uint8 replacement[] = { 7, 8, 9, 10 };

    // A size of 0 or a null pointer means there is nothing to store, and the old bytes stay. The
    // constructor differs: given a null pointer, it makes an empty array.
    data->setData (replacement, 0);
    data->setData (nullptr, 3);
    EXPECT_EQ (bytesOf (*data), (Bytes{ 1, 2, 3 }));

    data->setData (replacement, 3);
    EXPECT_EQ (bytesOf (*data), (Bytes{ 7, 8, 9 }));
    EXPECT_EQ (data->getRawDataPointer(), storage) << "same size must not reallocate";

    // Four bytes do not fit a size of three, so the storage may move here and the pointer taken
    // above is not compared again.
    data->setData (replacement, 4);
    EXPECT_EQ (bytesOf (*data), (Bytes{ 7, 8, 9, 10 }));

    // The bytes may come from the array itself, as when a codec trims its own message.
    data->setData (data->getRawDataPointer() + 1, 2);
    // The two bytes after the 7 remain. Freeing or resizing the old storage before copying would
    // lose the very bytes being read.
    EXPECT_EQ (bytesOf (*data), (Bytes{ 8, 9 }));
}

TEST (RawPresetData, OverwritesWithAMessageOnlyOfTheSameSize)
{
    const juce::uint8 body[] = { 0x52, 0x00 };
    // Two body bytes and the two framing bytes make a message of four, the size of the first array
    // below and one more than the second.
    const auto message = juce::MidiMessage::createSysExMessage (body, (int)sizeof (body));

    auto sameSize = makeBytes ({ 1, 2, 3, 4 });
    EXPECT_TRUE (sameSize->overwriteWith (message));
    EXPECT_EQ (bytesOf (*sameSize), (Bytes{ 0xF0, 0x52, 0x00, 0xF7 }));

    // The refusal is reported by the return value alone, and no part of the message may have been
    // copied by then.
    auto otherSize = makeBytes ({ 1, 2, 3 });
    EXPECT_FALSE (otherSize->overwriteWith (message));
    EXPECT_EQ (bytesOf (*otherSize), (Bytes{ 1, 2, 3 }));
}

//==============================================================================
TEST (PatchRecord, StoresAndCopiesBytesThatNoOneElseHolds)
{
    auto cellBytes = makeBytes ({ 1, 2, 3 });
    dori::KivPresetInfo record;
    record.setRawData (cellBytes);
    // Had the record kept the caller's object, its first byte would now read 9.
    cellBytes->set (0, 9);

    ASSERT_NE (record.getRawData(), nullptr);
    EXPECT_NE (record.getRawData(), cellBytes);
    EXPECT_EQ (bytesOf (*record.getRawData()), (Bytes{ 1, 2, 3 }));

    dori::KivPresetInfo copy (record);
    dori::KivPresetInfo assigned;
    assigned = record;
    // getRawData gives access to the record's own array, so this edit changes the record itself. A
    // copy constructor or an assignment that shared the pointer would show 9 as the second byte.
    record.getRawData()->set (1, 9);

    EXPECT_EQ (bytesOf (*copy.getRawData()), (Bytes{ 1, 2, 3 }));
    EXPECT_EQ (bytesOf (*assigned.getRawData()), (Bytes{ 1, 2, 3 }));

    // Null takes the bytes away altogether and is not turned into an empty array.
    record.setRawData (nullptr);
    EXPECT_EQ (record.getRawData(), nullptr);
}

//==============================================================================
TEST (PatchRecordXml, WritesTheDumpSizeAndTextHashOfTheBytes)
{
    struct Case
    {
        Bytes bytes;
        const char* size;
        const char* dump;
        const char* hash;
    };

    // Dump entries are lower-case hex without leading zeros, so 0x00 is written "0" and 0x05 is
    // "5". The hash drops leading zeros too, hence the seven digits of "f57e0d1". A null hash
    // means that only the size and the dump are compared. An empty array still gets a data child,
    // with size 0, an empty dump and the hash 0.
    const Case cases[] = {
        { { 0xF0, 0x52, 0x00 }, "3", "f0,52,0", "68291cc3" },
        { { 0xF0, 0x52, 0x00, 0x63, 0x28, 0xF7 }, "6", "f0,52,0,63,28,f7", "f57e0d1" },
        { { 0x05, 0xFF, 0x10 }, "3", "5,ff,10", nullptr },
        { {}, "0", "", "0" },
    };

    for (const auto& c : cases)
    {
        dori::KivPresetInfo record;
        record.setRawData (makeBytes (c.bytes));
        const auto element = writePatch (record);
        const auto* data = element->getChildByName ("data");

        ASSERT_NE (data, nullptr) << c.dump;
        EXPECT_EQ (element->getNumChildElements(), 1);
        EXPECT_EQ (data->getNumAttributes(), 3);
        EXPECT_EQ (data->getAttributeName (0), "size");
        EXPECT_EQ (data->getAttributeName (1), "hash");
        EXPECT_EQ (data->getAttributeName (2), "dump");
        EXPECT_EQ (data->getStringAttribute ("size"), c.size);
        EXPECT_EQ (data->getStringAttribute ("dump"), c.dump);

        if (c.hash != nullptr)
        {
            EXPECT_EQ (data->getStringAttribute ("hash"), c.hash) << c.dump;
        }
    }
}

TEST (PatchRecordXml, WritesTheAttributesInOrderAndLeavesOutAZeroCodeAndIndex)
{
    const auto full = writePatch (makeFullRecord());
    const juce::StringArray fullOrder{ "devId", "devCode", "ver", "idx", "name", "desc" };
    ASSERT_EQ (full->getNumAttributes(), fullOrder.size());

    for (int i = 0; i < fullOrder.size(); ++i)
        EXPECT_EQ (full->getAttributeName (i), fullOrder[i]);

    // Header numbers are decimal, unlike the dump's entries: 0x6E is written as 110.
    EXPECT_EQ (full->getStringAttribute ("devId"), "110");
    EXPECT_EQ (full->getStringAttribute ("idx"), "42");

    // devId is written even when it is 0, while a zero devCode or idx is left out. Nothing is lost
    // by that, as the reader gives 0 for a missing number.
    const auto blank = writePatch (dori::KivPresetInfo());
    const juce::StringArray blankOrder{ "devId", "ver", "name", "desc" };
    ASSERT_EQ (blank->getNumAttributes(), blankOrder.size());

    for (int i = 0; i < blankOrder.size(); ++i)
        EXPECT_EQ (blank->getAttributeName (i), blankOrder[i]);

    EXPECT_EQ (blank->getStringAttribute ("devId"), "0");
    EXPECT_EQ (blank->getNumChildElements(), 0) << "no bytes, no data child";
}

TEST (PatchRecordXml, ReadsBackWhatItWroteThroughTheDocumentText)
{
    dori::KivPresetInfo everyByte = makeFullRecord();
    Bytes all;

    // Every byte value passes through the dump, from one-digit entries such as 0 and f up to ff.
    for (int i = 0; i < 256; ++i)
        all.push_back ((juce::uint8)i);

    everyByte.setRawData (makeBytes (all));

    // These two attributes will be missing from the text, so the reader must set both fields to 0
    // itself rather than keep the 7 they are given below.
    dori::KivPresetInfo zeroCodeAndIndex = makeFullRecord();
    zeroCodeAndIndex.setDeviceCode (0);
    zeroCodeAndIndex.setIndex (0);

    // An empty array is written as a data child of size 0 and reads back without an error, which
    // null bytes do not.
    dori::KivPresetInfo noBytes = makeFullRecord();
    noBytes.setRawData (makeBytes ({}));

    for (const auto* original : { &everyByte, &zeroCodeAndIndex, &noBytes })
    {
        // Going through text rather than handing the element straight over puts the escaping of
        // the name and the description to the test as well.
        const auto text = writePatch (*original)->toString();
        const auto parsed = juce::parseXML (text);
        ASSERT_NE (parsed, nullptr) << text;

        // Start from values that differ from the original's, so that a field read back wrongly shows.
        dori::KivPresetInfo read;
        read.setDeviceCode (7);
        read.setIndex (7);
        const auto result = read.readFromXml (*parsed);

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        expectSameRecord (read, *original);
    }
}

namespace
{
/** What a corrupt element leaves: its own attributes (those of makePatchElement) and no bytes. */
void expectCorruptElementRead (const dori::KivPresetInfo& record, const juce::Result& result, const char* what)
{
    EXPECT_EQ (result.getErrorMessage(), corruptText) << what;
    EXPECT_EQ (record.getDeviceId(), 88) << what;
    EXPECT_EQ (record.getDeviceCode(), 0) << what;
    EXPECT_EQ (record.getIndex(), 0) << what;
    EXPECT_EQ (record.getVersion(), "1.00") << what;
    EXPECT_EQ (record.getName(), "Clean") << what;
    EXPECT_EQ (record.getDescription(), "") << what;
    // The read failed, yet the bytes are an empty array and not null.
    ASSERT_NE (record.getRawData(), nullptr) << what;
    EXPECT_TRUE (record.getRawData()->isEmpty()) << what;
}
} // namespace

TEST (PatchRecordXml, ARecordWithoutBytesReadsBackAsCorruptWithEmptyBytes)
{
    dori::KivPresetInfo withoutBytes = makeFullRecord();
    withoutBytes.setRawData (nullptr);
    // Null bytes give no data child at all, so the reader finds nothing it could accept.
    const auto element = writePatch (withoutBytes);

    // The record read into held other bytes before: they must not pass for this element's.
    dori::KivPresetInfo target;
    target.setRawData (makeBytes ({ 0xF0, 0x01, 0xF7 }));
    const auto result = target.readFromXml (*element);

    EXPECT_EQ (result.getErrorMessage(), corruptText);
    // Null does not survive the round trip: it comes back as an empty array. The expected record
    // is changed to match, and the header fields must still be equal.
    withoutBytes.setRawData (std::make_shared<dori::KivRawPresetData>());
    expectSameRecord (target, withoutBytes);
}

TEST (PatchRecordXml, SkipsDataChildrenWhoseSizeHashOrDumpDisagree)
{
    const juce::String good ("f0,52,0");
    const auto goodHash = juce::String::toHexString (dori::KivPresetInfo::calculateDumpHash (good));
    // One more than the reader allows. The dump built for it has exactly this many entries and a
    // fitting hash, so only the limit can be the reason for the refusal.
    const auto overCap = dori::KivPresetInfo::maxDataSize + 1;

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> add;
    };

    // Each case spoils one thing. Except where the hash itself is wrong, missing or left over from
    // another dump, it fits the dump as written, so the refusal must come from the size, the dump
    // or the tag.
    const std::vector<Case> cases = {
        { "a changed dump character", [&] (auto& p) { addDataChild (p, "3", "f0,53,0", goodHash); } },
        { "a wrong hash", [&] (auto& p) { addDataChild (p, "3", good, "68291cc4"); } },
        { "fewer entries than the size", [&] (auto& p) { addDataChild (p, "4", good); } },
        { "more entries than the size", [&] (auto& p) { addDataChild (p, "2", good); } },
        { "entries for a size of 0", [&] (auto& p) { addDataChild (p, "0", good); } },
        { "no entries for a size of 1", [&] (auto& p) { addDataChild (p, "1", ""); } },
        { "a negative size", [&] (auto& p) { addDataChild (p, "-3", good); } },
        { "a size that is no number", [&] (auto& p) { addDataChild (p, "three", good); } },
        { "a size beyond any integer", [&] (auto& p) { addDataChild (p, "99999999999", good); } },
        { "a size above the limit, with as many entries",
          [&] (auto& p)
          {
              // The text starts with its first entry, which is why the loop begins at 1. Each
              // further entry adds two characters, so n entries take 2n - 1 and the space reserved
              // for 2n is enough without growing on the way.
              juce::String dump ("0");
              dump.preallocateBytes ((size_t)overCap * 2);

              for (int i = 1; i < overCap; ++i)
                  dump << ",0";

              addDataChild (p, juce::String (overCap), dump);
          } },
        { "no size", [&] (auto& p) { addDataChild (p, "3", good)->removeAttribute ("size"); } },
        { "no hash", [&] (auto& p) { addDataChild (p, "3", good)->removeAttribute ("hash"); } },
        { "no dump", [&] (auto& p) { addDataChild (p, "3", "")->removeAttribute ("dump"); } },
        { "good bytes under another tag", [&] (auto& p) { addDataChild (p, "3", good)->setTagName ("bytes"); } },
    };

    for (const auto& c : cases)
    {
        // Alone, the child leaves the record with the element's attributes and no bytes.
        auto alone = makePatchElement();
        c.add (*alone);
        // The target starts full, so any header field or byte left over from before the failed
        // read would show.
        dori::KivPresetInfo target = makeFullRecord();
        const auto refused = target.readFromXml (*alone);
        expectCorruptElementRead (target, refused, c.what);

        // Followed by an intact child, that one is taken.
        auto withGood = makePatchElement();
        // The spoiled child comes first; a reader that gave up at the first data child would fail
        // here.
        c.add (*withGood);
        addDataChild (*withGood, "3", good);
        dori::KivPresetInfo read;
        const auto result = read.readFromXml (*withGood);
        EXPECT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        ASSERT_NE (read.getRawData(), nullptr) << c.what;
        EXPECT_EQ (bytesOf (*read.getRawData()), (Bytes{ 0xF0, 0x52, 0x00 })) << c.what;
        EXPECT_EQ (read.getDeviceId(), 88) << c.what;
    }
}

TEST (PatchRecordXml, ReadsTheLooserFormsOfOtherWritersWhenTheHashVouchesForThem)
{
    struct Case
    {
        const char* what;
        const char* size;
        const char* dump;
        juce::String hash;
        Bytes expected;
    };

    const auto hashOf = [] (const char* dump)
    { return juce::String::toHexString (dori::KivPresetInfo::calculateDumpHash (dump)); };

    // An empty hash field lets addDataChild work the hash out from the dump. The spellings with
    // 0x, a leading zero or capitals are accepted only if hashes are compared as numbers and not
    // as text. In "1ff", 0x1FF is 511 and its low 8 bits are 0xFF. "f0,,52" counts as three
    // entries, the middle one being 0.
    const Case cases[] = {
        { "an entry of three digits, of which the low 8 bits count", "3", "f0,1ff,0", {}, { 0xF0, 0xFF, 0x00 } },
        { "a hash written with 0x", "3", "f0,52,0", "0x" + hashOf ("f0,52,0"), { 0xF0, 0x52, 0x00 } },
        { "a size with a leading blank", " 3", "f0,52,0", {}, { 0xF0, 0x52, 0x00 } },
        { "empty entries as zero bytes", "3", "f0,,52", {}, { 0xF0, 0x00, 0x52 } },
        { "upper-case digits", "3", "F0,A,52", {}, { 0xF0, 0x0A, 0x52 } },
        { "an entry with a blank", "3", "f0, 52,0", {}, { 0xF0, 0x52, 0x00 } },
        { "a hash with a leading zero", "6", "f0,52,0,63,28,f7", "0f57e0d1", { 0xF0, 0x52, 0x00, 0x63, 0x28, 0xF7 } },
        { "an upper-case hash", "3", "f0,52,0", "68291CC3", { 0xF0, 0x52, 0x00 } },
        { "a size with leading zeros", "003", "f0,52,0", {}, { 0xF0, 0x52, 0x00 } },
        { "an empty patch", "0", "", "0", {} },
    };

    for (const auto& c : cases)
    {
        auto patch = makePatchElement();
        addDataChild (*patch, c.size, c.dump, c.hash);
        // A second intact child holding the single byte 1. If the loose one were refused, the read
        // would still succeed with this one, so it is the comparison of bytes below that shows
        // which child was taken.
        addDataChild (*patch, "1", "1");

        dori::KivPresetInfo read;
        const auto result = read.readFromXml (*patch);
        EXPECT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        ASSERT_NE (read.getRawData(), nullptr) << c.what;
        EXPECT_EQ (bytesOf (*read.getRawData()), c.expected) << c.what;
    }

    // A bare element holds an empty patch: no size, an empty dump and its hash, 0.
    auto bare = makePatchElement();
    bare->createNewChildElement ("data");
    dori::KivPresetInfo read;
    // The missing size counts as 0 and agrees with a dump of no entries. The earlier case without
    // a size had three entries and was refused.
    EXPECT_TRUE (read.readFromXml (*bare).wasOk());
    ASSERT_NE (read.getRawData(), nullptr);
    EXPECT_TRUE (read.getRawData()->isEmpty());
}

TEST (PatchRecordXml, ReadsTheHeaderAsWholeNumbersAndTextsWithZeroOrEmptyForWhatIsMissing)
{
    struct Case
    {
        const char* attribute;
        const char* value; // null: the attribute is removed
        int number;        // what a number attribute reads as
    };

    // A number is read up to the first character that does not belong to it: "1.5" gives 1, and
    // "0x58" gives 0 because it stops at the x. Values beyond an int end at its limits. The lowest
    // int is written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
    // applied. For the text attributes the number is not used.
    const Case cases[] = {
        { "devId", nullptr, 0 },
        { "devId", "", 0 },
        { "devId", " 88", 88 },
        { "devId", "0x58", 0 },
        { "devId", "abc", 0 },
        { "devCode", "3 ", 3 },
        { "idx", "-2", -2 },
        { "idx", "1.5", 1 },
        { "idx", "99999999999", 2147483647 },
        { "idx", "-99999999999", -2147483647 - 1 },
        { "ver", nullptr, 0 },
        { "name", nullptr, 0 },
        { "desc", nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        const juce::String what = juce::String (c.attribute) + "=" + (c.value != nullptr ? c.value : "(none)");
        auto patch = makePatchElement();
        // Both get values other than 0, so a field that wrongly takes its neighbour's value or
        // falls back to 0 shows in the comparisons below.
        patch->setAttribute ("devCode", 7);
        patch->setAttribute ("idx", 9);
        addDataChild (*patch, "3", "f0,52,0");

        if (c.value == nullptr)
            patch->removeAttribute (c.attribute);
        else
            patch->setAttribute (c.attribute, c.value);

        // Starting from a full record makes sure that a missing attribute resets its field instead
        // of leaving the old value.
        dori::KivPresetInfo read = makeFullRecord();
        const auto result = read.readFromXml (*patch);
        // A missing or unreadable header value is no error: the result depends on the data child,
        // which is intact here.
        ASSERT_TRUE (result.wasOk()) << what << ": " << result.getErrorMessage();

        const juce::String attribute (c.attribute);
        EXPECT_EQ (read.getDeviceId(), attribute == "devId" ? c.number : 88) << what;
        EXPECT_EQ (read.getDeviceCode(), attribute == "devCode" ? c.number : 7) << what;
        EXPECT_EQ (read.getIndex(), attribute == "idx" ? c.number : 9) << what;
        EXPECT_EQ (read.getVersion(), attribute == "ver" ? "" : "1.00") << what;
        EXPECT_EQ (read.getName(), attribute == "name" ? "" : "Clean") << what;
        EXPECT_EQ (read.getDescription(), "") << what;
        EXPECT_EQ (bytesOf (*read.getRawData()), (Bytes{ 0xF0, 0x52, 0x00 })) << what;
    }

    // Without "desc" the record's earlier description does not stay either.
    auto patch = makePatchElement();
    patch->removeAttribute ("desc");
    addDataChild (*patch, "3", "f0,52,0");
    dori::KivPresetInfo read = makeFullRecord();
    ASSERT_TRUE (read.readFromXml (*patch).wasOk());
    EXPECT_EQ (read.getDescription(), "");
}

//==============================================================================
namespace
{
/** A pedal with three cells whose operations note whether the device lock was held when they were asked. */
class LockCheckingDevice : public dori::KivDevice
{
public:
    LockCheckingDevice()
        : KivDevice (nullptr, "Test pedal", 0x58)
    {
        deviceSubType = 0x03;
        firmwareVersion = "2.10";
        cells.add (makeBytes ({ 0xF0, 0x52, 0x00, 0x58, 0x28, 0xF7 }));
        // A null entry is a cell without a patch; the bytes on either side of it differ, so a read
        // of the wrong cell would show.
        cells.add (nullptr);
        cells.add (makeBytes ({ 0xF0, 0x01, 0xF7 }));
    }

    int getCellCount() const override { return 3; }

    juce::String getCellName (int cell) override
    {
        noteCall();
        return "Patch " + juce::String (cell);
    }

    juce::String getCellDescription (int cell) override
    {
        noteCall();
        return "About " + juce::String (cell);
    }

    // The call is noted before the base class is asked, so the lock must already be held when the
    // operation begins and not only while the bytes are copied.
    const std::shared_ptr<dori::KivRawPresetData>& getCellRawData (int cell) override
    {
        noteCall();
        return KivDevice::getCellRawData (cell);
    }

    // Reads the cell without noting a call, so the test's own access does not add to the count.
    std::shared_ptr<dori::KivRawPresetData> cellBytes (int cell) const { return cells[cell]; }

    int calls = 0;
    int callsWithoutLock = 0;

private:
    void noteCall()
    {
        // Another thread gets a recursive lock exactly when this thread does not hold it.
        std::atomic<bool> otherThreadGotIt{ false };
        std::thread other (
            [this, &otherThreadGotIt]
            {
                // tryEnter returns at once. A waiting enter would block on a lock held by the
                // thread that is itself waiting in join, and neither could go on.
                if (getLock().tryEnter())
                {
                    otherThreadGotIt = true;
                    getLock().exit();
                }
            });
        // Joining first makes the answer final and keeps the local flag alive for as long as the
        // other thread uses it.
        other.join();

        // The counters are plain ints because only the thread that made the call changes them; the
        // helper thread touches nothing but the flag.
        ++calls;

        if (otherThreadGotIt)
            ++callsWithoutLock;
    }
};
} // namespace

TEST (PatchRecordFromDevice, TakesModelCellNameDescriptionAndACopyOfTheBytesUnderTheDeviceLock)
{
    LockCheckingDevice device;
    dori::KivPresetInfo record;
    record.readFromDevice (&device, 2);

    EXPECT_EQ (record.getDeviceId(), 0x58);
    EXPECT_EQ (record.getDeviceCode(), 0x03);
    EXPECT_EQ (record.getVersion(), "2.10");
    EXPECT_EQ (record.getIndex(), 2);
    EXPECT_EQ (record.getName(), "Patch 2");
    EXPECT_EQ (record.getDescription(), "About 2");
    ASSERT_NE (record.getRawData(), nullptr);
    EXPECT_EQ (bytesOf (*record.getRawData()), (Bytes{ 0xF0, 0x01, 0xF7 }));

    // Reading the cells directly instead of asking the device would leave this count short.
    EXPECT_EQ (device.calls, 3) << "name, description and bytes come through the device's operations";
    EXPECT_EQ (device.callsWithoutLock, 0);

    // The cell's own object stays the device's: editing it later leaves the record alone.
    EXPECT_NE (record.getRawData(), device.cellBytes (2));
    // The write goes to the device's own object, so a record that shared it would now hold 0x7F as
    // its second byte.
    device.cellBytes (2)->set (1, 0x7F);
    EXPECT_EQ (bytesOf (*record.getRawData()), (Bytes{ 0xF0, 0x01, 0xF7 }));
}

TEST (PatchRecordFromDevice, HandsACellWithoutAPatchOverAsEmptyBytes)
{
    LockCheckingDevice device;

    // Cell 1 exists but holds null, 3 is one past the last cell and -1 lies before the first. The
    // index is stored as it was given, even outside the range.
    for (const int cell : { 1, 3, -1 })
    {
        dori::KivPresetInfo record;
        record.readFromDevice (&device, cell);

        EXPECT_EQ (record.getIndex(), cell);
        ASSERT_NE (record.getRawData(), nullptr) << cell;
        EXPECT_TRUE (record.getRawData()->isEmpty()) << cell;
    }
}

TEST (PatchRecordFromDevice, NoDeviceChangesNothing)
{
    dori::KivPresetInfo record = makeFullRecord();
    // The copy has bytes of its own, so a change to the record's array could not slip into the
    // expected values as well.
    const dori::KivPresetInfo before (record);

    record.readFromDevice (nullptr, 0);
    // Without a device the other arguments are ignored too: neither the cell, the texts nor the
    // bytes may reach the record.
    record.assign (nullptr, 1, "x", "y", makeBytes ({ 1 }));

    expectSameRecord (record, before);
}
