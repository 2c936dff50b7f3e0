#include "tests/model/FileManagerFixture.h"

#include "common/app/Version.h"
#include "common/base/SafeFileWriter.h"
#include "tests/files/ContextProbe.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TimingTry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <vector>

namespace
{

using namespace test;

/** An unopened D1Uva whose current cell the test chooses. */
class LooseD1Uva : public test::ClassicTestDevice<dori::DoriD1Uva>
{
public:
    LooseD1Uva()
        : ClassicTestDevice (nullptr, "Vora D1Uva")
    {
        setFirmware ("1.30");
        makeCellList();
    }

    void setCurrent (int cell) { currentCell = cell; }
};

/** The one entry's data, and the archive's entry names, from a container file. */
struct OpenedContainer
{
    explicit OpenedContainer (const juce::File& file)
    {
        file.loadFileAsData (bytes);

        if (bytes.getSize() < 4)
            return;

        juce::ZipFile zip (
            new juce::MemoryInputStream (static_cast<const char*> (bytes.getData()) + 4, bytes.getSize() - 4, true),
            true);

        for (int i = 0; i < zip.getNumEntries(); ++i)
            entryNames.add (zip.getEntry (i)->filename);

        if (std::unique_ptr<juce::InputStream> entry{ zip.createStreamForEntry (0) })
            entry->readIntoMemoryBlock (entryData);
    }

    juce::MemoryBlock bytes;
    juce::StringArray entryNames;
    juce::MemoryBlock entryData;
};

void writeHandMadeContainer (const juce::File& file, const juce::String& entryName, const juce::String& text)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 4, entryName,
                      juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    out.writeInt (0x65);
    builder.writeToStream (out, nullptr);
    file.replaceWithData (out.getData(), out.getDataSize());
}

/** A container whose document entry reads well, beside a second entry whose name is not UTF-8 (a byte of
    Latin-1, as an archiver of another system may write it).
*/
void writeContainerWithALatin1Name (const juce::File& file, const juce::String& text)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 4, "Corvane.data",
                      juce::Time::getCurrentTime());
    builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 0, "notes-X.txt", juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    out.writeInt (0x65);
    builder.writeToStream (out, nullptr);

    // The name stands in the entry's own header and in the directory: both get the byte.
    juce::MemoryBlock block (out.getData(), out.getDataSize());
    auto* bytes = static_cast<char*> (block.getData());

    for (size_t i = 0; i + 11 <= block.getSize(); ++i)
        if (std::memcmp (bytes + i, "notes-X.txt", 11) == 0)
            bytes[i + 6] = (char)0xE9;

    file.replaceWithData (block.getData(), block.getSize());
}

} // namespace

//==============================================================================
TEST_F (FileManager, IsMadeOnceByItsDeviceOnFirstUse)
{
    openFilledR1ad();
    auto* first = r1ad->getFileManager();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (r1ad->getFileManager(), first);
    EXPECT_EQ (first->getDevice(), r1ad.get());
}

