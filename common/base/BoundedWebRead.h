#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{

/** One web request read on a worker thread within bounds: the body comes in small chunks, the calling thread's
    exit request is looked at between them (and cuts off a connection or read that waits at once), the whole
    request has a time limit, and a body larger than the caller's limit is refused before it is read: at once
    when the server announces its length, else as soon as the bytes read pass the limit.

    The framework's own whole-stream reads look at nothing and take whatever comes; a server that trickles or
    sends without end would hold a thread for ever and fill the memory, and whoever waits for that thread.
*/
class BoundedWebRead : private juce::Thread::Listener
{
public:
    struct Options
    {
        bool post = false;
        bool collectHeaders = false;
        int connectionTimeoutMs = 6000;
        int maxRedirects = 10;
        juce::int64 maxBytes = 1024 * 1024;
        int timeLimitMs = 30000;
    };

    enum class Outcome
    {
        complete,
        notOpened, // no connection, or no reply
        cancelled, // the thread was asked to exit
        tooLarge,
        tooSlow, // the time limit passed
        cutShort // the connection failed, or gave less than it announced
    };

    /** Connects and waits for the reply's head (without libcurl nothing is asked). The thread may be null. */
    BoundedWebRead (const juce::URL& url, const Options& options, juce::Thread* thread);
    ~BoundedWebRead() override;

    bool isOpen() const { return stream != nullptr; }
    int getStatusCode() const { return status; }
    const juce::StringPairArray& getResponseHeaders() const { return headers; }

    /** Reads the rest of the body into out (emptied first); out holds nothing unless the outcome is complete. */
    Outcome readBody (juce::MemoryBlock& out);

    /** Bytes asked of the framework per read. The framework's read returns only once it has them all (or the
        body ends), so the time limit is looked at no less often than this many bytes come: within 41 s even at
        the lowest speed the framework keeps a connection open for (100 bytes a second).
    */
    static constexpr int chunkBytes = 4096;

private:
    void exitSignalSent() override;
    bool shouldExit() const;

    juce::Thread* const thread;
    const Options options;
    const double deadline;
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;
    juce::StringPairArray headers{ true };
    int status = 0;
};

} // namespace cmn
