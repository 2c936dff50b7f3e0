#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace test
{

/** The server's side of one request on a connection of the test web servers: the request read whole (its head
    of at most 64 KiB, then a body by its Content-Length, after a "100 Continue" when the client asks for one)
    and writes that wait while the client's buffer is full. A wait ends when the server stops or, with an idle
    time-out, when the client has sent or taken nothing for that long. A client that has gone never ends the
    process with SIGPIPE.
*/
class HttpConnection
{
public:
    enum class Outcome
    {
        complete,
        bodyTooLarge, // the head is read; the body is left unread
        bodyCutShort, // the head is read; the client fell silent before the whole body it announced
        failed        // the client went or fell silent in its head, the head was too long or empty, or the server
                      // stopped
    };

    struct Head
    {
        juce::String line; // "POST /forums/api.php?x=1 HTTP/1.1"
        juce::String method;
        juce::String target; // the path with its query
        juce::StringPairArray headers{ false };

        /** A header's value by its name in any case, or empty: clients write header names as they like. */
        juce::String getHeader (const juce::String& name) const;
    };

    /** A time-out of 0: only the server's stop ends the wait. */
    HttpConnection (juce::StreamingSocket& socket, std::function<bool()> serverStops, int readIdleTimeoutMs,
                    int writeIdleTimeoutMs);

    /** Reads the head and then a body of at most maxBodyBytes (a negative length counts as too large). */
    Outcome readRequest (juce::int64 maxBodyBytes);

    const Head& getHead() const { return head; }
    const juce::MemoryBlock& getBody() const { return body; }

    /** Writes all bytes; false once the client has gone, the idle time-out passed or the server stopped. */
    bool write (const void* data, size_t size);
    bool write (const juce::String& text);

    /** Appends "name=value&name" pairs in order, '+' as a space and %XX as a byte, the bytes read as UTF-8 (a '%'
        without two hex digits stays); a pair without "=" has an empty value, empty pairs are skipped.
    */
    static void decodeForm (const juce::String& text, juce::StringArray& names, juce::StringArray& values);

private:
    bool receive();
    static bool hasTimedOut (juce::uint32 since, int timeoutMs);

    juce::StreamingSocket& socket;
    const std::function<bool()> stops;
    const int readTimeoutMs, writeTimeoutMs;
    bool readTimedOut = false;
    juce::MemoryBlock received;
    juce::uint32 lastReceived = 0;
    Head head;
    juce::MemoryBlock body;
};

} // namespace test
