#include "common/update/LatestVersionChecker.h"
#include "common/base/BoundedJson.h"
#include "common/base/OnlineUtils.h"
#include "common/update/LatestVersionUserDialog.h"

namespace cmn
{

namespace
{
constexpr int requestTimeoutMs = 10000;
constexpr int requestRedirects = 10;
constexpr int stopTimeoutMs = 20000;
constexpr int decideDelayMs = 10;

// The document is a few lines; a server that sends more is not the one we asked.
constexpr juce::int64 maxDocumentBytes = 1024 * 1024;
constexpr int maxDocumentNesting = 64;

bool isOlder (int major, int minor, int build, int otherMajor, int otherMinor, int otherBuild)
{
    if (major != otherMajor)
        return major < otherMajor;

    if (minor != otherMinor)
        return minor < otherMinor;

    return build < otherBuild;
}

const juce::String noAnswer ("the update server did not answer.");
const juce::String unreadableAnswer ("the update server's answer could not be read.");

bool isVersionNumber (const juce::String& part)
{
    return part.isNotEmpty() && part.containsOnly ("0123456789");
}
} // namespace

LatestVersionChecker::LatestVersionChecker (const juce::String& address, const Version& runningVersion)
    : juce::Thread ("VersionCheker")
    , updateAddress (address)
    , majorVersion (runningVersion.major)
    , minorVersion (runningVersion.minor)
    , buildVersion (runningVersion.build)
    , runningMajor (runningVersion.major)
    , runningMinor (runningVersion.minor)
    , runningBuild (runningVersion.build)
{
    juce::Thread::addListener (&requestCanceller);
}

LatestVersionChecker::~LatestVersionChecker()
{
    stopThread (stopTimeoutMs);
    juce::Thread::removeListener (&requestCanceller);
    stopTimer();
    masterReference.clear();
}

void LatestVersionChecker::install()
{
    UpdateCheck::setMaker ([] (const juce::String& address)
                           { return std::make_unique<LatestVersionChecker> (address); });
}

void LatestVersionChecker::offerNewVersion (const juce::String& applicationName)
{
    LatestVersionUserDialog::show (*this, applicationName, getReleaseNotes());
}

juce::String LatestVersionChecker::getOperatingSystemKey()
{
#if JUCE_MAC
    return "OSX";
#elif JUCE_WINDOWS
    return "Windows";
#elif JUCE_LINUX
    return "Linux";
#else
    return {};
#endif
}

void LatestVersionChecker::RequestCanceller::exitSignalSent()
{
    const juce::ScopedLock lock (checker.streamLock);

    if (checker.activeStream != nullptr)
        checker.activeStream->cancel();
}

void LatestVersionChecker::run()
{
    finished = false;
    newVersionFound = false;

    int status = -1;
    juce::String body;
    bool haveBody = false;

    // Without libcurl the framework's first request would end the process: no request at all then.
    if (OnlineUtils::isCurlAvailable() && ! threadShouldExit())
    {
        juce::WebInputStream stream (juce::URL (updateAddress), false);
        stream.withConnectionTimeout (requestTimeoutMs).withNumRedirectsToFollow (requestRedirects);

        {
            const juce::ScopedLock lock (streamLock);
            activeStream = &stream;
        }

        // A stop asked for before the stream was registered is seen here; a later one cancels it.
        if (! threadShouldExit())
        {
            // connect() also answers true for a transfer that ended in an error, such as a refused connection.
            const bool opened = stream.connect (nullptr) && ! stream.isError();
            status = stream.getStatusCode();
            const auto responseHeaders = stream.getResponseHeaders();
            juce::ignoreUnused (responseHeaders);

            if (opened && status == 200 && ! threadShouldExit())
            {
                juce::MemoryOutputStream content;
                content.writeFromInputStream (stream, maxDocumentBytes + 1);

                // A body cut off by a broken connection is no document, even where it parses.
                // The framework's strings trust their UTF-8: a broken sequence would be read past its end.
                if (content.getDataSize() <= (size_t)maxDocumentBytes && ! stream.isError() &&
                    juce::CharPointer_UTF8::isValidString (static_cast<const char*> (content.getData()),
                                                           (int)content.getDataSize()))
                    body = content.toUTF8();

                haveBody = true;
            }
        }

        const juce::ScopedLock lock (streamLock);
        activeStream = nullptr;
    }

    if (threadShouldExit())
        return;

    statusCode = status;

    // An answer nested beyond any document of ours, or with numbers the reader cannot hold, is none.
    if (haveBody)
        BoundedJson::parse (body, reply, maxDocumentNesting);

    finished = true;

    // Decided on the message thread even when nobody waits for this thread.
    if (! threadShouldExit())
        startTimer (decideDelayMs);
}

void LatestVersionChecker::processResult()
{
    stopTimer();

    if (! finished)
        return;

    // Until the answer has proved to be a document that names a version, the check has failed.
    if (statusCode <= 0)
        failureReason = noAnswer;
    else if (statusCode != 200)
        failureReason = "the update server answered with HTTP status " + juce::String (statusCode) + ".";
    else
        failureReason = unreadableAnswer;

    // A JSON array is an "object" to juce::var as well; only a real object is a document.
    if (reply.getDynamicObject() == nullptr)
        return;

    if (statusCode == 200)
    {
        const auto entry = reply.getProperty (juce::Identifier (getOperatingSystemKey()), {});

        if (entry.getDynamicObject() != nullptr)
        {
            const auto version = entry.getProperty ("version", {}).toString();
            const auto notes = entry.getProperty ("notes", {}).toString();
            const auto url = entry.getProperty ("url", {}).toString();
            const auto size = entry.getProperty ("size", {}).toString().getLargeIntValue();

            const auto parts = juce::StringArray::fromTokens (version, ".", "");

            // A newer version without an address could not be offered: that answer is no valid one either.
            if (parts.size() == 3 && isVersionNumber (parts[0]) && isVersionNumber (parts[1]) &&
                isVersionNumber (parts[2]))
            {
                const auto newer = isOlder (runningMajor, runningMinor, runningBuild, parts[0].getIntValue(),
                                            parts[1].getIntValue(), parts[2].getIntValue());

                if (! newer || url.isNotEmpty())
                    failureReason.clear();
            }

            if (version.isNotEmpty() && url.isNotEmpty())
            {
                if (parts.size() == 3)
                {
                    majorVersion = parts[0].getIntValue();
                    minorVersion = parts[1].getIntValue();
                    buildVersion = parts[2].getIntValue();

                    if (isOlder (runningMajor, runningMinor, runningBuild, majorVersion, minorVersion, buildVersion))
                    {
                        newVersionFound = true;
                        releaseNotes = notes;
                        downloadAddress = url;
                        downloadSize = size;
                    }
                }
            }
        }
    }

    // The list is emptied before anyone hears: a listener may register again, or delete this checker.
    auto toTell = listeners;
    listeners.clear();
    juce::WeakReference<LatestVersionChecker> self (this);

    for (int i = toTell.size(); --i >= 0 && self != nullptr;)
        toTell.getUnchecked (i)->latestVersionCheckFinished (*this);
}

bool LatestVersionChecker::checkAndWait (int milliseconds)
{
    // A decision still pending from an earlier, late check is made anew from this one.
    stopTimer();
    startThread (juce::Thread::Priority::low);
    const bool endedInTime = waitForThreadToExit (milliseconds);
    processResult();
    return endedInTime;
}

void LatestVersionChecker::addListenerAndStart (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);

    stopTimer();
    startThread (juce::Thread::Priority::low);
}

void LatestVersionChecker::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

} // namespace cmn