TEST_F (FileManager, BacksUpAnR1adAsItsDeviceIdThenAnArchiveOfOnePatchesDocumentWithEveryCell)
{
    openFilledR1ad();
    chosen = folder.getChildFile ("whole.R1ad_Backup");

    files().createDeviceBackup();

    const OpenedContainer container (chosen);
    ASSERT_GE (container.bytes.getSize(), 8u);
    const auto* head = static_cast<const juce::uint8*> (container.bytes.getData());
    EXPECT_EQ (juce::String::toHexString (head, 8), "65 00 00 00 50 4b 03 04");
    EXPECT_EQ (container.entryNames, juce::StringArray ("Corvane.data"));

    // The entry is the text and one zero byte after it.
    ASSERT_GT (container.entryData.getSize(), 0u);
    EXPECT_EQ (container.entryData[container.entryData.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (container.entryData.getData()),
                                              (int)container.entryData.getSize() - 1);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Patches");
    EXPECT_EQ (root->getIntAttribute ("ver"), 1);
    ASSERT_EQ (root->getNumChildElements(), 100);

    int cell = 0;

    for (auto* patch : root->getChildIterator())
    {
        EXPECT_EQ (patch->getTagName(), "patch");
        auto* data = patch->getChildByName ("data");
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (
            data->getStringAttribute ("hash"),
            juce::String::toHexString (dori::KivPresetInfo::calculateDumpHash (data->getStringAttribute ("dump"))));

        dori::KivPresetInfo record;
        ASSERT_TRUE (record.readFromXml (*patch).wasOk()) << "cell " << cell;
        EXPECT_EQ (record.getIndex(), cell);
        EXPECT_EQ (bytesOf (record.getRawData()), cellBytes (*r1ad, cell)) << "cell " << cell;
        ++cell;
    }

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_FALSE (messages[0].first);
    EXPECT_EQ (messages[0].second, "The backup \"whole\" is complete.");
}

TEST_F (FileManager, SavesTheSettingsAfterABackupThroughTheProgramsOwnSave)
{
    openFilledR1ad();
    chosen = folder.getChildFile ("saved.R1ad_Backup");

    // The program's own save writes through the safe writer; the framework's would write past it.
    struct SavingApp : public test::TestApp
    {
        void saveSettings() override
        {
            ++saves;
            TestApp::saveSettings();
        }

        int saves = 0;
    };

    auto* program = cmn::AppBase::getInstanceWithoutCreating();

    {
        SavingApp app;
        app.getSettings()->setValue ("some.change", "to save");
        ASSERT_TRUE (app.getSettings()->needsToBeSaved());

        files().createDeviceBackup();

        EXPECT_TRUE (chosen.existsAsFile());
        EXPECT_EQ (app.saves, 1);
        EXPECT_FALSE (app.getSettings()->needsToBeSaved());
    }

    // The program's application object, which the test stood in for, is the one again.
    test::TestApp::restoreInstance (program);
}

TEST_F (FileManager, WritesNoBackupWhileACellHoldsNoWholePatch)
{
    openFilledR1ad();
    chosen = folder.getChildFile ("partial.R1ad_Backup");

    // Cell 5 holds a message cut short, or nothing at all: the backup would not be the pedal's.
    auto shortened = cellBytes (*r1ad, 5);
    shortened.removeSection (shortened.getSize() - 11, 10);

    for (const auto& bytes : { shortened, juce::MemoryBlock() })
    {
        storeCell (*r1ad, 5,
                   std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                             (int)bytes.getSize()));
        messages.clear();

        files().createDeviceBackup();

        EXPECT_FALSE (chosen.exists()) << bytes.getSize();
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_TRUE (messages[0].first);
        EXPECT_EQ (messages[0].second, "No backup was written: the patch of cell \"A5\" was not read correctly from "
                                       "the pedal. Connect the pedal again to read it anew.");
    }
}

TEST_F (FileManager, ProposesTheBackupNameAndTheRightPatternsToEachChooser)
{
    openFilledR1ad();
    r1ad->setDeviceName ("Pedal 1.2");

    files().createDeviceBackup();
    files().importCurrentPatchFromFile();
    files().exportCurrentPatchToFile();

    ASSERT_EQ (requests.size(), 3u);
    EXPECT_FALSE (requests[0].open);
    EXPECT_TRUE (requests[0].backup);
    EXPECT_EQ (requests[0].patterns, "*.R1ad_Backup;");
    EXPECT_TRUE (requests[0].startLocation.getFileName().startsWith ("'Pedal 1-2' "));
    EXPECT_TRUE (requests[0].startLocation.getFileName().endsWith (".R1ad_Backup"));

    EXPECT_TRUE (requests[1].open);
    EXPECT_EQ (requests[1].patterns, "*.R1ad;*.D1Uva;*.R1ad;");

    EXPECT_FALSE (requests[2].open);
    EXPECT_EQ (requests[2].patterns, "*.R1ad;");
    const auto shownName = r1ad->getCellName (r1ad->getCurrentCell()).trim();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (requests[2].startLocation, shownName.isEmpty() ? documents : documents.getChildFile (shownName));

    // Nothing chosen: no file, no message.
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (FileManager, MakesLegalNamesAndBackupNamesFromTheTemplate)
{
    EXPECT_EQ (dori::KivFileManager::makeLegalFileName ("a.b/c\\d:e%f&g*h?i j"), "a-b-c-d-e-f-g-h-i j");
    EXPECT_EQ (dori::KivFileManager::makeLegalFileName ("plain name"), "plain name");
    EXPECT_EQ (dori::KivFileManager::defaultBackupNameTemplate, "'%dev' %d-%b-%Y %I-%M %p");

    openFilledR1ad();
    const juce::Time time (2026, 11, 10, 15, 7, 0, 0, true);

    struct Case
    {
        const char* deviceName;
        const char* nameTemplate;
        const char* expected;
    };

    for (const auto& c : { Case{ "Pedal 2", "'%dev' %d-%b-%Y %I-%M %p", "'Pedal 2' 10-Dec-2026 03-07 PM" },
                           Case{ "Pedal 1.2", "%dev", "Pedal 1-2" }, Case{ "Pedal 2", "%Y/%m/%d", "2026-12-10" },
                           Case{ "Pedal 2", "", "" } })
    {
        r1ad->setDeviceName (c.deviceName);
        EXPECT_EQ (files().makeBackupFileName (c.nameTemplate, time), c.expected) << c.nameTemplate;
    }

    EXPECT_EQ (files().getBackupFileExtension(), "R1ad_Backup");
    EXPECT_EQ (files().makeProposedBackupFileName (time), "'Pedal 2' 10-Dec-2026 03-07 PM.R1ad_Backup");
}

TEST_F (FileManager, AddsOnePatchElementPerRecordAfterWhatTheRootAlreadyHolds)
{
    openFilledR1ad();
    const auto all = recordsOfAllCells();

    juce::XmlElement root ("Patches");
    root.createNewChildElement ("kept");
    dori::KivFileManager::addPatchElements (root, { all[3], all[7] });

    ASSERT_EQ (root.getNumChildElements(), 3);
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "kept");

    int n = 1;

    for (const int cell : { 3, 7 })
    {
        auto* patch = root.getChildElement (n++);
        ASSERT_EQ (patch->getTagName(), "patch");
        dori::KivPresetInfo record;
        ASSERT_TRUE (record.readFromXml (*patch).wasOk()) << "cell " << cell;
        EXPECT_EQ (record.getName(), "Cell " + juce::String (cell));
        EXPECT_EQ (bytesOf (record.getRawData()), cellBytes (*r1ad, cell));
    }
}

