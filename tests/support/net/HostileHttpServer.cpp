/*
 * Plays scripted misbehaviour to HTTP clients on the loopback address. One thread accepts
 * connections and gives each its own worker, which reads a single request, asks the script for an
 * answer and acts out that answer's delays, pacing or early end. The workers share the stopping
 * flag, which ends their waits, and the byte and request counters. A lock guards the lists of
 * workers and sockets, which only grow until the destructor shuts the sockets down and joins the
 * workers.
 */
#include "tests/support/net/HostileHttpServer.h"

#include "tests/support/net/HttpConnection.h"

#include <sys/socket.h>

#include <limits>

namespace test
{

namespace
{
constexpr int readPatienceMs = 5000;
} // namespace

juce::String HostileHttpServer::Request::getParam (const juce::String& name) const
{
    // The query is decoded before the body. A path without a question mark gives an empty query,
    // while "/a?x=1" gives "x=1".
    juce::StringArray names, values;
    HttpConnection::decodeForm (path.fromFirstOccurrenceOf ("?", false, false), names, values);
    HttpConnection::decodeForm (body, names, values);

    const auto index = names.indexOf (name);
    return index >= 0 ? values[index] : juce::String();
}

HostileHttpServer::HostileHttpServer (Script scriptToUse)
    : juce::Thread ("Hostile web server")
    , script (std::move (scriptToUse))
{
    // Port 0 lets the system pick a free one. If listening fails, port stays 0 and no thread
    // starts, so isListening answers false.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

HostileHttpServer::~HostileHttpServer()
{
    // Set before the listener closes, so that run() finds a reason to leave its loop when the wait
    // hands it null.
    stopping = true;
    listener.close();

    // Waited for, never killed: the closed listener ends its wait at once, though a busy machine may run it late.
    signalThreadShouldExit();
    waitForThreadToExit (-1);

    // The accepting thread has ended, so no worker can be added now. They are joined outside the
    // lock because a script may be waiting for it in getNumConnections.
    std::vector<std::thread> toJoin;
    {
        const juce::ScopedLock sl (lock);
        toJoin.swap (workers);

        for (auto& connection : connections)
            ::shutdown (connection->getRawSocketHandle(), SHUT_RDWR);
    }

    for (auto& worker : toJoin)
        worker.join();
}

juce::String HostileHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

HostileHttpServer::Answer HostileHttpServer::json (const juce::String& text)
{
    Answer answer;
    // The byte count leaves out the terminating null, so the announced length is the text's alone.
    answer.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::slow (const juce::String& text, int delayMs)
{
    auto answer = json (text);
    answer.delayMs = delayMs;
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::heldUntil (const juce::String& text, std::function<bool()> released)
{
    auto answer = json (text);
    answer.heldUntil = std::move (released);
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::trickle (const juce::String& text, int bytesPerSecond)
{
    auto answer = json (text);
    answer.bytesPerSecond = bytesPerSecond;
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::trickleHeaders (int msPerLine)
{
    Answer answer;
    answer.msPerHeaderLine = msPerLine;
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::silence()
{
    Answer answer;
    answer.silent = true;
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::huge (juce::int64 bytes, bool announced)
{
    Answer answer;
    answer.contentType = "application/octet-stream";
    answer.fillerBytes = bytes;
    answer.announceLength = announced;
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::redirect (const juce::String& location)
{
    Answer answer;
    answer.status = 302;
    answer.extraHeaders = "Location: " + location + "\r\n";
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::dropped (const juce::String& text, int delayMs)
{
    auto answer = json (text);
    // Half rounded down: of an 11-byte text 5 bytes are sent, while Content-Length still says 11.
    answer.dropAfter = (juce::int64)answer.body.getSize() / 2;
    answer.dropDelayMs = delayMs;
    return answer;
}

int HostileHttpServer::getNumConnections() const
{
    // Finished connections stay in the list, so this counts all that were given a worker, not
    // those still open.
    const juce::ScopedLock sl (lock);
    return (int)connections.size();
}

void HostileHttpServer::run()
{
    while (! threadShouldExit() && ! stopping)
    {
        std::shared_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection == nullptr)
            continue;

        const juce::ScopedLock sl (lock);

        if (stopping)
            break;

        connections.push_back (connection);
        workers.emplace_back ([this, connection] { serve (connection); });
    }
}

bool HostileHttpServer::pause (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    // Sleeps in short slices so that a long pause still ends soon after stopping is set. With 0 it
    // only tells whether the server is still running.
    while (! stopping && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (5);

    return ! stopping;
}

void HostileHttpServer::serve (std::shared_ptr<juce::StreamingSocket> socket)
{
    // A request is waited for 5 s at most, a body still short after that taken as it is; a reply is sent for as
    // long as the server runs, however slowly the client takes it.
    const auto stops = [this] { return stopping.load(); };
    HttpConnection connection (*socket, stops, readPatienceMs, 0);
    const auto outcome = connection.readRequest (std::numeric_limits<juce::int64>::max());

    if (outcome != HttpConnection::Outcome::complete && outcome != HttpConnection::Outcome::bodyCutShort)
        return;

    Request request;
    request.method = connection.getHead().method;
    request.path = connection.getHead().target;
    request.body = connection.getBody().toString();
    // Counted before the script runs, so a script that asks for the number finds its own request
    // included. Scripts run on the connections' threads, several possibly at once.
    ++requests;
    const auto answer = script (request);

    if (answer.silent)
    {
        pause (3600 * 1000);
        return;
    }

    if (answer.heldUntil != nullptr)
        while (! answer.heldUntil())
            if (! pause (5))
                return;

    if (! pause (answer.delayMs))
        return;

    if (answer.msPerHeaderLine > 0)
    {
        const auto statusLine = "HTTP/1.1 " + juce::String (answer.status) + " Status\r\n";

        // No blank line is ever sent, so the head stays open until a write fails or the server
        // stops. At 250 ms a line such as "X-Wait: 7" with its line end makes 44 bytes a second.
        if (connection.write (statusLine))
            for (int line = 0; pause (answer.msPerHeaderLine); ++line)
            {
                const auto header = "X-Wait: " + juce::String (line) + "\r\n";

                if (! connection.write (header))
                    break;
            }

        return;
    }

    juce::String headText;
    headText << "HTTP/1.1 " << answer.status << " Status\r\n"
             << "Content-Type: " << answer.contentType << "\r\n"
             << "Connection: close\r\n"
             << answer.extraHeaders;

    if (answer.announceLength)
        headText << "Content-Length: " << juce::String ((juce::int64)answer.body.getSize() + answer.fillerBytes)
                 << "\r\n";

    headText << "\r\n";

    if (! connection.write (headText))
        return;

    const auto* bytes = static_cast<const char*> (answer.body.getData());

    if (answer.dropAfter >= 0)
    {
        const auto count = (size_t)juce::jmin (answer.dropAfter, (juce::int64)answer.body.getSize());

        if (connection.write (bytes, count))
            bodyBytesSent += (juce::int64)count;

        pause (answer.dropDelayMs);
        socket->close();
        return;
    }

    // A paced body goes out in tenths of its rate, rounded down but at least one byte: 25 a second
    // sends 2 bytes each 100 ms, and 5 a second still sends 1.
    for (size_t done = 0; done < answer.body.getSize();)
    {
        // A few bytes a tenth of a second: far above the framework's cut-off speed, far below a real reply's.
        const auto step =
            answer.bytesPerSecond > 0 ? (size_t)juce::jmax (1, answer.bytesPerSecond / 10) : answer.body.getSize();
        const auto count = juce::jmin (step, answer.body.getSize() - done);

        if (! connection.write (bytes + done, count))
            return;

        bodyBytesSent += (juce::int64)count;
        done += count;

        if (answer.bytesPerSecond > 0 && ! pause (100))
            return;
    }

    std::vector<char> zeros (65536, 0);

    for (auto left = answer.fillerBytes; left > 0;)
    {
        // One block of zeros is reused, so the reply's size costs no memory: 150000 bytes go out
        // as 65536, 65536 and 18928.
        const auto count = (size_t)juce::jmin (left, (juce::int64)zeros.size());

        if (! connection.write (zeros.data(), count))
            return;

        bodyBytesSent += (juce::int64)count;
        left -= (juce::int64)count;
    }

    ::shutdown (socket->getRawSocketHandle(), SHUT_WR);
    // The list of connections still holds the socket, so returning would not close it; shutting
    // down the sending side is what shows the client the end of the reply.
    pause (200);
}

} // namespace test
