// The message thread during the connectivity check before a sign-in: KivForumManager::requestSession with both
// probe sites on a hostile web site on 127.0.0.1 that answers after 5 s (slow), trickles its header lines
// (trickle), takes the connection and never answers (silent), or sends a 256 MiB body (huge). Per case and
// run: the longest the message thread went without its 1 ms timer from the request until the check's answer
// had been acted on (the waiting sign-in form made usable, or closed for the offline text), the time to that
// answer, and, in runs of their own, how long closing the waiting form in the middle of the check takes.
//
// A site that answers at once ("prompt") comes first, as the reference: its hold is the sign-in form's own
// making and painting, which the other cases add the network to only if the check holds the thread.
//
//   corvane-bench-connection-check [-n runs per case] [-c prompt|slow|trickle|silent|huge]
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.

#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivLoginForm.h"
#include "editor/wiring/KivWiring.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/net/HostileHttpServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/WindowBench.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

using Server = test::HostileHttpServer;

void printRow (const char* label, const std::vector<double>& values)
{
    std::printf ("  %-34s median %9.1f ms   worst %9.1f ms   (%d runs)\n", label, bench::median (values),
                 values.empty() ? 0.0 : *std::max_element (values.begin(), values.end()), (int)values.size());
}

bool measure (dori::KivForumManager& forum, const char* name, const Server::Answer& answer, int runs)
{
    Server site ([&answer] (const Server::Request&) { return answer; });

    if (! site.isListening())
        return false;

    setenv ("CORVANE_PROBE_URLS", (site.getUrl ("/a") + "," + site.getUrl ("/b")).toRawUTF8(), 1);
    std::vector<double> holds, answers, closes, closeHolds;

    for (int i = 0; i < runs; ++i)
    {
        test::MessageThreadHoldMeter gauge;
        const auto start = bench::now();
        forum.requestSession (0);

        if (! bench::runUntil ([&] { return ! forum.isCheckingConnection(); }, 30000))
            return false;

        answers.push_back (bench::now() - start);
        bench::runUntil ([] { return false; }, 100);
        holds.push_back (gauge.getLongestHoldMs());
        forum.closeOpenForm();
        bench::runUntil ([&] { return forum.getOpenForm() == nullptr; }, 2000);
    }

    for (int i = 0; i < runs; ++i)
    {
        test::MessageThreadHoldMeter gauge;
        forum.requestSession (0);
        bench::runUntil ([] { return false; }, 300);
        auto* form = dynamic_cast<dori::KivLoginForm*> (forum.getOpenForm());

        if (form == nullptr || ! forum.isCheckingConnection())
            break; // the check had already answered: nothing to close in its middle

        const auto start = bench::now();
        form->getCancelButton().triggerClick();
        bench::runUntil ([&] { return forum.getOpenForm() == nullptr; }, 2000);
        closes.push_back (bench::now() - start);
        bench::runUntil ([] { return false; }, 100);
        closeHolds.push_back (gauge.getLongestHoldMs());
    }

    std::printf ("%s, reply after %d ms where it replies (%d connections)\n", name, answer.delayMs,
                 site.getNumConnections());
    printRow ("message thread held, check", holds);
    printRow ("request to answer", answers);

    if (! closes.empty())
    {
        printRow ("closing the waiting form", closes);
        printRow ("message thread held, closing", closeHolds);
    }

    std::fflush (stdout);
    return true;
}

} // namespace

int main (int argc, char* argv[])
{
    int runs = 20;
    juce::String only;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-n" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-c" && i + 1 < argc)
            only = argv[++i];
        else
        {
            std::fprintf (stderr, "usage: %s [-n runs per case] [-c slow|trickle|silent|huge]\n", argv[0]);
            return 2;
        }
    }

    // The hostile site writes on after the client has gone.
    std::signal (SIGPIPE, SIG_IGN);
    const auto home = bench::useThrowAwayHome();
    XSetErrorHandler (bench::ignoreXErrors);
    bool ok = true;

    {
        juce::ScopedJuceInitialiser_GUI gui;
        dori::KivWiring::install();
        auto devices = std::make_shared<dori::KivHrdwDeviceManager>();
        auto* forum = devices->getForumManager();

        std::printf ("requestSession with both probe sites hostile; connection time-out %d ms a site\n\n",
                     dori::KivForumManager::connectionTimeoutMs);

        // The reference: a site that answers at once, so that what remains is the sign-in form's own cost.
        const std::pair<const char*, Server::Answer> cases[] = {
            { "prompt", Server::slow ("ok", 0) },
            { "slow", Server::slow ("ok", 5000) },
            { "trickle", Server::trickleHeaders() },
            { "silent", Server::silence() },
            { "huge", Server::huge (256 * 1024 * 1024, true) },
        };

        for (const auto& [name, answer] : cases)
            if (only.isEmpty() || only == name)
                ok = measure (*forum, name, answer, runs) && ok;

        devices.reset();
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
