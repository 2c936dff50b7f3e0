#include "common/base/OnlineUtils.h"
#include "common/base/UrlOpener.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivForumRequestRunner.h"
#include "editor/online/KivForumRequests.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/online/KivUploadPatchData.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandInDeviceManager.h"
#include "tests/support/TimingTry.h"
#include "tests/support/net/HostileHttpServer.h"
#include "tests/support/net/HostilePictures.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace
{
using Reply = test::LocalHttpServer::Reply;

Reply json (const juce::String& body)
{
    Reply reply;
    reply.body = body;
    return reply;
}

Reply picture (const juce::String& contentType, int side = 12, int height = 0)
{
    juce::Image image (juce::Image::ARGB, side, height > 0 ? height : side, true);
    juce::Graphics (image).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);

    Reply reply;
    reply.bytes = png.getMemoryBlock();
    reply.contentType = contentType;
    return reply;
}

/** The framework's own JPEG of a small picture, its frame header then made to name 60000 x 60000 pixels: a few
    hundred bytes, for which a reader that believes its header makes a bitmap of 10.8 GB.
*/
juce::MemoryBlock jpegThatNamesHugeDimensions()
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 8, 8, true), out);
    auto bytes = out.getMemoryBlock();
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    // The segments up to the scan, each passed over by its length; the frame header's lines, then samples a line.
    for (size_t at = 2; at + 9 <= bytes.getSize() && data[at] == 0xff && data[at + 1] != 0xda;
         at += 2 + (size_t)((data[at + 2] << 8) | data[at + 3]))
    {
        if (data[at + 1] == 0xc0)
        {
            data[at + 5] = data[at + 7] = 60000 >> 8;
            data[at + 6] = data[at + 8] = 60000 & 0xff;
        }
    }

    return bytes;
}

/** Room for what a sign-in maps beside the program, but far from the gigabytes of a picture that names
    60000 x 60000 pixels.
*/
constexpr size_t addressSpaceHeadroom = 1024u * 1024 * 1024;

/** Waits, without taking any message, until the manager has decoded the picture kept in the settings: its decode
    needs nothing of the message thread.
*/
bool waitForStoredAvatar (const dori::KivForumManager& manager, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (manager.isReadingStoredAvatar())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

/** Ends this process with the code when it is still going after the time: a decode that never ends fails the case
    instead of hanging the test.
*/
void exitAfter (int seconds, int code)
{
    std::thread (
        [seconds, code]
        {
            std::this_thread::sleep_for (std::chrono::seconds (seconds));
            std::_Exit (code);
        })
        .detach();
}

const juce::String authReply (R"({"user_id": 42, "access_token": "at-1", "refresh_token": "rt-1", "scope": "patch"})");

/** A forum the test scripts action by action: each action answers its queued replies in turn and then keeps
    answering the last one; the avatar and any other path answer what the test set.
*/
class ForumClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
        settingsFolder().deleteRecursively();
        app = dori::KivMain::getInstance();
        deviceManager = std::make_shared<dori::KivHrdwDeviceManager>();
        forum = deviceManager->getForumManager();
        ASSERT_NE (forum, nullptr);

        server.setScript (
            [this] (const test::LocalHttpServer::Request& request) -> std::optional<Reply>
            {
                if (request.path != "/forums/api.php")
                    return std::nullopt;

                const juce::ScopedLock sl (scriptLock);
                auto& queue = replies[request.getParam ("action")];

                if (queue.empty())
                    return json (R"({"errors": ["nothing scripted"]})");

                auto reply = queue.front();

                if (queue.size() > 1)
                    queue.pop_front();

                return reply;
            });

        previousOpener = cmn::UrlOpener::setFunction (
            [this] (const juce::URL& url)
            {
                const juce::ScopedLock sl (scriptLock);
                opened.add (url.toString (true));
                return true;
            });
    }

    void TearDown() override
    {
        cmn::UrlOpener::setFunction (previousOpener);
        deviceManager.reset();
        dori::KivWiring::install();
        dori::KivMain::deleteInstance();
        settingsFolder().deleteRecursively();
    }

    static juce::File settingsFolder() { return juce::File ("~/.config/Corvane Vora"); }

    void script (const juce::String& action, std::initializer_list<Reply> queued)
    {
        const juce::ScopedLock sl (scriptLock);
        replies[action] = std::deque<Reply> (queued);
    }

    void signInReplies (const juce::String& userName = "Picker")
    {
        script ("auth", { json (authReply) });
        script ("user_info", { json (R"({"user": {"user_id": 42, "username": ")" + userName +
                                     R"(", "links": {"avatar": ")" + server.getUrl ("/avatar.png") + R"("}}})") });
        server.setReply ("/avatar.png", picture ("image/png"));
    }

    /** The API requests in order, each as its action and its parameter names. */
    std::vector<test::LocalHttpServer::Request> apiRequests() const
    {
        std::vector<test::LocalHttpServer::Request> found;

        for (auto& request : server.getRequests())
            if (request.path == "/forums/api.php")
                found.push_back (request);

        return found;
    }

    juce::StringArray actions() const
    {
        juce::StringArray names;

        for (auto& request : apiRequests())
            names.add (request.getParam ("action"));

        return names;
    }

    test::LocalHttpServer server{ 120000 };
    test::ScopedEnvironment forumAddress{ "CORVANE_FORUM_URL", server.getUrl ("/") };
    dori::KivMain* app = nullptr;
    std::shared_ptr<dori::KivHrdwDeviceManager> deviceManager;
    dori::KivForumManager* forum = nullptr;
    juce::CriticalSection scriptLock;
    std::map<juce::String, std::deque<Reply>> replies;
    juce::StringArray opened;
    cmn::UrlOpener::Function previousOpener;
};

