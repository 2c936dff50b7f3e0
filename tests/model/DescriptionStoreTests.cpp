/*
 * Checks the store of per-cell descriptions against a real file in the settings folder: setting
 * texts, loading, saving by tick, by call or on destruction, matching patches to known texts by
 * key, and sharing with other threads. The fixture empties the folder and creates the application
 * object, then makeStore builds a test device and a store on top of it. A store may write its file
 * when it is destroyed, so the tests control when that happens and read the file back to see the
 * result. The last test uses the store that the device itself owns.
 */
#include "common/app/BinResManager.h"
#include "editor/app/KivMain.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivRawPresetData.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include <sys/stat.h>

namespace
{

/** A pedal with a fixed number of cells whose names the test sets. */
class TestDevice : public dori::KivDevice
{
public:
    // The default name decides the file name the fixture expects, "Test Pedal.descr".
    explicit TestDevice (int count, const juce::String& name = "Test Pedal")
        : KivDevice (nullptr, name, 0x5a)
        , cellCount (count)
    {
    }

    // The store has to go here and not in the base destructor, where virtual calls no longer reach
    // this class and the names are already destroyed.
    ~TestDevice() override
    {
        // The store writes its file as it goes and asks for the device's name and lock to do so.
        descManager.reset();
    }

    int getCellCount() const override { return cellCount; }

    // Looking up a cell that has no name yet inserts an empty one, so even this read changes the
    // map and needs the lock.
    juce::String getCellName (int cell) override
    {
        const juce::ScopedLock sl (getLock());
        return names[cell];
    }

    // Name and bytes change under one lock, so a thread that also takes it never sees the new name
    // with the old bytes. An empty list gives a patch without bytes.
    void setPatch (int cell, const juce::String& name, std::initializer_list<juce::uint8> bytes)
    {
        const juce::ScopedLock sl (getLock());
        names[cell] = name;
        const std::vector<juce::uint8> data (bytes);
        setCellRawData (cell, std::make_shared<dori::KivRawPresetData> (data.data(), (int)data.size()));
    }

private:
    int cellCount;
    // Guarded by the device lock. Cells the test never named read as empty.
    std::map<int, juce::String> names;
};

/** The permission bits of the file itself (a link is not followed); -1 when there is none. */
int modeOf (const juce::File& file)
{
    struct stat info;
    // The mask drops the file type bits and keeps the permission bits, so the result compares
    // directly with a value such as 0600.
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

/** Each test gets the application object on an empty settings folder. */
class DescriptionStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder goes before the application object is created, so nothing left by an earlier
        // run is found.
        settingsFolder().deleteRecursively();
        dori::KivMain::getInstance();
    }

    void TearDown() override
    {
        // Destroying the store can write its file, so this comes before the folder is deleted.
        store.reset();
        dori::KivMain::deleteInstance();
        settingsFolder().deleteRecursively();
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }
    static juce::File descriptionsFile() { return settingsFolder().getChildFile ("Test Pedal.descr"); }
    // The name of the first copy kept of a file that could not be read; a further copy adds a
    // number to it.
    static juce::File keptFile() { return settingsFolder().getChildFile ("Test Pedal.descr.unreadable"); }

    static void writeFile (const juce::String& text)
    {
        settingsFolder().createDirectory();
        // The null argument keeps the line endings as given, so a test can compare the file with
        // the very text it passed in.
        ASSERT_TRUE (descriptionsFile().replaceWithText (text, false, false, nullptr));
    }

    /** The texts in the file by cell attribute, in file order. */
    static juce::StringPairArray readFile()
    {
        juce::StringPairArray texts;
        const auto list = juce::parseXMLIfTagMatches (descriptionsFile(), "desc_list");

        // A missing file, broken XML or another root tag leaves the array empty. If a cell appears
        // twice, the later text replaces the earlier one.
        if (list != nullptr)
            for (auto* entry : list->getChildIterator())
                texts.set (entry->getStringAttribute ("cell"), entry->getStringAttribute ("name"));

        return texts;
    }

