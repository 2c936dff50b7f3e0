// The online browser in the program's main window, on a virtual V3i (firmware "2.20") and the forum stand-in on
// 127.0.0.1, with the framework's real web view (WebKitGTK):
//
//  (b) entering and leaving online mode 20 times, as "Shared patches repository" (10037, after signing in) and
//      "Editor" (10000) do: per entry, from the command to the slide finished and the first page (the model's
//      patch list) finished loading, with the wait cursor gone; per exit, from the command to the slide finished
//      and the browser released. The process's resident memory (VmRSS) before entry 1, after entry 1, after
//      exit 1 and after exit 20, and after every exit the process's descendants (the web view's process, a fork
//      of this one, and WebKit's under it), counted through /proc's parent links the moment the exit finished;
//      besides, whether any process that was a descendant while online is still alive anywhere (one orphaned to
//      init would not be a descendant any more). Runs first, so that entry 1 is the process's first browser;
//  (a) from a thread page finished loading (the message pass in which KivOnlineBrowser::pageFinishedLoading ran,
//      seen by its loaded page count) to the caption "Patch:  TITLE" (the pass that set it), for threads whose
//      attachment is the patch the program exports from the pedal's cell 5; two threads alternate, so that the
//      thread id changes each time. The stand-in's own time (from a request read whole to its reply about to
//      leave, its request listener included) for thread_info and attachment_data is subtracted; the stretches
//      between are shown too. The framework's web stream waits 100 ms before its first connect, whatever the
//      server: two requests make a floor of about 200 ms that is the framework's, not the browser's.
//
//   corvane-bench-online-browser [-n thread pages] [-e entries]
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.
//
// Figures (Release, Xvfb, an 8-core machine shared with other builds at a load of about 5; -n 40 -e 20; three runs):
//  (a) finished loading to the caption, less the stand-in's time: median 507 / 512 / 508 ms, 90th 510 / 526 /
//      514 ms. Nearly all of it is five requests at 100 ms each: the download signs in again first
//      (auth_refresh, user_info, the avatar), then asks thread_info and attachment_data, one after the other,
//      and each waits the framework's 100 ms before its connect. Beyond those waits: median 12 / 8 ms, 90th
//      22 / 14 ms (runs 2 and 3); from attachment_data's reply to the patch offered 3-4 ms; the pass that ran
//      pageFinishedLoading 0.2-0.5 ms. The stand-in's own time subtracted: 1.1-1.4 ms. Now and then WebKit
//      asks for the thread page again after it has finished (3 of 40 in run 2); that request's server time is
//      subtracted too.
//  (b) entry, command to the first page shown: median 850 / 872 / 848 ms, max 915 / 1041 / 1458 ms; of it the
//      command's own call (the browser made, the web view's process forked) median 349 / 380 / 397 ms, and the
//      slide finished at 766 / 805 / 797 ms. Exit, command to the browser released: median 423 / 425 / 425 ms
//      (the 300 ms slide, then the framework's 100 ms sleeps while it waits for the web view's process to
//      leave). VmRSS: before entry 1 156 MB, after entry 1 198 MB, after exit 1 208 MB, after exit 20 228 / 231
//      / 237 MB: it rises over the first four or five exits, then stays between 225 and 239 MB. Descendants
//      while online: 3 (the fork, WebKit's network and web processes); the moment each exit finished: 0 after
//      all 20 exits of every run, and none of the processes seen while online was alive anywhere afterwards.
//  Of 18 runs (these three and shorter ones), two ended with status 1 after printing every figure, with nothing
//  on stderr, and one hung before its first figures; neither is explained yet. The teardown's crash report and
//  the report of an exit() before main returns (Xlib's way out when the display's connection breaks) were added
//  after the two, and have not met such an end since.

#include "common/app/SysErrorHandler.h"
#include "common/base/UrlOpener.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivDevice.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/online/KivUploadPatchData.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/wiring/KivWiring.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/support/ProcessTree.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/PedalWindowProgram.h"
#include "bench/support/WindowBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <unistd.h>

namespace
{

using bench::now;
using bench::percentile;
using bench::runUntil;

constexpr const char* userName = "demo";
constexpr const char* password = "demo";
constexpr const char* firstTitle = "Edge of breakup";
constexpr const char* secondTitle = "Edge of breakup, live";
constexpr int startCell = 1;
// The framework's web stream sleeps this long before its first connect (libcurl has no socket to wait on yet).
constexpr double frameworkWaitMs = 100.0;

void printRow (const char* label, const std::vector<double>& values)
{
    bench::printTimingRow (label, values, 66, 0.9);
}

void printHeader (const juce::String& title)
{
    bench::printTimingHeader (title, 66, "90th");
}

/** One pass of the message loop without waiting; answers whether it ran anything. */
bool step()
{
    return juce::dispatchNextMessageOnSystemQueue (true);
}

//==============================================================================
// The process and its descendants, from /proc.

double residentMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;

