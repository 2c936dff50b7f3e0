/*
 * Serves a loopback port with replies that come late, in drips, not at all or in bulk. A listening
 * thread accepts clients and hands each socket to a Connection, whose own thread drops whatever
 * arrives and plays the site's one behaviour. The connections read the site's behaviour, delay and
 * end time, which are const and so need no lock. They hold the site by reference, so it has to
 * outlive them.
 */
#include "tests/support/HostileWebSite.h"

namespace test
{

namespace
{
constexpr int stepMs = 20;
constexpr juce::int64 hugeBodyBytes = 256 * 1024 * 1024;
constexpr int trickleLineMs = 250;
} // namespace

class HostileWebSite::Connection : public juce::Thread
{
public:
    Connection (HostileWebSite& owner, std::unique_ptr<juce::StreamingSocket> socketToServe)
        : juce::Thread ("hostile connection")
        , site (owner)
        , socket (std::move (socketToServe))
    {
        startThread();
    }

    ~Connection() override
    {
        // The thread uses the socket and the site, so it has to end before the members go; closing
        // the socket also wakes it from a wait there.
        signalThreadShouldExit();
        socket->close();
        stopThread (5000);
    }

private:
    bool ended() { return threadShouldExit() || juce::Time::getMillisecondCounter() >= site.endTime; }

    /** Waits, reading and dropping what the client sends; false once the client has gone or the site ends. */
    bool idle (int milliseconds)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;

        // Waiting in steps of stepMs lets even idle (1000) notice an exit request or the end of
        // the lifetime after about 20 ms.
        while (juce::Time::getMillisecondCounter() < until)
        {
            if (ended())
                return false;

            if (socket->waitUntilReady (true, stepMs) == 1)
            {
                char buffer[4096];

                // A socket that is ready to read yet gives no bytes has been closed by the client
                // or has failed.
                if (socket->read (buffer, (int)sizeof (buffer), false) <= 0)
                    return false;
            }
        }

        return ! ended();
    }

    bool send (const juce::String& text) { return socket->write (text.toRawUTF8(), (int)text.getNumBytesAsUTF8()) > 0; }

    void run() override
    {
        // The request's first bytes, so that no behaviour starts before the client has asked.
        if (! idle (100))
            return;

        switch (site.behaviour)
        {
            case Behaviour::slow:
                // The delay starts after the 100 ms above, so the default 3000 ms puts the reply
                // about 3100 ms after the connection began.
                if (idle (site.replyDelayMs))
                    send ("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: "
                          "close\r\n\r\nok");
                break;

            case Behaviour::trickle:
                if (send ("HTTP/1.1 200 OK\r\n"))
                    for (int line = 0; idle (trickleLineMs) && send ("X-Wait: " + juce::String (line) + "\r\n"); ++line)
                    {
                    }
                break;

            case Behaviour::silent:
                while (idle (1000))
                {
                }
                break;

            case Behaviour::huge:
            {
                if (! send ("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            juce::String (hugeBodyBytes) + "\r\n\r\n"))
                    break;

                // One zeroed block is sent over and over: 256 MiB is 4096 full blocks, without
                // holding the body in memory.
                juce::HeapBlock<char> block (65536, true);

                for (juce::int64 sent = 0; sent < hugeBodyBytes && ! ended();)
                {
                    // While the client leaves no room to write, the loop comes back to ended()
                    // about every 20 ms.
                    if (socket->waitUntilReady (false, stepMs) != 1)
                        continue;

                    const auto count = socket->write (block.get(), 65536);

                    if (count <= 0)
                        break;

                    // A write may take less than the whole block, so only what it reports is
                    // counted.
                    sent += count;
                }
                break;
            }
        }

        // Whatever was sent, the connection stays until the client closes it.
        while (idle (1000))
        {
        }
    }

    HostileWebSite& site;
    std::unique_ptr<juce::StreamingSocket> socket;
};

HostileWebSite::HostileWebSite (Behaviour kind, int delayMs, int lifetimeMs)
    : juce::Thread ("hostile web site")
    , behaviour (kind)
    , replyDelayMs (delayMs)
    , endTime (juce::Time::getMillisecondCounter() + (juce::uint32)lifetimeMs)
{
    // Port 0 lets the system pick a free port; if listening fails, port stays 0 and no thread
    // starts.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

HostileWebSite::~HostileWebSite()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
    // Cleared only once the listening thread has stopped adding to it, and while the fields the
    // connections read still exist.
    served.clear();
}

juce::String HostileWebSite::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

juce::String HostileWebSite::getName (Behaviour kind)
{
    switch (kind)
    {
        case Behaviour::slow:
            return "slow";
        case Behaviour::trickle:
            return "trickle";
        case Behaviour::silent:
            return "silent";
        case Behaviour::huge:
            return "huge";
    }

    return {};
}

void HostileWebSite::run()
{
    while (! threadShouldExit() && juce::Time::getMillisecondCounter() < endTime)
    {
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());

        if (socket == nullptr)
            continue;

        ++connections;
        // Finished connections stay here too, until the site is destroyed.
        served.push_back (std::make_unique<Connection> (*this, std::move (socket)));
    }
}

} // namespace test
