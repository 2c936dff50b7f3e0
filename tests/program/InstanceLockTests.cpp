#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The framework's single-instance lock (juce::InterProcessLock) as the program takes it at every start: each
// user's own, so that neither another user's running copy nor a file another user left behind decides whether
// a start goes on.

namespace
{

using test::ScopedEnvironment;
using test::TempHome;

// The user and group id of nobody on Debian.
constexpr uid_t nobodyId = 65534;

/** Whether another process finds a write lock on the file, as a second start of the program would. A process of
    its own is needed: a process never conflicts with its own locks. */
bool isLockedForOtherProcesses (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    const auto child = fork();

    if (child == 0)
    {
        // Only async-signal-safe calls: the test process has threads.
        const auto handle = open (path.c_str(), O_RDONLY);

        if (handle < 0)
            _exit (2);

        struct flock query
        {
        };
        query.l_type = F_WRLCK;
        query.l_whence = SEEK_SET;
        _exit (fcntl (handle, F_GETLK, &query) == 0 && query.l_type != F_UNLCK ? 0 : 1);
    }

    int status = 0;

    if (child < 0 || waitpid (child, &status, 0) != child)
        return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** A name of its own per test: test binaries run side by side, and the fallback folder is the machine's. */
juce::String makeLockName()
{
    return "corvane-lock-test-" + juce::Uuid().toString();
}

juce::File getUserIdLockFile (const juce::String& lockName)
{
    juce::File folder ("/var/tmp");

    if (! folder.isDirectory())
        folder = juce::File ("/tmp");

    return folder.getChildFile (lockName + "_" + juce::String ((juce::uint64)geteuid()));
}

/** A folder as a login session makes the runtime folder: the user's own, closed to everyone else. */
struct RuntimeFolder
{
    RuntimeFolder() { chmod (home.getFolder().getFullPathName().toRawUTF8(), 0700); }

    juce::File getFolder() const { return home.getFolder(); }

    TempHome home;
};

//==============================================================================
TEST (InstanceLock, LiesInTheUsersRuntimeFolderAndKeepsOtherProcessesOutUntilReleased)
{
    RuntimeFolder runtime;
    ScopedEnvironment variable ("XDG_RUNTIME_DIR", runtime.getFolder().getFullPathName());
    const auto name = makeLockName();
    const auto file = runtime.getFolder().getChildFile (name);

    juce::InterProcessLock lock (name);
    ASSERT_TRUE (lock.enter (0));

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (isLockedForOtherProcesses (file));
    EXPECT_FALSE (getUserIdLockFile (name).exists()) << "the lock went to the machine's folder as well";

    lock.exit();
    EXPECT_FALSE (isLockedForOtherProcesses (file));
}

//==============================================================================
/** A runtime folder the lock must not use; setUp answers the XDG_RUNTIME_DIR value (none: unset) and may make
    the folder it names. */
struct UnusableRuntimeFolder
{
    const char* name;
    std::function<std::optional<juce::String> (const juce::File& scratch)> setUp;
    bool needsRoot = false;
};

void PrintTo (const UnusableRuntimeFolder& folder, std::ostream* out)
{
    *out << folder.name;
}

class InstanceLockWithoutARuntimeFolder : public ::testing::TestWithParam<UnusableRuntimeFolder>
{
};

TEST_P (InstanceLockWithoutARuntimeFolder, LiesInTheMachinesTemporaryFolderUnderANameWithTheUserId)
{
    if (GetParam().needsRoot && geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";

    TempHome scratch;
    const auto value = GetParam().setUp (scratch.getFolder());
    ScopedEnvironment variable ("XDG_RUNTIME_DIR", value);

    const auto name = makeLockName();
    const auto file = getUserIdLockFile (name);

    {
        juce::InterProcessLock lock (name);
        ASSERT_TRUE (lock.enter (0));

        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_TRUE (isLockedForOtherProcesses (file));

        if (value.has_value() && juce::File::isAbsolutePath (*value))
        {
            EXPECT_FALSE (juce::File (*value).getChildFile (name).exists()) << "the lock went to " << *value;
        }
    }

    file.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (
    Folders, InstanceLockWithoutARuntimeFolder,
    ::testing::Values (
        UnusableRuntimeFolder{ "Unset", [] (const juce::File&) { return std::optional<juce::String>(); } },
        UnusableRuntimeFolder{ "Empty", [] (const juce::File&) { return std::optional<juce::String> (""); } },
        UnusableRuntimeFolder{ "Relative",
                               [] (const juce::File&) { return std::optional<juce::String> ("run/user"); } },
        UnusableRuntimeFolder{ "Missing", [] (const juce::File& scratch)
                               { return std::optional<juce::String> (scratch.getFullPathName() + "/missing"); } },
        UnusableRuntimeFolder{ "AFile",
                               [] (const juce::File& scratch)
                               {
                                   const auto file = scratch.getChildFile ("file");
                                   file.create();
                                   return std::optional<juce::String> (file.getFullPathName());
                               } },
        UnusableRuntimeFolder{ "AnotherUsersFolder",
                               [] (const juce::File& scratch)
                               {
                                   const auto folder = scratch.getChildFile ("nobody");
                                   folder.createDirectory();
                                   chmod (folder.getFullPathName().toRawUTF8(), 0777);
                                   EXPECT_EQ (chown (folder.getFullPathName().toRawUTF8(), nobodyId, nobodyId), 0)
                                       << std::strerror (errno);
                                   return std::optional<juce::String> (folder.getFullPathName());
                               },
                               true }),
    [] (const ::testing::TestParamInfo<UnusableRuntimeFolder>& p) { return std::string (p.param.name); });

} // namespace
