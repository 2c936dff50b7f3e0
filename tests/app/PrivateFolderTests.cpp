/*
 * Checks where cmn::PrivateFolder::forUser puts a named folder and in what state it hands that
 * folder back: mode 0700 and accepted by isPrivate. The fixture points TMPDIR at a folder in a
 * temporary home and leaves XDG_RUNTIME_DIR without a value, so the expected paths can be worked
 * out beforehand. The tests go from the choice of the location, through names that have to be
 * cleared and made anew, to a name held by another user, where the answer is an empty juce::File.
 */
#include "common/base/PrivateFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

/** The permission bits of the file itself (a link is not followed); -1 when there is none. */
int modeOf (const juce::File& file)
{
    // With stat instead of lstat, a link to a 0700 folder would pass for a 0700 folder itself. The
    // mask drops the file type, which st_mode holds as well.
    struct stat info;
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

/** A temporary folder and a runtime folder of the test's own. */
class PrivateFolder : public ::testing::Test
{
protected:
    PrivateFolder()
    {
        temporary.createDirectory();
        runtime.createDirectory();
        // createDirectory leaves the mode to the user's mask, often 0755, and a folder that others
        // may enter is turned down as the runtime folder.
        chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    }

    juce::File inTemporary() const { return temporary.getChildFile ("patches-" + juce::String ((int)geteuid())); }

    test::TempHome home;
    // Members are initialised in the order they are declared: home has to precede the folders
    // inside it, and these the variables that take their paths.
    juce::File temporary = home.getChildFile ("tmp");
    juce::File runtime = home.getChildFile ("runtime");
    test::ScopedEnvironment temporaryVariable{ "TMPDIR", temporary.getFullPathName() };
    test::ScopedEnvironment runtimeVariable{ "XDG_RUNTIME_DIR", std::nullopt };
};

} // namespace

TEST_F (PrivateFolder, LiesInTheRuntimeFolderWhenThatIsTheUsersAloneElseInTheTemporaryFolderUnderTheUserId)
{
    const auto open = home.getChildFile ("open");
    open.createDirectory();
    chmod (open.getFullPathName().toRawUTF8(), 0755);

    struct Case
    {
        const char* what;
        std::optional<juce::String> runtimeVariable;
        juce::File expected;
    };

    // The cases from the second on share one expected folder, so the later ones also check that
    // forUser accepts the folder an earlier case left behind.
    const Case cases[] = {
        { "the user's runtime folder", runtime.getFullPathName(), runtime.getChildFile ("patches") },
        { "no runtime folder", std::nullopt, inTemporary() },
        { "an empty value", juce::String(), inTemporary() },
        { "a relative path", juce::String ("runtime"), inTemporary() },
        { "a folder others may enter", open.getFullPathName(), inTemporary() },
        { "a missing folder", home.getChildFile ("missing").getFullPathName(), inTemporary() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const test::ScopedEnvironment variable ("XDG_RUNTIME_DIR", c.runtimeVariable);

        const auto folder = cmn::PrivateFolder::forUser ("patches");
        EXPECT_EQ (folder, c.expected);
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (modeOf (folder), 0700);
        EXPECT_TRUE (cmn::PrivateFolder::isPrivate (folder));
    }

    // A location that was turned down stays as it was: the missing folder is not created and
    // nothing is put into the open one.
    EXPECT_FALSE (home.getChildFile ("missing").exists());
    EXPECT_FALSE (open.getChildFile ("patches").exists());
}

TEST_F (PrivateFolder, MakesAfreshWhatOthersCouldEnterOrWhatIsNoFolderAndKeepsItsOwnContentOtherwise)
{
    const auto folder = inTemporary();

    // Its own folder, as it was left: what is inside stays.
    ASSERT_EQ (cmn::PrivateFolder::forUser ("patches"), folder);
    ASSERT_TRUE (folder.getChildFile ("Lead.R1ad").replaceWithText ("mine"));
    ASSERT_EQ (cmn::PrivateFolder::forUser ("patches"), folder);
    EXPECT_EQ (folder.getChildFile ("Lead.R1ad").loadFileAsString(), "mine");

    // Open to others for a while: anything in it may have been put there or read by someone else.
    for (const int mode : { 0755, 0777, 0711, 0500 })
    {
        // The previous round removed this file, so it is written again; it must come before the
        // chmod, as 0500 denies its owner new files.
        ASSERT_TRUE (folder.getChildFile ("Lead.R1ad").replaceWithText ("placed"));
        // 0500 gives others nothing but lacks the owner's write bit, and it too must end as an
        // emptied 0700 folder.
        ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), (mode_t)mode), 0);

        EXPECT_EQ (cmn::PrivateFolder::forUser ("patches"), folder) << mode;
        EXPECT_EQ (modeOf (folder), 0700) << mode;
        EXPECT_FALSE (folder.getChildFile ("Lead.R1ad").exists()) << mode;
    }

    // A file or a link of the user's under the name.
    const auto elsewhere = home.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);

    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("a file"));
    EXPECT_EQ (cmn::PrivateFolder::forUser ("patches"), folder);
    EXPECT_TRUE (cmn::PrivateFolder::isPrivate (folder));

    ASSERT_TRUE (folder.deleteRecursively());
    // The link leads to a 0700 folder of the same user, so only a check of the link itself can
    // tell the difference.
    ASSERT_EQ (symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (cmn::PrivateFolder::isPrivate (folder));
    EXPECT_EQ (cmn::PrivateFolder::forUser ("patches"), folder);
    EXPECT_TRUE (cmn::PrivateFolder::isPrivate (folder));
    // Clearing the name removes the link, not the folder it leads to.
    EXPECT_TRUE (elsewhere.isDirectory());
}

TEST_F (PrivateFolder, IsRefusedWhenAnotherUserHoldsTheNameAndLeavesThatAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";

    const auto folder = inTemporary();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Lead.R1ad").replaceWithText ("theirs"));

    for (const int mode : { 0700, 0777 })
    {
        // In the 0700 round the owner alone gives the folder away; in the 0777 round its content
        // must survive, although the superuser could delete it.
        ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), (mode_t)mode), 0);
        ASSERT_EQ (chown (folder.getFullPathName().toRawUTF8(), 4242, 4242), 0);

        EXPECT_EQ (cmn::PrivateFolder::forUser ("patches"), juce::File()) << mode;
        EXPECT_FALSE (cmn::PrivateFolder::isPrivate (folder)) << mode;
        EXPECT_EQ (modeOf (folder), mode);
        EXPECT_EQ (folder.getChildFile ("Lead.R1ad").loadFileAsString(), "theirs");
    }
}
