/*
 * Reads process facts out of /proc and builds process lists, end checks and CPU times from them.
 * The raw bytes of a file become text, readStatus parses a process's stat line into a Status, and
 * readAll gathers these into a table with parents that the child and descendant searches filter.
 * Nothing is cached: each call reads /proc afresh, so a result is a snapshot that may be out of
 * date by the time it is used.
 */
#include "tests/support/ProcessTree.h"

#include <fcntl.h>
#include <unistd.h>

namespace test
{

juce::MemoryBlock ProcessTree::readProcBytes (const juce::String& path)
{
    // /proc files give their size as 0, which juce::File::loadFileAsString takes for an empty file.
    juce::MemoryBlock bytes;
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return bytes;

    char buffer[4096];

    // A failed read ends the loop just as the end of the file does, so the bytes gathered so far
    // are returned.
    for (auto count = ::read (fd, buffer, sizeof (buffer)); count > 0; count = ::read (fd, buffer, sizeof (buffer)))
        bytes.append (buffer, (size_t)count);

    ::close (fd);
    return bytes;
}

juce::String ProcessTree::readProcFile (const juce::String& path)
{
    return readProcBytes (path).toString();
}

ProcessTree::Status ProcessTree::readStatus (pid_t pid)
{
    Status status;
    const auto text = readProcFile ("/proc/" + juce::String (pid) + "/stat");

    // The name is in parentheses and may hold blanks and parentheses itself: the fields follow the last ")".
    const auto open = text.indexOfChar ('(');
    const auto close = text.lastIndexOfChar (')');

    // Also taken when the file could not be opened, as the text is then empty and both searches
    // give -1; found stays false.
    if (open < 0 || close < open)
        return status;

    status.name = text.substring (open + 1, close);
    const auto fields = juce::StringArray::fromTokens (text.substring (close + 1).trim(), " ", "");

    // After the name: state (field 3), ppid (4), ..., utime (14), stime (15), ..., starttime (22).
    if (fields.size() < 20)
        return status;

    // The fields start at number 3, so field n is fields[n - 3]: utime is 14 - 3 = 11, stime 12
    // and starttime 19, which is why 20 fields are needed.
    status.found = true;
    status.state = fields[0].isNotEmpty() ? (char)fields[0][0] : '?';
    status.parent = (pid_t)fields[1].getIntValue();
    status.cpuTicks =
        (unsigned long long)fields[11].getLargeIntValue() + (unsigned long long)fields[12].getLargeIntValue();
    status.startTime = (unsigned long long)fields[19].getLargeIntValue();
    return status;
}

std::vector<std::pair<ProcessTree::Process, pid_t>> ProcessTree::readAll()
{
    std::vector<std::pair<Process, pid_t>> all;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = (pid_t)entry.getFileName().getIntValue();

        // getIntValue reads leading digits and gives 0 for a name such as "self"; comparing the
        // text again admits only names that are wholly a number.
        if (pid <= 0 || entry.getFileName() != juce::String (pid))
            continue;

        const auto status = readStatus (pid);

        // A process may end between the listing and this reading; it is then left out.
        if (status.found)
            all.push_back ({ { pid, status.startTime, status.name, status.state }, status.parent });
    }

    return all;
}

std::vector<ProcessTree::Process> ProcessTree::childrenOf (pid_t parent)
{
    std::vector<Process> children;

    for (const auto& [process, itsParent] : readAll())
        if (itsParent == parent)
            children.push_back (process);

    return children;
}

std::vector<ProcessTree::Process> ProcessTree::descendantsOf (pid_t ancestor)
{
    // One reading of the table for the whole walk.
    const auto all = readAll();
    std::vector<Process> found;
    std::vector<pid_t> toVisit{ ancestor };

    while (! toVisit.empty())
    {
        // Each process found is visited in its turn, so grandchildren follow; the ancestor itself
        // is not in the result.
        const auto parent = toVisit.back();
        toVisit.pop_back();

        for (const auto& [process, itsParent] : all)
        {
            if (itsParent == parent)
            {
                found.push_back (process);
                toVisit.push_back (process.pid);
            }
        }
    }

    return found;
}

juce::String ProcessTree::commandLine (pid_t pid)
{
    // The arguments are separated by NULs, at which a text would end.
    auto bytes = readProcBytes ("/proc/" + juce::String (pid) + "/cmdline");

    // With the bytes "ls", NUL, "-l", NUL the text becomes "ls -l": the blank from the last NUL is
    // trimmed off.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (bytes[i] == 0)
            bytes[i] = ' ';

    return bytes.toString().trim();
}

bool ProcessTree::hasEnded (const Process& process)
{
    const auto status = readStatus (process.pid);
    return ! status.found || status.state == 'Z' || status.state == 'X' || status.startTime != process.startTime;
}

double ProcessTree::cpuSeconds (pid_t pid)
{
    const auto status = readStatus (pid);
    // The ticks are divided by the system's ticks per second: 250 ticks at 100 a second are 2.5
    // seconds.
    return status.found ? (double)status.cpuTicks / (double)::sysconf (_SC_CLK_TCK) : 0.0;
}

juce::String ProcessTree::describe (const std::vector<Process>& processes)
{
    juce::StringArray texts;

    for (const auto& process : processes)
        texts.add (process.name + " (" + juce::String (process.pid) + ")");

    return texts.joinIntoString (", ");
}

} // namespace test
