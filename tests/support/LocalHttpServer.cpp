/*
 * Answers HTTP requests on the loopback address from a background thread, so test code can talk to
 * a real socket. The thread accepts a connection, reads the head and then the body, records the
 * request, and picks a reply from the script, the table of paths or a plain 404, in that order.
 * Test threads set replies and read the records while the server runs, so the script, the table
 * and both records are shared under one lock. Waits are cut into short slices that look at the
 * stop flag and lifetime, which lets the destructor end the thread soon.
 */
#include "tests/support/LocalHttpServer.h"

#include <cerrno>
#include <sys/socket.h>

#include <string>
#include <string_view>

namespace test
{

namespace
{
constexpr int maxHeadBytes = 65536;
// A shared patch travels in the body as Base64 beside a Base64 picture of its chain: far below this.
constexpr juce::int64 maxBodyBytes = 16 * 1024 * 1024;
// Measured from the last bytes that went through, so that a large body on a slow machine is not cut off.
constexpr int idleTimeoutMs = 5000;

juce::String reasonFor (int status)
{
    switch (status)
    {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

/** A header's value by its name in any case, or empty: clients write header names as they like. */
juce::String findHeader (const juce::StringPairArray& headers, const juce::String& name)
{
    // Compared one by one because the caller's spelling need not match the client's:
    // "content-length" is found when "Content-Length" is asked for. Keys and values share their
    // indices.
    const auto& keys = headers.getAllKeys();

    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].equalsIgnoreCase (name))
            return headers.getAllValues()[i];

    return {};
}

/** '+' as a space and %XX as a byte, the bytes read as UTF-8; a '%' without two hex digits stays. */
juce::String decodeFormText (const juce::String& text)
{
    // Works on UTF-8 bytes rather than characters, because one character may be spread over
    // several escapes: "%C3%A9" must become two bytes first and only then a single "é".
    const std::string encoded (text.toRawUTF8());
    std::string decoded;
    decoded.reserve (encoded.size());

    for (size_t i = 0; i < encoded.size(); ++i)
    {
        const auto c = encoded[i];

        if (c == '+')
        {
            decoded += ' ';
            continue;
        }

        // Both digits must lie inside the text: "%41" has size 3, so at i = 0 the test 2 < 3
        // holds, while "%4" fails it and is copied as it stands.
        if (c == '%' && i + 2 < encoded.size())
        {
            const auto high =
                juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8)encoded[i + 1]);
            const auto low =
                juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8)encoded[i + 2]);

            if (high >= 0 && low >= 0)
            {
                // For "%2B" high is 2 and low is 11, giving 0x2B, a literal '+'. It is appended
                // directly and skipped over, so it is not turned into a space by the test above.
                decoded += (char)((high << 4) | low);
                i += 2;
                continue;
            }
        }

        decoded += c;
    }

    return juce::String::fromUTF8 (decoded.data(), (int)decoded.size());
}

/** Appends "name=value&name" pairs in order; a pair without "=" has an empty value, empty pairs are skipped. */
void decodeForm (const juce::String& text, juce::StringArray& names, juce::StringArray& values)
{
    // Split before decoding, so that an escaped "%26" or "%3D" inside a value does not act as a
    // separator. "a=1&&b" adds the names a and b with the values "1" and "". Both arrays grow
    // together, which keeps a name and its value at the same index.
    for (const auto& pair : juce::StringArray::fromTokens (text, "&", ""))
    {
        if (pair.isEmpty())
            continue;

        names.add (decodeFormText (pair.upToFirstOccurrenceOf ("=", false, false)));
        values.add (decodeFormText (pair.fromFirstOccurrenceOf ("=", false, false)));
    }
}

/** Writes all bytes, waiting while the client's buffer is full; MSG_NOSIGNAL, since a client that gave up must
    not end the process with SIGPIPE. */
bool writeAll (juce::StreamingSocket& connection, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    auto writeUntil = juce::Time::getMillisecondCounter() + (juce::uint32)idleTimeoutMs;

    while (size > 0)
    {
        const auto sent = ::send (connection.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);

        // A full send buffer or an interrupted call is no failure: the loop waits up to 50 ms for
        // room and tries again, until idleTimeoutMs has passed without a byte going out.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            if (juce::Time::getMillisecondCounter() >= writeUntil || connection.waitUntilReady (false, 50) < 0)
                return false;

            continue;
        }

        if (sent <= 0)
            return false;

        // send may take only part of the data, so the rest is offered again from where it stopped,
        // with a fresh time limit.
        bytes += sent;
        size -= (size_t)sent;
        writeUntil = juce::Time::getMillisecondCounter() + (juce::uint32)idleTimeoutMs;
    }

    return true;
}

