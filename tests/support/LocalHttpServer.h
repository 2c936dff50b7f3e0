#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace test
{

/** A stand-in web server on 127.0.0.1 (a port of its own choosing) that answers every request with a
    canned reply: one connection at a time, one request per connection. It records each request's
    first line and stops by itself after its lifetime, so a test that forgets it cannot hang.
*/
class LocalHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        juce::String extraHeaders; // whole lines, each ending in "\r\n"
        int delayMs = 0;           // before the reply is sent
    };

    explicit LocalHttpServer (int lifetimeMs = 60000);
    ~LocalHttpServer() override;

    /** The reply for one path ("/update.json"); other paths get 404. */
    void setReply (const juce::String& path, const Reply& reply);
    void setReply (const juce::String& path, int status, const juce::String& body);

    /** "http://127.0.0.1:<port><path>" */
    juce::String getUrl (const juce::String& path) const;
    int getPort() const { return port; }
    bool isListening() const { return port > 0; }

    int getNumRequests() const;
    juce::StringArray getRequestLines() const;

    /** A port on 127.0.0.1 with nobody listening: a connection there is refused at once. */
    static int findClosedPort();

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    bool waitWhileRunning (int milliseconds);

    juce::StreamingSocket listener;
    int port = 0;
    const juce::uint32 endTime;
    mutable juce::CriticalSection lock;
    std::map<juce::String, Reply> replies;
    juce::StringArray requestLines;
};

} // namespace test
