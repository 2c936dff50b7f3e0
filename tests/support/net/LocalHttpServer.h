#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace test
{

/** A stand-in web server on 127.0.0.1 (a port of its own choosing) that answers every request with a
    canned reply or a script's: one connection at a time, one request per connection. It records every
    request whole (first line, headers, body and the decoded parameters in order) and stops by itself after
    its lifetime, so a test that forgets it cannot hang; a negative lifetime serves until it is destroyed.
    A body is read by its Content-Length, up to 16 MiB (a larger one gets 413), after a "100 Continue" when
    the client asks for one; the forum stand-in (tools/forum_standin) serves its API through it.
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
        juce::MemoryBlock bytes;   // sent instead of body when not empty
        juce::String contentType = "application/json";
    };

    struct Request
    {
        juce::String line; // "POST /forums/api.php HTTP/1.1"
        juce::String method;
        juce::String path; // without the query
        juce::String query;
        juce::StringPairArray headers{ false };
        juce::MemoryBlock body;
        juce::StringArray paramNames; // the query's, then a form body's, decoded, in order
        juce::StringArray paramValues;
        // Time::getMillisecondCounterHiRes() once the whole request had been read: what the server takes from
        // there to its reply is its own share of a client's wait.
        double receivedMs = 0;

        /** The first value of a parameter, or empty. */
        juce::String getParam (const juce::String& name) const;
        bool hasParam (const juce::String& name) const { return paramNames.contains (name); }
    };

    /** Asked first for every request, on the server's thread; no reply falls back to the canned ones. */
    using Script = std::function<std::optional<Reply> (const Request&)>;

    /** Listens on the given port of 127.0.0.1, or on a free one for 0; isListening tells whether it could. */
    explicit LocalHttpServer (int lifetimeMs = 60000, int portToListenOn = 0);
    ~LocalHttpServer() override;

    /** The reply for one path ("/update.json"); other paths get 404. */
    void setReply (const juce::String& path, const Reply& reply);
    void setReply (const juce::String& path, int status, const juce::String& body);

    void setScript (Script script);

    /** "http://127.0.0.1:<port><path>" */
    juce::String getUrl (const juce::String& path) const;
    int getPort() const { return port; }
    bool isListening() const { return port > 0; }

    int getNumRequests() const;
    juce::StringArray getRequestLines() const;
    std::vector<Request> getRequests() const;

    /** A port on 127.0.0.1 with nobody listening: a connection there is refused at once. */
    static int findClosedPort();

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    Reply findReply (const Request& request);
    bool hasEnded();
    bool waitWhileRunning (int milliseconds);

    juce::StreamingSocket listener;
    int port = 0;
    const juce::uint32 endTime;
    const bool servesForever;
    mutable juce::CriticalSection lock;
    std::map<juce::String, Reply> replies;
    juce::StringArray requestLines;
    std::vector<Request> requests;
    Script script;
};

} // namespace test
