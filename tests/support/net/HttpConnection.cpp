/*
 * Reads one HTTP request from a connected socket and writes answers to it, waiting in steps of at
 * most 20 ms so that the stop callback is asked in between. readRequest lets receive grow a single
 * buffer until the blank line after the head is in it, parses the head, then goes on until the
 * announced body is there. Body bytes that arrive together with the head are already in that
 * buffer and count. Reading and writing keep separate idle clocks, each restarted by progress.
 */
#include "tests/support/net/HttpConnection.h"

#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace test
{

namespace
{
constexpr size_t maxHeadBytes = 65536;
// Short enough that a server's stop is seen at once.
constexpr int waitStepMs = 20;

// Collects raw bytes and turns them into text at the end, because a character may span several
// escapes: "%C3%A9" is two bytes but one letter.
juce::String decodeFormText (const juce::String& text)
{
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

        // Both digits must exist: a '%' among the last two bytes falls through and is kept as it
        // is.
        if (c == '%' && i + 2 < encoded.size())
        {
            const auto high =
                juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8)encoded[i + 1]);
            const auto low =
                juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8)encoded[i + 2]);

            if (high >= 0 && low >= 0)
            {
                // "%41" gives (4 << 4) | 1 = 0x41, an 'A'. Two bytes are skipped here and the
                // third by the loop.
                decoded += (char)((high << 4) | low);
                i += 2;
                continue;
            }
        }

        decoded += c;
    }

    return juce::String::fromUTF8 (decoded.data(), (int)decoded.size());
}
} // namespace

// The first match wins. The array tells names apart by case, so "Accept" and "accept" can both be
// in it.
juce::String HttpConnection::Head::getHeader (const juce::String& name) const
{
    const auto& keys = headers.getAllKeys();

    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].equalsIgnoreCase (name))
            return headers.getAllValues()[i];

    return {};
}

HttpConnection::HttpConnection (juce::StreamingSocket& socketToUse, std::function<bool()> serverStops,
                                int readIdleTimeoutMs, int writeIdleTimeoutMs)
    : socket (socketToUse)
    , stops (std::move (serverStops))
    , readTimeoutMs (readIdleTimeoutMs)
    , writeTimeoutMs (writeIdleTimeoutMs)
{
}

// The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
// The sign is tested first, as a negative time-out would become huge in the cast.
bool HttpConnection::hasTimedOut (juce::uint32 since, int timeoutMs)
{
    return timeoutMs > 0 && juce::Time::getMillisecondCounter() - since >= (juce::uint32)timeoutMs;
}

// True means "go on", not "bytes have come": a quiet step returns true as well, so callers test
// their own condition again. False covers stop, silence, error and a closed connection;
// readTimedOut marks the silence.
bool HttpConnection::receive()
{
    if (stops())
        return false;

    if (hasTimedOut (lastReceived, readTimeoutMs))
    {
        readTimedOut = true;
        return false;
    }

    const auto ready = socket.waitUntilReady (true, waitStepMs);

    if (ready < 0)
        return false;

    if (ready == 0)
        return true;

    char buffer[65536];
    const auto count = socket.read (buffer, (int)sizeof (buffer), false);

    if (count <= 0)
        return false;

    received.append (buffer, (size_t)count);
    lastReceived = juce::Time::getMillisecondCounter();
    return true;
}

HttpConnection::Outcome HttpConnection::readRequest (juce::int64 maxBodyBytes)
{
    // The clock starts with the request; measured from its initial 0, the first wait could look
    // timed out.
    lastReceived = juce::Time::getMillisecondCounter();
    size_t headEnd = 0;

    while (headEnd == 0)
    {
        // Fetched again in each round, since appending may move the block.
        const auto* data = static_cast<const char*> (received.getData());
        const std::string_view soFar (data == nullptr ? "" : data, received.getSize());

        if (const auto at = soFar.find ("\r\n\r\n"); at != std::string_view::npos)
        {
            headEnd = at + 4;
            break;
        }

        // The size matters only while the end of the head is missing, so a large body that came
        // along with a short head does not fail here.
        if (received.getSize() >= maxHeadBytes || ! receive())
            return Outcome::failed;
    }

    const auto headText = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int)headEnd - 4);
    auto lines = juce::StringArray::fromTokens (headText, "\r\n", "");
    // The split is at each '\r' and each '\n', so every line end leaves an empty entry.
    lines.removeEmptyStrings();

    if (lines.isEmpty())
        return Outcome::failed;

    head.line = lines[0];
    head.method = head.line.upToFirstOccurrenceOf (" ", false, false);
    head.target = head.line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

    for (int i = 1; i < lines.size(); ++i)
        head.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                          lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    // Without the header this is 0: the body loop is skipped and the request is complete.
    const auto contentLength = head.getHeader ("Content-Length").getLargeIntValue();

    if (contentLength < 0 || contentLength > maxBodyBytes)
        return Outcome::bodyTooLarge;

    // A client that asks first (libcurl does for larger bodies) would otherwise wait a second before sending.
    const auto expectsContinue = head.getHeader ("Expect").containsIgnoreCase ("100-continue");
    bool continueSent = false;

    while ((juce::int64) (received.getSize() - headEnd) < contentLength)
    {
        if (expectsContinue && ! continueSent)
        {
            continueSent = true;

            if (! write ("HTTP/1.1 100 Continue\r\n\r\n"))
                return Outcome::failed;
        }

        if (! receive())
            break;
    }

    // Bytes past the announced length are left out of the body.
    const auto bodyBytes = juce::jmin ((juce::int64) (received.getSize() - headEnd), contentLength);
    body.replaceAll (static_cast<const char*> (received.getData()) + headEnd, (size_t)bodyBytes);

    if (bodyBytes == contentLength)
        return Outcome::complete;

    // The framework keeps a POST's Content-Length on the GET that follows a redirect and sends no body.
    return readTimedOut ? Outcome::bodyCutShort : Outcome::failed;
}

bool HttpConnection::write (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    auto lastSent = juce::Time::getMillisecondCounter();

    while (size > 0)
    {
        if (stops())
            return false;

        // Without waiting, a full buffer comes back as EAGAIN, so the loop can ask for the stop
        // instead of hanging in the call.
        const auto sent = ::send (socket.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            if (hasTimedOut (lastSent, writeTimeoutMs) || socket.waitUntilReady (false, waitStepMs) < 0)
                return false;

            continue;
        }

        if (sent <= 0)
            return false;

        bytes += sent;
        size -= (size_t)sent;
        // Partial sends count as progress: the time-out limits a pause, not the whole transfer.
        lastSent = juce::Time::getMillisecondCounter();
    }

    return true;
}

bool HttpConnection::write (const juce::String& text)
{
    return write (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Splits before decoding, so an escaped "%26" or "%3D" stays inside its value: "a=1&b=c%3Dd" gives
// 1 and "c=d". Both lists grow together, which keeps a name and its value at the same index.
void HttpConnection::decodeForm (const juce::String& text, juce::StringArray& names, juce::StringArray& values)
{
    for (const auto& pair : juce::StringArray::fromTokens (text, "&", ""))
    {
        if (pair.isEmpty())
            continue;

        names.add (decodeFormText (pair.upToFirstOccurrenceOf ("=", false, false)));
        values.add (decodeFormText (pair.fromFirstOccurrenceOf ("=", false, false)));
    }
}

} // namespace test
