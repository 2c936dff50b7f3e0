/*
 * Checks the test HTTP server from both ends: fetch sends requests through WebFetch, while
 * RawClient writes bytes over a socket where the exact form matters. A test sets replies or a
 * script, sends, and then compares what came back with the requests the server recorded. An
 * address without a reply gets a 404 but is still recorded, so tests of parsing need no reply set.
 * The recorded requests are read after the answer, since until then a request may not have been
 * taken in whole.
 */
#include "common/base/OnlineUtils.h"
#include "tests/online/WebFetch.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
using test::LocalHttpServer;
using Params = test::WebFetch::Params;

constexpr int replyTimeoutMs = test::WebFetch::replyTimeoutMs;

using Answer = test::WebFetch::Answer;
using test::WebFetch;

Answer fetch (const juce::String& address, const Params& params = {}, bool post = true)
{
    return WebFetch::fetch (address, params, post);
}

/** A client that writes the bytes it is given, so that a test controls the request to the byte. */
class RawClient
{
public:
    explicit RawClient (int port) { connected = socket.connect ("127.0.0.1", port, replyTimeoutMs); }

    bool isConnected() const { return connected; }

    // A write may take fewer bytes than offered, so the loop goes on from what was taken. It gives
    // up when the socket is not writable within replyTimeoutMs or a write fails for another reason
    // than a full buffer.
    bool send (const std::string& bytes)
    {
        size_t done = 0;

        // The framework leaves the socket non-blocking: a full buffer is waited for, not taken as an error.
        while (done < bytes.size())
        {
            if (socket.waitUntilReady (false, replyTimeoutMs) <= 0)
                return false;

            const auto count = socket.write (bytes.data() + done, (int)juce::jmin<size_t> (bytes.size() - done, 65536));

            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;

            done += (size_t)juce::jmax (0, count);
        }

        return true;
    }

    /** What arrived until the text holds the given end (any with an empty one), the connection closed or the time
        ran out. */
    std::string receive (const std::string& until, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

        while ((until.empty() || received.find (until) == std::string::npos) &&
               juce::Time::getMillisecondCounter() < end)
        {
            if (socket.waitUntilReady (true, 20) <= 0)
                continue;

            char buffer[4096];
            // The last argument false returns what is there instead of waiting for a full buffer.
            // A socket that is ready yet gives nothing has been closed or has failed.
            const auto count = socket.read (buffer, (int)sizeof (buffer), false);

            if (count <= 0)
                break;

            received.append (buffer, (size_t)count);
        }

        // The text is kept across calls: after an interim reply, receiveAll gives that reply again
        // with the rest behind it, so the final status has to be searched for.
        return received;
    }

    std::string receiveAll (int timeoutMs) { return receive ({}, timeoutMs); }

private:
    juce::StreamingSocket socket;
    bool connected = false;
    std::string received;
};

// The first lines must end with a line break of their own; the blank line added here ends the
// head, and the body follows at once.
std::string headWithLength (const std::string& firstLines, size_t length)
{
    return firstLines + "Content-Length: " + std::to_string (length) + "\r\n\r\n";
}

class LocalHttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
        ASSERT_TRUE (server.isListening());
    }

    // Reports any other number than one, but returns an empty request when there is none, so the
    // caller's checks go on without reading past an empty list.
    LocalHttpServer::Request onlyRequest() const
    {
        const auto requests = server.getRequests();
        EXPECT_EQ (requests.size(), 1u);
        return requests.empty() ? LocalHttpServer::Request() : requests.front();
    }

    LocalHttpServer server;
};
} // namespace

