/*
 * Runs a TestApp against a settings file on disk and checks what the program reads, writes, sets
 * aside and refuses to overwrite. A test first puts a file in place with writeSettings or
 * replaceWithText, or leaves the folder absent, and only then asks the application for its
 * settings, since that is when the file is read. Values reach the disk by a delayed save, by
 * saveSettings, or by shutdown after initialise, and the test then inspects the file itself. The
 * last tests cover values derived from the settings: data file paths, the window position and the
 * recent lists. All tests share one folder on disk, which the fixture empties around each of them.
 */
#include "common/base/FileURL.h"
#include "tests/app/TestApp.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace
{

// The folder lies under the home directory, not in a place of each test's own. Two processes that
// run these tests with the same home directory would delete each other's files.
class SettingsStore : public ::testing::Test
{
protected:
    // Deleting before the test as well as after it covers a run that broke off before TearDown and
    // left its files behind.
    void SetUp() override { test::settingsFolder().deleteRecursively(); }
    void TearDown() override { test::settingsFolder().deleteRecursively(); }

    juce::File settingsFile() const { return test::settingsFolder().getChildFile ("Corvane Vora.cfg"); }

    // The text goes between the PROPERTIES tags unescaped, so callers pass complete VALUE elements
    // and escape special characters themselves, such as &#10; for a line break.
    void writeSettings (const juce::String& values)
    {
        // SetUp removed the folder, and replaceWithText does not create missing parent folders.
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values +
                                        "</PROPERTIES>\n");
    }

    // Gives null when the file is missing or is not well-formed XML, so callers assert on the
    // result before they use it.
    std::unique_ptr<juce::XmlElement> readSettings() const { return juce::parseXML (settingsFile()); }
};

/** The process's error output goes into a text for the scope. */
class CapturedErrorOutput
{
public:
    // Swaps the buffer behind std::cerr, so text written straight to the stderr descriptor is not
    // caught. The stream handed in must outlive this object; the tests declare it outside the
    // scope of the capture.
    explicit CapturedErrorOutput (std::ostringstream& into)
        : previous (std::cerr.rdbuf (into.rdbuf()))
    {
    }

    // Without this, std::cerr would go on writing into a buffer that dies with the test's stream.
    ~CapturedErrorOutput() { std::cerr.rdbuf (previous); }

private:
    // Belongs to std::cerr and is only kept here for putting back, never deleted.
    std::streambuf* previous;
};

/** The permission bits of the file itself (a link is not followed); -1 when there is none. */
int modeOf (const juce::File& file)
{
    // The mask drops the file type that st_mode also carries: a regular file with mode 0100644
    // gives 0644, which compares directly with the octal constants in the tests.
    struct stat info;
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

// The marker for a missing key keeps it apart from a key stored with an empty text. A value that
// was stored as a child element has no val attribute and comes back empty.
juce::String valueIn (const juce::XmlElement& doc, const juce::String& key)
{
    for (auto* v : doc.getChildWithTagNameIterator ("VALUE"))
        if (v->getStringAttribute ("name") == key)
            return v->getStringAttribute ("val");
    return "<absent>";
}

} // namespace

TEST_F (SettingsStore, GivesTheInitialValuesOnAFirstStartAndWritesThemThreeSecondsLater)
{
    test::TestApp app;
    auto* settings = app.getSettings();

    // Each fallback is the opposite of the expected value, so a key that was never set fails the
    // check instead of passing by way of the fallback.
    EXPECT_FALSE (settings->getBoolValue ("auto.save.changes", true));
    EXPECT_TRUE (settings->getBoolValue ("change.param.on.release", false));
    EXPECT_EQ (app.getSettings(), settings);
    EXPECT_FALSE (settingsFile().exists());

    // Together the two waits put the save between about 2.5 and 4.5 seconds after the start. The
    // messages must be pumped, as a plain sleep would keep a timer on this thread from firing.
    test::pumpMessages (2500);
    EXPECT_FALSE (settingsFile().exists());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return settingsFile().exists(); }, 2000));

    auto doc = readSettings();
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "PROPERTIES");
    EXPECT_EQ (valueIn (*doc, "auto.save.changes"), "0");
    EXPECT_EQ (valueIn (*doc, "change.param.on.release"), "1");
}