    return 0.0;
}

using test::ProcessTree;

std::vector<ProcessTree::Process> descendants()
{
    return ProcessTree::descendantsOf (getpid());
}

/** Of these processes, those still alive (the same pid and start), wherever their parent is now. */
std::vector<ProcessTree::Process> stillAlive (const std::vector<ProcessTree::Process>& processes)
{
    std::vector<ProcessTree::Process> alive;

    for (const auto& process : processes)
        if (! ProcessTree::hasEnded (process))
            alive.push_back (process);

    return alive;
}

juce::String describe (const std::vector<ProcessTree::Process>& processes)
{
    juce::StringArray names;

    for (const auto& process : processes)
        names.add (process.name + (process.state == 'Z' ? " (zombie)" : ""));

    return names.joinIntoString (", ");
}

//==============================================================================

/** The program with its main window on a virtual V3i holding the shared patch in cell 5, signed in to the
    stand-in, which has two threads with that patch as the program exports it.
*/
class Program : public bench::PedalWindowProgram
{
public:
    explicit Program (test::ForumStandIn& s)
        : PedalWindowProgram (test::SharedV3iPatch::model, test::SharedV3iPatch::firmware,
                              [] (dori::VirtualZxNPedal& newPedal)
                              {
                                  return test::SharedV3iPatch::putOnPedal (newPedal)
                                             ? juce::String()
                                             : juce::String ("the shared patch could not be put on the pedal");
                              })
        , standIn (s)
    {
        if (error.isNotEmpty())
            return;

        forum = manager->getForumManager();

        if (forum == nullptr)
        {
            error = "no forum manager";
            return;
        }

        // The threads' attachment is the patch as the program itself exports it for sharing.
        if (! selectOnPedal (test::SharedV3iPatch::cell))
        {
            error = "cell 5 never became current";
            return;
        }

        dori::KivUploadPatchData data;

        if (const auto failed = data.fillFromDevice (device.get()); failed.isNotEmpty())
        {
            error = "fillFromDevice: " + failed;
            return;
        }

        firstThread = standIn.addThread (firstTitle, data.patchFileName, data.patchFileData, data.shareId);
        secondThread = standIn.addThread (secondTitle, data.patchFileName, data.patchFileData, data.shareId);
        patchFileSize = (int)data.patchFileData.getSize();

        if (! selectOnPedal (startCell))
        {
            error = "the start cell never became current";
            return;
        }

        if (forum->userAuthentication (userName, password, {}).isNotEmpty() || forum->getRefreshToken().isEmpty())
        {
            error = "the sign-in failed";
            return;
        }

        forum->setSignedIn (true);
    }

    bool selectOnPedal (int cell)
    {
        return pedal->sendFootswitchSelection (cell) &&
               runUntil ([&] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 20000);
    }

    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    dori::KivOnlineBrowser* browser() const { return view->getOnlineBrowser(); }

    bool onlineAndLoaded() const
    {
        auto* shown = browser();
        return client->isOnlineModeShown() && ! view->isSwitchingMode() && shown != nullptr &&
               shown->getLoadedPageCount() > 0 && ! shown->hasWaitCursor();
    }

    bool backInTheEditor() const
    {
        return client->isEditorModeShown() && ! view->isSwitchingMode() && browser() == nullptr;
    }

    test::ForumStandIn& standIn;
    dori::KivForumManager* forum = nullptr;
    int firstThread = 0, secondThread = 0, patchFileSize = 0;
};

//==============================================================================
// (b)

