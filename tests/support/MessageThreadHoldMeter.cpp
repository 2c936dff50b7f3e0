#include "tests/support/MessageThreadHoldMeter.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace test
{

namespace
{

/** Milliseconds the thread has spent on a run queue since it began, or -1 where the kernel does not say. */
double runQueueWaitMs (pid_t thread)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/self/task/%d/schedstat", (int)thread);
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return -1;

    char text[128] = {};
    const auto got = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);

    if (got <= 0)
        return -1;

    // "<ns on the cpu> <ns waiting on a run queue> <timeslices>"
    char* end = nullptr;
    std::strtoull (text, &end, 10);
    const char* second = end;
    const auto waited = std::strtoull (second, &end, 10);
    return end == second ? -1 : (double)waited / 1.0e6;
}

/** The part of a wait the machine took: the run-queue time less the stretch before the posting, within the wait. */
double machineShare (double wallMs, double queuedAtPost, double queuedAtEnd, double slackMs)
{
    if (queuedAtPost < 0 || queuedAtEnd < 0)
        return 0;

    return juce::jlimit (0.0, wallMs, queuedAtEnd - queuedAtPost - slackMs);
}

/** The addresses the X server of $DISPLAY listens on, in the abstract namespace and in the file system; none when
    the display is not a local one by number.
*/
std::vector<std::string> displayServerAddresses()
{
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr)
        return {};

    std::string text (display);

    if (text.rfind ("unix:", 0) == 0)
        text.erase (0, 4);

    if (text.size() < 2 || text[0] != ':')
        return {};

    const auto digits = text.find_first_not_of ("0123456789", 1);
    const auto number = text.substr (1, digits == std::string::npos ? std::string::npos : digits - 1);

    if (number.empty() || (digits != std::string::npos && text[digits] != '.'))
        return {};

    const std::string path = "/tmp/.X11-unix/X" + number;
    return { std::string (1, '\0') + path, path };
}

bool readWhole (int fd, char* text, size_t size)
{
    const auto got = ::pread (fd, text, size - 1, 0);

    if (got <= 0)
        return false;

    text[got] = 0;
    return true;
}

} // namespace

/** What the message thread saw as it took the probe: when, and its run-queue time then. */
struct MessageThreadHoldMeter::Delivery
{
    juce::WaitableEvent event;
    std::atomic<double> at{ 0 };
    std::atomic<double> queued{ -1 };
};

/** Tells the meter's thread that the message thread took it; holds the delivery alive past the meter. */
struct MessageThreadHoldMeter::Probe : public juce::CallbackMessage
{
    Probe (std::shared_ptr<Delivery> deliveryToFill, pid_t messageThreadId)
        : delivery (std::move (deliveryToFill))
        , thread (messageThreadId)
    {
    }

    void messageCallback() override
    {
        // Read on the message thread itself: it is running, so every run-queue wait before now is counted.
        delivery->queued = runQueueWaitMs (thread);
        delivery->at = juce::Time::getMillisecondCounterHiRes();
        delivery->event.signal();
    }

    std::shared_ptr<Delivery> delivery;
    pid_t thread;
};

/** One look at the message thread from the meter's thread: whether it sleeps in a call on the X server's
    connection, and the kernel's counts of its time on a core, on a run queue and of its turns on a core, read after
    that. Two looks whose counts are equal saw a thread that did not run between them.
*/
struct MessageThreadHoldMeter::Look
{
    double before = 0; ///< ms, before the call was read
    double after = 0;  ///< ms, after the counts were read
    bool onDisplay = false;
    bool counted = false;
    unsigned long long counts[3] = {};

    /** Milliseconds between the two looks that the thread certainly slept in one call on the X server's connection.
        At the second it sleeps in such a call. Where it did not run from the first look's counts to the second's,
        it slept in that one call all along. Where it ran but was never put on a core anew (its count of turns is
        the same), it ran on from the first look without a break and then went to sleep once, in that call: what of
        the stretch it spent neither on a core nor on a run queue was that sleep. The latter is what a loaded machine
        needs: the meter's own thread then looks tens of milliseconds late, and the stretch from a look that found
        the message thread still running up to its sleep on the display would all count as the program's hold.
    */
    static double displayWaitBetween (const Look& first, const Look& second)
    {
        if (! first.counted || ! second.counted || ! second.onDisplay || first.counts[2] != second.counts[2])
            return 0;

        const auto stretch = juce::jmax (0.0, second.before - first.after);
        const auto ranOrQueuedMs =
            (double)((second.counts[0] - first.counts[0]) + (second.counts[1] - first.counts[1])) / 1.0e6;
        return juce::jmax (0.0, stretch - ranOrQueuedMs);
    }
};

MessageThreadHoldMeter::MessageThreadHoldMeter()
    : juce::Thread ("Message thread hold meter")
    , messageThread ((pid_t)::syscall (SYS_gettid))
    , displayAddresses (displayServerAddresses())
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/self/task/%d/syscall", (int)messageThread);
    callFile = ::open (path, O_RDONLY | O_CLOEXEC);
    std::snprintf (path, sizeof (path), "/proc/self/task/%d/schedstat", (int)messageThread);
    countsFile = ::open (path, O_RDONLY | O_CLOEXEC);
    startThread();
}

MessageThreadHoldMeter::~MessageThreadHoldMeter()
{
    // Asked to stop and waited for, however long: its loop looks at the request every millisecond or so, but a busy
    // machine may keep it from a core for seconds, and a thread killed by force inside the framework's wait ended the
    // whole test program ("FATAL: exception not rethrown").
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);

    if (callFile >= 0)
        ::close (callFile);

    if (countsFile >= 0)
        ::close (countsFile);
}