TEST (FileManagerVersion, TurnsAVersionIntoMajorTimesAHundredPlusMinorTimesTenPlusTheBuild)
{
    struct Case
    {
        const char* version;
        int expected;
    };

    // A build of two digits counts in tens: 2.5.12 lies between 2.5.1 and 2.5.2.
    for (const auto& c : { Case{ "2.5.12", 251 }, Case{ "2.5.3", 253 }, Case{ "1.0.0", 100 }, Case{ "3.1.99", 319 },
                           Case{ "3.1.10", 311 }, Case{ "4,3,1", 431 }, Case{ "7", 700 } })
        EXPECT_EQ (dori::KivFileManager::makeVersionNumber (cmn::Version (c.version)), c.expected) << c.version;
}

TEST_F (FileManager, ReadsBackTheRecordsItWrote)
{
    openFilledR1ad();
    const auto file = writeBackup (recordsOfAllCells());

    PresetList list;
    ASSERT_TRUE (read (file, list, false).wasOk());
    ASSERT_EQ (list.size(), 100u);
    EXPECT_EQ (list[42]->getName(), "Cell 42");
    EXPECT_EQ (bytesOf (list[42]->getRawData()), cellBytes (*r1ad, 42));

    // Without an extension the container is read all the same; an empty list is a document without children.
    const auto bare = writeBackup ({ list[3] }, "no_extension");
    const auto empty = writeBackup ({}, "empty.R1ad");
    PresetList again;
    EXPECT_TRUE (read (bare, again).wasOk());
    EXPECT_TRUE (read (empty, again).wasOk());
    ASSERT_EQ (again.size(), 1u);
    EXPECT_EQ (again[0]->getName(), "Cell 3");
    EXPECT_TRUE (files().isPresetFile (bare.getFullPathName()));
    EXPECT_FALSE (files().isPresetFile (folder.getChildFile ("missing.R1ad").getFullPathName()));
}

namespace
{

/** The date and time an archive's entry carries in the format's own fields (seconds in steps of two), local time. */
struct DosTime
{
    int year, month, day, hours, minutes, seconds;

    static DosTime of (const char* fields)
    {
        const auto time = (int)juce::ByteOrder::littleEndianShort (fields);
        const auto date = (int)juce::ByteOrder::littleEndianShort (fields + 2);
        return { 1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2 };
    }

    /** Out of range when the fields hold no valid time (sixty seconds and more, sixty minutes). */
    bool isValid() const { return month >= 1 && month <= 12 && day >= 1 && hours < 24 && minutes < 60 && seconds < 60; }

    juce::Time toTime() const { return juce::Time (year, month - 1, day, hours, minutes, seconds, 0, true); }

