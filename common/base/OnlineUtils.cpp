#include "common/base/OnlineUtils.h"

#include "common/base/BoundedWebRead.h"

#include <atomic>

#include <dlfcn.h>

namespace cmn
{

namespace
{
// Well-known public sites run by different organisations, so that one site being down does not make the
// internet look unreachable; three plain and one secure, so that a broken TLS set-up alone does not either.
const char* const defaultProbeSites[] = { "http://www.google.com/", "http://www.wikipedia.org/",
                                          "http://www.debian.org/", "https://www.kernel.org/" };

constexpr int probeRedirects = 5;

juce::CriticalSection& getCurlLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Never closed: the framework resolves its curl symbols lazily and must find the same library loaded for
// as long as any stream may exist, to the very end of the process. Closing it among the static destructors
// would unmap it while the library's own global state still points into memory it allocated. (A handle of
// the system's own, since the framework's library object counts as leaked when it is never deleted.)
void* curlHandle = nullptr;

std::atomic<bool> lastProbeFoundCurl{ false };

bool isWebAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
}
} // namespace

bool OnlineUtils::isCurlAvailable()
{
    const juce::ScopedLock lock (getCurlLock());

    if (curlHandle == nullptr)
        for (auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
            if ((curlHandle = dlopen (name, RTLD_LOCAL | RTLD_NOW)) != nullptr)
                break;

    return curlHandle != nullptr;
}

juce::StringArray OnlineUtils::getProbeSites()
{
    juce::StringArray sites;
    sites.addTokens (juce::SystemStats::getEnvironmentVariable ("CORVANE_PROBE_URLS", {}), ",", "");
    sites.trim();
    sites.removeEmptyStrings();

    // Only web addresses: a file address would always "open" and prove nothing about the network.
    for (int i = sites.size(); --i >= 0;)
        if (! isWebAddress (sites[i]))
            sites.remove (i);

    if (sites.isEmpty())
        for (auto* site : defaultProbeSites)
            sites.add (site);

    return sites;
}

bool OnlineUtils::isInternetAvailable (int timeoutMs, juce::Thread* worker)
{
    const bool haveCurl = isCurlAvailable();
    lastProbeFoundCurl = haveCurl;

    if (! haveCurl)
        return false;

    BoundedWebRead::Options options;
    options.connectionTimeoutMs = timeoutMs;
    options.maxRedirects = probeRedirects;

    for (const auto& site : getProbeSites())
    {
        if (worker != nullptr && worker->threadShouldExit())
            return false;

        // Any answer proves the network works, an error status included; its body is never read.
        if (BoundedWebRead (juce::URL (site), options, worker).isOpen())
            return worker == nullptr || ! worker->threadShouldExit();
    }

    return false;
}

juce::String OnlineUtils::getConnectionErrorText (bool serverFailed)
{
    if (serverFailed)
        return "Your internet connection seems to be OK, but our webserver didn't respond... This is most likely a "
               "temporary problem, so try again in a few minutes, but if it persists, please contact us for support!";

    return getConnectionErrorText();
}

juce::String OnlineUtils::getConnectionErrorText()
{
    if (lastProbeFoundCurl)
        return "No internet sites seem to be accessible from your computer.. Before trying again, please check that "
               "your network is working correctly, and make sure that any firewall/security software installed on "
               "your machine isn't blocking your web connection.";

    return "Unable to load dynamic library 'libcurl'. The specified module could not be found - libcurl.so "
           "[libcurl.so.3, libcurl.so.4].";
}

} // namespace cmn
