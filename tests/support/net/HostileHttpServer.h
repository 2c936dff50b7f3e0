#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace test
{

/** A web server on 127.0.0.1 that misbehaves as a hostile or broken forum or far site would: it answers late,
    trickles its body a few bytes at a time or its header lines one by one, reads the request and then says
    nothing, drops the connection half-way through its reply, or sends far more than any reply holds.
    Every connection has a thread of its own, so a silent one holds back nothing else. It stops within a few
    tens of milliseconds when destroyed, whatever it was sending.
*/
class HostileHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, body;

        /** A form or query parameter's decoded value, or empty. */
        juce::String getParam (const juce::String& name) const;
    };

    struct Answer
    {
        int status = 200;
        juce::String contentType = "application/json";
        juce::String extraHeaders; // whole lines, each ending in "\r\n"
        juce::MemoryBlock body;
        int delayMs = 0;             // before anything is sent
        bool silent = false;         // reads the request and never answers
        int bytesPerSecond = 0;      // the body's pace; 0 sends it at once
        juce::int64 fillerBytes = 0; // zero bytes sent after the body, as fast as the client takes them
        bool announceLength = true;  // a Content-Length for body and filler; else the close ends the body
        int msPerHeaderLine = 0;     // > 0: the status line, then one header line at this pace, never a body
        juce::int64 dropAfter = -1;  // >= 0: this many bytes of the body announced whole, then the connection closed
        int dropDelayMs = 0;         // ... this long after those bytes
        /** Nothing is sent until this says so (then the delay runs): an answer late after something the test
            waits for, however long a loaded machine takes to get there. Asked from the connection's thread.
        */
        std::function<bool()> heldUntil;
    };

    using Script = std::function<Answer (const Request&)>;

    explicit HostileHttpServer (Script script);
    ~HostileHttpServer() override;

    /** "http://127.0.0.1:<port><path>" */
    juce::String getUrl (const juce::String& path) const;
    bool isListening() const { return port > 0; }

    /** Body bytes sent so far, filler included, over every connection. */
    juce::int64 getBodyBytesSent() const { return bodyBytesSent.load(); }
    int getNumRequests() const { return requests.load(); }
    int getNumConnections() const;

    static Answer json (const juce::String& text);
    static Answer slow (const juce::String& text, int delayMs);
    /** The text, sent only once released says so: late by the order of events, not by a time. */
    static Answer heldUntil (const juce::String& text, std::function<bool()> released);
    static Answer trickle (const juce::String& text, int bytesPerSecond);
    /** About 50 bytes a second of header lines: a head that never ends. */
    static Answer trickleHeaders (int msPerLine = 250);
    static Answer silence();
    static Answer huge (juce::int64 bytes, bool announced);
    static Answer redirect (const juce::String& location);
    /** The whole text announced, half of it sent, then the connection closed after the delay: a server that went
        down mid-reply.
    */
    static Answer dropped (const juce::String& text, int delayMs);

private:
    void run() override;
    void serve (std::shared_ptr<juce::StreamingSocket> socket);
    bool pause (int milliseconds);

    Script script;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping{ false };
    std::atomic<juce::int64> bodyBytesSent{ 0 };
    std::atomic<int> requests{ 0 };
    mutable juce::CriticalSection lock;
    std::vector<std::thread> workers;
    std::vector<std::shared_ptr<juce::StreamingSocket>> connections;
};

} // namespace test