    std::string text() const
    {
        return juce::String::formatted ("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hours, minutes, seconds)
            .toStdString();
    }
};

/** The entry's fields as both places of the archive state them: its own header, and the central directory. */
std::pair<DosTime, DosTime> dosTimesOf (const juce::MemoryBlock& archive)
{
    const auto* bytes = static_cast<const char*> (archive.getData());
    const auto size = archive.getSize();
    EXPECT_GE (size, 30u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x04034b50u);
    size_t directory = 0;

    for (size_t i = 30; i + 46 <= size && directory == 0; ++i)
        if (juce::ByteOrder::littleEndianInt (bytes + i) == 0x02014b50u)
            directory = i;

    EXPECT_NE (directory, 0u);
    return { DosTime::of (bytes + 10), DosTime::of (bytes + directory + 12) };
}

juce::MemoryBlock archiveWrittenAt (juce::Time time)
{
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream ("x", 1, true), 4, "Corvane.data", time);
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

} // namespace

// The format keeps an entry's seconds halved in five bits: stored whole, a file written at hh:mm:24 read as hh:mm:48,
// one at :30 or :31 carried 60 or 62 seconds, which other archivers refuse, and from :32 on the seconds ran into the
// minutes.
TEST (ArchiveTime, StoresTheTimeOfAnEntryInTwoSecondStepsAsTheFormatSaysAndReadsItBack)
{
    struct Case
    {
        int hours, minutes, seconds;
        int storedSeconds; // as the fields read: the time's seconds rounded down to even
    };

    for (const auto& c : { Case{ 17, 50, 24, 24 }, Case{ 17, 50, 25, 24 }, Case{ 9, 5, 30, 30 }, Case{ 9, 5, 31, 30 },
                           Case{ 12, 0, 0, 0 }, Case{ 12, 0, 1, 0 }, Case{ 23, 59, 59, 58 }, Case{ 0, 0, 32, 32 } })
    {
        const juce::Time written (2026, 11, 17, c.hours, c.minutes, c.seconds, 0, true);
        SCOPED_TRACE (written.toString (true, true, true, true).toStdString());
        const auto archive = archiveWrittenAt (written);
        const auto [local, central] = dosTimesOf (archive);

        EXPECT_EQ (local.text(), central.text());
        EXPECT_TRUE (local.isValid()) << local.text();
        EXPECT_EQ (local.hours, c.hours) << local.text();
        EXPECT_EQ (local.minutes, c.minutes) << local.text();
        EXPECT_EQ (local.seconds, c.storedSeconds) << local.text();

        juce::ZipFile reader (new juce::MemoryInputStream (archive, true), true);
        ASSERT_EQ (reader.getNumEntries(), 1);
        EXPECT_EQ (reader.getEntry (0)->fileTime, local.toTime());
    }
}

TEST_F (FileManager, DatesABackupWithTheTimeItWasWrittenAsTheArchiveFormatKeepsIt)
{
    openFilledR1ad();

    // Written at a second from 2 to 57: a time stored unhalved reads at least two seconds after the write then, and
    // the minute does not turn meanwhile.
    while (juce::Time::getCurrentTime().getSeconds() < 2 || juce::Time::getCurrentTime().getSeconds() > 57)
        juce::Thread::sleep (100);

    const auto before = juce::Time::getCurrentTime();
    const auto file = writeBackup (recordsOfAllCells());
    const auto after = juce::Time::getCurrentTime();

    const auto bytes = bytesOfFile (file);
    ASSERT_GT (bytes.getSize(), 4u);
    const juce::MemoryBlock archive (static_cast<const char*> (bytes.getData()) + 4, bytes.getSize() - 4);
    const auto [local, central] = dosTimesOf (archive);
    std::cout << "[ figure ] written between " << before.toString (true, true, true, true) << " and "
              << after.toString (true, true, true, true) << ", dated " << local.text() << std::endl;

    EXPECT_EQ (local.text(), central.text());
    ASSERT_TRUE (local.isValid()) << local.text();
    // The format's two-second steps round the time down: the date lies at most two seconds before the write.
    const auto dated = local.toTime();
    EXPECT_GE (dated, before - juce::RelativeTime::seconds (2.0)) << local.text();
    EXPECT_LE (dated, after) << local.text();

    // The program's own reader takes the same time from the file.
    juce::ZipFile reader (new juce::MemoryInputStream (archive, false), true);
    ASSERT_EQ (reader.getNumEntries(), 1);
    EXPECT_EQ (reader.getEntry (0)->fileTime, dated);
}

TEST_F (FileManager, RefusesBadFilesWithTheirTextAndAddsNoRecord)
{
    openFilledR1ad();
    const auto good = writeBackup (recordsOfAllCells());
    const auto goodBytes = bytesOfFile (good);
    const auto validXml = juce::String ("<?xml version=\"1.0\"?><Patches ver=\"1\"></Patches>");

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* text;
    };

