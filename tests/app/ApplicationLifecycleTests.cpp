#include "common/app/Application.h"
#include "common/app/QuitSignalHandler.h"
#include "common/app/SysErrorHandler.h"
#include "tests/app/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

test::TestApp* theApp = nullptr;

cmn::AppBase* getTheApp()
{
    if (theApp == nullptr)
        theApp = new test::TestApp();
    return theApp;
}

void deleteTheApp()
{
    delete theApp;
    theApp = nullptr;
}

/** The framework makes its application object only in a program it starts itself, which it knows by its
    factory being set; a test that makes one names a factory for as long as the object lives, as such a program
    has. The factory is never called: the test owns its application object.
*/
struct StandaloneApplication
{
    struct Factory
    {
        Factory()
        {
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        }

        ~Factory() { juce::JUCEApplicationBase::createInstance = nullptr; }
    };

    Factory factory;
    cmn::Application application{ { &getTheApp, &deleteTheApp } };
};

/** Runs the body in a forked child and answers the child's exit status (or -signal). */
template<typename Body>
int exitStatusOf (Body body)
{
    const auto pid = fork();
    if (pid == 0)
    {
        body();
        _exit (77);
    }

    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
}

struct CrashReportingApp : test::TestApp
{
    explicit CrashReportingApp (int fd)
        : pipe (fd)
    {
    }
    void handleCrash (const juce::String& os, void*, bool&, juce::String&) override
    {
        const auto text = os.toStdString();
        [[maybe_unused]] auto written = write (pipe, text.data(), text.size());
    }
    int pipe;
};

} // namespace

TEST (CrashHandler, EndsTheProcessWithStatusOneOnAFatalSignal)
{
    EXPECT_EQ (exitStatusOf (
                   []
                   {
                       cmn::SysErrorHandler handler;
                       std::raise (SIGSEGV);
                   }),
               1);
}

TEST (CrashHandler, GivesTheApplicationObjectOneChanceToReact)
{
    int fds[2];
    ASSERT_EQ (pipe (fds), 0);

    const auto status = exitStatusOf (
        [&]
        {
            close (fds[0]);
            CrashReportingApp app (fds[1]);
            std::raise (SIGABRT);
        });
    close (fds[1]);

    char buffer[256] = {};
    const auto n = read (fds[0], buffer, sizeof (buffer) - 1);
    close (fds[0]);

    EXPECT_EQ (status, 1);
    EXPECT_GT (n, 0);
    EXPECT_TRUE (juce::String (buffer).endsWith (" 64-bit") || juce::String (buffer).endsWith (" 32-bit")) << buffer;
}

/** Asks the crash handler to start the program again, with the given arguments. */
struct RestartingApp : test::TestApp
{
    explicit RestartingApp (juce::String args)
        : arguments (std::move (args))
    {
    }
    void handleCrash (const juce::String&, void*, bool& restart, juce::String& restartArguments) override
    {
        restart = true;
        restartArguments = arguments;
    }
    juce::String arguments;
};

bool waitForFile (const juce::File& file, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! file.existsAsFile())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

/** A folder whose path has no blank, so that a shell, if one saw the arguments, would split them as written. */
juce::File makeFolderWithoutBlanks()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("corvane-start-" + juce::String::toHexString (juce::Random().nextInt64()));
    folder.createDirectory();
    return folder;
}

TEST (CrashHandler, StartsAProgramWithAnArgumentListThatNoShellSees)
{
    const auto folder = makeFolderWithoutBlanks();
    ASSERT_FALSE (folder.getFullPathName().containsChar (' '));
    const auto path = folder.getFullPathName();

    // A shell would expand $(echo), and run the second touch (in the working folder) after the semicolon.
    const auto injected = "corvane-injected-" + folder.getFileName();
    const auto arguments = "\"" + path + "/first file\" " + path + "/$(echo)x " + path + "/y;touch${IFS}" + injected;
    ASSERT_TRUE (cmn::SysErrorHandler::startProcess (juce::File ("/usr/bin/touch"), arguments));

    EXPECT_TRUE (waitForFile (folder.getChildFile ("first file"), 10000));
    EXPECT_TRUE (waitForFile (folder.getChildFile ("$(echo)x"), 10000));
    EXPECT_TRUE (waitForFile (folder.getChildFile ("y;touch${IFS}" + injected), 10000));
    EXPECT_FALSE (folder.getChildFile ("x").exists());

    const auto injectedFile = juce::File::getCurrentWorkingDirectory().getChildFile (injected);
    EXPECT_FALSE (injectedFile.exists());
    injectedFile.deleteFile();
    folder.deleteRecursively();
}