TEST_F (SettingsStore, KeepsTheFilesValuesOverTheInitialOnes)
{
    writeSettings ("<VALUE name=\"auto.save.changes\" val=\"1\"/><VALUE name=\"someone.elses.key\" val=\"x\"/>");

    test::TestApp app;
    auto* settings = app.getSettings();

    EXPECT_TRUE (settings->getBoolValue ("auto.save.changes", false));
    // The file lacks this key, so the initial value fills the gap. File and initial values are
    // merged key by key; the file does not replace the whole set.
    EXPECT_TRUE (settings->getBoolValue ("change.param.on.release", false));
    EXPECT_EQ (settings->getValue ("someone.elses.key"), "x");
}

TEST_F (SettingsStore, KeepsAnUnreadableFileBesideAndStartsFromTheInitialValues)
{
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText ("this is no property list {{{");
    // Read back before the application starts, so that the copy is compared with what was really
    // on disk.
    const auto original = settingsFile().loadFileAsString();

    test::TestApp app;
    EXPECT_TRUE (app.getSettings()->getBoolValue ("change.param.on.release", false));

    const auto kept = settingsFile().getSiblingFile ("Corvane Vora.cfg.unreadable");
    EXPECT_EQ (kept.loadFileAsString(), original);
}

TEST_F (SettingsStore, KeepsASecondUnreadableFileBesideTheFirstCopyWithoutReplacingIt)
{
    settingsFile().getParentDirectory().createDirectory();
    const juce::StringArray broken{ "the first broken settings {{{", "the second broken settings }}}" };

    // Each pass is one start of the program: the TestApp dies at the end of the pass and the next
    // one finds a newly broken file. The first copy takes the plain .unreadable name and the
    // second gets .2 appended.
    for (const auto& text : broken)
    {
        settingsFile().replaceWithText (text);
        test::TestApp app;
        EXPECT_TRUE (app.getSettings()->getBoolValue ("change.param.on.release", false));
    }

    EXPECT_EQ (settingsFile().getSiblingFile ("Corvane Vora.cfg.unreadable").loadFileAsString(), broken[0]);
    EXPECT_EQ (settingsFile().getSiblingFile ("Corvane Vora.cfg.unreadable.2").loadFileAsString(), broken[1]);
}

TEST_F (SettingsStore, IsReadableByTheUserAloneAsAreItsCopiesAndAFileOthersCouldReadIsTightenedAtTheNextSave)
{
    // The file holds the remembered sign-in, which the program's built-in key deciphers.
    {
        test::TestApp app;
        // Needed for the save: shutdown leaves the file alone when initialise was never called.
        app.initialise();
        app.getSettings()->setValue ("forum.token2", "ciphered");
        app.shutdown();
    }

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (modeOf (settingsFile()), 0600);

    // A file an earlier version left readable by everyone.
    ASSERT_EQ (chmod (settingsFile().getFullPathName().toRawUTF8(), 0644), 0);
    {
        test::TestApp app;
        app.initialise();
        EXPECT_EQ (app.getSettings()->getValue ("forum.token2"), "ciphered");
        // The changed value gives shutdown something to write, and it is that write which brings
        // the mode from 0644 back to 0600.
        app.getSettings()->setValue ("forum.user", "someone");
        app.shutdown();
    }

    EXPECT_EQ (modeOf (settingsFile()), 0600);

    // An unreadable file may hold the sign-in as well: its copy is the user's alone.
    settingsFile().replaceWithText ("<VALUE name=\"forum.token2\" val=\"ciphered\"/> {{{");
    {
        test::TestApp app;
        app.initialise();
        app.shutdown();
    }

    const auto kept = settingsFile().getSiblingFile ("Corvane Vora.cfg.unreadable");
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (modeOf (kept), 0600);
    EXPECT_EQ (modeOf (settingsFile()), 0600);
}