    // The returned reference is valid until the next makeStore or store.reset(). Replacing an
    // earlier store can also write that store's file before the new one exists.
    dori::KivDescManager& makeStore (int cells = 100)
    {
        store.reset(); // a store never outlives its device
        device = std::make_unique<TestDevice> (cells);
        store = std::make_unique<dori::KivDescManager> (device.get());
        return *store;
    }

    // Declared before the store, so that it is destroyed after it.
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<dori::KivDescManager> store;
};

} // namespace

//==============================================================================
TEST_F (DescriptionStore, StartsWithOneEmptyTextPerCellAndTheSaveTimerRunning)
{
    auto& descriptions = makeStore (100);

    EXPECT_EQ (descriptions.getCellCount(), 100);
    EXPECT_FALSE (descriptions.isChanged());
    EXPECT_TRUE (descriptions.isTimerRunning());
    // In milliseconds: two minutes between ticks.
    EXPECT_EQ (descriptions.getTimerInterval(), 120000);
    EXPECT_EQ (descriptions.getDescriptionsFile(), descriptionsFile());
    EXPECT_FALSE (descriptionsFile().exists());
}

// With 100 cells the valid indexes run from 0 to 99, so 100 is the first one outside. A refused
// text must not raise the changed flag either, or the next tick would write for nothing.
TEST_F (DescriptionStore, KeepsTextsOnlyForCellsInsideTheDevice)
{
    auto& descriptions = makeStore (100);

    for (int cell : { -1, 100, 1000 })
    {
        descriptions.setDescription (cell, "outside");
        EXPECT_EQ (descriptions.getDescription (cell), "") << cell;
    }

    EXPECT_FALSE (descriptions.isChanged());

    descriptions.setDescription (0, "first");
    descriptions.setDescription (99, "last");
    EXPECT_EQ (descriptions.getDescription (0), "first");
    EXPECT_EQ (descriptions.getDescription (99), "last");
    EXPECT_TRUE (descriptions.isChanged());
}

//==============================================================================
TEST_F (DescriptionStore, TimerTickWritesOnlyAfterARealChange)
{
    auto& descriptions = makeStore (100);

    // The tick is called by hand, so the test needs neither a message loop nor a two-minute wait.
    descriptions.timerCallback();
    EXPECT_FALSE (descriptionsFile().exists());

    descriptions.setDescription (7, "Crunch for the bridge");
    descriptions.timerCallback();
    EXPECT_EQ (readFile()["7"], "Crunch for the bridge");
    EXPECT_FALSE (descriptions.isChanged());

    // Nothing changed since: the next tick leaves the disk alone.
    descriptionsFile().deleteFile();
    descriptions.timerCallback();
    EXPECT_FALSE (descriptionsFile().exists());
}

TEST_F (DescriptionStore, AChangeStaysPendingWhateverTextComesAfterIt)
{
    // The flag tells that a change took place, not that the text differs from the saved one.
    // "Lead" followed by an empty text ends where it began, yet the store stays changed and the
    // tick must write. Setting an equal text must not clear the flag.
    struct Case
    {
        const char* what;
        // Set in this order on one cell; the file must end up with the last one.
        juce::StringArray texts;
    };

    const Case cases[] = {
        { "the same text set twice", { "Lead", "Lead" } },
        { "a text set and then set back before the tick", { "Lead", "" } },
        { "a change followed by setting the text it already has", { "Lead", "Solo", "Solo" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& descriptions = makeStore (100);
        // The store of the round before wrote this file when it was destroyed. Only with it gone
        // does its presence further down prove that the tick wrote it.
        descriptionsFile().deleteFile();

        for (const auto& text : c.texts)
            descriptions.setDescription (3, text);

        EXPECT_TRUE (descriptions.isChanged());
        descriptions.timerCallback();
        ASSERT_TRUE (descriptionsFile().existsAsFile());
        EXPECT_EQ (readFile()["3"], c.texts[c.texts.size() - 1]);
        store.reset();
    }
}

TEST_F (DescriptionStore, TheRunningTimerSavesAChangeByItself)
{
    auto& descriptions = makeStore (10);
    descriptions.setDescription (2, "Ambient pad");

    // The framework's own interval setter stands in for the two minutes.
    descriptions.startTimer (10);
    // JUCE delivers timer callbacks on the message thread, so messages must be pumped for the tick
    // to happen at all.
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return descriptionsFile().existsAsFile(); }));
    EXPECT_EQ (readFile()["2"], "Ambient pad");
}

