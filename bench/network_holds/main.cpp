// How long the message thread is held by the forum client when the forum misbehaves, on 127.0.0.1: a server that
// answers 5 s late, one that trickles its reply at 300 bytes a second, one that reads the request and says
// nothing, and one that sends 256 MiB without announcing it. For each, 20 runs (-n to change) of:
//
//  (a) cancelling a sign-in: the longest wait of a message posted from another thread, from the progress
//      window's close to userAuthentication returning (the framework's window looks for its close on a
//      100 ms timer, but dispatches messages meanwhile: only a wait of a message is a hold); a sign-in whose
//      reply is refused before the cancel comes (the huge one) gives the longest wait of the whole sign-in;
//  (b) closing after a cancelled sign-in: destroying the device manager, and with it the forum manager, while
//      the cancelled request still waits on the server;
//  (c) leaving a download: the online browser's download asked to stop while the attachment (reached through
//      the attachment_data redirect) is on its way, stopped as the browser stops it: the exit request, and
//      the thread left to end alone.
//
// Each line gives the median and the worst hold. The goal is 100 ms at most everywhere.
//
//   corvane-bench-network-holds [-n runs]
//
// It opens the sign-in's progress window: run it under Xvfb (tests/support/with-xvfb.sh does).
#include "editor/online/KivForumManager.h"
#include "editor/online/KivForumRequests.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/StandInDeviceManager.h"
#include "tests/support/net/HostileHttpServer.h"

#include "bench/support/WindowBench.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Server = test::HostileHttpServer;

const juce::String authReply (R"({"user_id": 42, "access_token": "at-1", "refresh_token": "rt-1"})");
const juce::String threadReply (R"({"thread": {"thread_title": "Crunch", "links": {"permalink": ""},
                                   "first_post": {"attachments": [{"attachment_id": 7, "filename": "crunch.v3ip"}]}}})");

class V3iStandIn : public test::StandInDevice
{
public:
    using test::StandInDevice::StandInDevice;
    juce::StringArray getCompatibleModelCodes() const override { return { "v3ip" }; }
};

class V3iManager : public test::StandInDeviceManager
{
public:
    V3iManager() { currentDevice = std::make_shared<V3iStandIn> (this, "V3i"); }
};

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

struct Figures
{
    std::vector<double> samples;

    void print (const char* what, const char* kind) const
    {
        auto sorted = samples;
        std::sort (sorted.begin(), sorted.end());
        std::printf ("%-8s  %-34s  median %7.1f ms   worst %7.1f ms\n", kind, what, sorted[sorted.size() / 2],
                     sorted.back());
    }
};

class DownloadThread : public juce::Thread
{
public:
    explicit DownloadThread (std::shared_ptr<dori::KivForumManager::WorkerGate> gateToUse)
        : juce::Thread ("Download under bench")
        , gate (std::move (gateToUse))
    {
    }

    ~DownloadThread() override { stopThread (-1); }

    void run() override
    {
        juce::String title;
        dori::KivAttachmentList attachments;
        dori::KivForumRequests::downloadThreadPatch (gate, this, 9, title, attachments);
    }

    std::shared_ptr<dori::KivForumManager::WorkerGate> gate;
};
} // namespace

int main (int argc, char* argv[])
{
    int runs = 20;

    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "-n" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-n runs]\n", argv[0]);
            return 2;
        }
    }

    const auto home = bench::useThrowAwayHome();
    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);

    const juce::ScopedJuceInitialiser_GUI framework;
    juce::CriticalSection lock;
    juce::String hostileAction;
    Server::Answer hostileAnswer;

    Server server (
        [&] (const Server::Request& request)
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
                return Server::json (R"({"user": {"user_id": 42, "username": "Picker"}})");

            if (action == "thread_info")
                return Server::json (threadReply);

            return Server::json (R"({"errors": ["unknown"]})");
        });

    if (! server.isListening())
    {
        std::fprintf (stderr, "the server could not listen\n");
        return 1;
    }

    setenv ("CORVANE_FORUM_URL", server.getUrl ("").toRawUTF8(), 1);

    struct Case
    {
        const char* name;
        Server::Answer answer;
    };

    const juce::String padding = juce::String::repeatedString (" ", 20000);
    const Case cases[] = { { "slow", Server::slow (authReply, 5000) },
                           { "trickle", Server::trickle (authReply + padding, 300) },
                           { "silent", Server::silence() },
                           { "huge", Server::huge (256 * 1024 * 1024, false) } };

    std::vector<std::unique_ptr<DownloadThread>> leftovers;

    for (const auto& c : cases)
    {
        Figures cancel, refused, close, leave;

        for (int run = 0; run < runs; ++run)
        {
            {
                const juce::ScopedLock sl (lock);
                hostileAction = "auth";
                hostileAnswer = c.answer;
            }

            auto manager = std::make_shared<V3iManager>();
            auto* forum = manager->getForumManager();
            forum->deviceOpened();

            bool cancelled = false;
            test::MessageThreadHoldMeter meter;
            juce::Timer::callAfterDelay (300,
                                         [&cancelled, &meter]
                                         {
                                             if (auto* window = test::findAlert ("Authentication..."))
                                             {
                                                 cancelled = true;
                                                 meter.reset();
                                                 window->exitModalState (0);
                                             }
                                         });
            forum->userAuthentication ("picker", "typed", {});

            // A reply larger than any is refused before the cancel comes: its hold is the whole sign-in's.
            (cancelled ? cancel : refused).samples.push_back (meter.getLongestHoldMs());

            const auto closing = now();
            manager.reset();
            close.samples.push_back (now() - closing);

            // The download: signed in at once, then the attachment misbehaves.
            {
                const juce::ScopedLock sl (lock);
                hostileAction = "attachment";
                hostileAnswer = c.answer;
            }

            manager = std::make_shared<V3iManager>();
            forum = manager->getForumManager();
            forum->deviceOpened();
            auto download = std::make_unique<DownloadThread> (forum->getWorkerGate());
            download->startThread();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

            const auto leaving = now();
            download->signalThreadShouldExit();

            if (download->isThreadRunning())
                leftovers.push_back (std::move (download));

            leave.samples.push_back (now() - leaving);
            download.reset();
            manager.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        if (! cancel.samples.empty())
            cancel.print ("cancelling a sign-in", c.name);

        if (! refused.samples.empty())
            refused.print ("a sign-in ended before the cancel", c.name);

        close.print ("closing after a cancelled sign-in", c.name);
        leave.print ("leaving a download", c.name);
        std::fflush (stdout);
    }

    leftovers.clear();
    return 0;
}