TEST_F (LocalHttpServerTest, DecodesTheParametersOfAPostAsTheFrameworkEncodesThemInTheirOrder)
{
    const Params params{
        { "key", "5f1c2a9e07b34d6880e2c4a1b9d37f60" },
        { "plain", "value" },
        { "spaces", "a b  c" },
        { "plus", "1+1=2" },
        { "ampersand", "Tom & Jerry&x=y" },
        { "percent", "100% %41" },
        { "unicode", juce::String (juce::CharPointer_UTF8 ("\xc3\xbc"
                                                           "ber \xe2\x98\x83")) },
        { "lines", "one\r\ntwo" },
        { "empty", "" },
        { "odd name&=", "v" },
        { "plain", "again" },
    };

    fetch (server.getUrl ("/forums/api.php"), params, true);

    const auto request = onlyRequest();
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/forums/api.php");
    EXPECT_EQ (request.line, "POST /forums/api.php HTTP/1.1");
    // Asserted because the loop reads by position. Comparing position by position covers the order
    // and the second "plain", which a lookup by name would hide behind the first.
    ASSERT_EQ (request.paramNames.size(), (int)params.size());
    ASSERT_EQ (request.paramValues.size(), (int)params.size());

    for (size_t i = 0; i < params.size(); ++i)
    {
        SCOPED_TRACE (params[i].first);
        EXPECT_EQ (request.paramNames[(int)i], params[i].first);
        EXPECT_EQ (request.paramValues[(int)i], params[i].second);
    }

    EXPECT_EQ (request.getParam ("plain"), "value") << "the first of two values";
    EXPECT_TRUE (request.hasParam ("empty"));
    EXPECT_FALSE (request.hasParam ("missing"));
    EXPECT_EQ (request.getParam ("missing"), "");
}

TEST_F (LocalHttpServerTest, TakesTheQueryParametersBeforeTheFormBodysAndDecodesPlusAndEscapes)
{
    // Each oddity has its result below: "+" is a space and %2B a plus, the empty piece between
    // "&&" is skipped, "d" without "=" gets an empty value, %3d works in lower case, and %zz stays
    // as it is because it is no hex number.
    const std::string body = "c=x+y%2Bz&&d&e=%26%3d&f=50%25+off%zz";
    RawClient client (server.getPort());
    ASSERT_TRUE (client.isConnected());
    ASSERT_TRUE (client.send (headWithLength ("POST /form?b=2&a=%C3%A9+%26 HTTP/1.1\r\nHost: x\r\n"
                                              "content-type: application/x-www-form-urlencoded; charset=utf-8\r\n",
                                              body.size()) +
                              body));
    EXPECT_NE (client.receiveAll (replyTimeoutMs).find ("HTTP/1.1 404"), std::string::npos);

    const auto request = onlyRequest();
    EXPECT_EQ (request.path, "/form");
    EXPECT_EQ (request.query, "b=2&a=%C3%A9+%26");
    EXPECT_EQ (request.headers["Host"], "x");
    EXPECT_EQ (request.body.toString(), juce::String (body));
    EXPECT_EQ (request.paramNames, juce::StringArray ({ "b", "a", "c", "d", "e", "f" }));
    EXPECT_EQ (request.paramValues, juce::StringArray ("2", juce::String (juce::CharPointer_UTF8 ("\xc3\xa9 &")),
                                                       "x y+z", "", "&=", "50% off%zz"));
}

TEST_F (LocalHttpServerTest, LeavesABodyOfAnotherKindUndecoded)
{
    const std::string body = "a=1&b=2";
    RawClient client (server.getPort());
    ASSERT_TRUE (
        client.send (headWithLength ("POST /raw?q=1 HTTP/1.1\r\nContent-Type: text/plain\r\n", body.size()) + body));
    // Waits for the reply to end, so the request is complete before it is looked up.
    client.receiveAll (replyTimeoutMs);

    const auto request = onlyRequest();
    EXPECT_EQ (request.body.toString(), "a=1&b=2");
    EXPECT_EQ (request.paramNames, juce::StringArray ("q"));
}