//==============================================================================
TEST_F (DescriptionStore, WritesOneEntryPerCellInCellOrderWithHexadecimalCells)
{
    auto& descriptions = makeStore (100);
    descriptions.setDescription (10, "Ten & <more> \"quoted\"");
    ASSERT_TRUE (descriptions.saveDescriptions());

    const auto text = descriptionsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<desc_list>\r\n"));
    // Taking out each CR LF pair leaves a line feed behind only if one stood without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("<desc cell=\"0\" name=\"\"/>"));

    const auto list = juce::parseXML (text);
    ASSERT_NE (list, nullptr);
    // The loop below uses entries by index without a null check, so a wrong count has to end the
    // test here.
    ASSERT_EQ (list->getNumChildElements(), 100);

    // Chosen around the steps of hexadecimal notation: 9 is the last plain digit, 10 becomes "a",
    // 16 becomes "10", and 99 is "63" because 6 * 16 + 3 = 99. The index is both the cell and the
    // entry's place in the list.
    const std::map<int, juce::String> cells = { { 0, "0" },  { 9, "9" },   { 10, "a" },
                                                { 15, "f" }, { 16, "10" }, { 99, "63" } };

    for (const auto& [index, attribute] : cells)
    {
        auto* entry = list->getChildElement (index);
        EXPECT_EQ (entry->getTagName(), "desc");
        EXPECT_EQ (entry->getAttributeName (0), "cell");
        EXPECT_EQ (entry->getAttributeName (1), "name");
        EXPECT_EQ (entry->getStringAttribute ("cell"), attribute);
    }

    // The parser undoes the escapes, so the text comes back unchanged only if its special
    // characters were escaped when written.
    EXPECT_EQ (list->getChildElement (10)->getStringAttribute ("name"), "Ten & <more> \"quoted\"");
}

TEST_F (DescriptionStore, DestroyingTheStoreWritesTheFileEvenWhenNothingChanged)
{
    makeStore (100);
    // Unlike a tick, the destructor does not depend on the changed flag here: no text was set, and
    // the file still gets an entry for each of the 100 cells.
    store.reset();

    const auto texts = readFile();
    EXPECT_EQ (texts.size(), 100);
    EXPECT_EQ (texts["63"], "");
}

// Without cells, index 0 is already outside. An explicit save answers false, and the destructor
// leaves no file either.
TEST_F (DescriptionStore, ADeviceWithoutCellsNeverWritesAFile)
{
    auto& descriptions = makeStore (0);

    descriptions.setDescription (0, "nowhere");
    EXPECT_FALSE (descriptions.saveDescriptions());
    store.reset();

    EXPECT_FALSE (descriptionsFile().exists());
}

TEST_F (DescriptionStore, AFailedWriteKeepsTheChangeForTheNextTick)
{
    auto& descriptions = makeStore (10);
    descriptions.setDescription (1, "Kept");

    // A folder where the file should be: the writer cannot put the file in place.
    ASSERT_TRUE (descriptionsFile().createDirectory().wasOk());
    // The failed write must neither clear the flag nor replace the folder in its way.
    descriptions.timerCallback();
    EXPECT_TRUE (descriptions.isChanged());
    EXPECT_TRUE (descriptionsFile().isDirectory());

    descriptionsFile().deleteRecursively();
    // No text was set in between, so this tick writes only because the flag survived the failure.
    descriptions.timerCallback();
    EXPECT_FALSE (descriptions.isChanged());
    EXPECT_EQ (readFile()["1"], "Kept");
}

