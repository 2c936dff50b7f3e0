// The client window's check for a newer version while the reachability site or the update server says nothing or
// answers late, asked for at start-up and by the user: the message thread is never held, what the user hears is what
// a check that waited would have told, nothing comes of an answer later than the check's time, and a quit while the
// check waits neither waits for it nor kills its worker.

#include "common/app/ClientWndBase.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/app/Version.h"
#include "common/base/OnlineUtils.h"
#include "tests/app/TestApp.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/net/HostileHttpServer.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using Server = test::HostileHttpServer;

const juce::String appName ("Corvane Vora");
const juce::String dialogTitle ("A new version of \"Corvane Vora\" is available");
const juce::String upToDateText ("The current version of \"Corvane Vora\" is up to date.");

/** The update server's answer that comes in time, and the one that comes after the check's 3000 ms. */
constexpr int inTimeMs = 1500;
constexpr int lateMs = 4000;

class CheckingClient : public cmn::ClientWndBase
{
public:
    explicit CheckingClient (const juce::String& address)
        : cmn::ClientWndBase (false)
        , updateAddress (address)
    {
    }

    juce::String getLatestVersionURL() override { return updateAddress; }
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override { return nullptr; }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase>) override { return nullptr; }
    void currentDocumentChanged (std::shared_ptr<cmn::DocBase>) override {}
    void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override {}

private:
    const juce::String updateAddress;
};

enum class Turn
{
    silentProbe,  ///< the reachability site takes the request and says nothing
    silentServer, ///< the update server takes the request and says nothing
    newerInTime,  ///< the update server names a newer version, late but within the check's time
    sameInTime,   ///< ... the running version
    newerLate,    ///< ... a newer version, after the check's time
    dropped,      ///< ... half of a newer version's document, then the connection closed
    trickledHead  ///< ... a head that never ends, a line at a time
};

enum class Shown
{
    nothing,
    newVersionDialog,
    upToDate,
    connectionError,
    unreadable
};

struct Row
{
    Turn turn;
    bool userAsked;
    bool quit; ///< the client window goes while the check waits
    Shown shown;
};

std::string describe (const Row& row)
{
    static const char* const turns[] = { "a silent reachability site", "a silent update server",
                                         "a newer version in time",    "the same version in time",
                                         "a newer version too late",   "a connection dropped half-way",
                                         "a head that never ends" };
    return std::string (row.userAsked ? "the user's check" : "the start-up check") + " with " + turns[(int)row.turn] +
           (row.quit ? ", the window closed while it waits" : "");
}

int countDialogs (const juce::String& title)
{
    int count = 0;

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            count += dialog->getName() == title ? 1 : 0;

    return count;
}

/** What is on the screen of the check's outcomes; "several" when more than one box is. */
juce::String whatShows()
{
    juce::StringArray shown;

    for (int i = countDialogs (dialogTitle); --i >= 0;)
        shown.add ("the new version's dialog");

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getName() == appName)
                shown.add ("\"" + test::messageOf (alert) + "\"");

    return shown.joinIntoString (" and ");
}

juce::String expectedText (Shown shown)
{
    switch (shown)
    {
        case Shown::newVersionDialog:
            return "the new version's dialog";
        case Shown::upToDate:
            return "\"" + upToDateText + "\"";
        case Shown::connectionError:
            return "\"" + cmn::OnlineUtils::getConnectionErrorText (false) + "\"";
        case Shown::unreadable:
            return "\"The check for a newer version of \"Corvane Vora\" could not be made: the update server's answer "
                   "could not be read.\"";
        case Shown::nothing:
            break;
    }

    return {};
}

/** Whether a worker of the check still runs, by the name it gives its thread. */
bool aCheckWorkerRuns()
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "VersionCheker")
            return true;

    return false;
}

juce::String runningVersionText()
{
    const auto& running = cmn::Version::current();
    return juce::String (running.major) + "." + juce::String (running.minor) + "." + juce::String (running.build);
}