TEST_F (ForumClientTest, ASignInSendsTheKeyFirstAndTakesTheUserFromTheServerWithItsAvatar)
{
    signInReplies ("PickerFromServer");

    EXPECT_EQ (forum->authenticate (nullptr, "picker", "p&ss word", {}), juce::String());

    const auto requests = apiRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].paramNames, juce::StringArray ({ "key", "action", "username", "password" }));
    EXPECT_EQ (requests[0].getParam ("key"), dori::KivForumManager::getApiKey());
    EXPECT_EQ (requests[0].getParam ("password"), "p&ss word");
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[1].paramNames, juce::StringArray ({ "key", "action", "token", "uid" }));
    EXPECT_EQ (requests[1].getParam ("token"), "at-1");
    EXPECT_EQ (requests[1].getParam ("uid"), "42");

    EXPECT_EQ (forum->getUserName(), "PickerFromServer");
    EXPECT_EQ (forum->getPassword(), "p&ss word");
    EXPECT_EQ (forum->getUserId(), "42");
    EXPECT_EQ (forum->getAccessToken(), "at-1");
    EXPECT_EQ (forum->getRefreshToken(), "rt-1");
    EXPECT_EQ (forum->getAvatar().getWidth(), 12);
}

TEST_F (ForumClientTest, ARejectedRefreshFallsBackToThePasswordInTheSameCallAndAnAcceptedOneKeepsTheStoredPassword)
{
    signInReplies();
    forum->setPassword ("stored");

    script ("auth_refresh", { json (R"({"error": "invalid_grant", "error_description": "expired"})") });
    EXPECT_EQ (forum->authenticate (nullptr, "picker", "typed", "old-refresh"), juce::String());
    EXPECT_EQ (actions(), juce::StringArray ({ "auth_refresh", "auth", "user_info" }));
    EXPECT_EQ (apiRequests()[0].getParam ("refresh_token"), "old-refresh");
    EXPECT_EQ (forum->getPassword(), "typed");

    script ("auth_refresh",
            { json (R"({"user_id": "42", "access_token": " at-2 ", "refresh_token": "rt-2", "scope": ""})") });
    forum->setPassword ("kept");
    EXPECT_EQ (forum->authenticate (nullptr, "picker", "ignored", "rt-1"), juce::String());
    EXPECT_EQ (forum->getPassword(), "kept");
    EXPECT_EQ (forum->getAccessToken(), "at-2");
    EXPECT_EQ (actions(), juce::StringArray ({ "auth_refresh", "auth", "user_info", "auth_refresh", "user_info" }));
}

