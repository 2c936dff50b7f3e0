// Times one start of a program on the current X display: from just before the process is made until its first
// top-level window is mapped. It then lets the program run for a while, closes it as a desktop's close button
// does (WM_DELETE_WINDOW) and reports its peak resident memory. One line on standard output:
//
//   shown_ms=<ms> last_map_ms=<ms> maps=<n> hwm_kb=<kB> maxrss_kb=<kB> peak_kb=<kB> wakeups=<n> exit=<status>
//
// last_map_ms is when the last of its top-level windows was mapped and maps how many it mapped while it ran; hwm_kb is
// VmHWM just before closing, maxrss_kb the maximum resident size over the whole run from wait4, peak_kb the larger of
// the two; wakeups counts the meaningless messages it took before the program acted on the close request (see below).
//
// Usage: corvane-bench-startup-probe [--settle-ms N] [--timeout-ms N] -- <program> [arguments...]
// The program inherits this process's environment (HOME included). Exit status 0 when all went well.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

double nowMs()
{
    timespec t{};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1.0e6;
}

int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

long readPeakResidentKb (pid_t pid)
{
    const auto path = "/proc/" + std::to_string (pid) + "/status";
    auto* file = std::fopen (path.c_str(), "r");

    if (file == nullptr)
        return -1;

    char line[256];
    long kb = -1;

    while (std::fgets (line, sizeof (line), file) != nullptr)
        if (std::strncmp (line, "VmHWM:", 6) == 0)
            kb = std::strtol (line + 6, nullptr, 10);

    std::fclose (file);
    return kb;
}

pid_t getWindowProcess (Display* display, Window window, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;

    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                            &data) == Success &&
        data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = (pid_t) * reinterpret_cast<unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

void sendClientMessage (Display* display, Window window, Atom type, long firstValue)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = firstValue;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

int usage()
{
    std::fprintf (stderr, "usage: corvane-bench-startup-probe [--settle-ms N] [--timeout-ms N] -- program [args...]\n");
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    int settleMs = 3000, timeoutMs = 20000, first = -1;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--")
        {
            first = i + 1;
            break;
        }

        if (i + 1 >= argc)
            return usage();

        if (arg == "--settle-ms")
            settleMs = std::atoi (argv[++i]);
        else if (arg == "--timeout-ms")
            timeoutMs = std::atoi (argv[++i]);
        else
            return usage();
    }

    if (first < 0 || first >= argc)
        return usage();

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 1;
    }

    XSetErrorHandler (ignoreXErrors);

    // Made before the program starts: the framework offers the close request only when these exist already.
    const auto wmProtocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const auto wmDeleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto wakeUp = XInternAtom (display, "_CORVANE_BENCH_WAKE_UP", False);
    const auto root = DefaultRootWindow (display);
    XSelectInput (display, root, SubstructureNotifyMask);
    XSync (display, False);

    const auto parent = getpid();
    const auto start = nowMs();
    const auto child = fork();

    if (child < 0)
    {
        std::perror ("fork");
        return 1;
    }

    if (child == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);

        if (getppid() != parent)
            _exit (127);

        execve (argv[first], argv + first, environ);
        _exit (127);
    }

    // The first map of a top-level window of the child is the moment it shows. A program may replace its window
    // right after that; the last one mapped is the one to close.
    double shownAt = -1, lastMapAt = -1;
    int maps = 0;
    Window current = 0;
    bool ended = false;
    int status = 0;
    rusage resources{};

    const auto reap = [&] (bool block)
    {
        if (! ended && wait4 (child, &status, block ? 0 : WNOHANG, &resources) == child)
            ended = true;
        return ended;
    };

    const auto pump = [&]
    {
        while (XPending (display) > 0)
        {
            XEvent event{};
            XNextEvent (display, &event);

            if (event.type != MapNotify || event.xmap.event != root)
                continue;

            // A window replaced at once may be gone before it can be asked; on the benchmark's own display
            // nobody else maps windows, so an unknown owner counts as the program.
            const auto owner = getWindowProcess (display, event.xmap.window, pidAtom);

            if (owner == child || owner == 0)
            {
                lastMapAt = nowMs() - start;

                if (shownAt < 0)
                    shownAt = lastMapAt;

                ++maps;
                current = event.xmap.window;
            }
        }
    };

    const auto deadline = start + timeoutMs;

    while (shownAt < 0 && ! reap (false) && nowMs() < deadline)
    {
        pump();
        usleep (500);
    }

    if (shownAt < 0)
    {
        std::fprintf (stderr, "%s showed no window (%s)\n", argv[first],
                      ended ? "it ended: is another copy holding its single-instance lock?" : "timed out");

        if (! ended)
        {
            kill (child, SIGKILL);
            reap (true);
        }

        return 1;
    }

    const auto settleEnd = nowMs() + settleMs;

    while (! reap (false) && nowMs() < settleEnd)
    {
        pump();
        usleep (2000);
    }

    const auto hwmKb = ended ? -1 : readPeakResidentKb (child);

    int wakeUps = 0;

    if (! ended)
    {
        sendClientMessage (display, current, wmProtocols, (long)wmDeleteWindow);

        // The framework may leave the request unread in its client-side queue until more X traffic arrives,
        // which a desktop always has and this display has not: a meaningless message each second supplies it.
        const auto exitDeadline = nowMs() + timeoutMs;
        auto nextWakeUp = nowMs() + 1000;

        while (! reap (false) && nowMs() < exitDeadline)
        {
            if (nowMs() >= nextWakeUp)
            {
                sendClientMessage (display, current, wakeUp, 0);
                ++wakeUps;
                nextWakeUp += 1000;
            }

            usleep (2000);
        }

        if (! ended)
        {
            std::fprintf (stderr, "%s did not end after the close request\n", argv[first]);
            kill (child, SIGKILL);
            reap (true);
            return 1;
        }
    }

    const auto exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    // The two figures come from counters the kernel keeps apart and may differ by a few pages either way.
    const auto peakKb = std::max (hwmKb, (long)resources.ru_maxrss);
    std::printf ("shown_ms=%.1f last_map_ms=%.1f maps=%d hwm_kb=%ld maxrss_kb=%ld peak_kb=%ld wakeups=%d exit=%d\n",
                 shownAt, lastMapAt, maps, hwmKb, (long)resources.ru_maxrss, peakKb, wakeUps, exitStatus);
    XCloseDisplay (display);
    return exitStatus == 0 ? 0 : 1;
}
