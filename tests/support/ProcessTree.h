#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <utility>
#include <vector>

namespace test
{

/** What /proc says about processes: a process is named by its pid and its start time, so that a pid that
    the system has handed to a new process since is not taken for the old one.
*/
class ProcessTree
{
public:
    struct Process
    {
        pid_t pid = 0;
        unsigned long long startTime = 0;
        juce::String name;
        char state = '?';
    };

    /** The processes whose parent is the given one, as they are now. */
    static std::vector<Process> childrenOf (pid_t parent);

    /** Children, their children and so on, found by walking the parent links of every process. */
    static std::vector<Process> descendantsOf (pid_t ancestor);

    /** The process no longer runs: its entry has gone, is a zombie, or belongs to a later process. */
    static bool hasEnded (const Process& process);

    /** The process's CPU time (user and system, its children not counted) in seconds; 0 when it has gone. */
    static double cpuSeconds (pid_t pid);

    /** A file of /proc, read whole. */
    static juce::String readProcFile (const juce::String& path);

    /** The process's arguments, separated by blanks (empty when it has gone). */
    static juce::String commandLine (pid_t pid);

    /** "name (pid)" for each, for a failure message. */
    static juce::String describe (const std::vector<Process>& processes);

private:
    struct Status
    {
        bool found = false;
        pid_t parent = 0;
        char state = '?';
        unsigned long long startTime = 0;
        unsigned long long cpuTicks = 0;
        juce::String name;
    };

    static Status readStatus (pid_t pid);
    static juce::MemoryBlock readProcBytes (const juce::String& path);

    /** Every process now, with its parent. */
    static std::vector<std::pair<Process, pid_t>> readAll();
};

} // namespace test
