#pragma once

#include "tests/support/TempHome.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

namespace test
{

/** Starts a program as a child process with a HOME and a runtime folder of its own and waits for its end.

    The child is started with fork and execve, arguments and environment given as lists, so no text passes
    through a shell. Its environment is this process's with HOME and XDG_RUNTIME_DIR replaced; its standard
    output and error go to a log that getOutput reads. The runtime folder holds the program's single-instance
    lock, so programs started with different ones run side by side, and a second start with the same one meets
    the first. The child runs in a process group of its own, so that a kill also reaches the processes it
    started, and it is killed when the test process dies first, so a crashed or timed-out test leaves no copy
    behind (a leftover copy would hold the lock in its runtime folder).
*/
class ProgramRunner
{
public:
    /** waitForExit's answer when the program did not end in time and was killed. */
    static constexpr int timedOut = -1;

    /** Runs the given executable with the given folder as its HOME and the runtime folder ".runtime" inside it;
        the folder must outlive the runner. */
    ProgramRunner (const juce::File& program, const TempHome& home);

    /** Runs the given executable with the given HOME and runtime folder; both must outlive the runner. */
    ProgramRunner (const juce::File& program, const TempHome& home, const juce::File& runtimeFolder);

    /** Kills the program if it still runs. */
    ~ProgramRunner();

    /** Starts the program; false when it could not be started (the log says why). One start per runner. */
    bool start (const juce::StringArray& arguments = {});

    /** The program's XDG_RUNTIME_DIR; the start makes it (mode 0700) when it is missing. */
    const juce::File& getRuntimeFolder() const { return runtimeFolder; }

    bool hasStarted() const { return processId > 0; }
    pid_t getProcessId() const { return processId; }

    /** Whether the program has started and not ended yet. */
    bool isRunning();

    /** Waits for the end and answers the exit status, or 128 + the signal number when a signal ended it. When
        the time runs out, the program and its process group are killed and the answer is timedOut. The
        callback, if any, is called every few milliseconds while waiting. */
    int waitForExit (int timeoutMs, const std::function<void()>& whileWaiting = {});

    /** Ends the program and the processes it started at once (SIGKILL). */
    void kill();

    /** Everything the program wrote to its standard output and error so far. */
    juce::String getOutput() const;

    /** The last lines of getOutput, for a failure message. */
    juce::String getOutputTail (int numLines = 30) const;

    /** An exit status as waitForExit answers it, in words. */
    static juce::String describeStatus (int status);

private:
    bool reap (bool block);

    juce::File program;
    juce::File home;
    juce::File runtimeFolder;
    juce::TemporaryFile log;
    pid_t processId = 0;
    int exitStatus = timedOut;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE (ProgramRunner)
};

} // namespace test