TEST_F (ForumClientTest, EveryFailedSignInAnswersItsTextAndLeavesTheSessionAsItWas)
{
    struct Case
    {
        const char* what;
        std::map<juce::String, Reply> scripted;
        bool closedServer;
        juce::String expected;
    };

    const auto unexpected = dori::KivForumManager::getUnexpectedResponseText();
    const auto userInfo = json (R"({"user": {"user_id": 42, "username": "Picker"}})");

    const Case cases[] = {
        { "no server", {}, true, dori::KivForumManager::getMaintenanceMessage() },
        { "auth not JSON", { { "auth", json ("<html>down</html>") } }, false, unexpected },
        { "auth a JSON list", { { "auth", json ("[1, 2]") } }, false, unexpected },
        { "auth errors list",
          { { "auth", json (R"({"errors": ["Wrong password", "Try again"]})") } },
          false,
          "Wrong password\r\nTry again\r\n" },
        { "auth errors object",
          { { "auth", json (R"({"errors": {"login": "Unknown user", "code": 7}})") } },
          false,
          "Unknown user 7 " },
        { "auth errors text", { { "auth", json (R"({"errors": "plain"})") } }, false, unexpected },
        { "auth error_description",
          { { "auth", json (R"({"error": "x", "error_description": "Locked"})") } },
          false,
          "Locked" },
        { "auth message", { { "auth", json (R"({"message": "Maintenance"})") } }, false, "Maintenance" },
        { "auth 404 with body",
          { { "auth",
              []
              {
                  auto r = json ("not here");
                  r.status = 404;
                  return r;
              }() } },
          false,
          unexpected },
        { "user_info without user",
          { { "auth", json (authReply) }, { "user_info", json (R"({"message": "Token expired"})") } },
          false,
          "Token expired" },
        { "user_info not JSON", { { "auth", json (authReply) }, { "user_info", json ("{") } }, false, unexpected },
        // The framework's reader recurses once per level: this deep it would overflow the stack.
        { "auth nested a million deep",
          { { "auth", json (juce::String::repeatedString ("[", 1000000)) } },
          false,
          unexpected },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        {
            const juce::ScopedLock sl (scriptLock);
            replies.clear();

            for (auto& [action, reply] : c.scripted)
                replies[action] = { reply };
        }

        forum->setPassword ("before");
        forum->setRefreshToken ({});
        const test::ScopedEnvironment address (
            "CORVANE_FORUM_URL",
            c.closedServer ? juce::String ("http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()))
                           : server.getUrl (""));

        EXPECT_EQ (forum->authenticate (nullptr, "picker", "typed", {}), c.expected);
        EXPECT_EQ (forum->getPassword(), "before");
        EXPECT_EQ (forum->getUserId(), juce::String());
        EXPECT_EQ (forum->getAccessToken(), juce::String());
    }
}

TEST_F (ForumClientTest, AnErrorReplyTellsItsFirstErrorsAndHowManyMoreWhateverItLists)
{
    const auto listOf = [] (int count, bool named, int length)
    {
        juce::MemoryOutputStream out;
        out << (named ? "{\"errors\": {" : "{\"errors\": [");

        for (int i = 0; i < count; ++i)
            out << (i > 0 ? "," : "") << (named ? "\"f" + juce::String (i) + "\": " : juce::String()) << "\"E" << i
                << juce::String::repeatedString ("x", length) << "\"";

        out << (named ? "}}" : "]}");
        return out.toString();
    };

    const auto firstTen = [] (const char* separator)
    {
        juce::String told;

        for (int i = 0; i < 10; ++i)
            told << "E" << i << separator;

        return told;
    };

    // The readers' table reads an error of 3.5 MB; through the local server under the sanitizers a reply that large
    // did not come whole, and 200 kB shows the cut as well.
    const auto longText = juce::String::repeatedString ("y", 200000);

    struct Case
    {
        const char* what;
        juce::String reply;
        juce::String expected;
    };

    const Case cases[] = {
        { "ten errors, all told", listOf (10, false, 0), firstTen ("\r\n") },
        { "eleven errors", listOf (11, false, 0), firstTen ("\r\n") + "and 1 more error\r\n" },
        { "60,000 errors", listOf (60000, false, 0), firstTen ("\r\n") + "and 59990 more errors\r\n" },
        { "9,000 named errors", listOf (9000, true, 0), firstTen (" ") + "and 8990 more errors " },
        { "one error of 200 kB", R"({"errors": [")" + longText + R"("]})",
          juce::String::repeatedString ("y", 300) + "...\r\n" },
        { "a description of 200 kB", R"({"error_description": ")" + longText + R"("})",
          juce::String::repeatedString ("y", 300) + "..." },
        { "a message of 301 characters", R"({"message": ")" + longText.substring (0, 301) + R"("})",
          juce::String::repeatedString ("y", 300) + "..." },
        { "a message of 300 characters", R"({"message": ")" + longText.substring (0, 300) + R"("})",
          longText.substring (0, 300) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script ("auth", { json (c.reply) });

        const auto started = std::chrono::steady_clock::now();
        const auto told = forum->authenticate (nullptr, "picker", "typed", {});
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        std::cout << "[ figure ] " << c.what << ": " << told.getNumBytesAsUTF8() << " bytes told after " << seconds
                  << " s" << std::endl;
        EXPECT_EQ (told, c.expected);
    }
}

TEST_F (ForumClientTest, AReplyThatIsNotUtf8IsRefusedAsUnexpectedWithoutReadingPastItsEnd)
{
    const auto bytesOf = [] (std::initializer_list<unsigned char> tail, const char* head)
    {
        Reply reply;
        reply.bytes.append (head, std::strlen (head));

        for (auto byte : tail)
            reply.bytes.append (&byte, 1);

        return reply;
    };

    // A lead byte without its continuation reads as the low bits it carries: 0xC9, 0xE9 and 0xF9 as a tab, which a
    // reader skips as white space by the sequence's whole length, past the end of the text.
    struct Case
    {
        const char* what;
        Reply reply;
    };

    const Case cases[] = {
        { "a minus, then a two-byte lead", bytesOf ({ 0xC9 }, "[-") },
        { "a minus, then a three-byte lead", bytesOf ({ 0xE9 }, R"({"user_id": -)") },
        { "a minus, then a four-byte lead", bytesOf ({ 0xF9 }, R"({"errors": [-)") },
        { "a Latin-1 letter in a message", bytesOf ({ 0xE9, '"', '}' }, R"({"message": "caf)") },
        { "a lone continuation byte", bytesOf ({ 0x80, '"', ']', '}' }, R"({"errors": ["bad)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script ("auth", { c.reply });

        testing::internal::CaptureStderr();
        const auto told = forum->authenticate (nullptr, "picker", "typed", {});
        const auto reported = testing::internal::GetCapturedStderr();

        EXPECT_EQ (told, dori::KivForumManager::getUnexpectedResponseText());
        EXPECT_EQ (reported.find ("JUCE Assertion failure"), std::string::npos) << reported;
        EXPECT_EQ (forum->getAccessToken(), juce::String());
    }
}

TEST_F (ForumClientTest, TheAvatarIsTakenOnlyAsAPictureFromAWebAddressOfAtMostTwoMebibytes)
{
    struct Case
    {
        const char* what;
        juce::String address;
        Reply reply;
        int expectedWidth; // the built-in picture is 96 wide
    };

    Reply huge = picture ("image/png");
    huge.bytes.setSize ((size_t)dori::KivForumManager::maxAvatarBytes + 10, true);

    const Case cases[] = {
        { "an image", server.getUrl ("/a.png"), picture ("image/png"), 12 },
        { "a content type in capitals", server.getUrl ("/a.png"), picture ("IMAGE/PNG; charset=binary"), 12 },
        { "a page instead of a picture", server.getUrl ("/a.png"), picture ("text/html"), 96 },
        { "a file address", "file:///etc/hostname", picture ("image/png"), 96 },
        { "a body over the limit", server.getUrl ("/a.png"), huge, 96 },
        { "a picture wider than an avatar can be", server.getUrl ("/a.png"), picture ("image/png", 4097, 1), 96 },
        { "an address whose escapes are not text", server.getUrl ("/a.png?v=%FF"), picture ("image/png"), 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script ("auth", { json (authReply) });
        script ("user_info", { json (R"({"user": {"user_id": 42, "username": "Picker", "links": {"avatar": ")" +
                                     c.address + R"("}}})") });
        server.setReply ("/a.png", c.reply);

        EXPECT_EQ (forum->authenticate (nullptr, "picker", "typed", {}), juce::String());
        EXPECT_EQ (forum->getAvatar().getWidth(), c.expectedWidth);
    }
}

TEST_F (ForumClientTest, AnAvatarThatNamesHugeDimensionsIsNotDecodedAndTheSignInGoesOnWithTheBuiltInPicture)
{
    const auto jpeg = jpegThatNamesHugeDimensions();
    ASSERT_LT (jpeg.getSize(), 1000u);

    Reply reply;
    reply.bytes = jpeg;
    reply.contentType = "image/jpeg";
    server.setReply ("/huge.jpg", reply);
    script ("auth", { json (authReply) });
    script ("user_info", { json (R"({"user": {"user_id": 42, "username": "Picker", "links": {"avatar": ")" +
                                 server.getUrl ("/huge.jpg") + R"("}}})") });

    // A process of its own (this binary started afresh), whose memory is bounded as a guitarist's session may bound
    // it: the bitmap the picture names cannot be had there. It ends with 0 signed in with the built-in picture, 2 when
    // the sign-in failed, 3 with another picture.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            const test::AddressSpaceLimit limit (addressSpaceHeadroom);

            if (! limit.isSet())
                std::_Exit (1);

            if (forum->authenticate (nullptr, "picker", "typed", {}).isNotEmpty() || forum->getUserName() != "Picker")
                std::_Exit (2);

            std::_Exit (forum->getAvatar().getWidth() == 96 ? 0 : 3);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST_F (ForumClientTest, AStoredAvatarThatNamesHugeDimensionsIsNotDecodedAndStaysStoredAsItWas)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stored;
        int expectedWidth; // the built-in picture is 96 wide
    };

    const Case cases[] = {
        { "a picture of an avatar's size", picture ("image/png").bytes, 12 },
        { "a JPEG that names 60000 x 60000", jpegThatNamesHugeDimensions(), 96 },
        { "a picture wider than an avatar can be", picture ("image/png", 4097, 1).bytes, 96 },
    };

    // Each case in a process of its own with its memory bounded: a new forum manager reads the stored session. It
    // ends with 0 when it shows the expected picture and the stored one is untouched, 3 with another picture, 4 when
    // the stored one changed.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& c : cases)
    {
        const auto text = juce::Base64::toBase64 (c.stored.getData(), c.stored.getSize());
        auto* settings = app->getSettings();
        settings->setValue ("forum.avatar", text);

        EXPECT_EXIT (
            {
                const test::AddressSpaceLimit limit (addressSpaceHeadroom);

                if (! limit.isSet())
                    std::_Exit (1);

                const auto manager = std::make_unique<dori::KivForumManager> (deviceManager.get());

                if (! waitForStoredAvatar (*manager) || manager->getAvatar().getWidth() != c.expectedWidth)
                    std::_Exit (3);

                std::_Exit (settings->getValue ("forum.avatar") == text ? 0 : 4);
            },
            ::testing::ExitedWithCode (0), "")
            << c.what;
    }
}

