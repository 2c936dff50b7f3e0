#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace test
{

/** A web site on 127.0.0.1 that misbehaves the way a far or hostile server does, for the program's reads to be
    measured against: it answers slowly, trickles its header lines, stays silent, or sends a huge body. Each
    connection is served on a thread of its own until the client goes or the site's lifetime ends, so a test
    that forgets it cannot hang.
*/
class HostileWebSite : private juce::Thread
{
public:
    enum class Behaviour
    {
        slow,    // a whole small reply, after replyDelayMs
        trickle, // the status line, then one header line every 250 ms (about 50 bytes a second), never a body
        silent,  // takes the connection and the request, and says nothing
        huge     // a 256 MiB body as fast as the client reads it
    };

    explicit HostileWebSite (Behaviour behaviour, int replyDelayMs = 3000, int lifetimeMs = 60000);
    ~HostileWebSite() override;

    bool isListening() const { return port > 0; }

    /** "http://127.0.0.1:<port><path>" */
    juce::String getUrl (const juce::String& path = "/") const;

    int getNumConnections() const { return connections.load(); }

    static juce::String getName (Behaviour behaviour);

private:
    class Connection;

    void run() override;

    const Behaviour behaviour;
    const int replyDelayMs;
    const juce::uint32 endTime;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<int> connections{ 0 };
    std::vector<std::unique_ptr<Connection>> served; // only the listening thread touches it
};

} // namespace test