TEST_F (SettingsStore, NeverSavesOverAnUnreadableFileOfWhichNoCopyCouldBeKeptAndSaysSoOnce)
{
    settingsFile().getParentDirectory().createDirectory();
    const juce::String original ("the user's only settings, in a form this program cannot read {{{");
    settingsFile().replaceWithText (original);

    std::ostringstream said;
    {
        // Declared before the application, so it is destroyed after it and also catches what is
        // said during shutdown and destruction.
        const CapturedErrorOutput capture (said);
        test::TestApp app;

        {
            // No file may grow while the settings are read, so the copy cannot be written (even by root).
            const test::FileSizeLimit nothing (0);
            // Reads the settings while the limit holds. The limit ends with this block, so the
            // later saves could succeed as far as the disk is concerned; the file survives because
            // the program declines to write.
            app.getSettings();
        }

        app.initialise();
        app.getSettings()->setValue ("dark.theme", false);
        app.saveSettings();
        app.saveSettings();
        app.shutdown();
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), original);
    // A count of one shows that neither a partial copy nor a temporary file was left beside the
    // original.
    EXPECT_EQ (test::settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    const auto text = juce::String (said.str());
    // Two explicit saves and a shutdown follow the failed copy, yet the message may take up one
    // line in all.
    EXPECT_EQ (juce::StringArray::fromLines (text.trim()).size(), 1) << text;
    EXPECT_TRUE (text.contains ("no copy of it could be kept")) << text;
    EXPECT_TRUE (text.contains ("does not save them over that file in this run")) << text;
    EXPECT_FALSE (text.contains ("kept as")) << text;
}

TEST_F (SettingsStore, StoresValuesThatAreXmlAsElements)
{
    test::TestApp app;
    // A text that parses as XML becomes a child element of its VALUE element instead of an escaped
    // val attribute, so a reader has to look for either form.
    app.getSettings()->setValue ("sortcuts", "<KEYMAPPINGS><MAPPING commandId=\"1\"/></KEYMAPPINGS>");
    app.saveSettings();

    auto doc = readSettings();
    ASSERT_NE (doc, nullptr);
    auto* value = doc->getChildByAttribute ("name", "sortcuts");
    ASSERT_NE (value, nullptr);
    EXPECT_NE (value->getChildByName ("KEYMAPPINGS"), nullptr);
    EXPECT_FALSE (value->hasAttribute ("val"));
}

TEST_F (SettingsStore, SavesOnceWhenShutDownTwice)
{
    test::TestApp app;
    app.initialise();
    app.getSettings()->setValue ("x", 1);
    app.shutdown();

    ASSERT_TRUE (settingsFile().exists());
    // With the file gone, a second save would show by creating it again.
    settingsFile().deleteFile();
    app.shutdown();

    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (app.isStopped());
}

TEST_F (SettingsStore, LeavesTheFileAloneWhenNeverInitialised)
{
    writeSettings ("<VALUE name=\"auto.save.changes\" val=\"1\"/>");
    const auto before = settingsFile().loadFileAsString();

    {
        // The settings are never asked for here and initialise is not called, so shutdown has
        // nothing it may write. The whole text is compared, which would also reveal a rewrite with
        // equal values.
        test::TestApp app;
        app.shutdown();
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), before);
}

