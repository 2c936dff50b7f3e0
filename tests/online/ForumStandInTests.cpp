#include "common/base/OnlineUtils.h"
#include "tests/online/WebFetch.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <utility>
#include <vector>

namespace
{
using test::ForumStandIn;
using Params = test::WebFetch::Params;

constexpr int replyTimeoutMs = test::WebFetch::replyTimeoutMs;
// Sent as the first parameter of an API request: the same key in second place is refused with a
// 403, so a new request list has to start with it.
const juce::String key (ForumStandIn::clientKey);

using Answer = test::WebFetch::Answer;
using test::WebFetch;

Answer fetch (const juce::String& address, const Params& params = {}, bool post = true)
{
    return WebFetch::fetch (address, params, post);
}

/** A link of a page: its address (entities undone) and whether it asks for a window of its own. */
struct Link
{
    juce::String href;
    bool blank = false;
};

// Finds the opening anchor tags in the order of the page, which lets tests check the order of a
// listing. A tag ends at its first '>', so that character must be an entity inside an address.
std::vector<Link> linksOf (const juce::String& page)
{
    std::vector<Link> links;
    // The regex iterator keeps positions in this string and a pointer to the expression, so both
    // are named locals that outlive the loop.
    const std::string text (page.toStdString());
    const std::regex anchor ("<a ([^>]*)>");

    for (std::sregex_iterator it (text.begin(), text.end(), anchor), end; it != end; ++it)
    {
        const juce::String attributes ((*it)[1].str());
        Link link;
        // The ampersand is undone last: "&amp;lt;" becomes "&lt;" and stays so, whereas undoing it
        // first would leave "&lt;" for the next step to turn into "<". A tag without href gives an
        // empty address.
        link.href = attributes.fromFirstOccurrenceOf ("href=\"", false, false)
                        .upToFirstOccurrenceOf ("\"", false, false)
                        .replace ("&quot;", "\"")
                        .replace ("&lt;", "<")
                        .replace ("&gt;", ">")
                        .replace ("&#39;", "'")
                        .replace ("&amp;", "&");
        link.blank = attributes.contains ("target=\"_blank\"");
        links.push_back (link);
    }

    return links;
}

/** The thread id the online browser takes from a page address: "/forums/threads/<slug>.<id>/", the number
    after the first dot of the third part of the path; 0 for none.
*/
int browserThreadId (const juce::String& address)
{
    const auto path = juce::URL (address).getSubPath();
    const auto parts = juce::StringArray::fromTokens (path, "/", {});

    if (! path.startsWith ("forums/threads/") || parts.size() < 3 || ! parts[2].containsChar ('.'))
        return 0;

    // Taking the first dot works because a slug has none: the title "abc.12" becomes "abc-12".
    // With its dot kept, "abc.12.7" would leave "12.7", which is not all digits and gives 0. An
    // empty rest passes the digit check and reads as 0 too.
    const auto digits = parts[2].fromFirstOccurrenceOf (".", false, false);
    return digits.containsOnly ("0123456789") ? digits.getIntValue() : 0;
}

// This is standard Base64 text. MemoryBlock::toBase64Encoding writes a format of its own with the
// size in front, so it can't be used here, and the share's hash is taken over exactly this text.
juce::String base64Of (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

class ForumStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
        ASSERT_TRUE (forum.isListening());
        demoId = forum.addUser ("demo", "demo");
    }

    Answer api (const Params& params) { return fetch (forum.getApiUrl(), params); }

    /** Signs in and answers the access token, failing the test when that does not work. */
    juce::String signIn()
    {
        // The check is an EXPECT because an ASSERT needs a function returning void. After a
        // failure the caller therefore goes on with an empty token.
        const auto reply =
            api ({ { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "demo" } }).json();
        EXPECT_TRUE (reply["access_token"].toString().isNotEmpty()) << juce::JSON::toString (reply);
        return reply["access_token"].toString();
    }