TEST_F (ForumClientTest, AnAvatarThatBreaksItsFormatIsNoAvatarAndTheSignInGoesOnWithTheBuiltInPicture)
{
    using Hostile = test::HostilePictures;

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* contentType;
    } cases[] = {
        { "a JPEG whose scan names 255 components", Hostile::jpegWhoseScanNamesComponents (255), "image/jpeg" },
        { "a GIF of two codes that are each other's prefix", Hostile::gifOfCodesThatAreEachOthersPrefix(),
          "image/gif" },
        { "a PNG that ends right after a chunk's header", Hostile::pngThatEndsAfterAChunkHeader(), "image/png" },
    };

    // Each in a process of its own, as anybody who answers in the forum's place could send it to every signed-in
    // user. It ends with 0 signed in with the built-in picture, 2 when the sign-in failed, 3 with another picture,
    // 5 when the sign-in has not ended after a minute.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& c : cases)
    {
        Reply reply;
        reply.bytes = c.bytes;
        reply.contentType = c.contentType;
        server.setReply ("/avatar.bin", reply);
        script ("auth", { json (authReply) });
        script ("user_info", { json (R"({"user": {"user_id": 42, "username": "Picker", "links": {"avatar": ")" +
                                     server.getUrl ("/avatar.bin") + R"("}}})") });

        EXPECT_EXIT (
            {
                exitAfter (60, 5);

                if (forum->authenticate (nullptr, "picker", "typed", {}).isNotEmpty() ||
                    forum->getUserName() != "Picker")
                    std::_Exit (2);

                std::_Exit (forum->getAvatar().getWidth() == 96 ? 0 : 3);
            },
            ::testing::ExitedWithCode (0), "")
            << c.what;
    }
}

