#include "common/app/SysErrorHandler.h"
#include "common/app/AppBase.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cmn
{

SysErrorHandler::SysErrorHandler()
{
    juce::SystemStats::setApplicationCrashHandler (&SysErrorHandler::handleFatalSignal);
}

void SysErrorHandler::handleFatalSignal (void* signalInfo)
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
    {
        const auto osText = juce::SystemStats::getOperatingSystemName() +
                            (juce::SystemStats::isOperatingSystem64Bit() ? " 64-bit" : " 32-bit");
        bool restart = false;
        juce::String restartArgs;
        app->handleCrash (osText, signalInfo, restart, restartArgs);

        // Not the framework's start, which hands the arguments to a shell.
        if (restart)
            startProcess (juce::File::getSpecialLocation (juce::File::currentExecutableFile), restartArgs);
    }

    // No destructors or exit handlers: the process state can no longer be trusted.
    _exit (1);
}

bool SysErrorHandler::startProcess (const juce::File& program, const juce::String& arguments)
{
    // Everything the child needs is made before the fork: after it, only calls that are safe in a copy of a
    // threaded process (and inside a signal handler) are made.
    std::vector<std::string> words{ program.getFullPathName().toStdString() };

    for (const auto& token : juce::StringArray::fromTokens (arguments, true))
        if (token.isNotEmpty())
            words.push_back (token.unquoted().toStdString());

    std::vector<char*> argv;

    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    const auto openFileLimit = juce::jlimit (256L, 65536L, ::sysconf (_SC_OPEN_MAX));
    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // A grandchild that nobody waits for is adopted by init: the new process outlives this one, which is
        // about to end, and leaves no zombie behind when it does not.
        ::setsid();
        const auto grandchild = ::fork();

        if (grandchild == 0)
        {
            // It must not inherit the program's files, its single-instance lock among them, nor the signal
            // mask of the handler that started it.
            for (int fd = 3; fd < openFileLimit; ++fd)
                ::close (fd);

            sigset_t noSignals;
            sigemptyset (&noSignals);
            ::sigprocmask (SIG_SETMASK, &noSignals, nullptr);

            // An ignored signal stays ignored through exec: the new program would never get the SIGPIPE that
            // it may count on.
            ::signal (SIGPIPE, SIG_DFL);

            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

void SysErrorHandler::ignoreBrokenPipes()
{
    ::signal (SIGPIPE, SIG_IGN);
}

} // namespace cmn