    /** A share_patch request in the client's order, with a valid hash unless a test changes it. */
    Params shareRequest (const juce::String& token, const juce::MemoryBlock& patch) const
    {
        // Encoded once because two parameters depend on it: patch_hash is the hash of this Base64
        // text, not of the patch bytes. A test that replaces patch_data has to replace patch_hash
        // too, or the share is refused with a 400.
        const auto patchData = base64Of (patch);
        return { { "key", key },
                 { "action", "share_patch" },
                 { "token", token },
                 { "share_id", "V3i" },
                 { "firmware", "2.20" },
                 { "cell_name", "A1" },
                 { "volume", "100" },
                 { "dsp", "45%" },
                 { "chain_img", base64Of (ForumStandIn::drawAvatar (3)) },
                 { "settings", "[b]Drive[/b]\r\nGain: 50 & more" },
                 { "title", "Crunch <lead>" },
                 { "optimized", "2" },
                 { "comments", "For the bridge pickup" },
                 { "patch_file", "Crunch.v3ptc" },
                 { "patch_data", patchData },
                 { "patch_hash", juce::String (patchData.hashCode()) } };
    }

    static void replace (Params& params, const juce::String& name, const juce::String& value)
    {
        for (auto& param : params)
            if (param.first == name)
                param.second = value;
    }

    static void remove (Params& params, const juce::String& name)
    {
        params.erase (std::remove_if (params.begin(), params.end(), [&] (const auto& p) { return p.first == name; }),
                      params.end());
    }

    ForumStandIn forum;
    int demoId = 0;
};
} // namespace