TEST_F (ForumClientTest, TheAvatarKeptInTheSettingsIsDecodedOffTheMessageThreadAndOneThatBreaksItsFormatIsNone)
{
    using Hostile = test::HostilePictures;

    // As large as an avatar may be, and of many colours: its decode takes a while, which a start must not wait for.
    juce::Image large (juce::Image::RGB, 2048, 2048, false);
    {
        juce::Random random (17);
        const juce::Image::BitmapData pixels (large, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (auto* byte = pixels.getLinePointer (y); byte < pixels.getLinePointer (y) + pixels.lineStride; ++byte)
                *byte = (juce::uint8)random.nextInt (256);
    }

    juce::MemoryOutputStream largePng;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (large, largePng));

    const struct
    {
        const char* what;
        juce::MemoryBlock stored;
        int expectedWidth; // the built-in picture is 96 wide
    } cases[] = {
        { "a picture as large as an avatar may be", largePng.getMemoryBlock(), 2048 },
        { "a JPEG whose scan names 255 components", Hostile::jpegWhoseScanNamesComponents (255), 96 },
        { "a GIF of two codes that are each other's prefix", Hostile::gifOfCodesThatAreEachOthersPrefix(), 96 },
        { "a PNG that ends right after a chunk's header", Hostile::pngThatEndsAfterAChunkHeader(), 96 },
    };

    // Each in a process of its own: a new forum manager, made on the message thread as at a start, reads the stored
    // session. It ends with 0 when the manager was made before the picture was decoded, the picture is then decoded
    // without the message thread's help, a session saved meanwhile kept the stored text, and the expected picture
    // shows; 2 when the manager's making waited for the decode, 3 with another picture, 4 when the stored text
    // changed, 5 when the case has not ended after a minute.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& c : cases)
    {
        const auto text = juce::Base64::toBase64 (c.stored.getData(), c.stored.getSize());
        auto* settings = app->getSettings();
        settings->setValue ("forum.remember.me", true);
        settings->setValue ("forum.avatar", text);

        EXPECT_EXIT (
            {
                exitAfter (60, 5);
                const auto manager = std::make_unique<dori::KivForumManager> (deviceManager.get());

                // The large picture takes the decoder far longer than the making of the manager.
                if (c.expectedWidth == 2048)
                {
                    if (! manager->isReadingStoredAvatar())
                        std::_Exit (2);

                    manager->saveSession();
                }

                if (! waitForStoredAvatar (*manager) || manager->getAvatar().getWidth() != c.expectedWidth)
                    std::_Exit (3);

                std::_Exit (settings->getValue ("forum.avatar") == text ? 0 : 4);
            },
            ::testing::ExitedWithCode (0), "")
            << c.what;
    }
}

TEST_F (ForumClientTest, AShareSendsItsFieldsInOrderWithAValidHashAndOpensTheWebPermalinkOnly)
{
    signInReplies();
    forum->authenticate (nullptr, "picker", "typed", {});

    dori::KivUploadPatchData data;
    data.shareId = "7";
    data.firmware = "2.20";
    data.cellName = "Lead";
    data.volume = "80";
    data.settings = "[INDENT]\r\n";
    data.title = "My lead & more";
    data.optimizedFor = "2";
    data.comments = "Neck pickup";
    data.patchFileName = "lead.v3ip";
    data.patchFileData.append ("abc", 3);
    data.chainImage = juce::Image (juce::Image::ARGB, 343, 128, true);

    const auto thread = [this] (const juce::String& permalink)
    {
        return json (R"({"thread": {"thread_title": "My lead", "links": {"permalink": ")" + permalink +
                     R"("}, "first_post": {"attachments": []}}})");
    };

    script ("share_patch", { thread ("http://forum.example/forums/threads/9/") });
    EXPECT_EQ (forum->sharePatch (nullptr, data), juce::String());

    auto requests = apiRequests();
    const auto& share = requests.back();
    EXPECT_EQ (share.paramNames, juce::StringArray ({ "key", "action", "token", "share_id", "firmware", "cell_name",
                                                      "volume", "chain_img", "settings", "title", "optimized",
                                                      "comments", "patch_file", "patch_data", "patch_hash" }));
    EXPECT_EQ (share.getParam ("patch_data"), juce::Base64::toBase64 ("abc", 3));
    EXPECT_EQ (share.getParam ("patch_hash"), juce::String (share.getParam ("patch_data").hashCode()));
    EXPECT_EQ (juce::String ("abc").hashCode(), 96354);
    EXPECT_EQ (share.getParam ("title"), "My lead & more");

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, share.getParam ("chain_img")));
    const auto sent = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    EXPECT_EQ (sent.getWidth(), 343);
    EXPECT_EQ (opened, juce::StringArray ({ "http://forum.example/forums/threads/9/" }));

    // Without a picture, volume or DSP load those parameters stay out; a permalink that is no web address
    // opens nothing.
    data.chainImage = {};
    data.volume = {};
    script ("share_patch", { thread ("file:///etc/passwd") });
    EXPECT_EQ (forum->sharePatch (nullptr, data), juce::String());
    requests = apiRequests();
    EXPECT_FALSE (requests.back().hasParam ("chain_img"));
    EXPECT_FALSE (requests.back().hasParam ("volume"));
    EXPECT_FALSE (requests.back().hasParam ("dsp"));
    EXPECT_EQ (opened.size(), 1);

    script ("share_patch", { json (R"({"errors": ["Duplicate patch"]})") });
    EXPECT_EQ (forum->sharePatch (nullptr, data), "Duplicate patch\r\n");
}

