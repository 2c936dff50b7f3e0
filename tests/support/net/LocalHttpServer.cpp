/*
 * Answers HTTP requests on a thread of its own, one connection after another. The loop hands each
 * connection to serve, which reads it through HttpConnection, records the request, looks for a
 * reply and writes it. Records, canned replies and the script are shared with the callers' threads
 * under one lock, which is not held during socket waits or while a script runs. hasEnded turns
 * true on destruction or at the end of the lifetime, and the loop, the connection and a delayed
 * reply all ask it.
 */
#include "tests/support/net/LocalHttpServer.h"

#include "tests/support/net/HttpConnection.h"

namespace test
{

namespace
{
// A shared patch travels in the body as Base64 beside a Base64 picture of its chain: far below this.
constexpr juce::int64 maxBodyBytes = 16 * 1024 * 1024;
// Measured from the last bytes that went through, so that a large body on a slow machine is not cut off.
constexpr int idleTimeoutMs = 5000;

// An unlisted code still gets a word, so 418 goes out as "418 Status".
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
} // namespace

// The query is decoded before a form body, so for a name in both the query's value is returned.
juce::String LocalHttpServer::Request::getParam (const juce::String& name) const
{
    const auto index = paramNames.indexOf (name);
    return index >= 0 ? paramValues[index] : juce::String();
}

// A negative lifetime is clamped to 0 before the cast and servesForever then overrides the end
// time. If the port cannot be bound, port stays 0 and no thread is started.
LocalHttpServer::LocalHttpServer (int lifetimeMs, int portToListenOn)
    : juce::Thread ("LocalHttpServer")
    , endTime (juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, lifetimeMs))
    , servesForever (lifetimeMs < 0)
{
    if (listener.createListener (portToListenOn, "127.0.0.1"))
    {
        // Set before the thread starts and not changed afterwards, so it is read without the lock.
        port = listener.getBoundPort();
        startThread();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The loop looks at the stop flag every 50 ms, so the listener is closed only after it has ended. Waited for,
    // never killed: a busy machine may run the loop late.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    listener.close();
}

// The key is compared with the request's path after the query is cut off, so a path given with
// "?x=1" never matches. A second reply for the same path replaces the first.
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

// An empty function brings back the canned replies alone. A request that is being answered keeps
// the script it has already copied.
void LocalHttpServer::setScript (Script newScript)
{
    const juce::ScopedLock sl (lock);
    script = std::move (newScript);
}

juce::String LocalHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

// Counts requests refused with 413 too, but not those whose head or body did not arrive whole.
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

// Returns a copy, so the caller can walk through it while the server adds more.
std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

// Port 0 lets the system choose a free port; closing the listener leaves that number with nobody
// behind it.
int LocalHttpServer::findClosedPort()
{
    juce::StreamingSocket socket;

    if (! socket.createListener (0, "127.0.0.1"))
        return 1; // port 1 is never served in a test environment

    const auto freePort = socket.getBoundPort();
    socket.close();
    return freePort;
}

bool LocalHttpServer::hasEnded()
{
    return threadShouldExit() || (! servesForever && juce::Time::getMillisecondCounter() >= endTime);
}

// Sleeps in steps of 10 ms, because the destructor waits for the thread without a limit and a long
// delay would hold it up. False means the server ended first, and serve then drops the connection
// without a reply.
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

        // Owned by this round of the loop: the socket is closed when serve returns, as the
        // "Connection: close" header announces.
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            serve (*connection);
    }
}

LocalHttpServer::Reply LocalHttpServer::findReply (const Request& request)
{
    Script scriptToAsk;
    {
        const juce::ScopedLock sl (lock);
        // The copy stays usable when setScript replaces the original during the call.
        scriptToAsk = script;
    }

    // Asked outside the lock, so that a script may look at the requests so far.
    if (scriptToAsk)
        if (auto scripted = scriptToAsk (request))
            return *scripted;

    // Held until the return value has been copied out of the map.
    const juce::ScopedLock sl (lock);
    const auto found = replies.find (request.path);

    if (found != replies.end())
        return found->second;

    Reply notFound;
    notFound.status = 404;
    return notFound;
}

void LocalHttpServer::serve (juce::StreamingSocket& socket)
{
    const auto stops = [this] { return hasEnded(); };
    HttpConnection connection (socket, stops, idleTimeoutMs, idleTimeoutMs);
    const auto outcome = connection.readRequest (maxBodyBytes);

    // A body cut short is no request: the connection goes without a reply.
    if (outcome == HttpConnection::Outcome::failed || outcome == HttpConnection::Outcome::bodyCutShort)
        return;

    const auto& head = connection.getHead();
    Request request;
    request.line = head.line;
    request.method = head.method;
    // "/a?x=1" gives the path "/a" and the query "x=1"; without a '?' the query is empty.
    request.path = head.target.upToFirstOccurrenceOf ("?", false, false);
    request.query = head.target.fromFirstOccurrenceOf ("?", false, false);
    request.headers = head.headers;

    // Recorded without body, parameters or receive time, so a test can still see that the request
    // came.
    if (outcome == HttpConnection::Outcome::bodyTooLarge)
    {
        {
            const juce::ScopedLock sl (lock);
            requestLines.add (request.line);
            requests.push_back (request);
        }

        connection.write ("HTTP/1.1 413 " + reasonFor (413) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }

    request.body = connection.getBody();
    request.receivedMs = juce::Time::getMillisecondCounterHiRes();

    // Both calls append to the same lists, so their order decides which value getParam finds
    // first.
    HttpConnection::decodeForm (request.query, request.paramNames, request.paramValues);

    // Only the start is compared, as a charset may follow the type.
    if (head.getHeader ("Content-Type").startsWithIgnoreCase ("application/x-www-form-urlencoded"))
        HttpConnection::decodeForm (request.body.toString(), request.paramNames, request.paramValues);

    {
        // Recorded before the reply is chosen: a script finds the current request among the
        // records, and so does a client that has its answer.
        const juce::ScopedLock sl (lock);
        requestLines.add (request.line);
        requests.push_back (request);
    }

    const auto reply = findReply (request);

    if (reply.delayMs > 0 && ! waitWhileRunning (reply.delayMs))
        return;

    juce::MemoryBlock body (reply.bytes);

    // The length sent below is that of these bytes, not of the characters: "é" counts as 2.
    if (body.isEmpty())
        body.append (reply.body.toRawUTF8(), reply.body.getNumBytesAsUTF8());

    juce::String replyHead;
    // The content type comes first, as many servers send it: the client must not lose the first header.
    replyHead << "HTTP/1.1 " << reply.status << " " << reasonFor (reply.status) << "\r\n";

    if (reply.contentType.isNotEmpty())
        replyHead << "Content-Type: " << reply.contentType << "\r\n";

    replyHead << "Server: LocalHttpServer\r\n";

    // The extra headers bring their own line ends, so the last "\r\n" is the blank line that
    // closes the head.
    replyHead << "Content-Length: " << (juce::int64)body.getSize() << "\r\n"
              << "Connection: close\r\n"
              << reply.extraHeaders << "\r\n";

    if (connection.write (replyHead) && ! body.isEmpty())
        connection.write (body.getData(), body.getSize());
}

} // namespace test
