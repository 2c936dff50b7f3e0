#include "common/base/BoundedWebRead.h"

#include "common/base/OnlineUtils.h"

namespace cmn
{

BoundedWebRead::BoundedWebRead (const juce::URL& url, const Options& optionsToUse, juce::Thread* threadToWatch)
    : thread (threadToWatch)
    , options (optionsToUse)
    , deadline (juce::Time::getMillisecondCounterHiRes() + optionsToUse.timeLimitMs)
{
    // Without libcurl the framework would end the process at its first stream.
    if (! OnlineUtils::isCurlAvailable())
        return;

    auto web = std::make_unique<juce::WebInputStream> (url, options.post);
    web->withConnectionTimeout (options.connectionTimeoutMs);
    web->withNumRedirectsToFollow (options.maxRedirects);

    // Watched before the connection is made: the exit request cancels the stream from the asking thread, so a
    // server that never answers holds nobody.
    {
        const juce::ScopedLock sl (streamLock);
        stream = std::move (web);
    }

    if (thread != nullptr)
        thread->addListener (this);

    auto* opening = stream.get();

    if (shouldExit() || ! opening->connect (nullptr) || opening->isError() || shouldExit())
    {
        if (thread != nullptr)
            thread->removeListener (this);

        const juce::ScopedLock sl (streamLock);
        stream.reset();
        return;
    }

    status = opening->getStatusCode();

    if (options.collectHeaders)
        headers = opening->getResponseHeaders();
}

BoundedWebRead::~BoundedWebRead()
{
    if (thread != nullptr)
        thread->removeListener (this);
}

void BoundedWebRead::exitSignalSent()
{
    const juce::ScopedLock sl (streamLock);

    if (stream != nullptr)
        stream->cancel();
}

bool BoundedWebRead::shouldExit() const
{
    return thread != nullptr && thread->threadShouldExit();
}

BoundedWebRead::Outcome BoundedWebRead::readBody (juce::MemoryBlock& out)
{
    out.reset();

    if (stream == nullptr)
        return shouldExit() ? Outcome::cancelled : Outcome::notOpened;

    const auto announced = stream->getTotalLength();

    if (announced > options.maxBytes)
        return Outcome::tooLarge;

    auto outcome = Outcome::complete;
    juce::HeapBlock<char> buffer (chunkBytes);
    juce::int64 total = 0;

    for (;;)
    {
        if (shouldExit())
        {
            outcome = Outcome::cancelled;
            break;
        }

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            outcome = Outcome::tooSlow;
            break;
        }

        const auto count = stream->read (buffer, chunkBytes);

        if (count <= 0)
            break;

        if (total + count > options.maxBytes)
        {
            outcome = Outcome::tooLarge;
            break;
        }

        // Grown by doubling: a block grown by each chunk is reallocated a thousand times on the way to 64 MiB,
        // and each time the whole process's memory map is locked, which stalls the message thread's drawing.
        const auto needed = (size_t)(total + count);

        if (needed > out.getSize())
            out.setSize (juce::jmax (needed, juce::jmin ((size_t)options.maxBytes, out.getSize() * 2)), false);

        out.copyFrom (buffer, (int)total, (size_t)count);
        total += count;
    }

    out.setSize ((size_t)total, false);

    // A read that gives nothing also ends a connection that failed, stalled or was cancelled part way: a body
    // cut short is no body, however much of it looks whole.
    if (outcome == Outcome::complete)
    {
        if (shouldExit())
            outcome = Outcome::cancelled;
        else if (stream->isError() || (announced >= 0 && announced != (juce::int64)out.getSize()))
            outcome = Outcome::cutShort;
    }

    if (outcome != Outcome::complete)
        out.reset();

    return outcome;
}

} // namespace cmn