TEST_F (ForumClientTest, ThreadRepliesKeepOnlyAttachmentsWithAnIdAndADownloadNeedsAnAttachment)
{
    juce::var holder;
    ASSERT_TRUE (
        juce::JSON::parse (
            R"({"thread": {"thread_title": "Crunch", "links": {"permalink": "p"}, "first_post": {"attachments": [
                            {"attachment_id": 0, "filename": "skipped.v3ip"},
                            {"attachment_id": "15", "filename": "crunch.V3IP", "attachment_download_count": 4}]}}})",
            holder)
            .wasOk());

    juce::String title, permalink;
    dori::KivAttachmentList attachments;
    EXPECT_EQ (dori::KivForumRequests::parseThreadReply (holder.getDynamicObject(), title, permalink, attachments),
               juce::String());
    EXPECT_EQ (title, "Crunch");
    ASSERT_EQ (attachments.size(), 1u);
    EXPECT_EQ (attachments[0]->id, 15);
    EXPECT_EQ (attachments[0]->downloadCount, 4);

    EXPECT_EQ (dori::KivForumRequests::parseThreadReply (nullptr, title, permalink, attachments),
               dori::KivForumManager::getUnexpectedResponseText());

    signInReplies();
    script ("thread_info", { json (R"({"thread": {"thread_title": "Empty", "links": {}, "first_post": {}}})") });
    attachments.clear();
    EXPECT_EQ (forum->downloadThreadPatch (nullptr, 9, title, attachments), "Attachments not founs");

    script ("thread_info", { json (R"({"thread": {"thread_title": "t", "links": {}, "first_post": {"attachments": [
                                       {"attachment_id": 3, "filename": "dir.v3ip/noext"}]}}})") });
    EXPECT_EQ (forum->downloadThreadPatch (nullptr, 9, title, attachments), "Attachment has no extension");

    // No device is open, so no model code matches.
    script ("thread_info", { json (R"({"thread": {"thread_title": "t", "links": {}, "first_post": {"attachments": [
                                       {"attachment_id": 3, "filename": "crunch.v3ip"}]}}})") });
    EXPECT_EQ (forum->downloadThreadPatch (nullptr, 9, title, attachments), "Attachment has unknown extension");
    EXPECT_EQ (apiRequests().back().getParam ("id"), "9");
}

/** A pedal document that counts the calls made into it on threads other than the message thread. */
class ThreadNotingDevice : public test::StandInDevice
{
public:
    using StandInDevice::StandInDevice;

    juce::StringArray getCompatibleModelCodes() const override
    {
        note();
        return { "vsid" };
    }

    std::shared_ptr<void> holdBusyState() override
    {
        note();
        return StandInDevice::holdBusyState();
    }

    void note() const
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++callsOffTheMessageThread;
    }

    mutable std::atomic<int> callsOffTheMessageThread{ 0 };
};

TEST_F (ForumClientTest, AForumRequestOnItsThreadTouchesNoDeviceWhichTheMessageThreadMayDestroyMeanwhile)
{
    // The message thread may close the pedal, and with it destroy its document, while a request runs: what the
    // request needs of the pedal (its busy state, its file codes) is taken on the message thread beforehand, so
    // that the request's thread never reaches into a document that may be gone.
    struct Manager : public test::StandInDeviceManager
    {
        void makeCurrentDevice (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }
    };

    auto manager = std::make_shared<Manager>();
    auto device = std::make_shared<ThreadNotingDevice> (manager.get(), "Vora Sid");
    manager->makeCurrentDevice (device);
    auto standInForum = std::make_unique<dori::KivForumManager> (manager.get());

    signInReplies();
    script ("thread_info", { json (R"({"thread": {"thread_title": "t", "links": {}, "first_post": {"attachments": [
                                       {"attachment_id": 3, "filename": "crunch.vsid"}]}}})") });
    Reply gone;
    gone.status = 404;
    gone.body = "gone";
    gone.contentType = "text/plain";
    script ("attachment_data", { gone });

    juce::String answer;
    std::atomic<bool> done{ false };
    juce::Thread::launch (
        [&]
        {
            juce::String title;
            dori::KivAttachmentList attachments;
            answer = standInForum->downloadThreadPatch (nullptr, 9, title, attachments);
            done = true;
        });

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return done.load(); }, 60000));
    EXPECT_EQ (answer, dori::KivForumManager::getUnexpectedResponseText());
    EXPECT_TRUE (actions().contains ("attachment_data")) << actions().joinIntoString (", ");
    EXPECT_EQ (device->callsOffTheMessageThread.load(), 0);
    EXPECT_FALSE (device->isBusy());

    // A hold outlives its device and ends on another thread, touching only the shared state.
    auto hold = dori::KivDevice::holdBusyState (device->getBusyState());
    EXPECT_TRUE (device->isBusy());
    const auto state = device->getBusyState();
    standInForum.reset();
    manager->makeCurrentDevice ({});
    device.reset();
    std::thread ([&hold] { hold.reset(); }).join();
    EXPECT_EQ (state->count.load(), 0);
}

