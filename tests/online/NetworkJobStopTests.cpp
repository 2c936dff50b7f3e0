// The workers behind a progress window that talk to the network (the forum's sign-in and its share of a patch, the
// download of a new version) asked to stop by a quit, and by the cancel button where the window has one, while the
// server they wait on says nothing, answers late or drops the connection half-way through its reply. The forum's
// windows have no cancel button, and their requests hold no device that a close could take from them: a close means
// nothing to them. Whatever the server does, the message thread is never held, no thread is killed, the job ends soon
// after it was asked to, and what the stopped request would have stored (the forum's session, a page opened, a
// downloaded file) stays as it was, also once the late answer has come.

#include "common/base/OnlineUtils.h"
#include "common/update/LatestVersionChecker.h"
#include "common/update/LatestVersionDownloader.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivUploadPatchData.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandInDeviceManager.h"
#include "tests/support/net/HostileHttpServer.h"
#include "tests/support/net/RecordedUrlOpener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

namespace
{
using Server = test::HostileHttpServer;
using test::JobStop;
using test::JobStopWatch;

const juce::String authReply (R"({"user_id": 42, "access_token": "at-1", "refresh_token": "rt-1"})");
const juce::String userReply (R"({"user": {"user_id": 42, "username": "Picker"}})");
const juce::String
    shareReply (R"({"thread": {"thread_title": "Crunch", "links": {"permalink": "https://forum.corvane.example/t/9"},
                                  "first_post": {"attachments": []}}})");
const juce::String downloadPath ("/files/corvane-vora_9.0.0_amd64.deb");

enum class Job
{
    signIn,
    share,
    download
};

enum class ServerTurn
{
    silent,
    slow,
    dropped
};

struct Row
{
    Job job;
    const char* step; ///< the forum's action, or the download's own address, that the server misbehaves at
    ServerTurn turn;
    JobStop stop;
};

std::string describe (const Row& row)
{
    static const char* const jobs[] = { "the sign-in", "the share", "the download" };
    static const char* const turns[] = { "silent", "slow", "dropping" };
    return std::string (jobs[(int)row.job]) + " with a " + turns[(int)row.turn] + " server at " + row.step +
           ", stopped by a " + test::describe (row.stop);
}

/** The server's answer at the row's step. The slow one is held until the job has ended on its stop, so that it
    comes after the stop however late a loaded machine lets the stop reach the job: held for a time instead, it came
    first once (the window's look at its cancel two seconds late), and the download was whole before it was stopped.
*/
Server::Answer misbehave (ServerTurn turn, const juce::String& text, const std::shared_ptr<std::atomic<bool>>& stopped)
{
    return turn == ServerTurn::silent ? Server::silence()
           : turn == ServerTurn::slow ? Server::heldUntil (text, [stopped] { return stopped->load(); })
                                      : Server::dropped (text, 800);
}

class NetworkJobStop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
        ASSERT_TRUE (server.isListening());
        manager = std::make_shared<test::StandInDeviceManager>();
        forum = manager->getForumManager();
        ASSERT_NE (forum, nullptr);
        forum->deviceOpened();
        desktop = juce::File::createTempFile ("desktop");
        ASSERT_TRUE (desktop.createDirectory().wasOk());
    }

    void TearDown() override
    {
        manager.reset();
        desktop.deleteRecursively();
    }

    void misbehaveAt (const juce::String& step, const Server::Answer& answer)
    {
        const juce::ScopedLock sl (lock);
        hostileStep = step;
        hostileAnswer = answer;
    }

    /** Runs a forum request behind its modal window, asks it to stop once the server has it at the row's step, and
        watches it end; the request's own text.
    */
    juce::String stopForumRequest (JobStopWatch& watch, const juce::String& title, bool& ended,
                                   const std::function<juce::String()>& request)
    {
        const auto returned = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (300,
                                     [&, returned]
                                     {
                                         if (*returned)
                                             return;

                                         EXPECT_NE (JobStopWatch::findWindow (title), nullptr)
                                             << "the request ended before it was asked to stop";
                                         ended = watch.stopAndWait (
                                             JobStop::quit, title, [] {},
                                             [&] { return JobStopWatch::findWindow (title) == nullptr; });
                                     });
        const auto text = request();
        *returned = true;
        EXPECT_TRUE (ended) << "the request ended before it was asked to stop: " << text;
        return text;
    }

    juce::CriticalSection lock;
    juce::String hostileStep;
    Server::Answer hostileAnswer;

    Server server{ [this] (const Server::Request& request)
                   {
                       const auto action = request.getParam ("action");
                       {
                           const juce::ScopedLock sl (lock);

                           if (action == hostileStep || (action.isEmpty() && request.path == hostileStep))
                               return hostileAnswer;
                       }

                       if (action == "auth" || action == "auth_refresh")
                           return Server::json (authReply);

                       if (action == "user_info")
                           return Server::json (userReply);

                       if (action == "share_patch")
                           return Server::json (shareReply);

                       if (request.path.startsWith ("/update.json"))
                           return Server::json (R"({"Linux": {"version": "9.0.0", "url": ")" +
                                                server.getUrl (downloadPath) + R"(", "size": 20000}})");

                       if (request.path == downloadPath)
                           return Server::json (juce::String::repeatedString ("0123456789", 2000));

                       return Server::json (R"({"errors": ["unknown"]})");
                   } };
    test::ScopedEnvironment forumAddress{ "CORVANE_FORUM_URL", server.getUrl ("") };
    std::shared_ptr<test::StandInDeviceManager> manager;
    dori::KivForumManager* forum = nullptr;
    juce::File desktop;
};

