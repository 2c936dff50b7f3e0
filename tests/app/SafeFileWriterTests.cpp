#include "common/base/SafeFileWriter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

} // namespace

TEST (SafeFileWriter, CreatesTheFileAndItsFolder)
{
    test::TempHome home;
    const auto target = home.getChildFile ("a/b/settings.cfg");

    ASSERT_TRUE (cmn::SafeFileWriter::write (target, juce::String ("hello")).wasOk());

    EXPECT_EQ (target.loadFileAsString(), "hello");
    EXPECT_EQ (filesIn (target.getParentDirectory()), juce::StringArray ("settings.cfg"));
}

TEST (SafeFileWriter, ReplacesAnExistingFileWhole)
{
    test::TempHome home;
    const auto target = home.getChildFile ("patch.bin");
    target.replaceWithText ("a much longer old content that must not survive at the end");

    ASSERT_TRUE (cmn::SafeFileWriter::write (target, juce::String ("new")).wasOk());

    EXPECT_EQ (target.loadFileAsString(), "new");
}

TEST (SafeFileWriter, LeavesTheOldFileAndNoLeftoversWhenTheWriterGivesUp)
{
    test::TempHome home;
    const auto target = home.getChildFile ("backup.dat");
    target.replaceWithText ("precious");

    const auto result = cmn::SafeFileWriter::write (target,
                                                    [] (juce::OutputStream& out)
                                                    {
                                                        out.writeText ("half of it", false, false, nullptr);
                                                        return false;
                                                    });

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Unable to write the file: \"" + target.getFullPathName() + "\"");
    EXPECT_EQ (target.loadFileAsString(), "precious");
    EXPECT_EQ (filesIn (home.getFolder()), juce::StringArray ("backup.dat"));
}

TEST (SafeFileWriter, FailsWhereItsFolderCannotExist)
{
    test::TempHome home;
    const auto blocker = home.getChildFile ("not-a-folder");
    blocker.replaceWithText ("a file where a folder should be");

    const auto result = cmn::SafeFileWriter::write (blocker.getChildFile ("x.cfg"), juce::String ("lost"));

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");
}

TEST (SafeFileWriter, RefusesATargetThatIsAFolder)
{
    test::TempHome home;
    const auto target = home.getChildFile ("folder");
    target.createDirectory();

    EXPECT_TRUE (cmn::SafeFileWriter::write (target, juce::String ("x")).failed());
    EXPECT_TRUE (target.isDirectory());
}

TEST (SafeFileWriter, RefusesAFileThatCameOutShorterThanWritten)
{
    test::TempHome home;
    const auto target = home.getChildFile ("backup.dat");
    target.replaceWithText ("the old backup");

    // A file-size limit cuts the write short without failing it, as a full disk does (even for root).
    rlimit old{};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    juce::MemoryBlock big (256 * 1024);
    big.fillWith (0x55);
    const auto result = cmn::SafeFileWriter::write (target, big);

    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (target.loadFileAsString(), "the old backup");
    EXPECT_EQ (home.getFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (SafeFileWriter, KeepsEveryUnreadableFileItWasGivenAndNeverReplacesAKeptCopy)
{
    test::TempHome home;
    const auto file = home.getChildFile ("Pedal.descr");

    // Three broken files in turn: the first copy holds the user's data and stays, the others get numbers.
    const juce::StringArray contents{ "the user's own texts <desc", "another broken file", "a third one" };
    juce::StringArray keptNames;

    for (const auto& content : contents)
    {
        ASSERT_TRUE (file.replaceWithText (content));
        keptNames.add (cmn::SafeFileWriter::keepCopyOfUnreadableFile (file).getFileName());
    }

    EXPECT_EQ (keptNames,
               juce::StringArray ("Pedal.descr.unreadable", "Pedal.descr.unreadable.2", "Pedal.descr.unreadable.3"));

    for (int i = 0; i < contents.size(); ++i)
        EXPECT_EQ (file.getSiblingFile (keptNames[i]).loadFileAsString(), contents[i]) << keptNames[i];

    // Bytes kept already are not kept twice: the copy that holds them is the answer.
    ASSERT_TRUE (file.replaceWithText (contents[1]));
    EXPECT_EQ (cmn::SafeFileWriter::keepCopyOfUnreadableFile (file).getFileName(), "Pedal.descr.unreadable.2");
    EXPECT_EQ (filesIn (home.getFolder()), juce::StringArray ("Pedal.descr", "Pedal.descr.unreadable",
                                                              "Pedal.descr.unreadable.2", "Pedal.descr.unreadable.3"));

    // Nothing to keep: no file, or one without bytes.
    EXPECT_EQ (cmn::SafeFileWriter::keepCopyOfUnreadableFile (home.getChildFile ("missing")), juce::File());
    ASSERT_TRUE (file.replaceWithText ({}));
    EXPECT_EQ (cmn::SafeFileWriter::keepCopyOfUnreadableFile (file), juce::File());
}
