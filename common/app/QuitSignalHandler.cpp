#include "common/app/QuitSignalHandler.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cmn
{

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The pipe lives as long as the process: a signal that arrives while the handler is being taken away must
// still find an open descriptor, never one that meanwhile belongs to a file.
std::atomic<int> pipeWriteEnd{ -1 };
int pipeReadEnd = -1;
bool installed = false;

QuitSignalHandler::Callback& callback()
{
    static QuitSignalHandler::Callback onSignal;
    return onSignal;
}

extern "C" void writeSignalToPipe (int signalNumber)
{
    const auto savedErrno = errno;
    const auto byte = (unsigned char)signalNumber;
    [[maybe_unused]] const auto written = ::write (pipeWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

void readSignalsFromPipe (int fd)
{
    unsigned char signalNumbers[32];

    for (;;)
    {
        const auto count = ::read (fd, signalNumbers, sizeof (signalNumbers));

        if (count <= 0)
            break;

        for (ssize_t i = 0; i < count; ++i)
            if (auto onSignal = callback()) // a copy: the callback may uninstall the handler
                onSignal (signalNumbers[i]);
    }
}

bool makePipe()
{
    if (pipeReadEnd >= 0)
        return true;

    int ends[2];

    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;

    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];
    return true;
}

void setAction (void (*handler) (int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (auto signalNumber : quitSignals)
        ::sigaction (signalNumber, &action, nullptr);
}
} // namespace

void QuitSignalHandler::install (Callback onSignal)
{
    JUCE_ASSERT_MESSAGE_THREAD

    callback() = std::move (onSignal);

    if (installed || ! makePipe())
        return;

    juce::LinuxEventLoop::registerFdCallback (pipeReadEnd, readSignalsFromPipe);
    setAction (writeSignalToPipe);
    installed = true;
}

void QuitSignalHandler::uninstall()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (installed)
    {
        setAction (SIG_DFL);
        juce::LinuxEventLoop::unregisterFdCallback (pipeReadEnd);
        installed = false;
    }

    callback() = nullptr;
}

bool QuitSignalHandler::isInstalled()
{
    return installed;
}

} // namespace cmn