bool writeText (juce::StreamingSocket& connection, const juce::String& text)
{
    return writeAll (connection, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

juce::String LocalHttpServer::Request::getParam (const juce::String& name) const
{
    // The first match wins. Since serve decodes the query before a form body, a name present in
    // both gives the query's value. A missing name and an empty value look the same here.
    const auto index = paramNames.indexOf (name);
    return index >= 0 ? paramValues[index] : juce::String();
}

// A negative lifetime serves until destruction, while zero ends the loop at once. Port 0 lets the
// system choose, so the real number is read back from the listener. The thread starts last, when
// the end time and port are already set; if listening fails, it doesn't start at all.
LocalHttpServer::LocalHttpServer (int lifetimeMs, int portToListenOn)
    : juce::Thread ("LocalHttpServer")
    , endTime (juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, lifetimeMs))
    , servesForever (lifetimeMs < 0)
{
    if (listener.createListener (portToListenOn, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The loop looks at the stop flag every 50 ms, so the listener is closed only after it has ended.
    stopThread (5000);
    listener.close();
}

void LocalHttpServer::setReply (const juce::String& path, const Reply& reply)
{
    const juce::ScopedLock sl (lock);
    replies[path] = reply;
}

void LocalHttpServer::setReply (const juce::String& path, int status, const juce::String& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    setReply (path, reply);
}

// The script is called on the server's thread, so whatever it refers to must outlive its use
// there. An empty one leaves the choice to the table of paths.
void LocalHttpServer::setScript (Script newScript)
{
    const juce::ScopedLock sl (lock);
    script = std::move (newScript);
}

juce::String LocalHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

int LocalHttpServer::getNumRequests() const
{
    const juce::ScopedLock sl (lock);
    return requestLines.size();
}

juce::StringArray LocalHttpServer::getRequestLines() const
{
    const juce::ScopedLock sl (lock);
    return requestLines;
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

int LocalHttpServer::findClosedPort()
{
    juce::StreamingSocket socket;

    if (! socket.createListener (0, "127.0.0.1"))
        return 1; // port 1 is never served in a test environment

    // Read before closing, as a closed socket no longer has a port to report.
    const auto freePort = socket.getBoundPort();
    socket.close();
    return freePort;
}

bool LocalHttpServer::hasEnded()
{
    return threadShouldExit() || (! servesForever && juce::Time::getMillisecondCounter() >= endTime);
}

// Sleeps in 10 ms steps and returns false as soon as the server has to end, so a long reply delay
// does not hold up the destructor.
bool LocalHttpServer::waitWhileRunning (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;

    while (juce::Time::getMillisecondCounter() < until)
    {
        if (hasEnded())
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

void LocalHttpServer::run()
{
    while (! hasEnded())
    {
        if (listener.waitUntilReady (true, 50) <= 0)
            continue;

        // Owned by this round of the loop: the connection closes when the pointer goes out of
        // scope, whichever way serve returns. The next client waits until then.
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            serve (*connection);
    }
}

LocalHttpServer::Reply LocalHttpServer::findReply (const Request& request)
{
    Script scriptToAsk;
    {
        // The copy keeps the callable alive for the call below even if setScript replaces it
        // meanwhile.
        const juce::ScopedLock sl (lock);
        scriptToAsk = script;
    }

    // Asked outside the lock, so that a script may look at the requests so far.
    if (scriptToAsk)
        if (auto scripted = scriptToAsk (request))
            return *scripted;

    const juce::ScopedLock sl (lock);
    const auto found = replies.find (request.path);

    if (found != replies.end())
        return found->second;

    Reply notFound;
    notFound.status = 404;
    return notFound;
}

void LocalHttpServer::serve (juce::StreamingSocket& connection)
{
    juce::MemoryBlock received;
    auto readUntil = juce::Time::getMillisecondCounter() + (juce::uint32)idleTimeoutMs;
    int headEnd = -1;
    juce::int64 contentLength = 0;
    bool continueSent = false;
    Request request;

    // Tells the loops below whether to go on, not whether bytes came: a quiet 50 ms slice also
    // gives true, so they check again. False means the server ends, the client was idle too long,
    // or the connection failed or was closed.
    auto receive = [&]
    {
        if (hasEnded() || juce::Time::getMillisecondCounter() >= readUntil)
            return false;

        const auto ready = connection.waitUntilReady (true, 50);

        if (ready < 0)
            return false;

        if (ready == 0)
            return true;

        char buffer[65536];
        const auto count = connection.read (buffer, (int)sizeof (buffer), false);

        if (count <= 0)
            return false;

        received.append (buffer, (size_t)count);
        readUntil = juce::Time::getMillisecondCounter() + (juce::uint32)idleTimeoutMs;
        return true;
    };

    while (headEnd < 0)
    {
        const auto* data = static_cast<const char*> (received.getData());
        // An empty block may have a null data pointer, which a string_view should not be searched
        // through.
        const std::string_view soFar (data == nullptr ? "" : data, received.getSize());

        if (const auto at = soFar.find ("\r\n\r\n"); at != std::string_view::npos)
        {
            // Points at the first body byte. In "GET / HTTP/1.1\r\n\r\n" the blank line is found
            // at 14, so the head text is 14 bytes long and the body begins at 18.
            headEnd = (int)at + 4;
            break;
        }

        if (received.getSize() >= (size_t)maxHeadBytes || ! receive())
            return;
    }

    const auto head = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), headEnd - 4);
    auto lines = juce::StringArray::fromTokens (head, "\r\n", "");
    lines.removeEmptyStrings();

    if (lines.isEmpty())
        return;

    request.line = lines[0];
    request.method = request.line.upToFirstOccurrenceOf (" ", false, false);
    // "GET /a?x=1 HTTP/1.1" gives the target "/a?x=1", hence the path "/a" and the query "x=1".
    // Replies are looked up by the path alone.
    const auto target =
        request.line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    request.path = target.upToFirstOccurrenceOf ("?", false, false);
    request.query = target.fromFirstOccurrenceOf ("?", false, false);

    for (int i = 1; i < lines.size(); ++i)
        request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                             lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    contentLength = findHeader (request.headers, "Content-Length").getLargeIntValue();

    if (contentLength < 0 || contentLength > maxBodyBytes)
    {
        {
            // Recorded here as well, without a body, so a test can see the refused request.
            // Neither the script nor the table is asked about it.
            const juce::ScopedLock sl (lock);
            requestLines.add (request.line);
            requests.push_back (request);
        }

        writeText (connection,
                   "HTTP/1.1 413 " + reasonFor (413) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }

    // A client that asks first (libcurl does for larger bodies) would otherwise wait a second before sending.
    const auto expectsContinue = findHeader (request.headers, "Expect").containsIgnoreCase ("100-continue");

    // Part of the body often arrives with the head: with headEnd 18, 22 bytes received and a
    // length of 10, 4 are there and 6 are awaited. A client that breaks off here leaves no record.
    while ((juce::int64)received.getSize() - headEnd < contentLength)
    {
        if (expectsContinue && ! continueSent)
        {
            continueSent = true;

            if (! writeText (connection, "HTTP/1.1 100 Continue\r\n\r\n"))
                return;
        }

        if (! receive())
            return;
    }

    // Takes exactly the announced length, so surplus bytes are ignored.
    request.body.append (static_cast<const char*> (received.getData()) + headEnd, (size_t)contentLength);
    request.receivedMs = juce::Time::getMillisecondCounterHiRes();

    decodeForm (request.query, request.paramNames, request.paramValues);

    if (findHeader (request.headers, "Content-Type").startsWithIgnoreCase ("application/x-www-form-urlencoded"))
        decodeForm (request.body.toString(), request.paramNames, request.paramValues);

    {
        // Recorded before the reply is chosen, so a script finds the current request among the
        // records, and a delayed reply is already counted.
        const juce::ScopedLock sl (lock);
        requestLines.add (request.line);
        requests.push_back (request);
    }

    const auto reply = findReply (request);

    if (reply.delayMs > 0 && ! waitWhileRunning (reply.delayMs))
        return;

    juce::MemoryBlock body (reply.bytes);

    // Raw bytes take precedence; the text body is used only when there are none.
    if (body.isEmpty())
        body.append (reply.body.toRawUTF8(), reply.body.getNumBytesAsUTF8());

    juce::String replyHead;
    // The content type comes first, as many servers send it: the client must not lose the first header.
    replyHead << "HTTP/1.1 " << reply.status << " " << reasonFor (reply.status) << "\r\n";

    if (reply.contentType.isNotEmpty())
        replyHead << "Content-Type: " << reply.contentType << "\r\n";

    replyHead << "Server: LocalHttpServer\r\n";

    // Counted in bytes, not characters. The extra headers must bring their own line ends, because
    // the final "\r\n" is the blank line that closes the head.
    replyHead << "Content-Length: " << (juce::int64)body.getSize() << "\r\n"
              << "Connection: close\r\n"
              << reply.extraHeaders << "\r\n";

    if (writeText (connection, replyHead) && ! body.isEmpty())
        writeAll (connection, body.getData(), body.getSize());
}

} // namespace test