    const std::vector<Case> cases{
        { "short.R1ad", [] (const juce::File& f) { f.replaceWithData ("\x65\0\0\0", 4); }, "Unable to read the file:" },
        { "noise.R1ad", [] (const juce::File& f) { f.replaceWithText ("\x65\x01\x02\x03 this is not an archive"); },
          "Invalid patch file format:" },
        { "cut.R1ad",
          [&goodBytes] (const juce::File& f) { f.replaceWithData (goodBytes.getData(), goodBytes.getSize() / 2); },
          "Invalid patch file format:" },
        { "case.R1ad", [&validXml] (const juce::File& f) { writeHandMadeContainer (f, "corvane.data", validXml); },
          "Invalid patch file format:" },
        { "other.R1ad", [&validXml] (const juce::File& f) { writeHandMadeContainer (f, "Other.data", validXml); },
          "Invalid patch file format:" },
        { "broken.R1ad",
          [] (const juce::File& f) { writeHandMadeContainer (f, "Corvane.data", "<Patches ver=\"1\"><patch"); },
          "Invalid patch file format:" },
        // Found by the fuzzer: the framework's parser never ends on a processing instruction before text.
        { "hang.R1ad",
          [] (const juce::File& f)
          { writeHandMadeContainer (f, "Corvane.data", "<Patches ver=\"1\"><?c?>x</Patches>"); },
          "Invalid patch file format:" },
        // Found by the fuzzer: a 1.4 KB file whose entry claims 2.8 GB must not make the program reserve it.
        { "huge.R1ad",
          [] (const juce::File& f)
          { juce::File (CORVANE_TEST_DATA).getChildFile ("entry-claims-2-8-gb.R1ad_Backup").copyFileTo (f); },
          "Invalid patch file format:" },
        { "wrongroot.R1ad",
          [] (const juce::File& f) { writeHandMadeContainer (f, "Corvane.data", "<Presets ver=\"1\"/>"); },
          "Invalid patch file format:" },
        // Found by the fuzzer: the framework's archive reader takes every entry name for UTF-8.
        { "latin1.R1ad", [&validXml] (const juce::File& f) { writeContainerWithALatin1Name (f, validXml); },
          "Invalid patch file format:" },
        // Found by the fuzzer: XML names do not start with a digit, a dash or a dot.
        { "digitname.R1ad",
          [] (const juce::File& f)
          { writeHandMadeContainer (f, "Corvane.data", "<Patches ver=\"1\"><1patch/></Patches>"); },
          "Invalid patch file format:" },
        { "dashattribute.R1ad",
          [] (const juce::File& f) { writeHandMadeContainer (f, "Corvane.data", "<Patches -ver=\"1\"/>"); },
          "Invalid patch file format:" },
        { "native.vptc",
          [&goodBytes] (const juce::File& f) { f.replaceWithData (goodBytes.getData(), goodBytes.getSize()); },
          "Unsupported file format:" },
        { "set.Z1ed_Backup",
          [&goodBytes] (const juce::File& f) { f.replaceWithData (goodBytes.getData(), goodBytes.getSize()); },
          "Unsupported file format:" },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        c.make (file);

        // A debug build of the framework reports a failed assertion on the error stream and goes on.
        PresetList list;
        testing::internal::CaptureStderr();
        const auto result = read (file, list);
        const auto reported = testing::internal::GetCapturedStderr();

        EXPECT_EQ (result.getErrorMessage(), juce::String (c.text) + " \"" + file.getFullPathName() + "\"") << c.name;
        EXPECT_TRUE (list.empty()) << c.name;
        EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << c.name << ": " << reported;
    }

    // A document whose second record is damaged adds none of its records.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (OpenedContainer (good).entryData.getData()));
    const auto firstHash = text.indexOf ("hash=\"");
    const auto secondHash = text.indexOf (firstHash + 1, "hash=\"") + 6;
    text = text.replaceSection (secondHash, 1, text[secondHash] == '0' ? "1" : "0");
    const auto damaged = folder.getChildFile ("damaged.R1ad_Backup");
    writeHandMadeContainer (damaged, "Corvane.data", text);

    PresetList list;
    EXPECT_EQ (read (damaged, list).getErrorMessage(), "The patch data is corrupt.");
    EXPECT_TRUE (list.empty());

    // A lower-case root is read.
    const auto lower = folder.getChildFile ("lower.R1ad");
    writeHandMadeContainer (lower, "Corvane.data", "<patches ver=\"1\"/>");
    EXPECT_TRUE (read (lower, list).wasOk());
}