void measureEntries (Program& program, int entries)
{
    std::vector<double> toCommandDone, toSlideDone, toPage, whole, exitWhole, exitCommand, settleToNone;
    std::vector<int> atExit, orphans, online;
    juce::StringArray rssPerExit;
    double rssBefore = residentMegabytes(), rssEntry1 = 0, rssExit1 = 0, rssLast = 0;
    juce::String namesOnline, leftOver;
    int failed = 0;

    for (int e = 1; e <= entries; ++e)
    {
        const auto start = now();

        if (! program.perform (dori::KivClientWnd::sharedPatchesCmd))
        {
            std::fprintf (stderr, "(b) entry %d: 10037 was not carried out\n", e);
            ++failed;
            break;
        }

        const auto commandDone = now();
        double slideDone = 0, pageDone = 0;
        auto* shown = program.browser();

        while (now() - start < 60000.0 && ! program.onlineAndLoaded())
        {
            step();
            const auto t = now();

            if (slideDone == 0 && program.client->isOnlineModeShown() && ! program.view->isSwitchingMode())
                slideDone = t;

            if (pageDone == 0 && shown != nullptr && shown->getLoadedPageCount() > 0 && ! shown->hasWaitCursor())
                pageDone = t;
        }

        if (! program.onlineAndLoaded())
        {
            std::fprintf (stderr, "(b) entry %d: the browser never showed its first page\n", e);
            ++failed;
            break;
        }

        const auto shownAt = now();
        toCommandDone.push_back (commandDone - start);
        toSlideDone.push_back ((slideDone != 0 ? slideDone : shownAt) - start);
        toPage.push_back ((pageDone != 0 ? pageDone : shownAt) - start);
        whole.push_back (shownAt - start);

        if (e == 1)
            rssEntry1 = residentMegabytes();

        const auto whileOnline = descendants();
        online.push_back ((int)whileOnline.size());

        if (e == 1)
            namesOnline = describe (whileOnline);

        // As a guitarist would stay a moment: the browser's delayed layout and the online guide's offer run.
        runUntil ([] { return false; }, juce::jmax (0.0, 1000.0 - (now() - start)));

        const auto exitStart = now();

        if (! program.perform (dori::KivClientWnd::editorModeCmd))
        {
            std::fprintf (stderr, "(b) exit %d: 10000 was not carried out\n", e);
            ++failed;
            break;
        }

        exitCommand.push_back (now() - exitStart);

        while (now() - exitStart < 60000.0 && ! program.backInTheEditor())
            step();

        if (! program.backInTheEditor())
        {
            std::fprintf (stderr, "(b) exit %d: the editor never came back\n", e);
            ++failed;
            break;
        }

        exitWhole.push_back (now() - exitStart);
        const auto left = descendants();
        atExit.push_back ((int)left.size());

        if (! left.empty())
            leftOver << "exit " << e << ": " << describe (left) << "; ";

        // How long until none is left, should one be.
        const auto settleStart = now();
        runUntil ([] { return descendants().empty(); }, 5000);
        settleToNone.push_back (descendants().empty() ? now() - settleStart : -1.0);

        const auto orphaned = stillAlive (whileOnline);
        orphans.push_back ((int)orphaned.size());

        if (! orphaned.empty())
            leftOver << "exit " << e << " (alive elsewhere): " << describe (orphaned) << "; ";

        if (e == 1)
            rssExit1 = residentMegabytes();

        rssLast = residentMegabytes();
        rssPerExit.add (juce::String (rssLast, 1));
    }

    const auto join = [] (const std::vector<int>& counts)
    {
        juce::StringArray text;

        for (const auto count : counts)
            text.add (juce::String (count));

        return text.joinIntoString (" ");
    };

    printHeader ("(b) online mode entered (10037) and left (10000) " + juce::String ((int)whole.size()) + " times");
    printRow ("entry: command to the first page shown (slide done, page loaded)", whole);
    printRow ("  the command's own call (browser and web view process made)", toCommandDone);
    printRow ("  command to the slide finished", toSlideDone);
    printRow ("  command to the first page loaded, wait cursor gone", toPage);
    printRow ("exit: command to the slide finished and the browser released", exitWhole);
    printRow ("  the command's own call", exitCommand);
    std::printf ("entry: median %.1f ms, max %.1f ms\n", percentile (whole, 0.5), percentile (whole, 1.0));
    std::printf ("VmRSS: before entry 1 %.1f MB, after entry 1 %.1f MB, after exit 1 %.1f MB, after exit %d %.1f MB\n",
                 rssBefore, rssEntry1, rssExit1, (int)exitWhole.size(), rssLast);
    std::printf ("VmRSS after each exit, MB: %s\n", rssPerExit.joinIntoString (" ").toRawUTF8());
    std::printf ("descendants while online (entry 1): %s\n", namesOnline.toRawUTF8());
    std::printf ("descendants while online, per entry:       %s\n", join (online).toRawUTF8());
    std::printf ("descendants the moment each exit finished: %s\n", join (atExit).toRawUTF8());
    std::printf ("of those online, alive anywhere after it:  %s\n", join (orphans).toRawUTF8());

    if (leftOver.isNotEmpty())
        std::printf ("left over: %s\n", leftOver.toRawUTF8());

    std::printf ("%d entries failed\n", failed);
    std::fflush (stdout);
}