// The steps build on one another: the token, then the ids from the share, then the download count.
// Adding, dropping or moving a request also changes the action list and log positions checked at
// the end.
TEST_F (ForumStandInTest, SignsInSharesAPatchAndServesItBackAsAThreadWithItsAttachment)
{
    // The client's road: sign in, read the user and the avatar, share, then read the thread and download.
    const auto session =
        api ({ { "key", key }, { "action", "auth" }, { "username", "DEMO" }, { "password", "demo" } }).json();
    const auto token = session["access_token"].toString();
    // Signing in as "DEMO" reaches the user "demo", so the case of a name does not matter; that of
    // a password does, as another test shows.
    EXPECT_EQ (session["user_id"].toString(), juce::String (demoId));
    EXPECT_TRUE (session["refresh_token"].toString().isNotEmpty());
    EXPECT_NE (session["refresh_token"].toString(), token);
    EXPECT_TRUE (session.hasProperty ("scope"));

    const auto info =
        api ({ { "key", key }, { "action", "user_info" }, { "token", token }, { "uid", juce::String (demoId) } })
            .json()["user"];
    EXPECT_EQ (info["username"].toString(), "demo") << "the name as the forum writes it";
    EXPECT_EQ (info["user_id"].toString(), juce::String (demoId));
    const auto avatarUrl = info["links"]["avatar"].toString();
    EXPECT_EQ (avatarUrl, forum.getBaseUrl() + "/forums/data/avatars/" + juce::String (demoId) + ".png");

    const auto avatar = fetch (avatarUrl, {}, false);
    EXPECT_EQ (avatar.status, 200);
    EXPECT_TRUE (avatar.headers["Content-Type"].startsWith ("image/png"));
    // Decoding the body proves more than its content type: bytes that are no picture would give an
    // invalid image with empty bounds instead of 96 by 96.
    const auto picture = juce::ImageFileFormat::loadFrom (avatar.body.getData(), avatar.body.getSize());
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 96, 96));

    juce::MemoryBlock patch;
    // Four rounds append 1, 2, 3 and 4 bytes of the literal, ten in all, so 3000 rounds make 7500
    // bytes. Zeros and bytes above 0x7f are among them, which handling the patch as text could
    // lose or change.
    for (int i = 0; i < 3000; ++i)
        patch.append ("\0\x01\xfe\xff", 1 + (size_t)(i % 4));

    const auto shared = api (shareRequest (token, patch)).json()["thread"];
    const auto threadId = shared["thread_id"].toString();
    EXPECT_EQ (shared["thread_title"].toString(), "Crunch <lead>");
    EXPECT_EQ (shared["links"]["permalink"].toString(),
               forum.getBaseUrl() + "/forums/threads/crunch-lead." + threadId + "/");
    const auto attachment = shared["first_post"]["attachments"][0];
    EXPECT_EQ (attachment["filename"].toString(), "Crunch.v3ptc");
    EXPECT_EQ (attachment["attachment_download_count"].toString(), "0");
    const auto attachmentId = attachment["attachment_id"].toString();
    EXPECT_NE (attachmentId.getIntValue(), 0);
    EXPECT_NE (attachmentId, threadId);

    const auto threads = forum.getThreads();
    ASSERT_EQ (threads.size(), 1u);
    EXPECT_EQ (threads[0].authorId, demoId);
    EXPECT_EQ (threads[0].settings, "[b]Drive[/b]\r\nGain: 50 & more");
    EXPECT_EQ (threads[0].dsp, "45%");
    EXPECT_EQ (threads[0].optimized, "2");
    EXPECT_TRUE (threads[0].chainImage == ForumStandIn::drawAvatar (3));
    EXPECT_TRUE (threads[0].attachment.data == patch);

    const auto thread =
        api ({ { "key", key }, { "token", token }, { "action", "thread_info" }, { "id", threadId } }).json();
    // Compared as JSON text because two juce::var objects are equal only when they are the same
    // object. This has to come before the download, which raises the count inside the thread from
    // 0 to 1.
    EXPECT_EQ (juce::JSON::toString (thread["thread"]), juce::JSON::toString (shared));

    const auto download =
        api ({ { "key", key }, { "token", token }, { "action", "attachment_data" }, { "id", attachmentId } });
    EXPECT_EQ (download.status, 200);
    EXPECT_EQ (download.headers["Content-Type"], "application/octet-stream");
    EXPECT_TRUE (download.body == patch);

    const auto counted = api ({ { "key", key }, { "token", token }, { "action", "thread_info" }, { "id", threadId } });
    EXPECT_EQ (counted.json()["thread"]["first_post"]["attachments"][0]["attachment_download_count"].toString(), "1");

    const auto page = fetch (shared["links"]["permalink"].toString(), {}, false);
    EXPECT_EQ (page.status, 200);
    EXPECT_TRUE (page.text().contains ("<title>Crunch &lt;lead&gt;</title>")) << page.text();

    EXPECT_EQ (forum.getActions(), juce::StringArray ({ "auth", "user_info", "share_patch", "thread_info",
                                                        "attachment_data", "thread_info" }));
    // Positions follow the calls: 0 signs in, 1 reads the user, 2 fetches the avatar, 3 shares the
    // patch. The ASSERT keeps the lookups below within the list.
    const auto log = forum.getLog();
    ASSERT_EQ (log.size(), 8u) << "six API requests, the avatar and the page";
    EXPECT_EQ (log[2].line, "GET /forums/data/avatars/" + juce::String (demoId) + ".png HTTP/1.1");
    EXPECT_EQ (log[3].paramNames, juce::StringArray ({ "key", "action", "token", "share_id", "firmware", "cell_name",
                                                       "volume", "dsp", "chain_img", "settings", "title", "optimized",
                                                       "comments", "patch_file", "patch_data", "patch_hash" }));
}

TEST_F (ForumStandInTest, AcceptsTheHashOfTheDataTextAsTheFrameworkWritesIt)
{
    // "abc" is Base64 for two bytes, and its hash is the documented "96354".
    auto params = shareRequest (signIn(), {});
    // The framework's hash multiplies by 31 and adds the next character: 97, then 97 * 31 + 98 =
    // 3105, then 3105 * 31 + 99 = 96354. The empty patch given to shareRequest is overwritten
    // here, so its hash has to be too.
    replace (params, "patch_data", "abc");
    replace (params, "patch_hash", "96354");

    const auto reply = api (params).json();

    EXPECT_TRUE (reply["thread"].isObject()) << juce::JSON::toString (reply);
    ASSERT_EQ (forum.getThreads().size(), 1u);
    // Three characters of six bits hold 18 bits, which is two whole bytes; the "=" that would pad
    // the text to four characters is absent and not required.
    EXPECT_EQ (forum.getThreads()[0].attachment.data.getSize(), 2u);
}

