#include "editor/online/KivOnlineBrowser.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using dori::KivOnlineBrowser;

// Addresses, hosts and the offline page --------------------------------------------------------------------------

TEST (OnlineBrowserAddresses, AThreadIdIsTheNumberAfterTheFirstDotOfTheThirdPart)
{
    struct Case
    {
        const char* url;
        const char* word;
        int id;
    };

    for (const auto& c : { Case{ "https://corvane.example.net/forums/threads/big-lead-sound.1234/", "threads", 1234 },
                           Case{ "https://corvane.example.net/forums/threads/big-lead-sound.1234/", "forums", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/", "threads", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?page=2#post-3", "threads", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15", "threads", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc/", "threads", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/a.b.15/", "threads", 0 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc./", "threads", -1 },
                           Case{ "http://127.0.0.1:8080/forums/forums/pedal-patches.7/", "forums", 7 },
                           Case{ "http://127.0.0.1:8080/forum/threads/abc.15/", "threads", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/", "threads", -1 },
                           Case{ "file:///forums/threads/abc.15/", "threads", -1 }, Case{ "", "threads", -1 } })
        EXPECT_EQ (KivOnlineBrowser::getIdFromURL (c.url, c.word), c.id) << c.url << " " << c.word;
}

TEST (OnlineBrowserAddresses, AnAddressWhoseEscapesDecodeToBytesThatAreNotTextIsNoForumPageAndHasNoId)
{
    const test::ScopedEnvironment forum ("CORVANE_FORUM_URL", "http://127.0.0.1:8080");

    struct Case
    {
        const char* url;
        int id;
    };

    // The framework decodes an address's query and anchor as UTF-8 whatever the bytes are; escapes of real text
    // keep the page, a lone byte, a cut sequence or a byte that never starts one does not.
    for (const auto& c : { Case{ "http://127.0.0.1:8080/forums/threads/caf%C3%A9.15/?q=%C3%A9#%E2%82%AC", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?q=%25FF", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?q=%FF", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?q=a&r=%C3", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/#post-%E2%82", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?%80=1", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/caf%E9.15/", -1 } })
    {
        EXPECT_EQ (KivOnlineBrowser::getIdFromURL (c.url, "threads"), c.id) << c.url;
        EXPECT_EQ (KivOnlineBrowser::isForumPage (c.url), c.id != -1) << c.url;
    }
}

TEST (OnlineBrowserAddresses, OnlyTheForumsHostsAndTheirSubdomainsCountNotLookAlikes)
{
    const test::ScopedEnvironment forum ("CORVANE_FORUM_URL", "http://127.0.0.1:8080");

    for (const auto* host : { "127.0.0.1", "corvane.example.net", "www.corvane.example.com" })
        EXPECT_TRUE (KivOnlineBrowser::isForumHost (host)) << host;

    for (const auto* host :
         { "", "localhost", "evilcorvane.example.net", "corvane.example.net.evil.org", "0.0.1", "corvane.example.org" })
        EXPECT_FALSE (KivOnlineBrowser::isForumHost (host)) << host;

    EXPECT_TRUE (KivOnlineBrowser::isForumPage ("http://127.0.0.1:8080/forums/threads/a.1/"));
    EXPECT_FALSE (KivOnlineBrowser::isForumPage ("http://localhost:8080/forums/threads/a.1/"));
    EXPECT_FALSE (KivOnlineBrowser::isForumPage ("http://127.0.0.1:8080/forums/browser.php"));
}

TEST (OnlineBrowserAddresses, APageIsTheForumsOnlyWhenTheHostItLoadsFromIsNotAUserPartBeforeIt)
{
    const test::ScopedEnvironment forum ("CORVANE_FORUM_URL", "http://127.0.0.1:8080");

    for (const auto* page :
         { "http://127.0.0.1:8080/forums/threads/a.1/", "https://user@corvane.example.net/forums/threads/a.1/",
           "https://evil.example.org:x@corvane.example.net/forums/threads/a.1/" })
        EXPECT_TRUE (KivOnlineBrowser::isForumPage (page)) << page;

    // A web view loads these from evil.example.org: what stands before the @ is a user name and password, and a
    // backslash ends the host as a slash does.
    for (const auto* page : { "http://corvane.example.net:x@evil.example.org/forums/threads/a.1/",
                              "http://127.0.0.1:8080@evil.example.org/forums/threads/a.1/",
                              "http://evil.example.org\\.corvane.example.net/forums/threads/a.1/" })
        EXPECT_FALSE (KivOnlineBrowser::isForumPage (page)) << page;
}

TEST (OnlineBrowserAddresses, TheOfflinePageLinksOnlyAWebAddressAndEscapesIt)
{
    const auto page = KivOnlineBrowser::makeOfflinePage ("http://127.0.0.1:8080/forums/threads/a.1/?x=1&y=2");
    EXPECT_TRUE (page.contains ("No internet connection"));
    EXPECT_TRUE (page.contains ("Try again"));
    EXPECT_TRUE (page.contains ("href=\"http://127.0.0.1:8080/forums/threads/a.1/?x=1&amp;y=2\""));
    EXPECT_FALSE (page.contains ("__URL_PLACEHOLDER__"));

    const auto injected =
        KivOnlineBrowser::makeOfflinePage ("http://a.example/\"><script>alert(1)</script><a href=\"x");
    EXPECT_FALSE (injected.contains ("<script>"));
    EXPECT_FALSE (injected.contains ("\"><"));

    for (const auto* refused : { "javascript:alert(1)", "data:text/html,<b>x</b>", "file:///etc/passwd", "",
                                 "http://127.0.0.1:8080/forums/threads/a.1/?q=%FF" })
    {
        const auto offline = KivOnlineBrowser::makeOfflinePage (refused);
        EXPECT_TRUE (offline.contains ("href=\"\"")) << refused;
        EXPECT_FALSE (offline.contains ("alert")) << refused;
    }
}

} // namespace