TEST_F (LocalHttpServerTest, AnswersAnExpectationWithContinueAndThenReadsALargeBodyWhole)
{
    // Every byte value, line ends and zeros included, since the body is counted, not read as text.
    juce::MemoryBlock large (5 * 1024 * 1024);
    juce::Random random (26);

    for (size_t i = 0; i < large.getSize(); ++i)
        large[i] = (char)random.nextInt (256);

    // The length is passed because the data holds zeros, at which a plain C string would end.
    const std::string body (static_cast<const char*> (large.getData()), large.getSize());
    RawClient client (server.getPort());
    ASSERT_TRUE (client.send (headWithLength ("POST /upload HTTP/1.1\r\nExpect: 100-continue\r\n"
                                              "Content-Type: application/octet-stream\r\n",
                                              body.size())));

    // As libcurl does: the body only once the server has said it wants it.
    EXPECT_EQ (client.receive ("\r\n\r\n", replyTimeoutMs), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE (client.send (body));
    EXPECT_NE (client.receiveAll (replyTimeoutMs).find ("HTTP/1.1 404 Not Found\r\n"), std::string::npos);

    const auto request = onlyRequest();
    EXPECT_EQ (request.headers["Expect"], "100-continue");
    EXPECT_TRUE (request.body == large);
}

TEST_F (LocalHttpServerTest, ReceivesAParameterOfSeveralMegabytesFromTheFramework)
{
    // Base64 text, a few of its '+', '/' and '=' among the letters: the framework escapes each of those with a
    // copy of the whole text, so many of them would make the test slow on the client's side, not the server's.
    const std::string letters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    std::string text (2 * 1024 * 1024, 'A');
    juce::Random random (7);

    for (auto& c : text)
        c = letters[(size_t)random.nextInt ((int)letters.size())];

    // Sixty draws take the three characters in turn, twenty of each; two may hit the same place,
    // so the text holds at most sixty of them.
    for (int i = 0; i < 60; ++i)
        text[(size_t)random.nextInt ((int)text.size())] = "+/="[i % 3];

    const juce::String longValue (text);

    server.setReply ("/forums/api.php", 200, "{\"ok\":1}");
    const auto answer = fetch (server.getUrl ("/forums/api.php"),
                               { { "key", "k" }, { "patch_data", longValue }, { "after", "x" } }, true);

    EXPECT_EQ (answer.status, 200);
    EXPECT_EQ (answer.body.toString(), "{\"ok\":1}");
    const auto request = onlyRequest();
    EXPECT_EQ (request.headers["Expect"], "100-continue") << "libcurl asks before a body this large";
    EXPECT_EQ (request.paramNames, juce::StringArray ({ "key", "patch_data", "after" }));
    // Written as EXPECT_TRUE because EXPECT_EQ would print both texts of two megabytes on a
    // failure.
    EXPECT_TRUE (request.getParam ("patch_data") == longValue);
}

TEST_F (LocalHttpServerTest, RefusesABodyOverItsLimitWithoutReadingIt)
{
    RawClient client (server.getPort());
    ASSERT_TRUE (client.send (headWithLength ("POST /upload HTTP/1.1\r\nExpect: 100-continue\r\n", 17u * 1024 * 1024)));

    // rfind at position 0 asks whether the text starts with the 413: the refusal comes on the
    // announced 17 MB alone, with no 100 Continue before it and no body sent.
    EXPECT_EQ (client.receiveAll (replyTimeoutMs).rfind ("HTTP/1.1 413", 0), 0u);
    EXPECT_EQ (onlyRequest().line, "POST /upload HTTP/1.1");
}

TEST_F (LocalHttpServerTest, AsksItsScriptFirstAndFallsBackToTheCannedRepliesAndThenTo404)
{
    // The script and the test body both touch the list, and the script need not run on the test's
    // thread, so both take this lock.
    std::mutex seenLock;
    juce::StringArray seen;

    server.setScript (
        [&] (const LocalHttpServer::Request& request) -> std::optional<LocalHttpServer::Reply>
        {
            {
                const std::lock_guard<std::mutex> guard (seenLock);
                seen.add (request.path + " " + request.getParam ("who"));
            }

            // No value hands the request on to the canned replies, and if none fits, to the 404.
            if (request.getParam ("who") != "script")
                return std::nullopt;

            LocalHttpServer::Reply reply;
            reply.status = 201;
            reply.contentType = "image/png";
            // The length is given since a zero byte lies inside: 1 + 3 + 1 + 2 = 7. Where bytes
            // are set they are sent and body is ignored.
            reply.bytes.append ("\x89PNG\0\x01\x02", 7);
            reply.body = "not sent";
            return reply;
        });
    server.setReply ("/canned", 200, "canned");

    // The same address is asked twice with different parameters: GET puts them in the query, POST
    // in the body, so only the first shows them in its request line.
    const auto scripted = fetch (server.getUrl ("/canned"), { { "who", "script" } }, false);
    const auto canned = fetch (server.getUrl ("/canned"), { { "who", "anyone" } }, true);
    const auto missing = fetch (server.getUrl ("/missing"), {}, false);

    EXPECT_EQ (scripted.status, 201);
    EXPECT_EQ (scripted.headers["Content-Type"], "image/png");
    EXPECT_TRUE (scripted.body == juce::MemoryBlock ("\x89PNG\0\x01\x02", 7));
    EXPECT_EQ (canned.status, 200);
    EXPECT_EQ (canned.body.toString(), "canned");
    EXPECT_EQ (canned.headers["Content-Type"], "application/json");
    EXPECT_EQ (missing.status, 404);

    const std::lock_guard<std::mutex> guard (seenLock);
    // The last entry ends with a space because the request has no "who" and getParam gives an
    // empty text.
    EXPECT_EQ (seen, juce::StringArray ({ "/canned script", "/canned anyone", "/missing " }));
    EXPECT_EQ (server.getRequestLines(), juce::StringArray ({ "GET /canned?who=script HTTP/1.1",
                                                              "POST /canned HTTP/1.1", "GET /missing HTTP/1.1" }));
}

TEST_F (LocalHttpServerTest, SendsARedirectsLocationAndNoContentTypeWhenTheReplyHasNone)
{
    LocalHttpServer::Reply moved;
    moved.status = 302;
    moved.contentType = {};
    // The header line brings its own line end.
    moved.extraHeaders = "Location: " + server.getUrl ("/new") + "\r\n";
    server.setReply ("/old", moved);
    LocalHttpServer::Reply untyped;
    untyped.contentType = {};
    untyped.body = "here";
    server.setReply ("/new", untyped);

    // The client follows the redirect by itself, so status, body and headers are those of /new,
    // and the server records two requests.
    const auto answer = fetch (server.getUrl ("/old"), {}, false);

    EXPECT_EQ (answer.status, 200);
    EXPECT_EQ (answer.body.toString(), "here");
    EXPECT_FALSE (answer.headers.containsKey ("Content-Type"));
    EXPECT_EQ (server.getRequestLines(), juce::StringArray ({ "GET /old HTTP/1.1", "GET /new HTTP/1.1" }));
}

TEST (LocalHttpServer, ServesOnAGivenPortAndWithANegativeLifetimeUntilDestroyed)
{
    ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    const auto port = LocalHttpServer::findClosedPort();
    LocalHttpServer server (-1, port);
    ASSERT_TRUE (server.isListening());
    EXPECT_EQ (server.getPort(), port);
    EXPECT_EQ (server.getUrl ("/x"), "http://127.0.0.1:" + juce::String (port) + "/x");
    server.setReply ("/x", 200, "still here");

    // Gives a negative lifetime taken for one already over the time to show itself.
    juce::Thread::sleep (300);

    EXPECT_EQ (fetch (server.getUrl ("/x"), {}, false).body.toString(), "still here");

    // The first server still holds the port, so this one has to report that it is not listening.
    LocalHttpServer second (-1, port);
    EXPECT_FALSE (second.isListening()) << "the port is taken";
}