void MessageThreadHoldMeter::reset()
{
    longest = 0;
    longestRaw = 0;
}

double MessageThreadHoldMeter::heldNow (bool raw) const
{
    const auto since = pendingSince.load();

    if (since <= 0)
        return 0;

    const auto wall = juce::Time::getMillisecondCounterHiRes() - since;
    return raw ? wall
               : wall - juce::jlimit (0.0, wall,
                                      machineShare (wall, pendingQueuedAtPost.load(), runQueueWaitMs (messageThread),
                                                    pendingSlack.load()) +
                                          pendingDisplayWait.load());
}

double MessageThreadHoldMeter::getLongestHoldMs() const
{
    return juce::jmax (longest.load(), heldNow (false));
}

double MessageThreadHoldMeter::getLongestRawHoldMs() const
{
    return juce::jmax (longestRaw.load(), heldNow (true));
}

bool MessageThreadHoldMeter::isDisplayConnection (int fd) const
{
    sockaddr_un peer{};
    socklen_t length = sizeof (peer);

    if (fd < 0 || ::getpeername (fd, (sockaddr*)&peer, &length) != 0 || peer.sun_family != AF_UNIX ||
        length <= offsetof (sockaddr_un, sun_path))
        return false;

    const std::string address (peer.sun_path, length - offsetof (sockaddr_un, sun_path));

    for (const auto& server : displayAddresses)
        if (address == server || address == server + '\0')
            return true;

    return false;
}

bool MessageThreadHoldMeter::sleepsOnDisplay() const
{
    // "<call> <six arguments> <stack pointer> <program counter>" while it sleeps in a call, "running" or "-1 ..."
    // otherwise.
    char text[256];

    if (displayAddresses.empty() || callFile < 0 || ! readWhole (callFile, text, sizeof (text)))
        return false;

    unsigned long long call = 0, args[6] = {};

    if (std::sscanf (text, "%llu %llx %llx %llx %llx %llx %llx", &call, &args[0], &args[1], &args[2], &args[3],
                     &args[4], &args[5]) != 7)
        return false;

    switch (call)
    {
        case SYS_poll:
        case SYS_ppoll:
        {
            // A wait on the X server alone: one on any other descriptor as well is the program's.
            constexpr unsigned long long most = 8;
            pollfd fds[most];

            if (args[1] == 0 || args[1] > most)
                return false;

            const iovec local{ fds, sizeof (pollfd) * args[1] };
            const iovec remote{ (void*)args[0], local.iov_len };

            if (::process_vm_readv (::getpid(), &local, 1, &remote, 1, 0) != (ssize_t)local.iov_len)
                return false;

            for (unsigned long long i = 0; i < args[1]; ++i)
                if (! isDisplayConnection (fds[i].fd))
                    return false;

            return true;
        }

        case SYS_read:
        case SYS_readv:
        case SYS_recvfrom:
        case SYS_recvmsg:
        case SYS_write:
        case SYS_writev:
        case SYS_sendto:
        case SYS_sendmsg:
            return isDisplayConnection ((int)args[0]);

        default:
            return false;
    }
}

MessageThreadHoldMeter::Look MessageThreadHoldMeter::look() const
{
    Look seen;
    seen.before = juce::Time::getMillisecondCounterHiRes();
    seen.onDisplay = sleepsOnDisplay();
    char text[128];

    // "<ns on the cpu> <ns waiting on a run queue> <timeslices>"; a kernel that keeps no such counts gives zeros.
    if (countsFile >= 0 && readWhole (countsFile, text, sizeof (text)) &&
        std::sscanf (text, "%llu %llu %llu", &seen.counts[0], &seen.counts[1], &seen.counts[2]) == 3)
        seen.counted = seen.counts[0] > 0 && seen.counts[2] > 0;

    seen.after = juce::Time::getMillisecondCounterHiRes();
    return seen;
}

void MessageThreadHoldMeter::run()
{
    // The message thread was running as the last probe was delivered: a run-queue wait under way at a posting began
    // after that.
    auto lastDelivered = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        auto delivery = std::make_shared<Delivery>();
        const auto queuedAtPost = runQueueWaitMs (messageThread);
        const auto posted = juce::Time::getMillisecondCounterHiRes();
        const auto slack = juce::jmax (0.0, posted - lastDelivered);
        pendingQueuedAtPost = queuedAtPost;
        pendingSlack = slack;
        pendingDisplayWait = 0;
        pendingSince = posted;

        if (! (new Probe (delivery, messageThread))->post())
            return;

        // Looked at every millisecond or so while the probe waits: only the stretches between two looks count as a
        // wait on the X server, so the ends of one count as the program's.
        auto previous = look();
        double displayWait = 0;

        while (! delivery->event.wait (1))
        {
            if (threadShouldExit())
                return;

            const auto now = look();
            displayWait += Look::displayWaitBetween (previous, now);
            pendingDisplayWait = displayWait;
            previous = now;
        }

        pendingSince = 0;
        lastDelivered = delivery->at.load();
        const auto wall = juce::jmax (0.0, lastDelivered - posted);
        const auto held =
            wall -
            juce::jlimit (0.0, wall, machineShare (wall, queuedAtPost, delivery->queued.load(), slack) + displayWait);

        if (wall > longestRaw.load())
            longestRaw = wall;

        if (held > longest.load())
            longest = held;

        wait (2);
    }
}

} // namespace test
