// Times one start of a program on the current X display: from just before the process is made until its first
// top-level window is mapped. It then lets the program run for a while, closes it as a desktop's close button
// does (WM_DELETE_WINDOW) and reports its peak resident memory. One line on standard output:
//
//   shown_ms=<ms> last_map_ms=<ms> maps=<n> [dialog_ms=<ms> dialog_closed_ms=<ms> dialog_closed_by=<how>]
//   hwm_kb=<kB> maxrss_kb=<kB> peak_kb=<kB> wakeups=<n> exit=<status>
//
// last_map_ms is when the last of its top-level windows was mapped and maps how many it mapped while it ran; hwm_kb is
// VmHWM just before closing, maxrss_kb the maximum resident size over the whole run from wait4, peak_kb the larger of
// the two; wakeups counts the meaningless messages it took before the program acted on the close request (see below).
//
// With --dialog TITLE the program is expected to show, after its window, a window whose title starts with TITLE (a
// first start's quick-start wizard). The probe waits for it and closes it as a user would, before the settle time
// ends: first with the Escape key, which closes a call-out or dialog whether or not it is modal, then, if it is
// still there after a while, with a close request of its own. dialog_ms is when it was mapped, dialog_closed_ms
// when it was gone, dialog_closed_by "escape" or "close-request". A dialog that never shows or never closes fails
// the run.
//
// Usage: corvane-bench-startup-probe [--settle-ms N] [--timeout-ms N] [--dialog TITLE] -- <program> [arguments...]
// The program inherits this process's environment (HOME included). Exit status 0 when all went well.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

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

constexpr int escapePresses = 8;
constexpr int escapeIntervalMs = 400;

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

std::string getWindowTitle (Display* display, Window window, Atom netWmName, Atom utf8String)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;

    if (XGetWindowProperty (display, window, netWmName, 0, 1024, False, utf8String, &type, &format, &count, &remaining,
                            &data) == Success &&
        data != nullptr)
    {
        if (format == 8)
            title.assign (reinterpret_cast<const char*> (data), count);

        XFree (data);
    }

    if (title.empty())
    {
        XTextProperty name{};

        if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
        {
            title.assign (reinterpret_cast<const char*> (name.value), name.nitems);
            XFree (name.value);
        }
    }

    return title;
}