TEST_F (FileManager, KeepsTheOldFileWhenTheNewOneCannotBeWritten)
{
    openFilledR1ad();
    const auto all = recordsOfAllCells();
    const auto file = writeBackup ({ all[5] }, "kept.R1ad");
    const auto before = bytesOfFile (file);

    // A file size limit just above the old file makes the larger new one fail half-way, even for root.
    juce::Result result = juce::Result::ok();
    {
        const test::FileSizeLimit limit ((rlim_t)before.getSize() + 1);
        result = files().writePresetsToFile (cmn::FileURL (file.getFullPathName()), all);
    }

    EXPECT_EQ (result.getErrorMessage(), "Unable to write the file: \"" + file.getFullPathName() + "\"");
    EXPECT_EQ (bytesOfFile (file), before);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (FileManager, WritesNoNativeFileWithoutPatchBytes)
{
    // The classic families have no own format: the family code is what an n or FOUR device names.
    struct NativeDevice : public dori::KivDevice
    {
        NativeDevice()
            : KivDevice (nullptr, "Native pedal", 0x6E)
        {
        }
        juce::String getPatchFamilyCode() const override { return "vptc"; }
        juce::String getModelCode() const override { return "FOUR"; }
    } nativeDevice;

    auto* nativeFiles = nativeDevice.getFileManager();
    const auto file = folder.getChildFile ("solo.VPTC");
    file.replaceWithText ("old");

    auto bare = std::make_shared<dori::KivPresetInfo>();
    const auto expected = "Unable to write the file: \"" + file.getFullPathName() + "\"";
    EXPECT_EQ (nativeFiles->writePresetsToFile (cmn::FileURL (file.getFullPathName()), {}).getErrorMessage(), expected);
    EXPECT_EQ (nativeFiles->writePresetsToFile (cmn::FileURL (file.getFullPathName()), { bare }).getErrorMessage(),
               expected);
    EXPECT_EQ (file.loadFileAsString(), "old");

    const juce::uint8 patch[] = { 1, 2, 3, 250 };
    bare->setRawData (std::make_shared<dori::KivRawPresetData> (patch, 4));
    ASSERT_TRUE (nativeFiles->writePresetsToFile (cmn::FileURL (file.getFullPathName()), { bare }).wasOk());
    EXPECT_EQ (bytesOfFile (file), juce::MemoryBlock (patch, 4));

    // Any other name is a container starting with the device type.
    const auto container = folder.getChildFile ("solo.FOUR");
    ASSERT_TRUE (nativeFiles->writePresetsToFile (cmn::FileURL (container.getFullPathName()), { bare }).wasOk());
    EXPECT_EQ (juce::String::toHexString (bytesOfFile (container).getData(), 8), "6e 00 00 00 50 4b 03 04");
}

/** A stream of zeros that may or may not tell its length, and counts what is taken from it. */
class CountingStream : public juce::InputStream
{
public:
    CountingStream (juce::int64 size, bool tellsLength)
        : length (size)
        , knownLength (tellsLength)
    {
    }

    juce::int64 getTotalLength() override { return knownLength ? length : -1; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64)0, length, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        const auto n = (int)juce::jmin ((juce::int64)maxBytes, length - position);
        std::memset (destination, 0, (size_t)juce::jmax (0, n));
        position += n;
        bytesRead += n;
        return n;
    }

    juce::int64 bytesRead = 0;

private:
    const juce::int64 length;
    const bool knownLength;
    juce::int64 position = 0;
};

TEST_F (FileManager, RefusesAFileOverSixtyFourMegabytesBeforeReadingItIntoMemory)
{
    openFilledR1ad();

    struct NativeDevice : public dori::KivDevice
    {
        NativeDevice()
            : KivDevice (nullptr, "Native pedal", 0x6E)
        {
        }
        juce::String getPatchFamilyCode() const override { return "vptc"; }
    } nativeDevice;

    constexpr juce::int64 limit = 64 * 1024 * 1024;

    struct Case
    {
        dori::KivFileManager* manager;
        const char* name;
    };

    for (const auto& c : { Case{ &files(), "huge.R1ad_Backup" }, Case{ nativeDevice.getFileManager(), "huge.vptc" } })
    {
        SCOPED_TRACE (c.name);
        const auto expected = "Invalid patch file format: \"" + juce::String (c.name) + "\"";
        PresetList list;

        // Its size is known: nothing of it is read.
        CountingStream known (limit + 1, true);
        EXPECT_EQ (c.manager->readPresetsFromStream (&known, list, true, c.name).getErrorMessage(), expected);
        EXPECT_EQ (known.bytesRead, 0);

        // Its size is not known: it is read no further than the limit.
        CountingStream unknown (limit + 4096, false);
        EXPECT_EQ (c.manager->readPresetsFromStream (&unknown, list, true, c.name).getErrorMessage(), expected);
        EXPECT_LE (unknown.bytesRead, limit + 4 + 1);
        EXPECT_TRUE (list.empty());
    }

    // A file on disk: the same refusal, from its size alone.
    const auto file = folder.getChildFile ("sparse.R1ad_Backup");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (limit));
        out.writeByte (0);
    }
    ASSERT_EQ (file.getSize(), limit + 1);

    PresetList list;
    EXPECT_EQ (read (file, list).getErrorMessage(), "Invalid patch file format: \"" + file.getFullPathName() + "\"");
    file.deleteFile();
}

TEST (FileManagerReading, AFileThatDoesNotTellItsLengthCostsTimeInLineWithItsSizeUpToTheLimit)
{
    // Read as the framework reads, a stream of unknown length grows its block a megabyte at a time, copying all it
    // has read at each step: near the limit that is gigabytes of copying where the file is 64 MB.
    constexpr auto limit = dori::KivPatchFileReader::maxFileBytes;

    for (const auto size : { limit / 4, limit })
    {
        SCOPED_TRACE (size);
        const auto figures = test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                // What the same bytes cost read straight into a block of their size, on the machine as busy as it
                // is now: a read in line with the size costs a few times that, a read with its square hundreds.
                CountingStream told (size, true);
                juce::MemoryBlock straight ((size_t)size);
                const auto referenceStarted = juce::Time::getMillisecondCounterHiRes();

                for (juce::int64 at = 0; at < size; at += 1024 * 1024)
                    told.read (static_cast<char*> (straight.getData()) + at,
                               (int)juce::jmin ((juce::int64)1024 * 1024, size - at));

                const auto referenceMs = juce::Time::getMillisecondCounterHiRes() - referenceStarted;
                CountingStream stream (size, false);
                juce::MemoryBlock data;
                const auto started = juce::Time::getMillisecondCounterHiRes();
                EXPECT_TRUE (dori::KivPatchFileReader::readWithinLimit (stream, data));
                timing.measured ("the read", juce::Time::getMillisecondCounterHiRes() - started,
                                 juce::jmax (2000.0, 8.0 * referenceMs));
                EXPECT_EQ ((juce::int64)data.getSize(), size);
                EXPECT_EQ (stream.bytesRead, size);
            });
        EXPECT_FALSE (figures.isOver()) << figures.text();
    }

    // One byte over: refused, having read no further.
    CountingStream over (limit + 4096, false);
    juce::MemoryBlock data;
    EXPECT_FALSE (dori::KivPatchFileReader::readWithinLimit (over, data));
    EXPECT_EQ (over.bytesRead, limit + 1);
}