// The program ignores SIGPIPE; an ignored signal stays ignored through exec, so the restarted program would not
// get the default it may count on unless the handler puts it back.
TEST (CrashHandler, StartsAProgramWithBrokenPipesBackAtTheirDefault)
{
    cmn::SysErrorHandler::ignoreBrokenPipes();

    const auto folder = makeFolderWithoutBlanks();
    const auto copy = folder.getChildFile ("status");

    // /proc/self is cp's own entry when cp reads it: its SigIgn line is the started program's ignored signals.
    ASSERT_TRUE (
        cmn::SysErrorHandler::startProcess (juce::File ("/usr/bin/cp"), "/proc/self/status " + copy.getFullPathName()));
    ASSERT_TRUE (waitForFile (copy, 10000));

    // cp may still be writing when the file shows.
    for (int i = 0; i < 500 && ! copy.loadFileAsString().contains ("SigIgn:"); ++i)
        juce::Thread::sleep (20);

    const auto ignoredLine = copy.loadFileAsString()
                                 .fromFirstOccurrenceOf ("SigIgn:", false, false)
                                 .upToFirstOccurrenceOf ("\n", false, false)
                                 .trim();
    const auto ignored = (juce::uint64)ignoredLine.getHexValue64();
    EXPECT_EQ (ignored & (1ull << (SIGPIPE - 1)), 0u) << "SigIgn: " << ignoredLine;

    struct sigaction current = {};
    ::sigaction (SIGPIPE, nullptr, &current);
    EXPECT_EQ (current.sa_handler, SIG_IGN) << "this process keeps ignoring it";

    folder.deleteRecursively();
}

TEST (CrashHandler, RestartsTheProgramItselfWithItsArgumentsAsAList)
{
    const auto folder = makeFolderWithoutBlanks();

    // The restarted test program only lists its tests, into a file whose name a shell would change.
    const auto listing = folder.getChildFile ("listed $(echo)x.xml");
    const auto arguments = juce::String ("--gtest_list_tests \"--gtest_output=xml:") + listing.getFullPathName() + "\"";

    EXPECT_EQ (exitStatusOf (
                   [&]
                   {
                       RestartingApp app (arguments);
                       cmn::SysErrorHandler::handleFatalSignal ((void*)(juce::pointer_sized_int)SIGSEGV);
                   }),
               1);

    EXPECT_TRUE (waitForFile (listing, 20000)) << "no " << listing.getFullPathName();
    EXPECT_FALSE (folder.getChildFile ("listed x.xml").exists());
    folder.deleteRecursively();
}

//==============================================================================
TEST (QuitSignals, EachBecomesOneCallOnTheMessageThreadUntilTheDefaultActionIsBack)
{
    std::vector<int> received;
    bool allOnMessageThread = true;

    cmn::QuitSignalHandler::install (
        [&] (int signalNumber)
        {
            received.push_back (signalNumber);
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    // Sent from another thread, as the system's would arrive at any moment.
    std::thread sender (
        []
        {
            for (auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
                ::kill (::getpid(), signalNumber);
        });
    sender.join();

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return received.size() >= 3; }, 5000));
    test::pumpMessages (50);
    // Signals pending together are delivered in the system's order, not the sender's.
    std::sort (received.begin(), received.end());
    EXPECT_EQ (received, (std::vector<int>{ SIGHUP, SIGINT, SIGTERM }));
    EXPECT_TRUE (allOnMessageThread);

    cmn::QuitSignalHandler::uninstall();
    EXPECT_FALSE (cmn::QuitSignalHandler::isInstalled());

    for (auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        struct sigaction action = {};
        ASSERT_EQ (::sigaction (signalNumber, nullptr, &action), 0);
        EXPECT_EQ (action.sa_handler, SIG_DFL) << signalNumber;
    }
}

//==============================================================================
TEST (UnhandledExceptions, WithATextShowTheErrorBoxAndTheProgramGoesOn)
{
    StandaloneApplication standalone;
    auto& application = standalone.application;

    const std::runtime_error empty ("");
    application.unhandledException (&empty, __FILE__, __LINE__);
    test::pumpMessages (100);
    EXPECT_EQ (test::findAlert ("Error!"), nullptr);

    const std::runtime_error failure ("The device stopped answering.");
    application.unhandledException (&failure, __FILE__, __LINE__);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Error!") != nullptr; }));
    EXPECT_TRUE (test::findAlert ("Error!")->getDescription().contains ("The device stopped answering."));

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::pumpMessages (50);
}

// This one ends the message loop for good, so it runs last in its binary.
TEST (ZZQuitRequests, CancelAnOpenMessageBoxAndQuitAboutHalfASecondLater)
{
    StandaloneApplication standalone;
    auto& application = standalone.application;
    getTheApp()->showMessage ("Still here?");
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    application.systemRequestedQuit();

    // The framework's quit request stops the dispatch loop, which ends runDispatchLoopUntil early.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (test::findAlert ("Corvane Vora"), nullptr);
    EXPECT_GE (elapsed, 450.0);
    EXPECT_LT (elapsed, 2000.0);
}