TEST_F (ForumStandInTest, RefusesARequestWithoutTheClientKeyFirstAndAShareWhoseHashOrTokenIsWrong)
{
    const auto token = signIn();

    // A hash below zero, so that a hash written without its sign is told apart.
    juce::MemoryBlock patch ("patch", 5);
    // The hash is a signed 32-bit int that wraps, so a longer text can give a negative one. A hash
    // of -5 is written as "-5" but as "4294967291" when unsigned; for a hash of 0 or more both
    // texts are the same, and the "unsigned hash" case would be accepted.
    while (base64Of (patch).hashCode() >= 0)
        patch.append ("x", 1);

    const auto patchData = base64Of (patch);

    struct Case
    {
        const char* name;
        std::function<void (Params&)> change;
        const char* expectedReply;
        int expectedStatus;
    };

    // The status tells the kinds of refusal apart: 403 for the key, 401 for the token, 400 for a
    // parameter that is missing, empty or does not fit the data.
    const std::vector<Case> cases{
        { "no key", [] (Params& p) { remove (p, "key"); }, R"({"errors": ["Invalid API key"]})", 403 },
        { "another key", [] (Params& p) { replace (p, "key", "5f1c2a9e07b34d6880e2c4a1b9d37f61"); },
          R"({"errors": ["Invalid API key"]})", 403 },
        { "key second",
          [] (Params& p)
          {
              // After the removal "action" is first, so inserting at begin() + 1 gives action,
              // key, token and so on: the right key in the wrong place.
              remove (p, "key");
              p.insert (p.begin() + 1, { "key", key });
          },
          R"({"errors": ["Invalid API key"]})", 403 },
        { "hash of other data",
          [&] (Params& p) { replace (p, "patch_hash", juce::String ((patchData + "A").hashCode())); },
          R"({"errors": ["The patch data does not match its hash."]})", 400 },
        { "unsigned hash",
          [&] (Params& p) { replace (p, "patch_hash", juce::String ((juce::uint32)patchData.hashCode())); },
          R"({"errors": ["The patch data does not match its hash."]})", 400 },
        { "no hash", [] (Params& p) { remove (p, "patch_hash"); }, R"({"message": "Missing parameter: patch_hash"})",
          400 },
        { "no token", [] (Params& p) { remove (p, "token"); },
          R"({"error": "invalid_token", "error_description": "The access token is invalid or has expired."})", 401 },
        { "made-up token", [] (Params& p) { replace (p, "token", "0123456789abcdef"); },
          R"({"error": "invalid_token", "error_description": "The access token is invalid or has expired."})", 401 },
        { "empty title", [] (Params& p) { replace (p, "title", " "); },
          R"({"errors": {"title": "Please enter a valid title."}})", 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto params = shareRequest (token, patch);
        c.change (params);

        const auto answer = api (params);

        EXPECT_EQ (answer.status, c.expectedStatus);
        EXPECT_EQ (juce::JSON::toString (answer.json(), true),
                   juce::JSON::toString (juce::JSON::parse (c.expectedReply), true));
    }

    EXPECT_TRUE (forum.getThreads().empty()) << "a refused share makes no thread";
}

TEST_F (ForumStandInTest, RefusesWrongCredentialsAndTokensItDidNotIssueOrHasForgotten)
{
    const auto wrongPassword =
        api ({ { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "Demo" } }).json();
    EXPECT_EQ (wrongPassword["errors"]["login"].toString(), "Incorrect password. Please try again.");
    EXPECT_FALSE (wrongPassword.hasProperty ("access_token"));

    const auto unknownUser =
        api ({ { "key", key }, { "action", "auth" }, { "username", "nobody" }, { "password", "demo" } }).json();
    EXPECT_EQ (unknownUser["errors"]["login"].toString(), "The requested user 'nobody' could not be found.");

    // A refresh token serves one refresh and gives a fresh pair; the old access token stays good.
    const auto first =
        api ({ { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "demo" } }).json();
    const auto refresh = [&] (const juce::String& token) {
        return api ({ { "key", key }, { "action", "auth_refresh" }, { "refresh_token", token } }).json();
    };
    // This uses up the first refresh token, so the order of the two refreshes matters: the same
    // token sent again is answered with invalid_grant and no new tokens.
    const auto refreshed = refresh (first["refresh_token"].toString());
    EXPECT_EQ (refreshed["user_id"].toString(), juce::String (demoId));
    EXPECT_TRUE (refreshed["access_token"].toString().isNotEmpty());
    EXPECT_NE (refreshed["access_token"].toString(), first["access_token"].toString());
    EXPECT_NE (refreshed["refresh_token"].toString(), first["refresh_token"].toString());

    const auto reused = refresh (first["refresh_token"].toString());
    EXPECT_EQ (reused["error"].toString(), "invalid_grant");
    EXPECT_TRUE (reused["error_description"].toString().isNotEmpty());
    EXPECT_FALSE (reused.hasProperty ("access_token") || reused.hasProperty ("refresh_token"));

    const auto userInfo = [&] (const juce::var& session, const juce::String& uid)
    {
        return api ({ { "key", key },
                      { "action", "user_info" },
                      { "token", session["access_token"].toString() },
                      { "uid", uid } })
            .json();
    };
    EXPECT_TRUE (userInfo (first, juce::String (demoId))["user"].isObject());
    EXPECT_TRUE (userInfo (refreshed, juce::String (demoId))["user"].isObject());
    EXPECT_FALSE (userInfo (first, juce::String (demoId + 1))["user"].isObject()) << "another user's id";

    // Drops access and refresh tokens alike; the client sees a different error for each,
    // invalid_token for the first kind and invalid_grant for the second.
    forum.forgetSessions();

    EXPECT_EQ (userInfo (refreshed, juce::String (demoId))["error"].toString(), "invalid_token");
    EXPECT_EQ (refresh (refreshed["refresh_token"].toString())["error"].toString(), "invalid_grant");
}

TEST_F (ForumStandInTest, AnswersUnknownThreadsAndAttachmentsWithAnErrorAndA404)
{
    const auto token = signIn();
    // Puts the thread in directly, without a share request. addThread returns the thread's id, so
    // the id of the attachment has to be asked for through thread_info.
    const auto threadId = forum.addThread ("Given", "clean.V3IPTC", juce::MemoryBlock ("xy", 2));
    const auto attachmentId =
        api ({ { "key", key }, { "token", token }, { "action", "thread_info" }, { "id", juce::String (threadId) } })
            .json()["thread"]["first_post"]["attachments"][0]["attachment_id"]
            .toString();

    const auto thread = api ({ { "key", key }, { "token", token }, { "action", "thread_info" }, { "id", "99999" } });
    const auto data = api ({ { "key", key }, { "token", token }, { "action", "attachment_data" }, { "id", "99999" } });
    // Sends an id that exists, but of the wrong kind: a lookup that mixed threads and attachments
    // would answer it with 200.
    const auto asThread = api (
        { { "key", key }, { "token", token }, { "action", "attachment_data" }, { "id", juce::String (threadId) } });
    const auto page = fetch (forum.getPermalink (99999), {}, false);
    const auto avatar = fetch (forum.getAvatarUrl (demoId + 1), {}, false);

    EXPECT_EQ (thread.status, 404);
    EXPECT_TRUE (thread.json()["errors"].isArray());
    EXPECT_EQ (data.status, 404);
    EXPECT_EQ (data.text(), R"({"errors": ["The requested attachment could not be found."]})");
    EXPECT_EQ (asThread.status, 404) << "attachment ids are not thread ids";
    EXPECT_EQ (page.status, 404);
    EXPECT_EQ (avatar.status, 404);

    const auto good =
        api ({ { "key", key }, { "token", token }, { "action", "attachment_data" }, { "id", attachmentId } });
    EXPECT_EQ (good.status, 200);
    EXPECT_EQ (good.text(), "xy");
}

TEST_F (ForumStandInTest, SendsScriptedRepliesBeforeItsOwnQueuedOnesOnceAndSetOnesUntilCleared)
{
    const auto authParams =
        Params{ { "key", key }, { "action", "auth" }, { "username", "demo" }, { "password", "demo" } };

    auto slow = ForumStandIn::textReply ("<html>down</html>", "text/html", 503);
    slow.delayMs = 300;
    // Queued replies are used up one per request in the order they were added, so the first
    // sign-in gets the 503 and the second the odd JSON. A reply given to setActionReply is not
    // used up and answers until it is cleared.
    forum.queueActionReply ("auth", slow);
    forum.queueActionReply ("auth", ForumStandIn::jsonReply (R"({"errors": "plain text"})"));
    forum.setActionReply ("user_info", ForumStandIn::jsonReply (R"({"message": "Down for maintenance"})", 500));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto first = api (authParams);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 300.0);
    EXPECT_EQ (first.status, 503);
    EXPECT_EQ (first.text(), "<html>down</html>");
    EXPECT_EQ (api (authParams).text(), R"({"errors": "plain text"})");

    // The service's own reply, late.
    forum.setActionDelay ("auth", 1500);
    const auto delayedStart = juce::Time::getMillisecondCounterHiRes();
    const auto token = api (authParams).json()["access_token"].toString();
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - delayedStart, 1500.0);
    EXPECT_TRUE (token.isNotEmpty()) << "the queue has run out";

    // Sent again after clearScriptedReplies, when the service answers for itself; the token
    // therefore has to come from its own sign-in reply above, not from a scripted one.
    const Params userInfo{
        { "key", key }, { "action", "user_info" }, { "token", token }, { "uid", juce::String (demoId) }
    };
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (api (userInfo).json()["message"].toString(), "Down for maintenance");

    // A scripted reply is sent as it is, even to a request the service would refuse.
    EXPECT_EQ (api ({ { "action", "user_info" } }).status, 500);

    // Per path: a redirect once, then the real avatar; a reply that is no picture.
    const auto avatarPath = "/forums/data/avatars/" + juce::String (demoId) + ".png";
    // The redirect points back at the same address. It works because the queued reply is gone
    // after the first request, so the second one, made by following the redirect, gets the
    // picture; with setPathReply it would be redirected again and again.
    forum.queuePathReply (avatarPath, ForumStandIn::redirectReply (forum.getAvatarUrl (demoId)));
    const auto redirected = fetch (forum.getAvatarUrl (demoId), {}, false);
    EXPECT_EQ (redirected.status, 200);
    EXPECT_TRUE (redirected.headers["Content-Type"].startsWith ("image/png"));
    EXPECT_TRUE (redirected.body == ForumStandIn::drawAvatar (demoId));

    forum.setPathReply (avatarPath, ForumStandIn::textReply ("not a picture", "text/plain"));
    EXPECT_EQ (fetch (forum.getAvatarUrl (demoId), {}, false).headers["Content-Type"], "text/plain");

    // Takes away the set replies of the action and the path and the 1500 ms delay together, as the
    // checks below show one by one.
    forum.clearScriptedReplies();
    const auto clearedStart = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (api (authParams).json()["access_token"].isString());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - clearedStart, 1500.0) << "no delay left";
    EXPECT_TRUE (api (userInfo).json()["user"].isObject());
    EXPECT_TRUE (fetch (forum.getAvatarUrl (demoId), {}, false).body == ForumStandIn::drawAvatar (demoId));

    // Scripted replies are recorded like the service's own, including the one to the request
    // without a key. The avatar requests have no action and do not appear.
    EXPECT_EQ (forum.getActions(), juce::StringArray ({ "auth", "auth", "auth", "user_info", "user_info", "user_info",
                                                        "auth", "user_info" }));
}