bool isOverrideRedirect (Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.override_redirect;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** A press and release of Escape on the window, given the keyboard focus first, as a user's key would reach it. */
void pressEscape (Display* display, Window window)
{
    XSetInputFocus (display, window, RevertToParent, CurrentTime);

    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow (display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode (display, XK_Escape);

    event.type = KeyPress;
    XSendEvent (display, window, True, KeyPressMask, &event);
    event.type = KeyRelease;
    XSendEvent (display, window, True, KeyReleaseMask, &event);
    XFlush (display);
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
    std::fprintf (stderr, "usage: corvane-bench-startup-probe [--settle-ms N] [--timeout-ms N] [--dialog TITLE] -- "
                          "program [args...]\n");
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    int settleMs = 3000, timeoutMs = 20000, first = -1;
    std::string dialogTitle;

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
        else if (arg == "--dialog")
            dialogTitle = argv[++i];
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
    const auto netWmName = XInternAtom (display, "_NET_WM_NAME", False);
    const auto utf8String = XInternAtom (display, "UTF8_STRING", False);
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
    // right after that; the last one mapped is the one to close, not counting pop-ups (tooltips, call-outs: the
    // framework makes them override-redirect) nor the dialog.
    double shownAt = -1, lastMapAt = -1, dialogAt = -1, dialogClosedAt = -1;
    int maps = 0;
    Window current = 0, dialog = 0;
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
            const auto window = event.xmap.window;
            const auto owner = getWindowProcess (display, window, pidAtom);

            if (owner != child && owner != 0)
                continue;

            lastMapAt = nowMs() - start;
            ++maps;

            if (! dialogTitle.empty() && dialog == 0 &&
                getWindowTitle (display, window, netWmName, utf8String).rfind (dialogTitle, 0) == 0)
            {
                dialog = window;
                dialogAt = lastMapAt;
                continue;
            }

            if (shownAt < 0)
                shownAt = lastMapAt;

            if (current == 0 || ! isOverrideRedirect (display, window))
                current = window;
        }
    };

    const auto endChild = [&]
    {
        if (! ended)
        {
            kill (child, SIGKILL);
            reap (true);
        }
    };

    // Waits until the program ends, the condition holds or the time is up, sending a wake-up message to the
    // window each second after the first (see below); answers whether the condition holds.
    int wakeUps = 0;

    const auto waitWithWakeUps = [&] (Window target, double until, const auto& condition)
    {
        auto nextWakeUp = nowMs() + 1000;

        while (! reap (false) && nowMs() < until)
        {
            pump();

            if (condition())
                return true;

            if (nowMs() >= nextWakeUp)
            {
                sendClientMessage (display, target, wakeUp, 0);
                ++wakeUps;
                nextWakeUp += 1000;
            }

            usleep (2000);
        }

        return condition();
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
        endChild();
        return 1;
    }

    const auto settleEnd = start + shownAt + settleMs;
    const char* dialogClosedBy = "";

    if (! dialogTitle.empty())
    {
        const auto dialogDeadline = nowMs() + timeoutMs;

        while (dialog == 0 && ! reap (false) && nowMs() < dialogDeadline)
        {
            pump();
            usleep (2000);
        }

        if (dialog == 0)
        {
            std::fprintf (stderr, "%s showed no window titled \"%s...\" (%s)\n", argv[first], dialogTitle.c_str(),
                          ended ? "it ended" : "timed out");
            endChild();
            return 1;
        }

        const auto gone = [&] { return ! isViewable (display, dialog); };

        // Escape closes the program's call-outs and dialogs alike, though a call-out ignores it in its first
        // half second, so it is pressed again until the dialog goes; a window that takes no keys gets the close
        // request that a desktop's close button would send. Both go to the dialog itself, so nothing reaches the
        // main window while the dialog may hold it.
        dialogClosedBy = "escape";

        for (int press = 0; press < escapePresses && ! gone() && ! ended; ++press)
        {
            pressEscape (display, dialog);
            waitWithWakeUps (dialog, nowMs() + escapeIntervalMs, gone);
        }

        if (! gone() && ! ended)
        {
            sendClientMessage (display, dialog, wmProtocols, (long)wmDeleteWindow);
            dialogClosedBy = "close-request";
            waitWithWakeUps (dialog, nowMs() + timeoutMs, gone);
        }

        if (ended || ! gone())
        {
            std::fprintf (stderr, "%s %s\n", argv[first],
                          ended ? "ended while its dialog was open"
                                : "did not close its dialog after Escape and a close request");
            endChild();
            return 1;
        }

        dialogClosedAt = nowMs() - start;
    }

    while (! reap (false) && nowMs() < settleEnd)
    {
        pump();
        usleep (2000);
    }

    const auto hwmKb = ended ? -1 : readPeakResidentKb (child);

    if (! ended)
    {
        sendClientMessage (display, current, wmProtocols, (long)wmDeleteWindow);

        // The framework may leave the request unread in its client-side queue until more X traffic arrives,
        // which a desktop always has and this display has not: a meaningless message each second supplies it.
        // Only the wake-ups after the close request count in the result.
        wakeUps = 0;
        waitWithWakeUps (current, nowMs() + timeoutMs, [] { return false; });

        if (! ended)
        {
            std::fprintf (stderr, "%s did not end after the close request\n", argv[first]);
            endChild();
            return 1;
        }
    }

    const auto exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    // The two figures come from counters the kernel keeps apart and may differ by a few pages either way.
    const auto peakKb = std::max (hwmKb, (long)resources.ru_maxrss);
    std::printf ("shown_ms=%.1f last_map_ms=%.1f maps=%d ", shownAt, lastMapAt, maps);

    if (! dialogTitle.empty())
        std::printf ("dialog_ms=%.1f dialog_closed_ms=%.1f dialog_closed_by=%s ", dialogAt, dialogClosedAt,
                     dialogClosedBy);

    std::printf ("hwm_kb=%ld maxrss_kb=%ld peak_kb=%ld wakeups=%d exit=%d\n", hwmKb, (long)resources.ru_maxrss, peakKb,
                 wakeUps, exitStatus);
    XCloseDisplay (display);
    return exitStatus == 0 ? 0 : 1;
}
