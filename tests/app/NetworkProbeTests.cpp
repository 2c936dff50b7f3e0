/*
 * Checks how the online check finds a network, using local HTTP servers and closed ports in place
 * of public sites. Each test puts a comma-separated site list in CORVANE_PROBE_URLS through a
 * ScopedEnvironment, calls OnlineUtils, then looks at the result together with the requests the
 * servers counted or the time the call took. The environment object has to be alive during the
 * call, since the list is taken from that variable. The last test makes no connection and looks
 * only at how the list is parsed and when the default sites are used.
 */
#include "common/base/OnlineUtils.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Compared as a whole with the returned text, so the doubled full stop belongs to what is
// expected.
const juce::String noSitesText (
    "No internet sites seem to be accessible from your computer.. Before trying again, please check that your "
    "network is working correctly, and make sure that any firewall/security software installed on your machine "
    "isn't blocking your web connection.");

const juce::String serverFailedText (
    "Your internet connection seems to be OK, but our webserver didn't respond... This is most likely a temporary "
    "problem, so try again in a few minutes, but if it persists, please contact us for support!");

juce::String closedSite()
{
    return "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/";
}

/** The server counts a connection only once it has read the request; give a stray one time to show. */
int requestsAfterAWhile (const test::LocalHttpServer& server)
{
    juce::Thread::sleep (200);
    return server.getNumRequests();
}

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

TEST (OnlineUtils, FindsTheNetworkAtTheFirstSiteThatAnswersWithOnePlainGet)
{
    test::LocalHttpServer first, second;
    ASSERT_TRUE (first.isListening() && second.isListening());
    first.setReply ("/probe", 200, "{}");
    second.setReply ("/probe", 200, "{}");
    test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", first.getUrl ("/probe") + "," + second.getUrl ("/probe"));

    // Without libcurl the probe fails whatever the servers do, so the test stops here rather than
    // blame the site list.
    ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    EXPECT_TRUE (cmn::OnlineUtils::isInternetAvailable (2000));

    // The whole list of request lines is compared, so a HEAD before the GET, or a second GET,
    // fails as well.
    EXPECT_EQ (first.getRequestLines(), juce::StringArray ("GET /probe HTTP/1.1"));
    EXPECT_EQ (requestsAfterAWhile (second), 0);
}

TEST (OnlineUtils, CountsASiteThatAnswersWithAnErrorStatusAsReachable)
{
    for (const int status : { 301, 404, 500, 503 })
    {
        SCOPED_TRACE (status);
        test::LocalHttpServer server;
        server.setReply ("/", status, "");
        test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", server.getUrl ("/"));

        EXPECT_TRUE (cmn::OnlineUtils::isInternetAvailable (2000));
        EXPECT_EQ (server.getNumRequests(), 1);
    }
}

TEST (OnlineUtils, TriesTheSitesInOrderUntilOneAnswers)
{
    test::LocalHttpServer server;
    server.setReply ("/", 200, "");
    test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", closedSite() + "," + closedSite() + "," + server.getUrl ("/"));

    EXPECT_TRUE (cmn::OnlineUtils::isInternetAvailable (2000));
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST (OnlineUtils, ReportsNoNetworkWhenNoSiteAnswersAndBlamesTheNetworkNotLibcurl)
{
    test::ScopedEnvironment sites ("CORVANE_PROBE_URLS",
                                   closedSite() + "," + closedSite() + "," + closedSite() + "," + closedSite());

    // Starts as true so that only the call's own result can satisfy the check for false.
    bool available = true;
    const auto elapsed = millisecondsOf ([&] { available = cmn::OnlineUtils::isInternetAvailable (2000); });

    EXPECT_FALSE (available);
    // The limit for all four sites together equals one time-out, so a single refused site that
    // waited its full 2000 ms would fail this.
    EXPECT_LT (elapsed, 2000.0) << "refused connections must not wait for the time-out";
    EXPECT_EQ (cmn::OnlineUtils::getConnectionErrorText (false), noSitesText);
    EXPECT_EQ (cmn::OnlineUtils::getConnectionErrorText(), noSitesText);
    EXPECT_EQ (cmn::OnlineUtils::getConnectionErrorText (true), serverFailedText);
}

TEST (OnlineUtils, GivesUpOnASiteThatAcceptsButNeverAnswersAfterTheTimeOut)
{
    test::LocalHttpServer silent;
    test::LocalHttpServer::Reply never;
    // The reply would come after 20 s, the time-out is 1 s and the test allows 6 s: a slow machine
    // has 5 s to spare, yet a probe that waits for the reply still fails.
    never.delayMs = 20000;
    silent.setReply ("/", never);
    test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", silent.getUrl ("/"));

    bool available = true;
    const auto elapsed = millisecondsOf ([&] { available = cmn::OnlineUtils::isInternetAvailable (1000); });

    EXPECT_FALSE (available);
    EXPECT_LT (elapsed, 6000.0);
}

TEST (OnlineUtils, TakesTheWebAddressesFromTheEnvironmentAndKeepsItsOwnSitesOtherwise)
{
    {
        test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", std::nullopt);
        const auto defaults = cmn::OnlineUtils::getProbeSites();

        // Four public sites of different hosts, so that a user's check works without any setting; never
        // the program's own (example) hosts, which no one serves.
        ASSERT_EQ (defaults.size(), 4);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (defaults[i].startsWith ("http://")) << defaults[i];
        EXPECT_TRUE (defaults[3].startsWith ("https://")) << defaults[3];

        std::set<juce::String> hosts;

        for (const auto& site : defaults)
        {
            const auto host = juce::URL (site).getDomain();
            EXPECT_FALSE (host.endsWith (".example") || host.endsWith (".invalid") || host.endsWith (".test") ||
                          host == "localhost" || host.containsOnly ("0123456789."))
                << site;
            hosts.insert (host);
        }

        // A set drops duplicates, so four entries mean that no two sites share a host.
        EXPECT_EQ (hosts.size(), 4u);
    }

    {
        // Of the five entries, the first is kept without its spaces, the empty one is dropped,
        // file and ftp are dropped for their scheme, and HTTPS is kept with its capitals.
        test::ScopedEnvironment sites (
            "CORVANE_PROBE_URLS", " http://a.corvane.example/ ,, file:///tmp ,HTTPS://b.corvane.example/x, ftp://c/ ");
        EXPECT_EQ (cmn::OnlineUtils::getProbeSites(),
                   juce::StringArray ("http://a.corvane.example/", "HTTPS://b.corvane.example/x"));
    }

    {
        test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", "file:///tmp, ,");
        EXPECT_EQ (cmn::OnlineUtils::getProbeSites().size(), 4) << "nothing usable keeps the default sites";
    }
}