TEST_F (ForumStandInTest, DescribesARequestWithoutSecretsAndLongValues)
{
    test::LocalHttpServer::Request request;
    request.method = "POST";
    request.path = "/forums/api.php";
    request.paramNames =
        juce::StringArray ("key", "action", "username", "password", "token", "refresh_token", "patch_data", "comments");
    request.paramValues = juce::StringArray (key, "auth", "demo", "s3cret", "tok123", "ref456",
                                             juce::String::repeatedString ("A", 500), "two\r\nlines");
    test::LocalHttpServer::Reply reply;
    reply.status = 403;

    // The password and both tokens appear by name without a value, the 500 characters of patch
    // data as their count, and the line break as the four visible characters \r\n, which keeps the
    // description on one line.
    EXPECT_EQ (ForumStandIn::describe (request, reply),
               "POST /forums/api.php key=" + key +
                   " action=auth username=demo password token refresh_token patch_data=(500 characters) "
                   "comments=two\\r\\nlines -> 403");
}

TEST_F (ForumStandInTest, TheStartPageListsTheThreadsOfItsShareIdAndOpensOnlyTheHelpInAWindowOfItsOwn)
{
    // The last argument is the share id. "Loose" has none, so it shows up only where no share id
    // is asked for, and "Which patch?" has no attachment but is listed like the others.
    const auto fingers = forum.addThread ("Fingers", "Fingers.R1ad", juce::MemoryBlock ("r", 1), "4");
    const auto cell = forum.addThread ("Cell <001> & \"more\"", "Cell 001.vv3i", juce::MemoryBlock ("v", 1), "8");
    const auto question = forum.addThread ("Which patch?", {}, {}, "4");
    const auto loose = forum.addThread ("Loose", "loose.txt", juce::MemoryBlock ("t", 1));

    struct Case
    {
        const char* shareId;
        std::vector<int> threads;
    };

    // An empty share id asks for all threads, and "99", which no thread has, for none; the page
    // itself is still a 200 with its two other links.
    for (const auto& c : std::vector<Case>{ { "4", { fingers, question } },
                                            { "8", { cell } },
                                            { "", { fingers, cell, question, loose } },
                                            { "99", {} } })
    {
        SCOPED_TRACE (c.shareId);

        // As the client asks for it: the session's name and password, each value escaped.
        const auto page = fetch (
            forum.getBaseUrl() + "/forums/browser.php?username=demo&password=p%26ss&share_id=" + c.shareId, {}, false);
        EXPECT_EQ (page.status, 200);
        EXPECT_EQ (page.headers["Content-Type"], "text/html; charset=utf-8");
        EXPECT_TRUE (page.text().contains ("<title>Shared patches</title>")) << page.text();
        EXPECT_FALSE (page.text().contains ("p&ss")) << "the password is never shown";

        std::vector<int> listed;
        juce::StringArray windowed, others;

        // Sorts the links into three piles. The window is looked at first, so a link that opens
        // one of its own can't be taken for a thread; what is left is neither.
        for (const auto& link : linksOf (page.text()))
        {
            if (link.blank)
                windowed.add (link.href);
            else if (const auto id = browserThreadId (link.href); id > 0)
                listed.push_back (id);
            else
                others.add (link.href);
        }

        EXPECT_EQ (listed, c.threads);
        ASSERT_EQ (windowed.size(), 1) << page.text();
        EXPECT_TRUE (windowed[0].startsWith (forum.getBaseUrl() + "/")) << windowed[0];
        EXPECT_EQ (fetch (windowed[0], {}, false).status, 200);
        ASSERT_EQ (others.size(), 1) << "a link to the forum's list";
        EXPECT_TRUE (others[0].startsWith (forum.getBaseUrl() + "/forums/forums/")) << others[0];

        const auto list = fetch (others[0], {}, false);
        EXPECT_EQ (list.status, 200);
        std::vector<int> all;

        for (const auto& link : linksOf (list.text()))
            if (const auto id = browserThreadId (link.href); id > 0)
                all.push_back (id);

        EXPECT_EQ (all, std::vector<int> ({ fingers, cell, question, loose }));
    }

    // The title was stored with raw "<", "&" and quotes; left unescaped, "<001>" would be read as
    // a tag and vanish from the link's text.
    const auto page = fetch (forum.getBrowserUrl(), {}, false).text();
    EXPECT_TRUE (page.contains (">Cell &lt;001&gt; &amp; &quot;more&quot;</a>")) << page;
    EXPECT_FALSE (page.contains ("<001>"));
}

