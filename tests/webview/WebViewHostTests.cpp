/*
 * Checks on real processes that the ones behind a web view do not outlive their parent. One test
 * starts the host program, waits for its printed lines and kills the host alone; the other starts
 * the web view's process itself over two pipes and closes the command pipe. Both list the
 * descendants while the parent still lives, because an orphan is no longer found below it, and
 * then poll that list until its processes have ended or the time is up.
 */
#include "tests/support/ProcessTree.h"
#include "tests/support/ProgramRunner.h"
#include "tests/webview/WebViewFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int loadTimeoutMs = 90000;
constexpr int processEndTimeoutMs = 60000;

const juce::File hostProgram{ CORVANE_WEBVIEW_HOST_PATH };

// Polls every 20 ms and blocks the calling thread in between. The condition is tested before the
// clock, and once more after the deadline, so a change that arrives at the last moment still
// counts.
template<typename Condition>
bool waitUntil (Condition condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        juce::Thread::sleep (20);
    }

    return true;
}

// An empty list counts as ended, so the kill test asserts first that it found processes.
bool allEnded (const std::vector<test::ProcessTree::Process>& processes)
{
    for (const auto& process : processes)
        if (! test::ProcessTree::hasEnded (process))
            return false;

    return true;
}

std::vector<test::ProcessTree::Process> stillRunning (const std::vector<test::ProcessTree::Process>& processes)
{
    std::vector<test::ProcessTree::Process> running;

    for (const auto& process : processes)
        if (! test::ProcessTree::hasEnded (process))
            running.push_back (process);

    return running;
}

TEST (WebViewProcesses, GoWhenTheProgramThatShowedAPageIsKilled)
{
    test::WebViewHome home;
    const auto page = home.makePage ("shown.html", "Shown");

    test::ProgramRunner host (hostProgram, home.getHome());
    ASSERT_TRUE (host.start ({ page })) << host.getOutputTail();
    ASSERT_TRUE (waitUntil ([&] { return host.getOutput().contains ("loaded "); }, loadTimeoutMs))
        << "the host did not show its page:\n"
        << host.getOutputTail();

    // The host prints its "child" line before "loaded", so the number is there by now. "child
    // 4321" gives 4321; without such a line the text is empty and the value 0, which the assertion
    // below catches.
    const auto webViewChild = host.getOutput().fromFirstOccurrenceOf ("child ", false, false).getIntValue();
    const auto processes = test::ProcessTree::descendantsOf (host.getProcessId());
    ASSERT_GT (webViewChild, 0) << host.getOutputTail();
    ASSERT_FALSE (processes.empty());
    std::cout << "processes under the host: " << test::ProcessTree::describe (processes) << std::endl;

    // Only the host: its process group holds the web view's processes too, and a kill of the group would
    // end them whatever they do.
    ASSERT_EQ (::kill (host.getProcessId(), SIGKILL), 0);
    // Death by a signal is expected as 128 plus its number: 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ (host.waitForExit (30000), 128 + SIGKILL);

    EXPECT_TRUE (waitUntil ([&] { return allEnded (processes); }, processEndTimeoutMs))
        << "left behind: " << test::ProcessTree::describe (stillRunning (processes));
}

/** The web view's process started by hand, as the framework starts it, with pipes this test holds. */
class HandStartedWebViewProcess
{
public:
    HandStartedWebViewProcess()
    {
        int commands[2], replies[2];

        if (::pipe2 (commands, O_CLOEXEC) != 0 || ::pipe2 (replies, O_CLOEXEC) != 0)
            return;

        // The child's ends must survive exec; this test's ends must not.
        const auto childIn = ::fcntl (commands[0], F_DUPFD, 3);
        // F_DUPFD gives a copy without close-on-exec, and the minimum of 3 keeps it off the
        // standard streams.
        const auto childOut = ::fcntl (replies[1], F_DUPFD, 3);
        ::close (commands[0]);
        ::close (replies[1]);

        // The strings are built before the fork and outlive it, so the child allocates nothing
        // between fork and exec.
        const auto program = hostProgram.getFullPathName().toStdString();
        const auto inText = std::to_string (childIn), outText = std::to_string (childOut);
        const char* argv[] = { program.c_str(), "--juce-gtkwebkitfork-child", inText.c_str(), outText.c_str(),
                               nullptr };

        pid = ::fork();

        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            ::signal (SIGPIPE, SIG_DFL);
            ::execv (argv[0], (char**)argv);
            ::_exit (127);
        }

        ::close (childIn);
        ::close (childOut);
        commandEnd = commands[1];
        replyEnd = replies[0];
    }

    ~HandStartedWebViewProcess()
    {
        closeCommands();

        if (replyEnd >= 0)
            ::close (replyEnd);

        if (pid > 0 && ! reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** The process says it is ready by sending its window's id. */
    bool waitForWindowId (int timeoutMs)
    {
        pollfd ready{ replyEnd, POLLIN, 0 };

        // A child that dies early closes its end of the pipe: poll then returns at once and the
        // read gets 0 bytes, so the wait fails without using up the timeout.
        if (::poll (&ready, 1, timeoutMs) != 1)
            return false;

        unsigned long windowId = 0;
        return ::read (replyEnd, &windowId, sizeof (windowId)) == (ssize_t)sizeof (windowId) && windowId != 0;
    }

    // Closes the only write end, so the child reads end of file. The -1 makes the destructor's
    // second call do nothing.
    void closeCommands()
    {
        if (commandEnd >= 0)
            ::close (commandEnd);

        commandEnd = -1;
    }

    bool hasEnded()
    {
        if (reaped)
            return true;

        // waitpid reports an ended child only once, so the result is kept; the destructor also
        // relies on it not to signal a pid that may have been reused.
        reaped = ::waitpid (pid, &status, WNOHANG) == pid;
        return reaped;
    }

    pid_t pid = -1;
    int status = 0;

private:
    int commandEnd = -1, replyEnd = -1;
    bool reaped = false;
};

TEST (WebViewProcesses, EndsWhenItsCommandPipeIsClosed)
{
    test::WebViewHome home;
    HandStartedWebViewProcess child;
    ASSERT_GT (child.pid, 0);
    ASSERT_TRUE (child.waitForWindowId (loadTimeoutMs)) << "the web view's process did not start";

    const auto webKitProcesses = test::ProcessTree::descendantsOf (child.pid);
    child.closeCommands();

    EXPECT_TRUE (waitUntil ([&] { return child.hasEnded(); }, processEndTimeoutMs))
        << "it went on after its parent's end of the pipe closed; CPU time so far "
        << test::ProcessTree::cpuSeconds (child.pid) << " s";
    EXPECT_TRUE (waitUntil ([&] { return allEnded (webKitProcesses); }, processEndTimeoutMs))
        << "left behind: " << test::ProcessTree::describe (stillRunning (webKitProcesses));
}

} // namespace
