#include "common/base/OnlineUtils.h"
#include "editor/online/KivForumManager.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandInDeviceManager.h"
#include "tests/support/net/HostileHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

namespace
{
using Server = test::HostileHttpServer;

const juce::String authReply (R"({"user_id": 42, "access_token": "at-1", "refresh_token": "rt-1"})");
const juce::String userReply (R"({"user": {"user_id": 42, "username": "Picker"}})");
const juce::String threadReply (R"({"thread": {"thread_title": "Crunch", "links": {"permalink": ""},
                                   "first_post": {"attachments": [{"attachment_id": 7, "filename": "crunch.v3ip"}]}}})");

constexpr juce::int64 hugeBytes = 256 * 1024 * 1024;

/** A pedal whose patch files the forum's attachments may be. */
class V3iStandIn : public test::StandInDevice
{
public:
    using test::StandInDevice::StandInDevice;
    juce::StringArray getCompatibleModelCodes() const override { return { "v3ip" }; }
};

/** A device manager whose current pedal is a V3i. */
class V3iManager : public test::StandInDeviceManager
{
public:
    V3iManager() { currentDevice = std::make_shared<V3iStandIn> (this, "V3i"); }
};

/** What a forum that misbehaves does with one action of its API, every other action answered as it should be. */
struct Misbehaviour
{
    const char* what;
    Server::Answer answer;
};

/** Four ways a server holds a client: late, a few bytes at a time, not at all, and without end. The late answer is
    held until the test has seen the request stopped: held for a time, it came first once on a loaded machine, and
    the request had its answer before it was stopped.
*/
std::vector<Misbehaviour> misbehaviours (const juce::String& text, const std::shared_ptr<std::atomic<bool>>& stopped)
{
    return { { "slow", Server::heldUntil (text, [stopped] { return stopped->load(); }) },
             { "trickle", Server::trickle (text + juce::String::repeatedString (" ", 4000), 300) },
             { "silent", Server::silence() },
             { "huge", Server::huge (hugeBytes, false) } };
}

/** The forum client on a stand-in pedal, against a server whose answer to one action (or to the attachment's
    own address) the test chooses.
*/
class ForumNetworkBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
        ASSERT_TRUE (server.isListening());
        makeManager();
    }

    void TearDown() override { manager.reset(); }

    void makeManager()
    {
        manager = std::make_shared<V3iManager>();
        forum = manager->getForumManager();
        ASSERT_NE (forum, nullptr);
        forum->deviceOpened();
    }

    void misbehaveAt (const juce::String& action, const Server::Answer& answer)
    {
        const juce::ScopedLock sl (lock);
        hostileAction = action;
        hostileAnswer = answer;
    }

    /** Runs the request on a thread of its own, asks it to stop after a while and answers how long it took
        from there to end.
    */
    double stopAfter (int runMs, std::function<void (juce::Thread*)> request)
    {
        struct Runner : public juce::Thread
        {
            explicit Runner (std::function<void (juce::Thread*)> r)
                : juce::Thread ("Request under test")
                , work (std::move (r))
            {
            }
            void run() override { work (this); }
            std::function<void (juce::Thread*)> work;
        } runner (std::move (request));

        runner.startThread();
        juce::Thread::sleep (runMs);
        const auto asked = juce::Time::getMillisecondCounterHiRes();
        runner.signalThreadShouldExit();
        runner.waitForThreadToExit (30000);
        return juce::Time::getMillisecondCounterHiRes() - asked;
    }

    juce::CriticalSection lock;
    juce::String hostileAction;
    Server::Answer hostileAnswer;

    Server server{ [this] (const Server::Request& request)
                   {
                       const auto action = request.getParam ("action");
                       {
                           const juce::ScopedLock sl (lock);

                           if (action == hostileAction || (action.isEmpty() && hostileAction == "attachment"))
                               return hostileAnswer;
                       }

                       if (action == "attachment_data")
                           return Server::redirect (server.getUrl ("/attachment.v3ip"));

                       if (action == "auth" || action == "auth_refresh")
                           return Server::json (authReply);

                       if (action == "user_info")
                           return Server::json (userReply);

                       if (action == "thread_info")
                           return Server::json (threadReply);

                       return Server::json (R"({"errors": ["unknown"]})");
                   } };
    test::ScopedEnvironment forumAddress{ "CORVANE_FORUM_URL", server.getUrl ("") };
    std::shared_ptr<V3iManager> manager;
    dori::KivForumManager* forum = nullptr;
};