TEST_F (ForumStandInTest, AnswersTheThreadAndForumPagesAtTheAddressesTheBrowserWalks)
{
    const auto id = forum.addThread ("Lead <hot> & \"loud\"", "Lead & co.vv3i", juce::MemoryBlock ("v", 1), "8");
    const auto bare = forum.addThread ("No file", {}, {}, "8");
    const auto base = forum.getBaseUrl();
    const auto number = juce::String (id);

    struct Case
    {
        juce::String address;
        int status;
        // A piece of the page's text that must be there. Where it is empty the check passes for
        // any page, since a juce::String contains the empty string, so those cases test the status
        // and type.
        juce::String shows;
    };

    // The id decides which page is answered: another slug, no slug, a query or a fragment still
    // leads to the thread. What follows the id is not ignored, so "x" or "/more/" gives a 404, as
    // does an id that is unknown or not a number.
    const std::vector<Case> cases{
        { forum.getPermalink (id), 200, "<h1>Lead &lt;hot&gt; &amp; &quot;loud&quot;</h1>" },
        { forum.getPermalink (id) + "?page=2#post-9", 200, "<title>Lead &lt;hot&gt;" },
        { base + "/forums/threads/" + number + "/", 200, "Attachment: Lead &amp; co.vv3i" },
        { base + "/forums/threads/another-title." + number + "/", 200, "Lead &lt;hot&gt;" },
        { forum.getPermalink (bare), 200, "No attachment" },
        { base + "/forums/forums/patches." + juce::String (ForumStandIn::patchForumId) + "/?order=new", 200,
          ">No file</a>" },
        { base + "/forums/threads/abc/", 404, {} },
        { base + "/forums/threads/lead." + number + "x/", 404, {} },
        { base + "/forums/threads/lead.99999/", 404, {} },
        { base + "/forums/threads/lead." + number + "/more/", 404, {} },
        { base + "/forums/forums/patches.3/", 404, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        const auto page = fetch (c.address, {}, false);

        EXPECT_EQ (page.status, c.status);
        EXPECT_TRUE (page.text().contains (c.shows)) << page.text();
        EXPECT_TRUE (page.headers["Content-Type"].startsWith ("text/html"));
    }

    // A thread page leads back to the list.
    const auto links = linksOf (fetch (forum.getPermalink (id), {}, false).text());
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0].href, forum.getForumUrl());
}