/** A pedal whose patch reading off the message thread waits until the test lets it go on, and which notes on which
    thread its document was destroyed.
*/
class HeldReadingDevice : public test::StandInDevice
{
public:
    struct Notes
    {
        std::atomic<bool> reading{ false }, destroyed{ false }, destroyedOnMessageThread{ false };
        juce::WaitableEvent goOn{ true };
    };

    HeldReadingDevice (dori::KivDeviceManager* manager, std::shared_ptr<Notes> notesToKeep)
        : StandInDevice (manager, "Vora Sid")
        , notes (std::move (notesToKeep))
    {
    }

    ~HeldReadingDevice() override
    {
        notes->destroyedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        notes->destroyed = true;
    }

    juce::StringArray getCompatibleModelCodes() const override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            notes->reading = true;
            notes->goOn.wait (20000);
        }

        return { "vsid" };
    }

    const std::shared_ptr<Notes> notes;
};

TEST_F (ForumClientTest, APedalClosedWhileTheBrowserReadsItsDownloadGoesOnTheMessageThread)
{
    // The browser's download reads the attachment as patches of the pedal, holding the pedal's document while it
    // reads. The message thread may close the pedal and let go of its document meanwhile: the download's hold is
    // then the last, and its end destroys the document, whose timers and broadcasters belong to the message thread.
    struct Manager : public test::StandInDeviceManager
    {
        void makeCurrentDevice (std::shared_ptr<dori::KivDevice> device) { currentDevice = std::move (device); }
    };

    auto manager = std::make_shared<Manager>();
    const auto notes = std::make_shared<HeldReadingDevice::Notes>();
    auto device = std::make_shared<HeldReadingDevice> (manager.get(), notes);
    manager->makeCurrentDevice (device);
    auto standInForum = std::make_unique<dori::KivForumManager> (manager.get());

    signInReplies();
    script ("thread_info", { json (R"({"thread": {"thread_title": "t", "links": {}, "first_post": {"attachments": [
                                       {"attachment_id": 3, "filename": "crunch.vsid"}]}}})") });
    Reply attachment;
    attachment.bytes = juce::MemoryBlock ("no patch at all", 15);
    attachment.contentType = "application/octet-stream";
    script ("attachment_data", { attachment });

    auto browser = std::make_unique<dori::KivOnlineBrowser> (*standInForum, device.get());

    // The web view tells of a thread page of the forum: the browser starts its download.
    browser->getWebView().pageFinishedLoading (server.getUrl ("/forums/threads/crunch.9/"));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return notes->reading.load(); }, 60000))
        << actions().joinIntoString (", ");

    // The pedal is closed, and its document let go of, while the download reads with it.
    manager->makeCurrentDevice ({});
    device.reset();
    EXPECT_FALSE (notes->destroyed.load());
    notes->goOn.signal();

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return notes->destroyed.load(); }, 20000));
    EXPECT_TRUE (notes->destroyedOnMessageThread.load());
    test::pumpMessagesUntil ([&] { return browser->getCaption() != "Checking for a patch..."; }, 10000);
    EXPECT_FALSE (browser->hasOfferedPatch());

    browser.reset();
    standInForum.reset();
}