TEST_F (NetworkJobStop, ANetworkJobAskedToStopWhateverTheServerDoesEndsSoonHoldsNothingAndStoresNothing)
{
    std::vector<Row> rows;

    for (auto turn : { ServerTurn::silent, ServerTurn::slow, ServerTurn::dropped })
    {
        for (const char* step : { "auth", "user_info" })
            rows.push_back ({ Job::signIn, step, turn, JobStop::quit });

        rows.push_back ({ Job::share, "share_patch", turn, JobStop::quit });

        for (auto stop : { JobStop::quit, JobStop::cancel })
            rows.push_back ({ Job::download, downloadPath.toRawUTF8(), turn, stop });
    }

    JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row));
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                test::RecordedUrlOpener opener;
                const juce::String step (row.step);
                const auto& goodText = step == "auth" ? authReply : step == "user_info" ? userReply : shareReply;
                const auto stopped = std::make_shared<std::atomic<bool>> (false);
                // Let go on every way out of the try, so that no held answer outlasts it.
                const juce::ScopeGuard release{ [stopped] { *stopped = true; } };
                misbehaveAt (
                    step,
                    misbehave (row.turn, row.job == Job::download ? juce::String ("0123456789") : goodText, stopped));

                // Signed in before a share, by the same server, so that the share itself is what waits.
                if (row.job == Job::share)
                {
                    misbehaveAt ({}, {});
                    ASSERT_EQ (forum->userAuthentication ("picker", "typed", {}), juce::String());
                    misbehaveAt (step, misbehave (row.turn, goodText, stopped));
                }

                // The check for a new version is the test's own work on the message thread: the download starts after
                // it.
                std::unique_ptr<cmn::LatestVersionChecker> checker;

                if (row.job == Job::download)
                {
                    checker = std::make_unique<cmn::LatestVersionChecker> (server.getUrl ("/update.json"),
                                                                           cmn::Version ("4.3.1"));
                    ASSERT_TRUE (checker->checkAndWait (5000));
                    ASSERT_EQ (checker->getDownloadAddress(), server.getUrl (downloadPath));
                }

                const auto tokenBefore = forum->getAccessToken();
                const auto userBefore = forum->getUserName();
                bool ended = false;
                JobStopWatch watch;

                if (row.job == Job::signIn)
                {
                    stopForumRequest (watch, "Authentication...", ended,
                                      [&] { return forum->userAuthentication ("picker", "typed", {}); });
                }
                else if (row.job == Job::share)
                {
                    dori::KivUploadPatchData patch;
                    patch.title = "Crunch";
                    patch.patchFileName = "crunch.v3ip";
                    patch.patchFileData.append ("patch", 5);
                    stopForumRequest (watch, "Share patch...", ended, [&] { return forum->uploadPatch (patch); });
                }
                else
                {
                    auto downloader = std::make_unique<cmn::LatestVersionDownloader> (*checker);
                    downloader->setTargetFolder (desktop);
                    downloader->launchThread();
                    test::pumpMessages (300);
                    const juce::String title ("Downloading New Version");
                    ended = watch.stopAndWait (
                        row.stop, title, [] {}, [&] { return JobStopWatch::findWindow (title) == nullptr; });
                    test::pumpMessages (50);
                    EXPECT_FALSE (downloader->isThreadRunning());
                }

                // The late answer comes now, after the stop.
                *stopped = true;
                watch.finish (tally, timing);
                timing.measured ("the job took to end once asked to stop", watch.getStopTime(), 1000);
                EXPECT_TRUE (ended) << "the job ended";

                // Once the late answer has come too, nothing the stopped request would have stored is.
                for (int look = 0; look < 2; ++look)
                {
                    if (look == 1)
                        test::pumpMessages (2500);

                    if (row.job == Job::signIn)
                    {
                        EXPECT_EQ (forum->getAccessToken(), tokenBefore) << "the session changed";
                        EXPECT_EQ (forum->getUserName(), userBefore) << "the session changed";
                    }

                    EXPECT_TRUE (opener.getOpened().isEmpty()) << opener.getOpened().joinIntoString (", ");
                    EXPECT_TRUE (desktop.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
                        << "a stopped download left a file";
                }

                if (row.job == Job::share)
                    forum->signOut();
            });
    }

    std::cout << tally.text() << "\n";
}