//==============================================================================
TEST_F (DescriptionStore, LoadsTrimmedTextsForCellsInsideTheDevice)
{
    auto& descriptions = makeStore (100);
    descriptions.setDescription (5, "Replaced by the file");
    descriptions.setDescription (6, "Not in the file");
    // Saving settles both changes, so the last check of this test shows that loading does not
    // count as a change.
    ASSERT_TRUE (descriptions.saveDescriptions());

    // Cells are read as hexadecimal: "a" is 10, "63" is 99, and "ff" is 255, outside the device.
    // The blank text of cell 5 is trimmed to nothing and still replaces the old one, while cell 6,
    // which the file leaves out, keeps its text. An element with another tag is passed over.
    writeFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<desc_list>\n"
               "  <desc cell=\"0\" name=\"  Clean  \"/>\n"
               "  <desc cell=\"a\" name=\"Cell ten\"/>\n"
               "  <desc cell=\"63\" name=\"Last\"/>\n"
               "  <desc cell=\"5\" name=\"   \"/>\n"
               "  <desc cell=\"ff\" name=\"Beyond\"/>\n"
               "  <other cell=\"1\" name=\"Not an entry\"/>\n"
               "</desc_list>\n");

    ASSERT_TRUE (descriptions.loadDescriptions());
    EXPECT_EQ (descriptions.getDescription (0), "Clean");
    EXPECT_EQ (descriptions.getDescription (10), "Cell ten");
    EXPECT_EQ (descriptions.getDescription (99), "Last");
    EXPECT_EQ (descriptions.getDescription (5), "");
    EXPECT_EQ (descriptions.getDescription (1), "");
    EXPECT_EQ (descriptions.getDescription (6), "Not in the file");
    EXPECT_FALSE (descriptions.isChanged());
}

TEST_F (DescriptionStore, ReadsTagNamesWhateverTheirCase)
{
    auto& descriptions = makeStore (10);
    // Known texts are found by a key made from a patch's name and bytes, so the cell needs a patch
    // before its uid can be built.
    device->setPatch (0, "Clean", { 0xf0, 0x52, 0xf7 });
    const auto uid =
        juce::String::toHexString (dori::KivDescManager::makePatchKey ("Clean", device->getCellRawData (0)));

    descriptions.addKnownDescriptions ("<DESC_LIST><Desc uid=\"" + uid + "\" name=\"Known\"/></DESC_LIST>");
    // This call brings the known text into the cell; adding the list comes first.
    descriptions.updateCellDescription (0);
    EXPECT_EQ (descriptions.getDescription (0), "Known");

    writeFile ("<Desc_List><DESC cell=\"2\" name=\"Loaded\"/></Desc_List>");
    EXPECT_TRUE (descriptions.loadDescriptions());
    EXPECT_EQ (descriptions.getDescription (2), "Loaded");
}

TEST_F (DescriptionStore, ASavedStoreLoadsBackIntoANewOne)
{
    {
        auto& descriptions = makeStore (100);
        descriptions.setDescription (0, "Warm clean");
        // The literal is split because a hexadecimal escape takes in every hex digit that follows,
        // and the "be" after \x9c would be read as part of it.
        descriptions.setDescription (42, juce::String::fromUTF8 ("\xc3\x9c"
                                                                 "ber-fuzz \xe2\x80\x94 tape delay"));
        // No explicit save: the destructor writes the file that the second store loads.
        store.reset();
    }

    auto& descriptions = makeStore (100);
    ASSERT_TRUE (descriptions.loadDescriptions());
    EXPECT_EQ (descriptions.getDescription (0), "Warm clean");
    EXPECT_EQ (descriptions.getDescription (42), juce::String::fromUTF8 ("\xc3\x9c"
                                                                         "ber-fuzz \xe2\x80\x94 tape delay"));
}