//==============================================================================
// (a)

/** What the stand-in saw, on its own thread. */
struct ServerSide
{
    struct Seen
    {
        juce::String what; // the API action, or the path
        double received = 0, replying = 0;
    };

    void reset()
    {
        const juce::ScopedLock sl (lock);
        seen.clear();
    }

    std::vector<Seen> get() const
    {
        const juce::ScopedLock sl (lock);
        return seen;
    }

    void heard (const test::ForumStandIn::Request& request)
    {
        Seen entry;
        if (request.path == test::ForumStandIn::apiPath)
            entry.what = request.getParam ("action");
        else if (request.path.startsWith ("/forums/threads/"))
            entry.what = "the thread page"; // WebKit asks again now and then, after the page has finished
        else if (request.path.contains ("/avatars/"))
            entry.what = "the avatar";
        else
            entry.what = request.path;
        entry.received = request.receivedMs;
        const juce::ScopedLock sl (lock);
        seen.push_back (entry);
        // The reply leaves once this returns.
        seen.back().replying = now();
    }

    mutable juce::CriticalSection lock;
    std::vector<Seen> seen;
};

void measureThreadPages (Program& program, int pages)
{
    auto& standIn = program.standIn;
    ServerSide server;
    standIn.setRequestListener ([&server] (const test::ForumStandIn::Request& request, const test::ForumStandIn::Reply&)
                                { server.heard (request); });

    if (! program.perform (dori::KivClientWnd::sharedPatchesCmd) ||
        ! runUntil ([&] { return program.onlineAndLoaded(); }, 60000))
    {
        std::fprintf (stderr, "(a) the browser never showed its first page\n");
        standIn.setRequestListener ({});
        return;
    }

    auto* shown = program.browser();
    std::vector<double> whole, serverTime, finishedPass, raw, beyondWaits;
    // The stretches between: from the page finished (or a reply leaving) to the next request read whole at the
    // stand-in, and from the last reply to the caption, in the order first seen.
    juce::StringArray stretchNames;
    std::map<juce::String, std::vector<double>> stretches;
    std::map<juce::String, int> requestCounts;
    int failed = 0, odd = 0;
    constexpr int warm = 4;

    for (int i = 0; i < pages + warm; ++i)
    {
        const auto first = i % 2 == 0;
        const auto id = first ? program.firstThread : program.secondThread;
        const juce::String title (first ? firstTitle : secondTitle);
        const auto address = standIn.getPermalink (id);
        const auto expected = "Patch:  " + title;
        const auto before = shown->getLoadedPageCount();

        server.reset();
        shown->getWebView().goToURL (address);

        double finishedAt = 0, finishedEnd = 0, captionAt = 0;
        int idAtFinish = -2;
        const auto start = now();

        while (now() - start < 30000.0)
        {
            const auto passStart = now();
            step();
            const auto passEnd = now();

            if (finishedAt == 0 && shown->getLoadedPageCount() > before)
            {
                finishedAt = passStart;
                finishedEnd = passEnd;
                idAtFinish = shown->getThreadId();
            }

            if (finishedAt != 0 && shown->getCaption() == expected)
            {
                captionAt = passEnd;
                break;
            }
        }

        if (captionAt == 0)
        {
            ++failed;
            std::fprintf (stderr, "(a) page %d: caption \"%s\"\n", i, shown->getCaption().toRawUTF8());
            continue;
        }

        // The stand-in's replies have left by now; whatever it served in the stretch counts as its time.
        std::vector<ServerSide::Seen> inStretch;

        for (const auto& entry : server.get())
            if (entry.replying >= finishedAt && entry.received <= captionAt)
                inStretch.push_back (entry);

        const auto asked = [&] (const char* action) {
            return std::any_of (inStretch.begin(), inStretch.end(),
                                [action] (const auto& e) { return e.what == action; });
        };

        if (! asked ("thread_info") || ! asked ("attachment_data") || idAtFinish != id)
        {
            ++odd;
            continue;
        }

        if (i < warm)
            continue;

        auto serverMs = 0.0;
        auto last = finishedAt;
        juce::String lastName ("finished loading");

        const auto note = [&] (const juce::String& name, double value)
        {
            stretchNames.addIfNotAlreadyThere (name);
            stretches[name].push_back (value);
        };

        for (const auto& entry : inStretch)
        {
            serverMs += entry.replying - entry.received;
            ++requestCounts[entry.what];
            note ("  " + lastName + " to " + entry.what + " read whole", entry.received - last);
            last = entry.replying;
            lastName = entry.what + "'s reply";
        }

        note ("  " + lastName + " to the caption set (patch read, offered)", captionAt - last);
        raw.push_back (captionAt - finishedAt);
        whole.push_back (captionAt - finishedAt - serverMs);
        beyondWaits.push_back (captionAt - finishedAt - serverMs - frameworkWaitMs * (double)inStretch.size());
        serverTime.push_back (serverMs);
        finishedPass.push_back (finishedEnd - finishedAt);
    }

    printHeader ("(a) thread page finished loading to \"Patch:  TITLE\", two threads alternating (patch file " +
                 juce::String (program.patchFileSize) + " bytes)");
    printRow ("finished loading to the caption, less the stand-in's time", whole);
    printRow ("  the same with the stand-in's time", raw);
    printRow ("  less 100 ms a request (the framework's wait before it connects)", beyondWaits);
    printRow ("  the pass that ran pageFinishedLoading (download started)", finishedPass);

    for (const auto& name : stretchNames)
        printRow (name.toRawUTF8(), stretches[name]);

    printRow ("the stand-in's time subtracted (read whole to reply leaving)", serverTime);
    std::printf ("finished loading to the caption, less the stand-in's time: median %.2f ms, 90th %.2f ms\n",
                 percentile (whole, 0.5), percentile (whole, 0.9));

    juce::StringArray counted;

    for (const auto& [what, count] : requestCounts)
        counted.add (what + " " + juce::String (count));

    std::printf ("requests at the stand-in in the timed stretches: %s\n", counted.joinIntoString (", ").toRawUTF8());
    std::printf ("%d pages failed, %d without thread_info and attachment_data or with another thread id\n", failed,
                 odd);
    std::fflush (stdout);

    standIn.setRequestListener ({});
    program.perform (dori::KivClientWnd::editorModeCmd);
    runUntil ([&] { return program.backInTheEditor(); }, 60000);
}

} // namespace

