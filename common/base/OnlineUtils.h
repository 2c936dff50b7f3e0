#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** Whether the internet can be reached before the program talks to its own web server, and what
    to tell the user when it cannot.

    The framework's web streams need libcurl, which the program opens by file name at run time. A
    web request made without it would end the process inside the framework, so nothing here (nor
    in the update check) opens a stream until isCurlAvailable has answered true.
*/
class OnlineUtils
{
public:
    virtual ~OnlineUtils() = default;

    /** Loads libcurl by file name on first success and keeps it for the rest of the run; a failed
        attempt is tried again at the next call. May be called from any thread.
    */
    static bool isCurlAvailable();

    /** Tries the reachability sites in order with the given connection time-out and answers true at
        the first one whose stream opens, whatever its status. Blocks the caller for up to one
        time-out per site; without libcurl it answers false at once, without any request. Given the
        worker it runs on, it answers false as soon as the worker is asked to stop: the request under
        way is cut off then, and no further site is tried.
    */
    static bool isInternetAvailable (int timeoutMs, juce::Thread* worker = nullptr);

    /** The text for a failed connection: the server's fault, the network's, or libcurl's. */
    static juce::String getConnectionErrorText (bool serverFailed);

    /** The network's or libcurl's text, by the last probe. */
    static juce::String getConnectionErrorText();

    /** The sites the probe tries: CORVANE_PROBE_URLS (comma-separated web addresses) when it names
        any (tests point it at their stand-ins), else four well-known public sites.
    */
    static juce::StringArray getProbeSites();
};

} // namespace cmn
