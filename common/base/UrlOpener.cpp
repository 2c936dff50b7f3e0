#include "common/base/UrlOpener.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cmn
{

namespace
{
std::mutex& getFunctionLock()
{
    static std::mutex lock;
    return lock;
}

UrlOpener::Function& getReplacement()
{
    static UrlOpener::Function replacement;
    return replacement;
}

UrlOpener::Function getFunction()
{
    const std::lock_guard<std::mutex> lock (getFunctionLock());
    return getReplacement();
}

juce::StringArray findOpeners()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    const auto folders = juce::StringArray::fromTokens (path, ":", "");
    juce::StringArray found;

    for (auto* name : { "xdg-open", "x-www-browser", "sensible-browser" })
        for (const auto& folder : folders)
        {
            if (! juce::File::isAbsolutePath (folder))
                continue;

            const auto candidate = juce::File (folder).getChildFile (name).getFullPathName();

            if (::access (candidate.toRawUTF8(), X_OK) == 0)
            {
                found.add (candidate);
                break;
            }
        }

    return found;
}
} // namespace

bool UrlOpener::isWebAddress (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();
    return (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty();
}

bool UrlOpener::open (const juce::URL& webAddress)
{
    if (! isWebAddress (webAddress))
        return false;

    if (auto function = getFunction())
        return function (webAddress);

    return launchDetached (webAddress.toString (true));
}

bool UrlOpener::openMail (const juce::URL& mailAddress)
{
    const auto text = mailAddress.toString (true);

    // The address goes to the opener as one argument; one that could read as an option is refused.
    if (! text.startsWithIgnoreCase ("mailto:") ||
        ! text.substring (7).upToFirstOccurrenceOf ("?", false, false).containsChar ('@') ||
        text.substring (7).startsWithChar ('-'))
        return false;

    if (auto function = getFunction())
        return function (mailAddress);

    return launchDetached (text);
}

bool UrlOpener::openFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    if (auto function = getFunction())
        return function (juce::URL (file));

    return launchDetached (file.getFullPathName());
}

UrlOpener::Function UrlOpener::setFunction (Function replacement)
{
    const std::lock_guard<std::mutex> lock (getFunctionLock());
    std::swap (getReplacement(), replacement);
    return replacement;
}

bool UrlOpener::launchDetached (const juce::String& target)
{
    if (target.isEmpty())
        return false;

    return startDetached (findOpeners(), target);
}

bool UrlOpener::startDetached (const juce::StringArray& candidates, const juce::String& argument)
{
    if (candidates.isEmpty())
        return false;

    // Everything the child needs is made before the fork: after it, only calls that are safe in a
    // copy of a threaded process are allowed.
    std::vector<std::string> programs;
    for (const auto& candidate : candidates)
        programs.push_back (candidate.toStdString());

    std::string argumentText = argument.toStdString();
    std::vector<std::vector<char*>> argumentLists;
    for (auto& program : programs)
    {
        argumentLists.push_back ({ program.data(), argumentText.data(), nullptr });
    }

    const auto openFileLimit = juce::jlimit (256L, 65536L, ::sysconf (_SC_OPEN_MAX));

    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // A grandchild that nobody waits for is adopted by init, so the program leaves no zombie
        // behind and never waits for a browser that stays open.
        ::setsid();
        const auto grandchild = ::fork();

        if (grandchild == 0)
        {
            const auto devNull = ::open ("/dev/null", O_RDWR);
            if (devNull >= 0)
            {
                ::dup2 (devNull, 0);
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
            }

            // The browser must not inherit the program's sockets or its single-instance lock.
            for (int fd = 3; fd < openFileLimit; ++fd)
                ::close (fd);

            sigset_t noSignals;
            sigemptyset (&noSignals);
            ::sigprocmask (SIG_SETMASK, &noSignals, nullptr);
            ::signal (SIGPIPE, SIG_DFL);

            for (auto& arguments : argumentLists)
                ::execve (arguments[0], arguments.data(), environ);

            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return errno == ECHILD; // children reaped elsewhere: the fork itself succeeded

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

} // namespace cmn
