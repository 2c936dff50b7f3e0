#include "tests/support/ProgramRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test
{

namespace
{
constexpr int pollIntervalMs = 10;

std::vector<char*> makePointerList (std::vector<std::string>& texts)
{
    std::vector<char*> pointers;

    for (auto& text : texts)
        pointers.push_back (text.data());

    pointers.push_back (nullptr);
    return pointers;
}

/** Only async-signal-safe calls from here on: the test process has threads, and the child of a fork owns
    nothing but the calling thread until it execs. */
[[noreturn]] void becomeProgram (pid_t parent, int logHandle, int highestHandle, char* const* argv, char* const* envp)
{
    // Dies with the test, and gives up when the test died before this line.
    prctl (PR_SET_PDEATHSIG, SIGKILL);

    if (getppid() != parent)
        _exit (127);

    setpgid (0, 0);

    const auto nullInput = open ("/dev/null", O_RDONLY);

    if (nullInput >= 0)
        dup2 (nullInput, STDIN_FILENO);

    dup2 (logHandle, STDOUT_FILENO);
    dup2 (logHandle, STDERR_FILENO);

    // The test's display connection, sockets and files are not the program's business.
    if (close_range (STDERR_FILENO + 1, ~0u, 0) != 0)
        for (int fd = STDERR_FILENO + 1; fd <= highestHandle; ++fd)
            close (fd);

    execve (argv[0], argv, envp);

    static const char failure[] = "execve failed: the program could not be started\n";
    [[maybe_unused]] const auto written = write (STDERR_FILENO, failure, sizeof (failure) - 1);
    _exit (127);
}
} // namespace

ProgramRunner::ProgramRunner (const juce::File& programToRun, const TempHome& homeToUse)
    : ProgramRunner (programToRun, homeToUse, homeToUse.getChildFile (".runtime"))
{
}

ProgramRunner::ProgramRunner (const juce::File& programToRun, const TempHome& homeToUse, const juce::File& runtime)
    : program (programToRun)
    , home (homeToUse.getFolder())
    , runtimeFolder (runtime)
    , log (".log")
{
}

ProgramRunner::~ProgramRunner()
{
    if (hasStarted() && ! ended)
        kill();
}

bool ProgramRunner::start (const juce::StringArray& arguments)
{
    jassert (! hasStarted());

    if (hasStarted() || ! program.existsAsFile())
        return false;

    // As a login session makes it: the user's own and closed to everyone else.
    if (! runtimeFolder.isDirectory() && ! runtimeFolder.createDirectory())
        return false;

    chmod (runtimeFolder.getFullPathName().toRawUTF8(), 0700);

    // Everything the child needs is made before the fork: it may not allocate afterwards.
    std::vector<std::string> argumentTexts{ program.getFullPathName().toStdString() };

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    std::vector<std::string> environmentTexts;

    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp (*entry, "HOME=", 5) != 0 && std::strncmp (*entry, "XDG_RUNTIME_DIR=", 16) != 0)
            environmentTexts.emplace_back (*entry);

    environmentTexts.push_back ("HOME=" + home.getFullPathName().toStdString());
    environmentTexts.push_back ("XDG_RUNTIME_DIR=" + runtimeFolder.getFullPathName().toStdString());

    auto argv = makePointerList (argumentTexts);
    auto envp = makePointerList (environmentTexts);

    const auto logHandle =
        open (log.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (logHandle < 0)
        return false;

    const auto highestHandle = (int)juce::jlimit (1024L, 65536L, sysconf (_SC_OPEN_MAX));
    const auto parent = getpid();
    const auto child = fork();

    if (child == 0)
        becomeProgram (parent, logHandle, highestHandle, argv.data(), envp.data());

    close (logHandle);

    if (child < 0)
        return false;

    // Also here, so that a kill right after the start already reaches the group.
    setpgid (child, child);
    processId = child;
    return true;
}

bool ProgramRunner::reap (bool block)
{
    if (! hasStarted() || ended)
        return ended;

    // First only looked at, not reaped: a child the program forked and left behind would outlive the test
    // and take a core (the framework forks to run a helper, and under the sanitizers such a child has hung
    // before its exec). The group goes while the program, still a zombie, keeps its id from being reused.
    siginfo_t info{};
    int looked = 0;

    do
        looked = waitid (P_PID, (id_t)processId, &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    while (looked < 0 && errno == EINTR);

    if (looked != 0 || info.si_pid != processId)
        return false;

    ::kill (-processId, SIGKILL);

    int status = 0;
    pid_t result = 0;

    do
        result = waitpid (processId, &status, 0);
    while (result < 0 && errno == EINTR);

    if (result != processId)
        return false;

    ended = true;

    if (WIFEXITED (status))
        exitStatus = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        exitStatus = 128 + WTERMSIG (status);

    return true;
}

bool ProgramRunner::isRunning()
{
    return hasStarted() && ! reap (false);
}

int ProgramRunner::waitForExit (int timeoutMs, const std::function<void()>& whileWaiting)
{
    if (! hasStarted())
        return timedOut;

    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! reap (false))
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
        {
            kill();
            return timedOut;
        }

        if (whileWaiting)
            whileWaiting();

        juce::Thread::sleep (pollIntervalMs);
    }

    return exitStatus;
}

void ProgramRunner::kill()
{
    if (! hasStarted() || ended)
        return;

    ::kill (-processId, SIGKILL);
    ::kill (processId, SIGKILL);
    reap (true);
    exitStatus = timedOut;
}

juce::String ProgramRunner::getOutput() const
{
    return log.getFile().loadFileAsString();
}

juce::String ProgramRunner::getOutputTail (int numLines) const
{
    juce::StringArray lines;
    lines.addLines (getOutput());
    lines.removeRange (0, lines.size() - numLines);
    return lines.joinIntoString ("\n");
}

juce::String ProgramRunner::describeStatus (int status)
{
    if (status == timedOut)
        return "did not end in time and was killed";

    if (status > 128)
        return "was ended by signal " + juce::String (status - 128) + " (" + juce::String (strsignal (status - 128)) +
               ")";

    return "exited with status " + juce::String (status);
}

} // namespace test