TEST_F (ForumNetworkBounds, ClosingAfterACancelledSignInHoldsTheMessageThreadBrieflyWhateverTheServerDoes)
{
    for (size_t i = 0; i < misbehaviours ({}, {}).size(); ++i)
    {
        const auto stopped = std::make_shared<std::atomic<bool>> (false);
        const juce::ScopeGuard release{ [stopped] { *stopped = true; } };
        const auto bad = misbehaviours (authReply, stopped)[i];
        SCOPED_TRACE (bad.what);
        misbehaveAt ("auth", bad.answer);

        // The guitarist gives up on the sign-in, then closes the program.
        juce::Timer::callAfterDelay (400,
                                     []
                                     {
                                         if (auto* window = test::findAlert ("Authentication..."))
                                             window->exitModalState (0);
                                     });
        // (A huge reply may be refused before the cancel comes.)
        EXPECT_NE (forum->userAuthentication ("picker", "typed", {}), juce::String());
        *stopped = true;

        const auto started = juce::Time::getMillisecondCounterHiRes();
        manager.reset();
        const auto held = juce::Time::getMillisecondCounterHiRes() - started;
        std::cout << "[ figure ] closing after a cancelled sign-in, " << bad.what << ": " << juce::roundToInt (held)
                  << " ms held" << std::endl;
        EXPECT_LT (held, 1000.0);

        // The request that outlived its manager ends on its own, touching nothing of it.
        test::pumpMessages (1500);
        makeManager();
    }
}

TEST_F (ForumNetworkBounds, ADownloadAskedToStopEndsPromptlyWhateverTheServerDoes)
{
    for (const auto& step : { "thread_info", "attachment" })
    {
        for (size_t i = 0; i < misbehaviours ({}, {}).size(); ++i)
        {
            const auto stopped = std::make_shared<std::atomic<bool>> (false);
            const juce::ScopeGuard release{ [stopped] { *stopped = true; } };
            const auto bad =
                misbehaviours (juce::String (step) == "attachment" ? juce::String ("bytes") : threadReply, stopped)[i];
            SCOPED_TRACE (juce::String (step) + " " + bad.what);
            misbehaveAt (step, bad.answer);

            juce::String error;
            const auto took = stopAfter (600,
                                         [&] (juce::Thread* thread)
                                         {
                                             juce::String title;
                                             dori::KivAttachmentList attachments;
                                             error = forum->downloadThreadPatch (thread, 9, title, attachments);
                                         });
            *stopped = true;
            std::cout << "[ figure ] download stopped in " << step << ", " << bad.what << ": "
                      << juce::roundToInt (took) << " ms" << std::endl;
            // The framework's network step used to wait up to 980 ms for a socket before it looked at a cancel.
            // A flood is the exception: its chunks are copied as they come until the stop is seen, which under a
            // sanitizer on a busy machine has taken over a second.
            EXPECT_LT (took, juce::String (bad.what) == "huge" ? 3000.0 : 500.0);
            // A huge reply may be refused before the request is asked to stop.
            if (error != dori::KivForumManager::getCancelledText())
            {
                EXPECT_TRUE (juce::String (bad.what) == "huge" && error.contains ("larger than any")) << error;
            }
        }
    }
}

TEST_F (ForumNetworkBounds, AReplyOrAttachmentLargerThanAnyTheProgramTakesIsRefusedBeforeItIsReadWhole)
{
    struct Case
    {
        const char* step;
        bool announced;
        const char* error;
    };

    for (const auto& c : { Case{ "thread_info", true, "The forum's reply is larger than any it sends" },
                           Case{ "thread_info", false, "The forum's reply is larger than any it sends" },
                           Case{ "attachment", true, "The attachment is larger than any patch file" } })
    {
        SCOPED_TRACE (juce::String (c.step) + (c.announced ? " announced" : " streamed"));
        Server hugeServer ([&] (const Server::Request&) { return Server::huge (hugeBytes, c.announced); });
        misbehaveAt (c.step, Server::redirect (hugeServer.getUrl ("/huge")));

        juce::String title;
        dori::KivAttachmentList attachments;
        EXPECT_EQ (forum->downloadThreadPatch (nullptr, 9, title, attachments), c.error);

        for (const auto& attachment : attachments)
            EXPECT_EQ (attachment->data.getSize(), 0u);

        // An announced size is refused before the body; an unannounced one at the limit, never the whole of it.
        const auto sent = hugeServer.getBodyBytesSent();
        std::cout << "[ figure ] " << c.step << (c.announced ? " announced" : " streamed") << ": " << sent
                  << " bytes sent before the refusal" << std::endl;
        EXPECT_LT (sent, c.announced ? 16 * 1024 * 1024 : 100 * 1024 * 1024);
    }
}

} // namespace