// A server that goes down half-way through the download, before anyone asks it to stop: the framework's read ends
// as it ends a whole body, and only the length the server announced tells what came was not all of it.
TEST_F (NetworkJobStop, ADownloadTheServerCutsShortSavesNoFileAndSaysItFailed)
{
    test::RecordedUrlOpener opener;
    misbehaveAt (downloadPath, Server::dropped (juce::String::repeatedString ("0123456789", 2000), 0));
    const cmn::Version running ("4.3.1");
    cmn::LatestVersionChecker checker (server.getUrl ("/update.json"), running);
    ASSERT_TRUE (checker.checkAndWait (5000));

    cmn::LatestVersionDownloader downloader (checker);
    downloader.setTargetFolder (desktop);
    downloader.run();

    EXPECT_EQ (downloader.getResult().getErrorMessage(), "Failed to download from: " + server.getUrl (downloadPath));
    EXPECT_TRUE (desktop.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
        << "a download cut short was saved";
    EXPECT_TRUE (opener.getOpened().isEmpty()) << opener.getOpened().joinIntoString (", ");
}

} // namespace

// A server that sends more than the new version's stated size, announced or not, or announces more than any download
// may have: the body is held in memory until it is whole, so the reading stops at the bound, and nothing is saved.
TEST (LatestVersionDownloadBounds, ADownloadLargerThanItsStatedSizeStopsThereSavesNoFileAndSaysWhy)
{
    ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
    constexpr juce::int64 endless = 300 * 1024 * 1024;
    const auto ceiling = cmn::LatestVersionDownloader::largestDownload;

    struct Row
    {
        const char* what;
        juce::int64 stated; // 0: the update document states no size
        Server::Answer answer;
        juce::int64 bound;
    };

    const Row rows[] = {
        { "300 MB sent without a length, 20,000 bytes stated", 20000, Server::huge (endless, false), 20000 },
        { "a length of 300 MB announced, 20,000 bytes stated", 20000, Server::huge (endless, true), 20000 },
        { "a length beyond any download announced, no size stated", 0, Server::huge (ceiling + 1, true), ceiling },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const juce::String path ("/files/corvane-vora_9.0.0_amd64.deb");
        std::unique_ptr<Server> server;
        server = std::make_unique<Server> (
            [&row, &server, &path] (const Server::Request& request)
            {
                if (request.path.startsWith ("/update.json"))
                    return Server::json (
                        R"({"Linux": {"version": "9.0.0", "url": ")" + server->getUrl (path) + "\"" +
                        (row.stated > 0 ? ", \"size\": " + juce::String (row.stated) : juce::String()) + "}}");

                return row.answer;
            });
        ASSERT_TRUE (server->isListening());

        test::RecordedUrlOpener opener;
        const auto desktop = juce::File::createTempFile ("desktop");
        ASSERT_TRUE (desktop.createDirectory().wasOk());
        cmn::LatestVersionChecker checker (server->getUrl ("/update.json"), cmn::Version ("4.3.1"));
        ASSERT_TRUE (checker.checkAndWait (5000));
        ASSERT_EQ (checker.getDownloadSize(), row.stated);

        cmn::LatestVersionDownloader downloader (checker);
        downloader.setTargetFolder (desktop);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        downloader.run();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        const auto sent = server->getBodyBytesSent();
        server.reset();
        std::cout << row.what << ": " << downloader.getResult().getErrorMessage() << "; the server sent " << sent / 1024
                  << " kB in " << seconds << " s" << std::endl;

        EXPECT_EQ (downloader.getResult().getErrorMessage(),
                   "Failed to download from: " + juce::URL (checker.getDownloadAddress()).toString (true) +
                       " (it is larger than the " + juce::String (row.bound) + " bytes " +
                       (row.stated > 0 ? "the update server stated for it)" : "a download may have)"));
        // What the connection's buffers take beyond what was read, and no more.
        EXPECT_LT (sent, row.bound + 16 * 1024 * 1024) << "bytes the server could send";
        EXPECT_TRUE (desktop.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
            << "a refused download was saved";
        EXPECT_TRUE (opener.getOpened().isEmpty()) << opener.getOpened().joinIntoString (", ");
        desktop.deleteRecursively();
    }
}