TEST_F (SettingsStore, FormsDataFilePathsInTheSettingsFolder)
{
    struct Case
    {
        const char* name;
        const char* suffix;
        bool global;
        bool shared;
        juce::String expected;
    };

    // The suffix works with or without its leading dot and replaces an extension the name already
    // has: "a.old" with ".new" gives "a.new". The global flag moves the path to /var, the shared
    // one to the Shared folder.
    const Case cases[] = {
        { "Corvane Vora", "cfg", false, false, "~/.config/Corvane Vora/Corvane Vora.cfg" },
        { "Vora R1ad", "descr", false, false, "~/.config/Corvane Vora/Vora R1ad.descr" },
        { "Vora R1ad", "rank", true, false, "/var/Corvane Vora/Vora R1ad.rank" },
        { "list", "rank", false, true, "~/.config/Shared/list.rank" },
        { "a.old", ".new", false, false, "~/.config/Corvane Vora/a.new" },
    };

    test::TestApp app;
    // Both sides go through juce::File, so the ~ in the expected text is expanded to the same home
    // directory.
    for (const auto& c : cases)
        EXPECT_EQ (app.getAppDataFile (c.name, c.suffix, c.global, c.shared).getFullPathName(),
                   juce::File (c.expected).getFullPathName())
            << c.name << " " << c.suffix;
}

TEST_F (SettingsStore, CentresTheDefaultWindowPositionOnTheMainDisplay)
{
    test::TestApp app;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    // The default size is 1366 by 800, cut down to the display's user area. On an area of 1920 by
    // 1080 the text is "277 140 1366 800", as (1920 - 1366) / 2 = 277 and (1080 - 800) / 2 = 140.
    const auto w = juce::jmin (area.getWidth(), 1366);
    const auto h = juce::jmin (area.getHeight(), 800);

    EXPECT_EQ (app.getWindowPositionSetting(), juce::String ((area.getWidth() - w) / 2) + " " +
                                                   juce::String ((area.getHeight() - h) / 2) + " " + juce::String (w) +
                                                   " " + juce::String (h));

    app.setWindowPositionSetting ("10 20 800 600");
    EXPECT_EQ (app.getWindowPositionSetting(), "10 20 800 600");
}

//==============================================================================
TEST_F (SettingsStore, RecentListsIgnoreKeysThatWereNeverRegistered)
{
    test::TestApp app;
    // Without a preceding addRecentList the entry is dropped silently: no error, no settings key,
    // and the list that is asked for is empty.
    app.addRecentFile ("preset", cmn::FileURL ("/tmp/a.vptc"));

    EXPECT_EQ (app.getRecentFiles ("preset").getNumFiles(), 0);
    EXPECT_FALSE (app.getSettings()->containsKey ("recent_preset_files"));
}

TEST_F (SettingsStore, RecentListsKeepOneEntryPerFileNewestFirstWithItsFolder)
{
    test::TempHome files;
    const auto a = files.getChildFile ("one/a b.vptc");
    const auto b = files.getChildFile ("two/b.vptc");

    test::TestApp app;
    app.addRecentList ("preset");
    app.addRecentFile ("preset", cmn::FileURL (a.getFullPathName()));
    app.addRecentFile ("preset", cmn::FileURL (b.getFullPathName()));
    // Adding the first file again moves it to the front instead of listing it twice, so a, b, a
    // ends as a, b. The space in its name also checks the way through the file URL and back.
    app.addRecentFile ("preset", cmn::FileURL (a.getFullPathName()));

    auto& list = app.getRecentFiles ("preset");
    ASSERT_EQ (list.getNumFiles(), 2);
    EXPECT_EQ (list.getFile (0).getLocalFile(), a);
    EXPECT_EQ (list.getFile (1).getLocalFile(), b);

    const auto dirs = app.getSettings()->getValue ("recent_preset_dirs");
    EXPECT_EQ (dirs, a.getParentDirectory().getFullPathName() + "\n" + b.getParentDirectory().getFullPathName());
    EXPECT_EQ (app.getSettings()->getValue ("recent_preset_files"), list.toString());
}