TEST_F (ForumStandInTest, PermalinksAreSlugAndIdThreadPagesTheBrowserTakesTheThreadIdFrom)
{
    // The titles pin the slug's rules: ASCII letters and digits are kept in lower case, a run of
    // anything else becomes one hyphen, and none stays at either end. "  Über Drive 2.0!  " thus
    // gives "ber-drive-2-0". A title that leaves nothing, such as "ÄÖ" or an empty one, gives
    // "thread".
    const std::vector<std::pair<juce::String, juce::String>> slugs{
        { "Crunch <lead>", "crunch-lead" },
        { juce::CharPointer_UTF8 ("  \xc3\x9c"
                                  "ber Drive 2.0!  "),
          "ber-drive-2-0" },
        { "V3i--LEAD", "v3i-lead" },
        { juce::CharPointer_UTF8 ("\xc3\x84\xc3\x96"), "thread" },
        { "", "thread" },
        { "abc.12", "abc-12" },
    };

    for (const auto& [title, slug] : slugs)
    {
        SCOPED_TRACE (title);
        EXPECT_EQ (ForumStandIn::makeSlug (title), slug);

        const auto id = forum.addThread (title, {}, {});
        const auto permalink = forum.getPermalink (id);
        EXPECT_EQ (permalink, forum.getBaseUrl() + "/forums/threads/" + slug + "." + juce::String (id) + "/");
        EXPECT_EQ (browserThreadId (permalink), id);
        EXPECT_EQ (fetch (permalink, {}, false).status, 200);
    }

    // An id without a thread still gives an address, with "thread" for the missing title; fetching
    // it is a 404, as the test of unknown threads shows.
    EXPECT_EQ (forum.getPermalink (99999), forum.getBaseUrl() + "/forums/threads/thread.99999/");

    // What share_patch answers is such a page too.
    auto params = shareRequest (signIn(), juce::MemoryBlock ("patch", 5));
    // The literal is split after \x9c because the compiler would otherwise read the "be" of "ber"
    // as more hex digits of the escape.
    replace (params, "title",
             juce::CharPointer_UTF8 ("\xc3\x9c"
                                     "ber <Lead> 2"));
    const auto thread = api (params).json()["thread"];
    const auto permalink = thread["links"]["permalink"].toString();
    EXPECT_EQ (browserThreadId (permalink), (int)thread["thread_id"]) << permalink;
    EXPECT_TRUE (permalink.endsWith ("/ber-lead-2." + thread["thread_id"].toString() + "/")) << permalink;
    EXPECT_EQ (forum.getThreads().back().shareId, "V3i");
}
