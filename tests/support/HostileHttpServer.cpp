/*
 * Runs a small web server on the loopback address that answers as a test's script tells it,
 * including slowly, endlessly or not at all. The accept thread in run() gives each connection a
 * worker thread, which reads one request in serve(), passes it to the script and plays back the
 * Answer it returns. The lists of connections and workers are shared under the lock. The stopping
 * flag is polled by the waiting and sending loops, so the destructor can end even an hour-long
 * silence quickly.
 */
#include "tests/support/HostileHttpServer.h"

#include <sys/socket.h>

#include <cerrno>

namespace test
{

namespace
{
constexpr int maxHeadBytes = 65536;
// One allowance for the whole request: the head and the body share the same deadline.
constexpr int readPatienceMs = 5000;

juce::String decode (const juce::String& text)
{
    // Plus signs become blanks before the escapes are resolved, so an escaped plus survives:
    // "a%2Bb+c" gives "a+b c".
    return juce::URL::removeEscapeChars (text.replaceCharacter ('+', ' '));
}
} // namespace

juce::String HostileHttpServer::Request::getParam (const juce::String& name) const
{
    const auto query = path.fromFirstOccurrenceOf ("?", false, false);

    // The query is searched before the body and the first match wins. A name without "=" gives an
    // empty value, the same result as a missing name.
    for (const auto& text : { query, body })
        for (const auto& pair : juce::StringArray::fromTokens (text, "&", ""))
            if (decode (pair.upToFirstOccurrenceOf ("=", false, false)) == name)
                return decode (pair.fromFirstOccurrenceOf ("=", false, false));

    return {};
}

// Port 0 lets the system choose a free port, which is read back for getUrl(). The script runs on
// the worker threads, possibly on several at once. If listening fails, no thread is started.
HostileHttpServer::HostileHttpServer (Script scriptToUse)
    : juce::Thread ("Hostile web server")
    , script (std::move (scriptToUse))
{
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

HostileHttpServer::~HostileHttpServer()
{
    // Set before the listener closes, so that run() leaves its loop once its wait ends.
    stopping = true;
    listener.close();
    stopThread (2000);

    std::vector<std::thread> toJoin;
    {
        const juce::ScopedLock sl (lock);
        toJoin.swap (workers);

        // Shutting the sockets down wakes workers that are waiting on them.
        for (auto& connection : connections)
            ::shutdown (connection->getRawSocketHandle(), SHUT_RDWR);
    }

    // Joined outside the lock, so a script that is calling getNumConnections() can still finish.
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
    // Stored as UTF-8 bytes, so the announced length counts bytes and not characters.
    answer.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::slow (const juce::String& text, int delayMs)
{
    auto answer = json (text);
    answer.delayMs = delayMs;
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
    // serve() inserts this text into the head unchanged, so it has to bring its own line end.
    answer.extraHeaders = "Location: " + location + "\r\n";
    return answer;
}

int HostileHttpServer::getNumConnections() const
{
    const juce::ScopedLock sl (lock);
    // Finished connections stay in the list, so this counts all accepted so far.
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

        // Checked again under the lock: a worker added after the destructor has taken the list
        // would never be joined.
        if (stopping)
            break;

        connections.push_back (connection);
        workers.emplace_back ([this, connection] { serve (connection); });
    }
}

// Waits in short sleeps and returns false as soon as the server is stopping, which tells the
// caller to give up.
bool HostileHttpServer::pause (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (! stopping && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (5);

    return ! stopping;
}

bool HostileHttpServer::send (juce::StreamingSocket& connection, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    while (size > 0 && ! stopping)
    {
        // MSG_DONTWAIT keeps a client that does not read from blocking the worker, so stopping is
        // still noticed. MSG_NOSIGNAL turns a closed connection into an error instead of SIGPIPE.
        const auto sent = ::send (connection.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            if (connection.waitUntilReady (false, 20) < 0)
                return false;

            continue;
        }

        if (sent <= 0)
            return false;

        bytes += sent;
        size -= (size_t)sent;
    }

    return size == 0;
}

void HostileHttpServer::serve (std::shared_ptr<juce::StreamingSocket> connection)
{
    // The head, then a body by its Content-Length.
    juce::MemoryBlock received;
    int headEnd = -1;
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32)readPatienceMs;

    while (headEnd < 0 && (int)received.getSize() < maxHeadBytes && ! stopping &&
           juce::Time::getMillisecondCounter() < giveUp)
    {
        if (connection->waitUntilReady (true, 20) <= 0)
            continue;

        char buffer[4096];
        const auto count = connection->read (buffer, (int)sizeof (buffer), false);

        if (count <= 0)
            return;

        received.append (buffer, (size_t)count);
        headEnd = received.toString().indexOf ("\r\n\r\n");
    }

    if (headEnd < 0)
        return;

    const auto text = received.toString();
    const auto head = juce::StringArray::fromLines (text.substring (0, headEnd));
    Request request;
    request.method = head[0].upToFirstOccurrenceOf (" ", false, false);
    // Everything between the first and last blank: "GET /a?b=1 HTTP/1.1" gives "/a?b=1", with the
    // query kept for getParam().
    request.path = head[0].fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);

    int contentLength = 0;

    for (const auto& line : head)
    {
        if (line.startsWithIgnoreCase ("Content-Length:"))
            contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        // Such a client may hold its body back until it gets this interim reply.
        if (line.startsWithIgnoreCase ("Expect:") && line.containsIgnoreCase ("100-continue"))
            send (*connection, "HTTP/1.1 100 Continue\r\n\r\n", 25);
    }

    // Bytes read past the blank line already belong to the body. With 120 bytes received and
    // headEnd at 100, it starts with the 16 bytes from offset 104.
    juce::MemoryBlock body (received.begin() + headEnd + 4, received.getSize() - (size_t)headEnd - 4);

    while ((int)body.getSize() < contentLength && ! stopping && juce::Time::getMillisecondCounter() < giveUp)
    {
        if (connection->waitUntilReady (true, 20) <= 0)
            continue;

        char buffer[4096];
        const auto count = connection->read (buffer, (int)sizeof (buffer), false);

        if (count <= 0)
            return;

        body.append (buffer, (size_t)count);
    }

    request.body = body.toString();
    // Counted before the script runs, so silent answers count too.
    ++requests;
    const auto answer = script (request);

    if (answer.silent)
    {
        pause (3600 * 1000);
        return;
    }

    if (! pause (answer.delayMs))
        return;

    // Sends header lines without the blank line that would end the head, until the client leaves
    // or the server stops.
    if (answer.msPerHeaderLine > 0)
    {
        const auto statusLine = "HTTP/1.1 " + juce::String (answer.status) + " Status\r\n";

        if (send (*connection, statusLine.toRawUTF8(), statusLine.getNumBytesAsUTF8()))
            for (int line = 0; pause (answer.msPerHeaderLine); ++line)
            {
                const auto header = "X-Wait: " + juce::String (line) + "\r\n";

                if (! send (*connection, header.toRawUTF8(), header.getNumBytesAsUTF8()))
                    break;
            }

        return;
    }

    juce::String headText;
    headText << "HTTP/1.1 " << answer.status << " Status\r\n"
             << "Content-Type: " << answer.contentType << "\r\n"
             << "Connection: close\r\n"
             << answer.extraHeaders;

    // Without a length the client learns the end of the body from the end of the connection.
    if (answer.announceLength)
        headText << "Content-Length: " << juce::String ((juce::int64)answer.body.getSize() + answer.fillerBytes)
                 << "\r\n";

    headText << "\r\n";

    if (! send (*connection, headText.toRawUTF8(), headText.getNumBytesAsUTF8()))
        return;

    const auto* bytes = static_cast<const char*> (answer.body.getData());

    for (size_t done = 0; done < answer.body.getSize();)
    {
        // A few bytes a tenth of a second: far above the framework's cut-off speed, far below a real reply's.
        const auto step =
            answer.bytesPerSecond > 0 ? (size_t)juce::jmax (1, answer.bytesPerSecond / 10) : answer.body.getSize();
        // At 45 bytes a second the step is 4 bytes each 100 ms; below 10 it stays at 1 byte, so
        // the body always advances.
        const auto count = juce::jmin (step, answer.body.getSize() - done);

        if (! send (*connection, bytes + done, count))
            return;

        bodyBytesSent += (juce::int64)count;
        done += count;

        if (answer.bytesPerSecond > 0 && ! pause (100))
            return;
    }

    // One block of zeros is sent repeatedly, so a huge body needs little memory: 150000 bytes go
    // out as 65536, 65536 and 18928.
    std::vector<char> zeros (65536, 0);

    for (auto left = answer.fillerBytes; left > 0;)
    {
        const auto count = (size_t)juce::jmin (left, (juce::int64)zeros.size());

        if (! send (*connection, zeros.data(), count))
            return;

        bodyBytesSent += (juce::int64)count;
        left -= (juce::int64)count;
    }

    ::shutdown (connection->getRawSocketHandle(), SHUT_WR);
    // The connection list keeps the socket open after this returns, so the shutdown above is what
    // marks the end of the reply.
    pause (200);
}

} // namespace test
