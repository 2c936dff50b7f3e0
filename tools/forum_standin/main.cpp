// Serves the forum web service's stand-in on 127.0.0.1 until SIGTERM or SIGINT, with one account, so that
// the program can sign in, share a patch and browse shared ones on a machine that has no forum to talk to:
//
//     corvane-forum-standin [--port N] [--user NAME] [--password PASS] [--demo-pedals PEDALS]
//
// The port defaults to 0, any free one. PEDALS is written as CORVANE_VIRTUAL_PEDALS is ("R1ad:1.30,V3i:2.20"):
// for each pedal the forum starts with threads of patches for it (see test::DemoThreads); an entry the program
// would skip is skipped with a line on standard error. The first line on standard output is the base address
// ("http://127.0.0.1:<port>", what CORVANE_FORUM_URL names); standard error gets one line per request,
// without the values of passwords and tokens.

#include "editor/wiring/KivWiring.h"
#include "tools/forum_standin/DemoThreads.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>
#include <mutex>
#include <pthread.h>

namespace
{
int usage (const char* problem)
{
    std::cerr << "corvane-forum-standin: " << problem << "\n"
              << "usage: corvane-forum-standin [--port N] [--user NAME] [--password PASS] [--demo-pedals PEDALS]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    int port = 0;
    juce::String user ("demo"), password ("demo"), demoPedals;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);

        if (option != "--port" && option != "--user" && option != "--password" && option != "--demo-pedals")
            return usage ("unknown argument");

        if (i + 1 >= argc)
            return usage ("an option lacks its value");

        const juce::String value (juce::CharPointer_UTF8 (argv[++i]));

        if (option == "--port")
        {
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 5 ||
                value.getIntValue() > 65535)
                return usage ("the port is a number from 0 to 65535");

            port = value.getIntValue();
        }
        else if (option == "--demo-pedals")
        {
            demoPedals = value; // may be empty: no pedal, no threads
        }
        else if (value.isEmpty())
        {
            return usage ("the user name and password may not be empty");
        }
        else
        {
            (option == "--user" ? user : password) = value;
        }
    }

    // The signals are taken by sigwait below; blocked before any thread starts, so that every thread inherits
    // the mask and none of them is interrupted. A shell starts background jobs with SIGINT ignored: undone.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGTERM);
    std::signal (SIGINT, SIG_DFL);
    std::signal (SIGTERM, SIG_DFL);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);

    test::ForumStandIn standIn (port);

    if (! standIn.isListening())
    {
        std::cerr << "corvane-forum-standin: cannot listen on 127.0.0.1 port " << port << "\n";
        return 1;
    }

    standIn.addUser (user, password);

    juce::StringArray demoProblems;

    if (demoPedals.isNotEmpty())
    {
        // Made before the address is printed, so that whoever waits for it finds the threads there. The patch
        // files come from the program's own device code, which runs with the program's seams only.
        dori::KivWiring::install();
        const juce::ScopedJuceInitialiser_GUI framework;
        test::DemoThreads::addThreads (standIn, demoPedals, demoProblems);
    }

    std::mutex logLock;
    standIn.setRequestListener (
        [&logLock] (const auto& request, const auto& reply)
        {
            const std::lock_guard<std::mutex> guard (logLock);
            std::cerr << test::ForumStandIn::describe (request, reply) << std::endl;
        });

    std::cout << standIn.getBaseUrl() << std::endl;

    // After the address, which stays the first line even where both streams are read as one.
    for (const auto& problem : demoProblems)
        std::cerr << "corvane-forum-standin: --demo-pedals: " << problem << std::endl;

    int received = 0;
    sigwait (&stopSignals, &received);
    return 0;
}