juce::String documentNaming (const juce::String& version)
{
    return R"({"Linux": {"version": ")" + version +
           R"(", "notes": "Faster patch loading.", "url": "http://127.0.0.1/get", "size": 10}})";
}

class UpdateCheckWait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cmn::OnlineUtils::isCurlAvailable());
        ASSERT_TRUE (probeSite.isListening() && updateServer.isListening());
    }

    void TearDown() override { closeBoxes(); }

    void closeBoxes()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessagesUntil ([] { return whatShows().isEmpty(); }, 3000);
    }

    void serve (Turn turn)
    {
        const juce::ScopedLock sl (lock);
        probeAnswer = turn == Turn::silentProbe ? Server::silence() : Server::json ("ok");
        updateAnswer = turn == Turn::silentServer   ? Server::silence()
                       : turn == Turn::newerInTime  ? Server::slow (documentNaming ("99.0.0"), inTimeMs)
                       : turn == Turn::sameInTime   ? Server::slow (documentNaming (runningVersionText()), inTimeMs)
                       : turn == Turn::dropped      ? Server::dropped (documentNaming ("99.0.0"), 300)
                       : turn == Turn::trickledHead ? Server::trickleHeaders()
                                                    : Server::slow (documentNaming ("99.0.0"), lateMs);
    }

    std::unique_ptr<CheckingClient> makeClient()
    {
        auto client = std::make_unique<CheckingClient> (updateServer.getUrl ("/latest.json"));
        client->initialize();
        return client;
    }

    Server::Answer answerOf (const Server::Answer& answer)
    {
        const juce::ScopedLock sl (lock);
        return answer;
    }

    test::TestApp app;
    juce::CriticalSection lock;
    Server::Answer probeAnswer, updateAnswer;
    Server probeSite{ [this] (const Server::Request&) { return answerOf (probeAnswer); } };
    Server updateServer{ [this] (const Server::Request&) { return answerOf (updateAnswer); } };
    test::ScopedEnvironment probeSites{ "CORVANE_PROBE_URLS", probeSite.getUrl ("/") };
};

} // namespace

