#include "common/base/SafeFileWriter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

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

/** The permission bits of the file itself (a link is not followed); -1 when there is none. */
int modeOf (const juce::File& file)
{
    struct stat info;
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

/** What the user's file-creation mask leaves of a new file's 0666. */
int usualMode()
{
    const auto mask = umask (022);
    umask (mask);
    return 0666 & ~(int)mask;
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

TEST (SafeFileWriter, WritesAFileForTheUserAloneFromItsFirstByteAndTightensOneThatOthersCouldRead)
{
    test::TempHome home;
    const auto target = home.getChildFile ("settings/Corvane Vora.cfg");

    // Even while the bytes go out, the temporary file beside the target is no one else's to open.
    int modeWhileWriting = -1;
    const auto recordMode = [&modeWhileWriting] (juce::OutputStream& out)
    {
        if (auto* fileOut = dynamic_cast<juce::FileOutputStream*> (&out))
            modeWhileWriting = modeOf (fileOut->getFile());

        return out.writeText ("forum.token2", false, false, nullptr);
    };

    ASSERT_TRUE (cmn::SafeFileWriter::write (target, recordMode, cmn::SafeFileWriter::Access::ownerOnly).wasOk());
    EXPECT_EQ (modeWhileWriting, 0600);
    EXPECT_EQ (modeOf (target), 0600);
    EXPECT_EQ (target.loadFileAsString(), "forum.token2");

    // A file left readable by an earlier version is the user's alone once it is written again, whatever form
    // the write takes.
    struct Case
    {
        const char* what;
        std::function<juce::Result()> write;
    };

    const Case cases[] = {
        { "text",
          [&] {
              return cmn::SafeFileWriter::write (target, juce::String ("text"), cmn::SafeFileWriter::Access::ownerOnly);
          } },
        { "bytes",
          [&]
          {
              return cmn::SafeFileWriter::write (target, juce::MemoryBlock ("bytes", 5),
                                                 cmn::SafeFileWriter::Access::ownerOnly);
          } },
        { "a writer",
          [&] { return cmn::SafeFileWriter::write (target, recordMode, cmn::SafeFileWriter::Access::ownerOnly); } },
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0644), 0);
        EXPECT_TRUE (c.write().wasOk()) << c.what;
        EXPECT_EQ (modeOf (target), 0600) << c.what;
    }

    EXPECT_EQ (filesIn (target.getParentDirectory()), juce::StringArray ("Corvane Vora.cfg"));
}

TEST (SafeFileWriter, LeavesAFileForAnyoneAsTheUsersMaskMakesIt)
{
    // A patch the user exports is meant to be handed on: no write makes it private.
    test::TempHome home;
    const auto target = home.getChildFile ("Lead.R1ad");

    ASSERT_TRUE (cmn::SafeFileWriter::write (target, juce::String ("patch")).wasOk());
    EXPECT_EQ (modeOf (target), usualMode());

    ASSERT_TRUE (cmn::SafeFileWriter::write (target, juce::String ("again")).wasOk());
    EXPECT_EQ (modeOf (target), usualMode());
}

TEST (SafeFileWriter, KeepsTheCopyOfAnUnreadableFileForTheUserAloneWhenAsked)
{
    test::TempHome home;
    const auto file = home.getChildFile ("Corvane Vora.cfg");
    const auto owner = cmn::SafeFileWriter::Access::ownerOnly;

    ASSERT_TRUE (file.replaceWithText ("forum.token2 {{{"));
    const auto kept = cmn::SafeFileWriter::keepCopyOfUnreadableFile (file, owner);
    ASSERT_EQ (kept.getFileName(), "Corvane Vora.cfg.unreadable");
    EXPECT_EQ (modeOf (kept), 0600);

    // A copy an earlier version left readable is tightened when the same bytes would be kept again; the next
    // broken file goes to a new copy, the user's alone too.
    ASSERT_EQ (chmod (kept.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (cmn::SafeFileWriter::keepCopyOfUnreadableFile (file, owner), kept);
    EXPECT_EQ (modeOf (kept), 0600);

    ASSERT_TRUE (file.replaceWithText ("another broken file"));
    const auto second = cmn::SafeFileWriter::keepCopyOfUnreadableFile (file, owner);
    EXPECT_EQ (second.getFileName(), "Corvane Vora.cfg.unreadable.2");
    EXPECT_EQ (modeOf (second), 0600);

    // Without the request a copy is as usual.
    const auto notes = home.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("notes"));
    EXPECT_EQ (modeOf (cmn::SafeFileWriter::keepCopyOfUnreadableFile (notes)), usualMode());
}