TEST_F (DescriptionStore, AnUnreadableFileOfWhichNoCopyCouldBeKeptIsNeverWrittenOverEvenByARealChange)
{
    const juce::String notes = "these are my notes\n";
    writeFile (notes);

    auto& descriptions = makeStore (100);
    {
        // No file may grow: the copy beside the unreadable one cannot be written, even by root.
        const test::FileSizeLimit nothing (0);
        EXPECT_FALSE (descriptions.loadDescriptions());
    }

    // The size limit ended with its block, so from here on it is the store that refuses to write,
    // by tick, by call and on destruction.
    EXPECT_FALSE (keptFile().exists());
    descriptions.setDescription (4, "A real change");
    descriptions.timerCallback();
    EXPECT_FALSE (descriptions.saveDescriptions());
    store.reset();

    EXPECT_EQ (descriptionsFile().loadFileAsString(), notes);
    // Only the notes remain: neither a partial copy nor a temporary file was left behind.
    EXPECT_EQ (settingsFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (DescriptionStore, AnUnusableFileChangesNothingAndIsNotWrittenOverUntilARealChange)
{
    struct Case
    {
        const char* what;
        const char* content;
    };

    const Case cases[] = {
        { "not XML at all", "these are my notes\n" },
        { "an empty file", "" },
        { "another document", "<?xml version=\"1.0\"?>\n<patches><desc cell=\"0\" name=\"x\"/></patches>\n" },
        { "a list cut off in the middle", "<desc_list>\n<desc cell=\"0\" name=\"Cut\"/>\n<desc cell=\"1\" na" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes the copy of the case before, so that this case's copy gets the plain name and
        // not a numbered one.
        keptFile().deleteFile();

        auto& descriptions = makeStore (100);
        descriptions.setDescription (0, "Before loading");
        // Leaves the store with a saved text and no pending change before its file is replaced by
        // an unusable one.
        descriptions.saveDescriptions();
        writeFile (c.content);

        EXPECT_FALSE (descriptions.loadDescriptions());
        EXPECT_EQ (descriptions.getDescription (0), "Before loading");
        // The copy is made during the failed load, before any write could replace the original.
        EXPECT_EQ (keptFile().loadFileAsString(), c.content);

        // Nothing changed since the load: neither a tick, a save nor the end of the store replaces the file.
        descriptions.timerCallback();
        EXPECT_FALSE (descriptions.saveDescriptions());
        store.reset();
        EXPECT_EQ (descriptionsFile().loadFileAsString(), c.content);

        // A second store meets the same unusable file. Its content is already kept, so a real
        // change may now replace the file, and the copy must still hold the old content
        // afterwards.
        auto& next = makeStore (100);
        EXPECT_FALSE (next.loadDescriptions());
        next.setDescription (4, "A real change");
        next.timerCallback();
        EXPECT_EQ (readFile()["4"], "A real change");
        EXPECT_EQ (keptFile().loadFileAsString(), c.content);
        store.reset();
    }
}

TEST_F (DescriptionStore, KeepsASecondUnusableFileBesideTheFirstCopyWithoutReplacingIt)
{
    const juce::StringArray broken{ "my notes, the first time\n", "<desc_list>\n<desc cell=\"0\" na" };

    for (const auto& text : broken)
    {
        writeFile (text);
        auto& descriptions = makeStore (100);
        EXPECT_FALSE (descriptions.loadDescriptions());
        // Nothing was changed, so the destructor leaves the broken file alone; the next round
        // replaces it with another one.
        store.reset();
    }

    EXPECT_EQ (keptFile().loadFileAsString(), broken[0]);
    // The number follows the whole name of the first copy: "Test Pedal.descr.unreadable.2".
    EXPECT_EQ (keptFile().getSiblingFile (keptFile().getFileName() + ".2").loadFileAsString(), broken[1]);
}

TEST_F (DescriptionStore, TheFileAndTheCopyOfAnUnreadableOneAreTheUsersAlone)
{
    auto& descriptions = makeStore (100);
    descriptions.setDescription (3, "My own notes");
    ASSERT_TRUE (descriptions.saveDescriptions());
    EXPECT_EQ (modeOf (descriptionsFile()), 0600);

    // A file an earlier version left readable by everyone is tightened at the next write.
    ASSERT_EQ (chmod (descriptionsFile().getFullPathName().toRawUTF8(), 0644), 0);
    descriptions.setDescription (4, "More notes");
    ASSERT_TRUE (descriptions.saveDescriptions());
    EXPECT_EQ (modeOf (descriptionsFile()), 0600);
    // The old store must be gone before the unreadable text is put down. Otherwise makeStore would
    // destroy it afterwards, and its last write would replace that text.
    store.reset();

    writeFile ("my notes in a form the store cannot read\n");
    auto& next = makeStore (100);
    EXPECT_FALSE (next.loadDescriptions());
    ASSERT_TRUE (keptFile().existsAsFile());
    EXPECT_EQ (modeOf (keptFile()), 0600);
}

TEST_F (DescriptionStore, AMissingFileLoadsNothing)
{
    auto& descriptions = makeStore (100);

    EXPECT_FALSE (descriptions.loadDescriptions());
    // A missing file is not an unreadable one: there is nothing to copy, and later writes are not
    // held back.
    EXPECT_FALSE (keptFile().exists());
    store.reset();

    // No file was there to keep: the end of the store writes as usual.
    EXPECT_EQ (readFile().size(), 100);
}

//==============================================================================
TEST (PatchKey, JoinsTheNameHashAndTheCrcOfTheBytes)
{
    // Takes the characters without the terminating zero, which would otherwise change the CRC.
    const auto bytes = [] (const char* text)
    { return std::make_shared<dori::KivRawPresetData> ((const juce::uint8*)text, (int)strlen (text)); };

    // CRC-32/MPEG-2 of "123456789" is 0376e6e7; the text hash of "A" is 65, of "" is 0.
    EXPECT_EQ (dori::KivDescManager::makePatchKey ("A", bytes ("123456789")), 0x000000410376e6e7LL);
    // The name hash fills the upper 32 bits and the CRC the lower 32. For "A" the hash 65 is 0x41,
    // which stands above 0376e6e7; an empty name leaves the CRC alone.
    EXPECT_EQ (dori::KivDescManager::makePatchKey ("", bytes ("123456789")), 0x000000000376e6e7LL);

    // A hash with its top bit set stays an unsigned pattern in the upper half.
    const auto name = juce::String ("Heavy Crunch Lead");
    // Unsigned types keep the bits of a negative hash as they are, and the shift leaves the lower
    // half free for the CRC. The key as a whole may come out negative.
    const auto expected = (juce::int64) (((juce::uint64) (juce::uint32)name.hashCode() << 32) | 0x0376e6e7u);
    EXPECT_EQ (dori::KivDescManager::makePatchKey (name, bytes ("123456789")), expected);

    // A missing data object and one without bytes both give key 0.
    EXPECT_EQ (dori::KivDescManager::makePatchKey ("A", nullptr), 0);
    EXPECT_EQ (dori::KivDescManager::makePatchKey ("A", std::make_shared<dori::KivRawPresetData>()), 0);
}

TEST_F (DescriptionStore, AFactoryPatchGetsItsBuiltInDescription)
{
    auto& descriptions = makeStore (100);
    // Cell 0 is the reference. Cell 1 differs from it only in the name and cell 2 only in one
    // byte, while cell 4 has a name but no bytes and cell 5 is never set.
    device->setPatch (0, "Clean", { 0xf0, 0x52, 0x00, 0x63, 0x28, 0xf7 });
    device->setPatch (1, "Clean!", { 0xf0, 0x52, 0x00, 0x63, 0x28, 0xf7 });
    device->setPatch (2, "Clean", { 0xf0, 0x52, 0x00, 0x63, 0x29, 0xf7 });
    device->setPatch (3, "Twice", { 0x01 });
    device->setPatch (4, "Empty", {});

    // Builds the uid as the lists write it, in hexadecimal, from what the device holds now.
    const auto key = [this] (int cell)
    {
        return juce::String::toHexString (
            dori::KivDescManager::makePatchKey (device->getCellName (cell), device->getCellRawData (cell)));
    };

    // Besides the plain match, the list names cell 3 twice, where the later text wins. It also has
    // an entry with uid 0, the key of a cell without bytes, which must match none of them, and a
    // blank text for cell 1.
    descriptions.addKnownDescriptions ("<desc_list>"
                                       "<desc uid=\"" +
                                       key (0) +
                                       "\" name=\"  Factory clean  \"/>"
                                       "<desc uid=\"" +
                                       key (3) +
                                       "\" name=\"Earlier\"/>"
                                       "<desc uid=\"" +
                                       key (3) +
                                       "\" name=\"Later\"/>"
                                       "<desc uid=\"0\" name=\"No patch\"/>"
                                       "<desc uid=\"" +
                                       key (1) +
                                       "\" name=\"   \"/>"
                                       "</desc_list>");

    for (int cell = 0; cell < 6; ++cell)
        descriptions.updateCellDescription (cell);

    EXPECT_EQ (descriptions.getDescription (0), "Factory clean");
    EXPECT_EQ (descriptions.getDescription (1), "") << "a renamed factory patch has another key";
    EXPECT_EQ (descriptions.getDescription (2), "") << "changed bytes give another key";
    EXPECT_EQ (descriptions.getDescription (3), "Later");
    EXPECT_EQ (descriptions.getDescription (4), "") << "a cell without bytes never matches";
    EXPECT_EQ (descriptions.getDescription (5), "") << "a cell without a patch never matches";
    // Texts that come from the known lists do not count as changes, so they alone cause no write
    // at a tick.
    EXPECT_FALSE (descriptions.isChanged());

    // Indexes just outside both ends; the test asks only that the calls return.
    descriptions.updateCellDescription (-1);
    descriptions.updateCellDescription (100);
}

TEST_F (DescriptionStore, AListThatIsNoDescriptionListAddsNothing)
{
    auto& descriptions = makeStore (10);
    device->setPatch (0, "Clean", { 0xf0, 0x52, 0xf7 });
    // The uid really belongs to the patch in cell 0, so an empty description means that the list
    // was refused, not that the key failed to match.
    const auto uid =
        juce::String::toHexString (dori::KivDescManager::makePatchKey ("Clean", device->getCellRawData (0)));

    // The last item is wrapped in juce::String because the items of a braced list in a range loop
    // must share one type.
    for (const auto& text : { "<patches><desc uid=\"" + uid + "\" name=\"Wrong root\"/></patches>",
                              "<desc_list><desc uid=\"" + uid + "\" name=\"Cut off", juce::String ("not XML") })
    {
        descriptions.addKnownDescriptions (text);
        descriptions.updateCellDescription (0);
        EXPECT_EQ (descriptions.getDescription (0), "") << text;
    }
}

TEST_F (DescriptionStore, TheBuiltInListsAreDescriptionListsOfWellFormedEntries)
{
    for (int id = 44; id <= 47; ++id)
    {
        SCOPED_TRACE (id);
        const auto list = juce::parseXML (cmn::BinResManager::getString (id));
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getTagName(), "desc_list");

        for (auto* entry : list->getChildIterator())
        {
            const auto uid = entry->getStringAttribute ("uid");
            EXPECT_EQ (entry->getTagName(), "desc");
            // Hexadecimal without leading zeros: 64 bits give at most 16 digits. The CRC takes the
            // lower eight, so a length of 11 leaves three for the name hash.
            EXPECT_TRUE (uid.length() >= 11 && uid.length() <= 16 && uid.containsOnly ("0123456789abcdef")) << uid;
            EXPECT_TRUE (entry->getStringAttribute ("name").trim().isNotEmpty()) << uid;
        }

        auto& descriptions = makeStore (10);
        descriptions.addKnownDescriptions (cmn::BinResManager::getString (id));
        EXPECT_FALSE (descriptions.isChanged());
        store.reset();
    }
}

//==============================================================================
TEST_F (DescriptionStore, ASaveTakesItsCopyOfTheTextsUnderTheDeviceLock)
{
    auto& descriptions = makeStore (100);
    descriptions.setDescription (0, "old");
    descriptions.setDescription (1, "old");

    // Raised by the worker once it holds the lock and has made the first of its two changes.
    std::atomic<bool> holding{ false };

    // A worker changes two cells as one step under the device lock, slowly.
    std::thread worker (
        [&]
        {
            const juce::ScopedLock sl (device->getLock());
            descriptions.setDescription (0, "new");
            holding = true;
            juce::Thread::sleep (300);
            descriptions.setDescription (1, "new");
        });

    // Without this wait the save could run before the worker had the lock, and the test would
    // prove nothing.
    while (! holding)
        juce::Thread::sleep (1);

    // Has to wait here until the worker lets go of the lock. A copy taken without it would hold
    // "new" for cell 0 and "old" for cell 1.
    descriptions.saveDescriptions();
    worker.join();

    const auto texts = readFile();
    EXPECT_EQ (texts["0"], "new");
    EXPECT_EQ (texts["1"], "new") << "the save read the texts while the worker was between its two changes";
}

TEST_F (DescriptionStore, AChangeMadeWhileTheFileIsBeingWrittenStaysPending)
{
    auto& descriptions = makeStore (100);
    settingsFolder().createDirectory();

    // Several rounds give the worker more chances to hit the short time in which the file is being
    // written.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        descriptions.setDescription (0, "written " + juce::String (round));

        // Ends the worker's loop when the save is over before it has seen the temporary file.
        std::atomic<bool> saved{ false };
        std::atomic<bool> changedDuringWrite{ false };

        // The writer's temporary file beside the target shows that the copy is taken and the write under way.
        std::thread worker (
            [&]
            {
                // Polls without sleeping, since the temporary file exists only briefly.
                while (! saved)
                {
                    if (settingsFolder().getNumberOfChildFiles (juce::File::findFiles, "*_temp*") > 0)
                    {
                        descriptions.setDescription (1, "pending " + juce::String (round));
                        changedDuringWrite = true;
                        return;
                    }
                }
            });

        EXPECT_TRUE (descriptions.saveDescriptions());
        saved = true;
        worker.join();

        // When the write was too quick for the worker, the change is made now, so the checks below
        // hold in either case.
        if (! changedDuringWrite)
            descriptions.setDescription (1, "pending " + juce::String (round));

        // The save must not clear the flag for a change that its copy does not contain; otherwise
        // the tick below would skip the write and the text would be lost.
        EXPECT_TRUE (descriptions.isChanged());
        descriptions.timerCallback();
        EXPECT_EQ (readFile()["1"], "pending " + juce::String (round));
    }
}

TEST_F (DescriptionStore, WorkersMayChangeTextsWhileTheTimerSaves)
{
    auto& descriptions = makeStore (100);
    std::atomic<bool> stop{ false };

    std::thread worker (
        [&]
        {
            for (int i = 0; ! stop; ++i)
            {
                // The worker lets go of the lock after each change, which gives the ticks of the
                // main thread a chance to take their copies in between.
                const juce::ScopedLock sl (device->getLock());
                descriptions.setDescription (i % 100, "Text " + juce::String (i));
            }
        });

    for (int i = 0; i < 50; ++i)
        descriptions.timerCallback();

    stop = true;
    worker.join();

    // The last change may have come after the last write: it is still pending, never lost.
    descriptions.timerCallback();
    EXPECT_FALSE (descriptions.isChanged());
    const auto texts = readFile();

    // The worker has ended, so memory and file can be compared cell by cell; the file names the
    // cells in hexadecimal.
    for (int cell = 0; cell < 100; ++cell)
        EXPECT_EQ (texts[juce::String::toHexString (cell)], descriptions.getDescription (cell));
}

//==============================================================================
TEST_F (DescriptionStore, TheDeviceKeepsItsDescriptionsInItsStore)
{
    // Uses the device alone, without makeStore, so the fixture's own store stays empty and does
    // not write to the same file.
    device = std::make_unique<TestDevice> (100);

    EXPECT_EQ (device->getCellDescription (3), "");
    device->setCellDescription (3, "Through the device");
    device->setCellDescription (100, "Outside");

    ASSERT_NE (device->getDescManager(), nullptr);
    EXPECT_EQ (device->getDescManager()->getDescription (3), "Through the device");
    EXPECT_EQ (device->getCellDescription (3), "Through the device");
    EXPECT_EQ (device->getCellDescription (100), "");

    // The destructor of the device ends its store, which writes the file without any tick.
    device.reset();
    EXPECT_EQ (readFile()["3"], "Through the device");
}
