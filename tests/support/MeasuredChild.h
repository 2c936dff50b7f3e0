#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace test
{

/** What a piece of work did in a child process of its own: whether the child came back from it (a crash, a
    stack overflow or an abort is seen as a signal instead of ending the test), what it answered, and the
    memory and processor time it took.
*/
struct MeasuredChild
{
    bool ended = false;     ///< the child came back from the work and reported
    bool timedOut = false;  ///< the child was still working when the limit came, and was killed
    int signal = 0;         ///< the signal that ended the child, 0 when none did
    bool answer = false;    ///< what the work answered
    long long peakKb = -1;  ///< the resident memory's peak during the work beyond what was resident before it
    double cpuSeconds = -1; ///< processor time of the work
    std::string describe() const;
};

/** What the child measures and hands back through a pipe. */
namespace measured_child
{
inline long long residentKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stoll (line.substr (std::strlen (field)));

    return -1;
}

inline double processSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

struct Report
{
    int answer;
    long long peakKb;
    double cpuSeconds;
};

inline void writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);

        if (written <= 0)
            return;

        bytes += written;
        size -= (size_t)written;
    }
}
} // namespace measured_child

inline std::string MeasuredChild::describe() const
{
    std::ostringstream text;

    if (timedOut)
        text << "still working when killed";
    else if (signal != 0)
        text << "ended by signal " << signal << " (" << strsignal (signal) << ")";
    else if (! ended)
        text << "ended without a report";
    else
        text << (answer ? "read" : "refused") << " in " << cpuSeconds << " s of CPU and " << peakKb / 1024
             << " MB at the peak";

    return text.str();
}

/** Runs the work in a forked copy of this process (only the calling thread goes along) after what prepares it
    there, bringing the peak of its resident memory down to what is resident once prepared (/proc/self/clear_refs);
    a child that has not ended after limitSeconds of wall time is killed.
*/
inline MeasuredChild runMeasuredInChild (const std::function<void()>& prepare, const std::function<bool()>& work,
                                         double limitSeconds)
{
    MeasuredChild result;
    int pipeEnds[2] = { -1, -1 };

    if (pipe (pipeEnds) != 0)
        return result;

    const auto child = fork();

    if (child < 0)
    {
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        return result;
    }

    if (child == 0)
    {
        close (pipeEnds[0]);

        if (prepare)
            prepare();

        malloc_trim (0);

        {
            std::ofstream clearRefs ("/proc/self/clear_refs");
            clearRefs << "5" << std::flush;
        }

        const auto before = measured_child::residentKilobytes ("VmRSS:");
        const auto start = measured_child::processSeconds();
        const auto answer = work();
        const measured_child::Report report{ answer ? 1 : 0, measured_child::residentKilobytes ("VmHWM:") - before,
                                             measured_child::processSeconds() - start };
        measured_child::writeAll (pipeEnds[1], &report, sizeof (report));
        // Nothing of the parent's (exit handlers, static objects, the sanitizers' leak check) runs in the copy.
        _exit (0);
    }

    close (pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (limitSeconds);
    int status = 0;

    for (;;)
    {
        const auto waited = waitpid (child, &status, WNOHANG);

        if (waited == child)
            break;

        if (waited < 0 || std::chrono::steady_clock::now() > deadline)
        {
            result.timedOut = waited >= 0;
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            close (pipeEnds[0]);
            return result;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    measured_child::Report report{};

    if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);
    else if (read (pipeEnds[0], &report, sizeof (report)) == (ssize_t)sizeof (report))
    {
        result.ended = true;
        result.answer = report.answer != 0;
        result.peakKb = report.peakKb;
        result.cpuSeconds = report.cpuSeconds;
    }

    close (pipeEnds[0]);
    return result;
}

} // namespace test
