#include "tests/support/LocalHttpServer.h"

namespace test
{

namespace
{
constexpr int maxRequestBytes = 65536;
constexpr int requestReadTimeoutMs = 5000;

juce::String reasonFor (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}
} // namespace

LocalHttpServer::LocalHttpServer (int lifetimeMs)
    : juce::Thread ("LocalHttpServer")
    , endTime (juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, lifetimeMs))
    , servesForever (lifetimeMs < 0)
{
    if (listener.createListener (0, "127.0.0.1"))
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

int LocalHttpServer::findClosedPort()
{
    juce::StreamingSocket socket;

    if (! socket.createListener (0, "127.0.0.1"))
        return 1; // port 1 is never served in a test environment

    const auto freePort = socket.getBoundPort();
    socket.close();
    return freePort;
}

bool LocalHttpServer::waitWhileRunning (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;

    while (juce::Time::getMillisecondCounter() < until)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() >= endTime)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit() && juce::Time::getMillisecondCounter() < endTime)
    {
        if (listener.waitUntilReady (true, 50) <= 0)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            serve (*connection);
    }
}

void LocalHttpServer::serve (juce::StreamingSocket& connection)
{
    juce::MemoryBlock received;
    const auto readUntil = juce::Time::getMillisecondCounter() + (juce::uint32)requestReadTimeoutMs;

    // Only the head is read: every request this server is meant for is a GET without a body.
    while (received.toString().indexOf ("\r\n\r\n") < 0)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() >= readUntil ||
            received.getSize() >= (size_t)maxRequestBytes)
            return;

        const auto ready = connection.waitUntilReady (true, 50);

        if (ready < 0)
            return;

        if (ready == 0)
            continue;

        char buffer[4096];
        const auto count = connection.read (buffer, (int)sizeof (buffer), false);

        if (count <= 0)
            return;

        received.append (buffer, (size_t)count);
    }

    const auto requestLine = received.toString().upToFirstOccurrenceOf ("\r\n", false, false);
    const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false)
                          .upToFirstOccurrenceOf ("?", false, false);

    Reply reply;
    reply.status = 404;
    {
        const juce::ScopedLock sl (lock);
        requestLines.add (requestLine);

        const auto found = replies.find (path);
        if (found != replies.end())
            reply = found->second;
    }

    if (reply.delayMs > 0 && ! waitWhileRunning (reply.delayMs))
        return;

    const auto body = reply.body.toStdString();
    juce::String head;
    head << "HTTP/1.1 " << reply.status << " " << reasonFor (reply.status) << "\r\n"
         << "Content-Type: application/json\r\n"
         << "Content-Length: " << (int)body.size() << "\r\n"
         << "Connection: close\r\n"
         << reply.extraHeaders << "\r\n";

    const auto headText = head.toStdString();
    connection.write (headText.data(), (int)headText.size());

    if (! body.empty())
        connection.write (body.data(), (int)body.size());
}

} // namespace test