TEST (ForumRequestRunners, AHandleStaysReadableAfterTheListOfLiveRunnersHasLetGoOfIt)
{
    // Whoever waits for a runner looks at it now and then; between two looks its thread may end and the list of
    // live runners let go of it, at the next start (of any request) or when the forum manager's end stops them.
    struct Case
    {
        const char* what;
        std::function<void()> letGo;
    };

    const Case cases[] = {
        { "the next start",
          [] { dori::KivForumRequestRunner::start ([] (juce::Thread*) { return juce::String(); }); } },
        { "stopping them all", [] { dori::KivForumRequestRunner::stopAll (1000); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto runner = dori::KivForumRequestRunner::start ([] (juce::Thread*) { return juce::String ("answer"); });
        ASSERT_TRUE (runner->waitForThreadToExit (20000));
        c.letGo();
        EXPECT_TRUE (runner->hasFinished());
        EXPECT_EQ (runner->getResult(), "answer");
    }

    dori::KivForumRequestRunner::stopAll (1000);
}

TEST (ForumAttachmentNames, AnAttachmentIsThePedalsOnlyByTheTrimmedExtensionAfterItsLastDotInAnyCase)
{
    const juce::String none ("Attachment has no extension"), unknown ("Attachment has unknown extension");
    const juce::StringArray codes ("vptc", "vv3i");

    for (const auto& [name, expected] : { std::pair<const char*, juce::String> ("crunch.vv3i", {}),
                                          { "Crunch.VV3I ", {} },
                                          { "a.b/crunch.vptc", {} },
                                          { "crunch.vv3i.txt", unknown },
                                          { "crunch.vv3", unknown },
                                          { "dir.vv3i/noext", none },
                                          { "noext", none },
                                          { "crunch. ", none },
                                          { "", none } })
        EXPECT_EQ (dori::KivForumRequests::checkAttachmentExtension (name, codes), expected) << name;

    EXPECT_EQ (dori::KivForumRequests::checkAttachmentExtension ("crunch.vv3i", {}), unknown);
}

TEST_F (ForumClientTest, TheBrowserAddressEscapesEachValueAndKeepsItsNamesInOrder)
{
    signInReplies ("Pick & Roll");
    forum->authenticate (nullptr, "x", "a&b=c #d", {});

    EXPECT_EQ (forum->getBrowserURL ("7"),
               server.getUrl ("/forums/browser.php?username=Pick%20%26%20Roll&password=a%26b%3Dc%20%23d&share_id=7"));

    const juce::URL url (forum->getBrowserURL ("7"));
    EXPECT_EQ (url.getParameterNames(), juce::StringArray ({ "username", "password", "share_id" }));
    EXPECT_EQ (url.getParameterValues()[1], "a&b=c #d");
}

TEST_F (ForumClientTest, TheConnectionCheckAsksTheProbeSitesAndAnswersTheOfflineTextWhenNoneAnswers)
{
    const auto closed = "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/";

    {
        const test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", closed + "," + server.getUrl ("/probe"));
        EXPECT_EQ (forum->checkConnection(), juce::String());
    }

    const test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", closed + "," + closed);
    EXPECT_EQ (forum->checkConnection(),
               "You appear to be offline. An internet connection is required to connect to the Corvane Patch "
               "Sharing Service.");
    EXPECT_EQ (dori::KivForumManager::getMaintenanceMessage(),
               "Sorry, Corvane Patch Sharing Service is temporarily down for maintenance. Please check back soon.");
}

TEST_F (ForumClientTest, AManagerThatGoesDuringTheConnectionCheckGoesAtOnceAndNothingFollowsIt)
{
    test::measureUpToThreeTimes (
        [this]
        {
            TearDown();
            SetUp();
        },
        [&] (test::TimingTry& timing)
        {
            test::HostileHttpServer silent ([] (const test::HostileHttpServer::Request&)
                                            { return test::HostileHttpServer::silence(); });
            const test::ScopedEnvironment sites ("CORVANE_PROBE_URLS",
                                                 silent.getUrl ("/a") + "," + silent.getUrl ("/b"));

            // Signed in, so that no form opens: the check alone is under way when the manager goes.
            forum->setSignedIn (true);
            const auto asked = juce::Time::getMillisecondCounterHiRes();
            forum->requestSession (0);
            timing.measured ("the request held the message thread", juce::Time::getMillisecondCounterHiRes() - asked,
                             1000.0);
            test::pumpMessages (300);

            const auto leaving = juce::Time::getMillisecondCounterHiRes();
            deviceManager.reset();
            timing.measured ("the manager took to go", juce::Time::getMillisecondCounterHiRes() - leaving, 100.0);

            test::pumpMessages (2 * dori::KivForumManager::connectionTimeoutMs + 1000);
            EXPECT_EQ (test::countVisibleAlerts ("Error"), 0);
            EXPECT_TRUE (server.getRequests().empty());
        });
}

/** The threads of this process now, each with its name. */
std::map<juce::String, juce::String> threadsByTaskId()
{
    std::map<juce::String, juce::String> threads;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false, "*"))
        threads[task.getFileName()] = task.getChildFile ("comm").loadFileAsString().trim();

    return threads;
}

TEST_F (ForumClientTest, NoThreadOfAConnectionCheckIsLeftOnceTheManagerHasGoneAndItsRequestsAreStopped)
{
    // The check's threads would otherwise go on after a quit, in the network code, once the framework's singletons
    // (the web library's among them) have gone. The end of the program stops the forum's requests and waits for
    // them: the check's threads must be among them.
    const auto before = threadsByTaskId();
    juce::StringArray left;

    {
        test::HostileHttpServer silent ([] (const test::HostileHttpServer::Request&)
                                        { return test::HostileHttpServer::silence(); });
        const test::ScopedEnvironment sites ("CORVANE_PROBE_URLS", silent.getUrl ("/a") + "," + silent.getUrl ("/b"));

        forum->setSignedIn (true);
        forum->requestSession (0);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return silent.getNumRequests() > 0; }, 20000));

        const auto leaving = juce::Time::getMillisecondCounterHiRes();
        deviceManager.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - leaving, 100.0);
        dori::KivForumRequestRunner::stopAll (20000);

        // The check's threads by the framework's names for them: a forum request's runner, or a thread launched
        // without a name. Others come and go meanwhile (the framework's timer thread, the server's, the web
        // library's), which are no part of the check. The framework's threads are detached: one whose work has
        // ended is still listed until the system has taken it down, a moment that a loaded machine stretches.
        const auto stillListed = [&]
        {
            left.clear();

            for (const auto& [task, name] : threadsByTaskId())
                if (before.count (task) == 0 && (name == "Forum request" || name == "anonymous"))
                    left.add (name);

            return ! left.isEmpty();
        };

        for (const auto end = juce::Time::getMillisecondCounter() + 2000;
             stillListed() && juce::Time::getMillisecondCounter() < end;)
            juce::Thread::sleep (20);
    }

    EXPECT_TRUE (left.isEmpty()) << "still running: " << left.joinIntoString (", ");
}

} // namespace