// Set when main returns: an exit() before it (Xlib ends the process with 1 when the connection to the display
// breaks, after the framework's handler has said nothing) is reported with where it came from.
bool mainReturned = false;

int main (int argc, char* argv[])
{
    // The web view's process is a fork of this one; its start is the framework's.
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::JUCEApplicationBase::main (argc, (const char**)argv);

    cmn::SysErrorHandler::ignoreBrokenPipes();
    static const auto benchPid = getpid();
    std::atexit (
        []
        {
            if (! mainReturned && getpid() == benchPid)
                std::fprintf (stderr, "the process was ended by exit() before main returned:\n%s\n",
                              juce::SystemStats::getStackBacktrace().toRawUTF8());
        });

    int pages = 40, entries = 20;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-n" && i + 1 < argc)
            pages = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-e" && i + 1 < argc)
            entries = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-n thread pages] [-e entries]\n", argv[0]);
            return 2;
        }
    }

    // WebKit writes under ~/.cache and ~/.local/share: a home of this run's own.
    const auto home = bench::useThrowAwayHome();
    const auto temporary = home.getChildFile ("tmp");
    temporary.createDirectory();
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        test::ForumStandIn standIn;

        if (! standIn.isListening())
        {
            std::fprintf (stderr, "the forum stand-in could not listen\n");
            return 1;
        }

        standIn.addUser (userName, password);
        setenv ("CORVANE_FORUM_URL", standIn.getBaseUrl().toRawUTF8(), 1);

        // A page that asks for a new window would open the desktop's browser.
        const auto previousOpener = cmn::UrlOpener::setFunction ([] (const juce::URL&) { return true; });

        {
            Program program (standIn);

            if (program.error.isNotEmpty())
            {
                std::fprintf (stderr, "%s\n", program.error.toRawUTF8());
                result = 1;
            }
            else
            {
                measureEntries (program, entries);
                measureThreadPages (program, pages);

                // The program's crash handler ends the process with 1 and says nothing once the program is gone;
                // a crash in the teardown should be seen.
                juce::SystemStats::setApplicationCrashHandler (
                    [] (void*)
                    {
                        std::fprintf (stderr, "crashed in the teardown:\n%s\n",
                                      juce::SystemStats::getStackBacktrace().toRawUTF8());
                        std::fflush (stderr);
                        _exit (3);
                    });
            }
        }

        cmn::UrlOpener::setFunction (previousOpener);
    }

    home.deleteRecursively();
    mainReturned = true;
    return result;
}