TEST_F (FileManager, ChecksABackupsCountThenItsOrderBeforeRestoring)
{
    openFilledR1ad();
    auto all = recordsOfAllCells();

    auto fewer = all;
    fewer.pop_back();
    auto swapped = all;
    std::swap (swapped[2], swapped[3]);
    auto fewerSwapped = fewer;
    std::swap (fewerSwapped[2], fewerSwapped[3]);

    struct Case
    {
        PresetList list;
        const char* text;
    };

    for (const auto& c : { Case{ fewer, "Invalid backup file: wrong number of patches" },
                           Case{ fewerSwapped, "Invalid backup file: wrong number of patches" },
                           Case{ swapped, "Invalid backup file: wrong order of patches" } })
    {
        messages.clear();
        bool contextDeleted = false;
        const auto file = writeBackup (c.list);

        files().restoreDeviceBackup (new test::ContextProbe (contextDeleted), cmn::FileURL (file.getFullPathName()));

        ASSERT_EQ (messages.size(), 1u);
        EXPECT_TRUE (messages[0].first);
        EXPECT_EQ (messages[0].second, c.text);
        EXPECT_TRUE (contextDeleted);
        EXPECT_TRUE (restored.empty());
    }

    ASSERT_EQ (questions.size(), 3);
    EXPECT_EQ (questions[0], "All existing \"Vora R1ad\" presets will be overwritten. Do you want to continue?");

    // A complete backup starts the worker with its records; the context stays with the manager meanwhile.
    bool contextDeleted = false;
    files().restoreDeviceBackup (new test::ContextProbe (contextDeleted),
                                 cmn::FileURL (writeBackup (all).getFullPathName()));
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_EQ (restored[0].size(), 100u);
    EXPECT_FALSE (contextDeleted);
    EXPECT_NE (files().getRestoreContext(), nullptr);
    files().deleteRestoreContext();
    EXPECT_TRUE (contextDeleted);
}

TEST_F (FileManager, RefusesABackupOfAnotherModelForRestoring)
{
    openFilledR1ad();
    LooseD1Uva d1Uva;

    for (int cell = 0; cell < d1Uva.getCellCount(); ++cell)
        storeCell (d1Uva, cell, makePatch (d1Uva, "D", { { grit } }));

    PresetList list;

    for (int cell = 0; cell < d1Uva.getCellCount(); ++cell)
    {
        list.push_back (std::make_shared<dori::KivPresetInfo>());
        list.back()->readFromDevice (&d1Uva, cell);
    }

    // Under this model's backup extension the effect factory refuses it, since restores allow no conversion.
    const auto file = folder.getChildFile ("foreign.R1ad_Backup");
    ASSERT_TRUE (d1Uva.getFileManager()->writePresetsToFile (cmn::FileURL (file.getFullPathName()), list).wasOk());

    bool contextDeleted = false;
    files().restoreDeviceBackup (new test::ContextProbe (contextDeleted), cmn::FileURL (file.getFullPathName()));

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].first);
    EXPECT_FALSE (messages[0].second.startsWith ("Invalid backup file"));
    EXPECT_TRUE (contextDeleted);
    EXPECT_TRUE (restored.empty());
}

TEST_F (FileManager, DecliningTheQuestionOrTheChooserDropsTheContextAndReadsNothing)
{
    openFilledR1ad();
    const auto file = writeBackup (recordsOfAllCells());
    answer = 0;

    bool declined = false;
    files().restoreDeviceBackup (new test::ContextProbe (declined), cmn::FileURL (file.getFullPathName()));
    EXPECT_TRUE (declined);

    bool cancelled = false;
    files().restoreDeviceBackup (new test::ContextProbe (cancelled), cmn::FileURL());
    EXPECT_TRUE (cancelled);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].open);
    EXPECT_EQ (requests[0].patterns, "*.R1ad_Backup;");

    EXPECT_EQ (questions.size(), 1);
    EXPECT_TRUE (restored.empty());
    EXPECT_TRUE (messages.empty());
}

