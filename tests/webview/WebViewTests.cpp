#include "editor/online/KivWebViewSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessTree.h"
#include "tests/webview/WebViewFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// WebKit takes 0.5 to 2 s to start and show a page on an idle machine; tests may run on one several times slower.
constexpr int loadTimeoutMs = 90000;
constexpr int processEndTimeoutMs = 60000;

double ownCpuSeconds()
{
    rusage usage{};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6 + (double)usage.ru_stime.tv_sec +
           (double)usage.ru_stime.tv_usec / 1e6;
}

bool allEnded (const std::vector<test::ProcessTree::Process>& processes)
{
    for (const auto& process : processes)
        if (! test::ProcessTree::hasEnded (process))
            return false;

    return true;
}

/** Puts SIGPIPE's default action back for its lifetime: the framework itself must not write to a child that
    has gone, whether or not the process ignores the signal. */
class DefaultBrokenPipeAction
{
public:
    DefaultBrokenPipeAction()
    {
        ::sigaction (SIGPIPE, nullptr, &saved);
        ::signal (SIGPIPE, SIG_DFL);
    }
    ~DefaultBrokenPipeAction() { ::sigaction (SIGPIPE, &saved, nullptr); }

private:
    struct sigaction saved = {};
};

/** A window with a web view that shows a local page; the view's own process is the one child of this
    process that appeared with it. */
class WebViewInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (dori::KivWebViewSupport::isAvailable()) << dori::KivWebViewSupport::getUnavailableText();

        pageUrl = home.makePage ("still.html", "Still");
        const auto childrenBefore = test::ProcessTree::childrenOf (::getpid());

        window = std::make_unique<juce::Component> ("web view window");
        window->setBounds (40, 40, 640, 480);
        view = std::make_unique<test::RecordingWebView>();
        view->setBounds (window->getLocalBounds());
        window->addAndMakeVisible (*view);
        window->addToDesktop (0);
        window->setVisible (true);

        for (const auto& child : test::ProcessTree::childrenOf (::getpid()))
        {
            // The framework asks gsettings for the desktop's scale as a window comes up and stops waiting after
            // 200 ms, leaving a slow one running: that helper is not the web view's.
            if (child.name == "gsettings")
                continue;

            bool isNew = true;

            for (const auto& old : childrenBefore)
                isNew = isNew && ! (old.pid == child.pid && old.startTime == child.startTime);

            if (isNew)
                newChildren.push_back (child);
        }

        ASSERT_EQ (newChildren.size(), 1u)
            << "children that came with the web view: " << test::ProcessTree::describe (newChildren);

        view->goToURL (pageUrl);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return view->hasFinished ("still.html"); }, loadTimeoutMs))
            << "the page did not finish loading; finished: " << view->finishedUrls.joinIntoString (" ")
            << "; errors: " << view->errors.joinIntoString (" ");
    }

    void TearDown() override
    {
        view.reset();
        window.reset();
    }

    pid_t webViewChild() const { return newChildren.front().pid; }

    test::WebViewHome home;
    juce::String pageUrl;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<test::RecordingWebView> view;
    std::vector<test::ProcessTree::Process> newChildren;
};

TEST_F (WebViewInWindow, KeepsTheProcessNearlyIdleWhileAStillPageIsShown)
{
    test::pumpMessages (1000); // the first paint and WebKit's own start-up work

    const auto child = webViewChild();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto ownStart = ownCpuSeconds();
    const auto childStart = test::ProcessTree::cpuSeconds (child);

    test::pumpMessages (3000);

    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    const auto ownPercent = 100.0 * (ownCpuSeconds() - ownStart) / wallSeconds;
    const auto childPercent = 100.0 * (test::ProcessTree::cpuSeconds (child) - childStart) / wallSeconds;

    RecordProperty ("ownCpuPercent", juce::String (ownPercent, 1).toStdString());
    RecordProperty ("webViewChildCpuPercent", juce::String (childPercent, 1).toStdString());
    std::cout << "idle CPU over " << wallSeconds << " s: this process " << ownPercent << " %, the web view's process "
              << childPercent << " %" << std::endl;

    EXPECT_LT (ownPercent, 30.0);
}

TEST_F (WebViewInWindow, TellsTheOwnerOnceWhenItsProcessIsKilledAndDropsLaterCommands)
{
    const auto child = webViewChild();
    const auto webKitProcesses = test::ProcessTree::descendantsOf (child);

    ASSERT_EQ (::kill (child, SIGKILL), 0);

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! view->errors.isEmpty(); }, processEndTimeoutMs))
        << "the owner was not told that the web view's process ended";
    test::pumpMessages (1000);
    ASSERT_EQ (view->errors.size(), 1) << view->errors.joinIntoString (" | ");
    EXPECT_TRUE (view->errors[0].containsIgnoreCase ("process has ended")) << view->errors[0];

    {
        DefaultBrokenPipeAction brokenPipesEndTheProcess;
        view->goToURL (home.makePage ("after.html", "After"));
        view->goBack();
        view->refresh();
        test::pumpMessages (1000);
    }

    EXPECT_EQ (view->errors.size(), 1) << "told again: " << view->errors.joinIntoString (" | ");
    EXPECT_FALSE (view->hasFinished ("after.html"));

    // WebKit's own processes go with the one that started them.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return allEnded (webKitProcesses); }, processEndTimeoutMs))
        << "still running: " << test::ProcessTree::describe (webKitProcesses);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    view.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 30000.0) << "closing the dead view took long";
}

TEST_F (WebViewInWindow, EndsAProcessThatNoLongerAnswersWhenTheViewClosesWithoutHoldingTheWindow)
{
    // A stopped process neither obeys "quit" nor dies of SIGTERM while stopped: only SIGKILL ends it.
    const auto child = newChildren.front();
    ASSERT_EQ (::kill (child.pid, SIGSTOP), 0);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    view.reset();
    const auto closingMs = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << "[ figure ] closing a view whose process does not answer: " << juce::roundToInt (closingMs) << " ms"
              << std::endl;

    // The process is waited for and ended away from the message thread.
    EXPECT_LT (closingMs, 500.0);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return test::ProcessTree::hasEnded (child); }, processEndTimeoutMs))
        << "the web view's process is still there";
}

TEST_F (WebViewInWindow, ClosesWhileItsProcessKeepsReportingLoads)
{
    // A page that loads itself again at once: the web view's process reports loads without pause, so when the
    // view closes, its reader is almost surely waiting for the message thread, which waits for the reader.
    const auto file = home.getHome().getChildFile ("again.html");
    file.replaceWithText ("<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"0\"></head>"
                          "<body>Again</body></html>");
    view->goToURL (juce::URL (file).toString (false));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return view->finishedUrls.size() > 5; }, loadTimeoutMs))
        << "the page did not load itself again";

    // Loads keep arriving and are left waiting; then the view closes without the message loop running.
    juce::Thread::sleep (500);

    const auto child = newChildren.front();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    view.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 30000.0);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return test::ProcessTree::hasEnded (child); }, processEndTimeoutMs));

    // What the reader posted before it stopped reaches a view that has gone, and does nothing.
    test::pumpMessages (500);
}

} // namespace