TEST_F (SettingsStore, RecentFolderSkipsFoldersThatWereDeleted)
{
    test::TempHome files;
    const auto kept = files.getChildFile ("kept");
    const auto gone = files.getChildFile ("gone");
    kept.createDirectory();
    gone.createDirectory();

    test::TestApp app;
    app.addRecentList ("backup");
    app.addRecentFile ("backup", cmn::FileURL (kept.getChildFile ("x.bak").getFullPathName()));
    app.addRecentFile ("backup", cmn::FileURL (gone.getChildFile ("y.bak").getFullPathName()));
    // The deleted folder is the newest entry, so the answer has to come from the older one. Once
    // that is gone too, the caller's fallback folder is used, and if even this does not exist, the
    // user's documents folder.
    gone.deleteRecursively();

    EXPECT_EQ (app.getRecentDirectory ("backup", {}), kept);

    kept.deleteRecursively();
    EXPECT_EQ (app.getRecentDirectory ("backup", files.getFolder()), files.getFolder());
    EXPECT_EQ (app.getRecentDirectory ("backup", files.getChildFile ("missing")),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST_F (SettingsStore, RestoresRecentListsAtInitialisation)
{
    writeSettings ("<VALUE name=\"recent_backup_files\" val=\"/tmp/x/one.bak&#10;/tmp/y/two.bak\"/>"
                   "<VALUE name=\"recent_backup_dirs\" val=\"/tmp\"/>");

    test::TestApp app;
    // The list is registered before initialise, which is the step that fills it from the stored
    // text. The entries are separated by line breaks.
    app.addRecentList ("backup");
    app.initialise();

    auto& list = app.getRecentFiles ("backup");
    ASSERT_EQ (list.getNumFiles(), 2);
    EXPECT_EQ (list.getFile (1).getLocalFile(), juce::File ("/tmp/y/two.bak"));
    EXPECT_EQ (app.getRecentDirectory ("backup", {}), juce::File ("/tmp"));
    app.shutdown();
}

TEST_F (SettingsStore, ReadsAFileAtItsBoundsWholeAndKeepsOneBeyondThemBesideSayingWhy)
{
    // Names of the most characters it takes, all but the last few shared; every value the file holds is read.
    const auto valuesOf = [] (int count, int nameLength)
    {
        juce::String values;

        for (int i = 0; i < count; ++i)
        {
            const auto number = juce::String (i).paddedLeft ('0', 4);
            values << "<VALUE name=\"" << juce::String::repeatedString ("n", nameLength - 4) << number << "\" val=\""
                   << i << "\"/>";
        }

        return values;
    };

    writeSettings (valuesOf (500, 100));
    {
        test::TestApp app;
        auto* settings = app.getSettings();
        const auto& keys = settings->getAllProperties().getAllKeys();
        // The set holds 502 values although the file may hold only 500: the bound applies to the
        // document, not to what is added from the initial values.
        EXPECT_EQ (keys.size(), 500 + 2) << "the file's values and the two initial ones";
        EXPECT_EQ (settings->getIntValue (juce::String::repeatedString ("n", 96) + "0499"), 499);
        EXPECT_FALSE (settingsFile().getSiblingFile ("Corvane Vora.cfg.unreadable").exists());
    }

    struct Case
    {
        const char* what;
        juce::String values;
        const char* said;
    };

    // Each case breaks one bound only: 501 short names exceed the count, and three names of 101
    // characters exceed the length.
    const Case cases[] = {
        { "one value more", valuesOf (501, 10), "The document holds more than 500 values." },
        { "a name one character longer", valuesOf (3, 101),
          "The document names a value with more than 100 characters." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes the copy of the previous case, which would otherwise push this one's copy to the
        // name ending in .2.
        test::settingsFolder().deleteRecursively();
        writeSettings (c.values);
        const auto original = settingsFile().loadFileAsString();
        std::ostringstream said;
        {
            const CapturedErrorOutput capture (said);
            test::TestApp app;
            EXPECT_EQ (app.getSettings()->getAllProperties().size(), 2) << "the initial values alone";
        }

        EXPECT_EQ (settingsFile().getSiblingFile ("Corvane Vora.cfg.unreadable").loadFileAsString(), original);
        EXPECT_TRUE (juce::String (said.str()).contains (c.said)) << said.str();
        EXPECT_TRUE (juce::String (said.str()).contains ("It is kept as")) << said.str();
    }
}