TEST_F (FileManager, ImportsAD1UvaExportIntoTheR1adsEditBufferConvertedAndStoresNothing)
{
    openFilledR1ad();

    LooseD1Uva d1Uva;
    d1Uva.setCurrent (4);
    d1Uva.setCellDescription (4, "Deep end");
    storeCell (d1Uva, 4, makePatch (d1Uva, "Exported", { { grit, 1, { 61, 9 } } }));

    // A name without extension gets the model code.
    d1Uva.getFileManager()->exportCurrentPatch (cmn::FileURL (folder.getChildFile ("solo").getFullPathName()), false);
    const auto file = folder.getChildFile ("solo.D1Uva");
    ASSERT_TRUE (file.existsAsFile());

    struct Counter : public dori::KivFileManager::Listener
    {
        void patchImported() override { ++count; }
        int count = 0;
    } counter;

    files().addListener (&counter);
    const auto storedBefore = cellBytes (*r1ad, 7);
    const auto pedalCellBefore = pedal->getCellPatch (7);
    std::vector<juce::MemoryBlock> pedalCellsBefore;

    for (int cell = 0; cell < r1ad->getCellCount(); ++cell)
        pedalCellsBefore.push_back (pedal->getCellPatch (cell));

    // The editor imports into the cell it shows: the current one.
    r1ad->selectCell (7, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return r1ad->getCurrentCell() == 7; }, 3000));
    const auto editBefore = pedal->getEditBuffer();

    useStandInClock();
    files().importPatchToCell (cmn::FileURL (file.getFullPathName()), -1);
    files().removeListener (&counter);

    // The patch was queued: the device's timer sends it, on a clock that the test moves.
    EXPECT_FALSE (r1ad->isQueueEmpty());

    for (int tick = 0; tick < 40 && ! r1ad->isQueueEmpty(); ++tick)
    {
        r1ad->timerCallback();
        clockNow += dori::KivHrdwDevice::defaultTimerInterval;
    }

    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_NE (pedal->getEditBuffer(), editBefore);
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (r1ad->getCellDescription (7), "(Converted from 'Vora D1Uva' patch) Deep end");

    // The pedal's edit buffer has an R1ad patch with the exported chain; the program stores neither cell. The
    // pedal keeps what its current cell was given, as a pedal with auto-save does (the classic families have
    // no store command): until the user reverts, cell 7 on the pedal holds the import, and no other cell changed.
    // The program's copy of cell 7 is what the pedal holds, not the patch the import replaced: a later write of
    // that copy would put the replaced patch back over the import.
    const auto editBuffer = pedal->getEditBuffer();
    EXPECT_EQ (editBuffer.getSize(), cellBytes (*r1ad, 0).getSize());
    const auto codec = decode (*r1ad, editBuffer);
    EXPECT_EQ (codec->getName().trim(), "Exported");
    EXPECT_EQ (codec->getEffectId (0), grit);
    EXPECT_EQ (codec->getParamValue (0, 0), 61);
    EXPECT_NE (cellBytes (*r1ad, 7), storedBefore);
    EXPECT_EQ (cellBytes (*r1ad, 7), editBuffer);
    EXPECT_NE (pedal->getCellPatch (7), pedalCellBefore);
    EXPECT_EQ (pedal->getCellPatch (7), editBuffer);

    for (int cell = 0; cell < r1ad->getCellCount(); ++cell)
        EXPECT_EQ (pedal->getCellPatch (cell), cell == 7 ? editBuffer : pedalCellsBefore[(size_t)cell])
            << "pedal cell " << cell;

    // A cell past the end does nothing and says nothing.
    files().importPatchToCell (cmn::FileURL (file.getFullPathName()), 150);
    EXPECT_TRUE (messages.empty());
    EXPECT_TRUE (r1ad->isQueueEmpty());

    // Nor does a cell the pedal has not said it is on: with the selection lost on its way, the write would land in
    // cell 7, which the pedal stays on.
    pedal->setLosesProgramChanges (true);
    ASSERT_TRUE (pedal->setCellPatch (7, pedalCellBefore));
    const auto pedalCell7 = pedal->getCellPatch (7);
    const auto pedalCell3 = pedal->getCellPatch (3);
    const auto description3 = r1ad->getCellDescription (3);
    files().importPatchToCell (cmn::FileURL (file.getFullPathName()), 3);

    for (int tick = 0; tick < 40 && ! r1ad->isQueueEmpty(); ++tick)
    {
        r1ad->timerCallback();
        clockNow += dori::KivHrdwDevice::defaultTimerInterval;
    }

    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getCellPatch (7), pedalCell7);
    EXPECT_EQ (pedal->getCellPatch (3), pedalCell3);
    EXPECT_EQ (r1ad->getCellDescription (3), description3);
}