TEST_F (UpdateCheckWait, AnUpdateCheckThatWaitsOnTheNetworkHoldsNothingTellsWhatCameInTimeAndEndsAtAQuit)
{
    const std::vector<Row> rows{
        { Turn::silentProbe, false, false, Shown::nothing },
        { Turn::silentProbe, true, false, Shown::connectionError },
        { Turn::silentServer, false, false, Shown::nothing },
        { Turn::silentServer, true, false, Shown::nothing },
        { Turn::newerInTime, false, false, Shown::newVersionDialog },
        { Turn::newerInTime, true, false, Shown::newVersionDialog },
        { Turn::sameInTime, false, false, Shown::nothing },
        { Turn::sameInTime, true, false, Shown::upToDate },
        { Turn::newerLate, false, false, Shown::nothing },
        { Turn::newerLate, true, false, Shown::nothing },
        { Turn::dropped, false, false, Shown::nothing },
        { Turn::dropped, true, false, Shown::unreadable },
        { Turn::trickledHead, true, false, Shown::nothing },
        { Turn::silentProbe, true, true, Shown::nothing },
        { Turn::silentServer, true, true, Shown::nothing },
        { Turn::newerLate, false, true, Shown::nothing },
    };

    test::JobStopWatch::Tally tally;
    double longestQuitMs = 0, longestCheckMs = 0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row));
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                serve (row.turn);
                auto client = makeClient();
                const auto probesBefore = probeSite.getNumRequests();
                const auto requestsBefore = updateServer.getNumRequests();

                test::JobStopWatch watch;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                const auto since = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };
                client->checkForLatestVersion (row.userAsked);

                if (row.quit)
                {
                    // The check waits on the site that says nothing, or on the late server.
                    const auto& waitedOn = row.turn == Turn::silentProbe ? probeSite : updateServer;
                    const auto before = row.turn == Turn::silentProbe ? probesBefore : requestsBefore;
                    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return waitedOn.getNumRequests() > before; }, 3000));
                    test::pumpMessages (300);
                    EXPECT_TRUE (aCheckWorkerRuns());

                    const auto quitStart = juce::Time::getMillisecondCounterHiRes();
                    client.reset();
                    const auto quitMs = juce::Time::getMillisecondCounterHiRes() - quitStart;
                    longestQuitMs = juce::jmax (longestQuitMs, quitMs);
                    timing.measured ("the window's end waited for the check", quitMs, 100.0);
                    const auto stopStart = juce::Time::getMillisecondCounterHiRes();

                    if (test::pumpMessagesUntil ([] { return ! aCheckWorkerRuns(); }, 500))
                        timing.measured ("the worker of the check took to end",
                                         juce::Time::getMillisecondCounterHiRes() - stopStart, 500.0);
                    else
                        timing.timedOut ("the worker of the check took to end", 500.0);
                }
                else
                {
                    // Until the check has ended (or been given up): then the wait cursor is gone.
                    EXPECT_TRUE (test::pumpMessagesUntil ([] { return cmn::ScopedWaitCursor::getCount() == 0; }, 8000))
                        << "the check still holds the wait cursor after " << since() << " ms";
                    longestCheckMs = juce::jmax (longestCheckMs, since());

                    if (row.shown != Shown::nothing)
                        test::pumpMessagesUntil ([] { return whatShows().isNotEmpty(); }, 2000);
                }

                // Nothing more once the late answer has come: no second box, nothing for an answer past its time.
                test::pumpMessages (juce::jmax (200, (int)(lateMs + 500 - since())));
                watch.finish (tally, timing);

                EXPECT_EQ (whatShows(), expectedText (row.shown));
                EXPECT_EQ (cmn::ScopedWaitCursor::getCount(), 0) << "the wait cursor stays";
                EXPECT_FALSE (aCheckWorkerRuns()) << "the worker of a check that has ended or was given up goes on";
                EXPECT_EQ (updateServer.getNumRequests() - requestsBefore, row.turn == Turn::silentProbe ? 0 : 1)
                    << "a check asks the update server once, and only after a site answered";

                client.reset();
                closeBoxes();
            });
    }

    std::cout << tally.text() << "; the longest check took " << (int)longestCheckMs
              << " ms, the longest quit while a check waited " << longestQuitMs << " ms\n";
}

// The start-up check still waits for the late update server when the user asks: the user's request joins it and hears
// its answer, once, and the update server is asked once.
TEST_F (UpdateCheckWait, ARequestWhileACheckRunsJoinsItAndIsAnsweredOnce)
{
    for (const auto turn : { Turn::newerInTime, Turn::sameInTime })
    {
        SCOPED_TRACE (turn == Turn::newerInTime ? "a newer version" : "the same version");
        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                serve (turn);
                auto client = makeClient();
                const auto requestsBefore = updateServer.getNumRequests();

                test::JobStopWatch watch;
                client->checkForLatestVersion (false);
                ASSERT_TRUE (
                    test::pumpMessagesUntil ([&] { return updateServer.getNumRequests() > requestsBefore; }, 3000));
                client->checkForLatestVersion (true);
                client->checkForLatestVersion (false);

                EXPECT_TRUE (test::pumpMessagesUntil ([] { return whatShows().isNotEmpty(); }, 5000));
                test::pumpMessages (inTimeMs + 500);
                test::JobStopWatch::Tally tally;
                watch.finish (tally, timing);

                EXPECT_EQ (whatShows(),
                           expectedText (turn == Turn::newerInTime ? Shown::newVersionDialog : Shown::upToDate));
                EXPECT_EQ (updateServer.getNumRequests() - requestsBefore, 1);
                EXPECT_EQ (cmn::ScopedWaitCursor::getCount(), 0);

                client.reset();
                closeBoxes();
            });
    }
}
