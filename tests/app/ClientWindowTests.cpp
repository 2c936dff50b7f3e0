/*
 * Checks how a client window changes its pages, how a frame window's place is computed, stored and
 * restored, and what an update check tells the user. The page tests put a TestClient into a
 * desktop window, ask for a page and pump messages, because slides and posted calls advance while
 * the message loop runs. The position tests feed plain numbers to static helpers, then save and
 * restore a window over several starts. The update tests set the replies of a local HTTP server,
 * initialise a client with its address, and read the result from the alert or dialog.
 */
#include "common/app/ClientWndBase.h"
#include "common/app/FrameWndBase.h"
#include "common/base/OnlineUtils.h"
#include "common/lobby/LobbyViewBase.h"
#include "tests/app/TestApp.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XDisplayDriver.h"
#include "tests/support/net/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace
{

struct QuitCountingApp : test::TestApp
{
    void tryToQuit() override { ++quits; }
    int quits = 0;
};

// Answers the closing question from a flag and keeps the lobby notices in the order they came, so
// a test can compare the whole sequence.
struct TestEditor : cmn::EditorViewBase
{
    using cmn::EditorViewBase::EditorViewBase;
    bool canClose (bool) override { return allowClose; }
    void lobbyVisibilityChanged (bool shown) override { lobbyShown.add (shown); }
    bool allowClose = true;
    juce::Array<bool> lobbyShown;
};

struct TestLobby : cmn::LobbyViewBase
{
    void setupLobby (int pageId, int sheetId, cmn::ClientWndBase* owner) override
    {
        cmn::LobbyViewBase::setupLobby (pageId, sheetId, owner);
        ++setups;
    }
    void createPages (int, cmn::ClientWndBase*) override {}
    int setups = 0;
};

struct TestWelcome : cmn::ViewBase
{
};

class TestClient : public cmn::ClientWndBase
{
public:
    TestClient()
        : cmn::ClientWndBase (false)
    {
    }

    juce::String getLatestVersionURL() override { return updateURL; }
    std::shared_ptr<cmn::ILobbyView> createLobbyView() override
    {
        lastLobby = std::make_shared<TestLobby>();
        return lastLobby;
    }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<TestWelcome>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override
    {
        // A null editor stands for one that could not be made; the client has to cope with it and
        // return to a settled page.
        if (! makeEditors)
            return nullptr;
        return std::make_shared<TestEditor> (document);
    }
    void currentDocumentChanged (std::shared_ptr<cmn::DocBase> document) override { documents.push_back (document); }
    void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override { ++viewChanges; }
    void pageShown() override { ++pagesShown; }

    juce::String updateURL{ "http://127.0.0.1:9/none.json" };
    // Shares ownership of the newest lobby, so its ids and counter stay readable after the client
    // has dropped its own pointer.
    std::shared_ptr<TestLobby> lastLobby;
    std::vector<std::shared_ptr<cmn::DocBase>> documents;
    int viewChanges = 0;
    int pagesShown = 0;
    bool makeEditors = true;
};

/** A client window inside a window on the screen, as the program has it. */
class ClientWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.initialize();
        window.setContentNonOwned (&client, true);
        window.addToDesktop();
        window.setVisible (true);
        test::pumpMessages (50);
    }

    // Detaches the client while both objects are alive. Members die in reverse order, so the
    // window goes before the client it showed.
    void TearDown() override { window.clearContentComponent(); }

    // Pumps messages until no slide runs, for at most 3000 ms. The condition also holds when no
    // slide has begun, so success alone does not prove that one took place.
    bool slideEnds()
    {
        return test::pumpMessagesUntil ([this] { return ! client.isPageAnimationRunning(); }, 3000);
    }

    // Declared before the client, so the application object exists when the client is built and is
    // still there when it is destroyed.
    QuitCountingApp app;
    TestClient client;
    juce::DocumentWindow window{ "client", juce::Colours::black, 0, false };
    std::shared_ptr<cmn::DocBase> document = std::make_shared<cmn::DocBase>();
};

} // namespace

TEST_F (ClientWindow, ShowsTheFirstWelcomePageWithoutASlide)
{
    // The slide flag is true here, yet the page state is final right after the call: with no
    // earlier page there is nothing to slide away.
    client.switchToPage (cmn::ClientWndBase::pageWelcome, nullptr, true, 0, 0);

    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
    EXPECT_EQ (client.getCurrentView(), client.getWelcomeView());
    EXPECT_TRUE (client.getWelcomeView()->isVisible());
}

TEST_F (ClientWindow, SlidesAnEditorInFromTheRightInAboutThreeHundredMilliseconds)
{
    client.showWelcomeView();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    client.switchToPage (cmn::ClientWndBase::pageEditor, document, true, 0, 0);
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageSliding);
    ASSERT_TRUE (slideEnds());
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageEditor);
    EXPECT_EQ (client.getCurrentDocument(), document);
    EXPECT_EQ (client.getEditorView()->getBounds(), client.getLocalBounds());
    ASSERT_FALSE (client.documents.empty());
    EXPECT_EQ (client.documents.back(), document);
    EXPECT_GE (elapsed, 250.0);
    EXPECT_LT (elapsed, 1500.0);
}

TEST_F (ClientWindow, CompletesARunningSlideBeforeTheNextChange)
{
    client.showWelcomeView();
    client.switchToPage (cmn::ClientWndBase::pageEditor, document, true, 0, 0);
    ASSERT_TRUE (client.isPageAnimationRunning());

    client.switchToPage (cmn::ClientWndBase::pageWelcome, nullptr, false, 0, 0);

    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
    EXPECT_EQ (client.getEditorView(), nullptr);
    // The interrupted slide still announces its document before the welcome page announces null,
    // so the list ends with document, nullptr. The size is checked first because size() - 2 is
    // unsigned: with one entry it would wrap round to a huge index.
    ASSERT_GE (client.documents.size(), 2u);
    EXPECT_EQ (client.documents[client.documents.size() - 2], document);
    EXPECT_EQ (client.documents.back(), nullptr);
}

TEST_F (ClientWindow, CompletesAtOnceWithoutAnimation)
{
    client.showWelcomeView();
    client.switchToPage (cmn::ClientWndBase::pageEditor, document, false, 0, 0);
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageEditor);
}

TEST_F (ClientWindow, KeepsTheShownEditorAndLeavesTheLobbyForIt)
{
    client.showWelcomeView();
    client.switchToPage (cmn::ClientWndBase::pageEditor, document, false, 0, 0);
    const auto editor = client.getEditorView();
    const auto changes = client.viewChanges;

    client.switchToPage (cmn::ClientWndBase::pageEditor, document, true, 0, 0);
    EXPECT_EQ (client.viewChanges, changes);
    EXPECT_EQ (client.getEditorView(), editor);

    client.switchToPage (cmn::ClientWndBase::pageLobby, document, true, 7, 2);
    ASSERT_TRUE (slideEnds());
    ASSERT_EQ (client.getPageState(), cmn::ClientWndBase::pageLobby);
    EXPECT_EQ (client.lastLobby->setups, 1);
    EXPECT_EQ (client.lastLobby->getSelectedPageId(), 7);
    EXPECT_EQ (client.lastLobby->getSelectedSheetId(), 2);

    client.switchToPage (cmn::ClientWndBase::pageEditor, document, true, 0, 0);
    ASSERT_TRUE (slideEnds());
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageEditor);
    EXPECT_EQ (client.getEditorView(), editor);
    EXPECT_EQ (client.getLobbyView(), nullptr);

    auto* testEditor = dynamic_cast<TestEditor*> (editor.get());
    ASSERT_NE (testEditor, nullptr);
    // One notice for the lobby's arrival, one for its departure. The request for the editor
    // already on show must not add a third.
    EXPECT_EQ (testEditor->lobbyShown, juce::Array<bool> ({ true, false }));
}

TEST_F (ClientWindow, QuitsFromTheLobbyOnceTheSlideOutHasEnded)
{
    client.showWelcomeView();
    client.showLobbyPage (1, 0);
    // Gives the request time to start its slide, because slideEnds() would also succeed before one
    // had begun.
    test::pumpMessages (20);
    ASSERT_TRUE (slideEnds());
    ASSERT_EQ (client.getPageState(), cmn::ClientWndBase::pageLobby);

    // Three requests to leave arrive during one slide out. They must lead to a single quit, and
    // not before the slide has ended, hence the zero count below.
    client.handleLobbyExitCmd();
    client.handleLobbyExitCmd();
    client.closeLobby();
    EXPECT_EQ (app.quits, 0);

    ASSERT_TRUE (slideEnds());
    test::pumpMessages (50);
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
    EXPECT_EQ (app.quits, 1);
}

TEST_F (ClientWindow, ReportsThePageShownOnlyForTheFirstEditor)
{
    client.showWelcomeView();
    client.switchToPage (cmn::ClientWndBase::pageEditor, document, false, 0, 0);
    client.switchToPage (cmn::ClientWndBase::pageWelcome, nullptr, false, 0, 0);
    client.switchToPage (cmn::ClientWndBase::pageEditor, std::make_shared<cmn::DocBase>(), false, 0, 0);
    test::pumpMessages (50);

    EXPECT_EQ (client.pagesShown, 1);
}

TEST_F (ClientWindow, NeverStaysSlidingWhenNoEditorCanBeMade)
{
    client.showWelcomeView();
    // createEditorView() now returns null, so the switch to the editor has to fall back to the
    // welcome page within the same call; no messages are pumped before the checks.
    client.makeEditors = false;

    client.switchToPage (cmn::ClientWndBase::pageEditor, document, true, 0, 0);

    EXPECT_FALSE (client.isPageAnimationRunning());
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
}

TEST_F (ClientWindow, AsksTheEditorWhetherTheApplicationMayClose)
{
    EXPECT_TRUE (client.canClose (true));
    client.showWelcomeView();
    client.switchToPage (cmn::ClientWndBase::pageEditor, document, false, 0, 0);
    dynamic_cast<TestEditor&> (*client.getEditorView()).allowClose = false;
    EXPECT_FALSE (client.canClose (true));
}

//==============================================================================
TEST_F (ClientWindow, IsAskedByTheApplicationObjectToShowALobbyPageAndToLeaveTheLobby)
{
    client.showWelcomeView();
    app.showLobbyPage (7, 2); // without a client window it asks no one
    test::pumpMessages (50);
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);

    app.setClientComponent (&client);
    app.showLobbyPage (7, 2);
    // Waits for the page state, not for slideEnds(): the state is pageSliding during a slide and
    // becomes pageLobby once it is over, so a request that has not begun cannot pass.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client.getPageState() == cmn::ClientWndBase::pageLobby; }));
    EXPECT_EQ (client.lastLobby->getSelectedPageId(), 7);
    EXPECT_EQ (client.lastLobby->getSelectedSheetId(), 2);

    app.closeLobby();
    ASSERT_TRUE (slideEnds());
    EXPECT_EQ (client.getPageState(), cmn::ClientWndBase::pageWelcome);
    // The application object outlives the client in this fixture, so its pointer is cleared before
    // the client is destroyed.
    app.setClientComponent (nullptr);
}

TEST (WindowPosition, DefaultsToAtMost1366By800CentredInTheUserArea)
{
    // The size is cut to 1366 x 800 and the rest halved: (1920 - 1366) / 2 = 277 and (1040 - 800)
    // / 2 = 120. An area smaller than that is filled whole, and the origin of the area, as in the
    // third line, does not enter the text.
    EXPECT_EQ (cmn::AppBase::getDefaultWindowPosition ({ 0, 0, 1920, 1040 }), "277 120 1366 800");
    EXPECT_EQ (cmn::AppBase::getDefaultWindowPosition ({ 0, 0, 1280, 720 }), "0 0 1280 720");
    EXPECT_EQ (cmn::AppBase::getDefaultWindowPosition ({ 1920, 30, 1920, 1040 }), "277 120 1366 800");
}

TEST (WindowPosition, ReadsTheStoredTextOrAppliesNothing)
{
    struct Case
    {
        const char* text;
        bool valid;
        bool fullScreen;
        juce::Rectangle<int> bounds;
    };

    // Four numbers are needed, with an optional fs in either case before them and extra blanks
    // ignored. A missing or fifth number or a width of 0 makes the text invalid, while a word that
    // is not a number reads as 0, so "x 20 800 600" gives x = 0.
    const Case cases[] = {
        { "10 20 800 600", true, false, { 10, 20, 800, 600 } },
        { "fs 10 20 800 600", true, true, { 10, 20, 800, 600 } },
        { "FS 10 20 800 600", true, true, { 10, 20, 800, 600 } },
        { "  10   20 800 600 ", true, false, { 10, 20, 800, 600 } },
        { "10 20 800", false, false, {} },
        { "10 20 0 600", false, false, {} },
        { "10 20 800 600 5", false, false, {} },
        { "", false, false, {} },
        { "x 20 800 600", true, false, { 0, 20, 800, 600 } },
    };

    for (const auto& c : cases)
    {
        const auto p = cmn::FrameWndBase::parseWindowPosition (c.text);
        EXPECT_EQ (p.valid, c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_EQ (p.fullScreen, c.fullScreen) << c.text;
            EXPECT_EQ (p.bounds, c.bounds) << c.text;
        }
    }
}

TEST (WindowPosition, FitsRectanglesThatBarelyShowOntoTheDisplay)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // shows enough: kept as it is, even partly off screen
    const juce::Rectangle<int> partly (area.getRight() - 300, 100, 800, 600);
    EXPECT_EQ (cmn::FrameWndBase::fitToDisplays (partly), partly);

    // 20 x 40 half beyond the right edge shows 400 pixels: moved wholly inside
    const juce::Rectangle<int> small (area.getRight() - 10, 100, 20, 40);
    EXPECT_EQ (cmn::FrameWndBase::fitToDisplays (small), small.withX (area.getRight() - 20));

    // off every display: moved onto the display
    const auto off = cmn::FrameWndBase::fitToDisplays ({ -5000, -5000, 800, 600 });
    EXPECT_TRUE (area.contains (off)) << off.toString();
    EXPECT_EQ (off.getWidth(), 800);

    // larger than the display and off it: cut to the user area
    const auto huge = cmn::FrameWndBase::fitToDisplays ({ 50000, 0, 10000, 10000 });
    EXPECT_EQ (huge, area);
}

// From the second start on, the position comes from what the start before it saved, so a frame
// counted into the size would add up. With 20 above and 5 below, one such mistake per start would
// turn 760 into 785, then 810, 835 and 860.
TEST (WindowPosition, AWindowReopensAsLargeAsItWasClosedWhateverFrameTheWindowManagerGivesIt)
{
    test::settingsFolder().deleteRecursively();
    test::TestApp app;
    test::XDisplayDriver display;
    ASSERT_TRUE (display.isOpen());

    struct Case
    {
        const char* what;
        bool framed;
        juce::BorderSize<int> frame; // top, left, bottom, right
        bool knownBeforeTheRestore;
    };

    // A manager frames a window once it has appeared, and the framework learns of the frame when it next looks:
    // before the restore, or in its middle, when the restore first moves the window.
    const Case cases[] = {
        { "no window manager", false, {}, false },
        { "a title bar and thin edges, learnt during the restore", true, { 20, 1, 5, 1 }, false },
        { "a title bar and thin edges, known before the restore", true, { 20, 1, 5, 1 }, true },
        { "a wide frame, learnt during the restore", true, { 30, 4, 6, 4 }, false },
        { "a frame of nothing", true, { 0, 0, 0, 0 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        app.setWindowPositionSetting ("300 200 1200 760");

        for (int start = 1; start <= 4; ++start)
        {
            SCOPED_TRACE ("start " + juce::String (start) + ", stored \"" + app.getWindowPositionSetting() + "\"");
            // As the program's frame has its client window: a content the window's size follows, larger than
            // the least size the restore allows, so that the window is first moved by the restore itself.
            juce::Component content;
            content.setSize (1100, 700);
            juce::DocumentWindow window ("frame", juce::Colours::black, juce::DocumentWindow::allButtons, false);
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&content, true);
            window.setResizable (true, false);
            window.setVisible (true);
            window.addToDesktop (window.getDesktopWindowStyleFlags());
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);

            if (c.framed)
            {
                // On X11 the native handle is a window number carried in a pointer, so it is
                // turned into an integer of pointer size before it is cast to the id type.
                const auto id = (test::XDisplayDriver::WindowId) (juce::pointer_sized_uint)window.getWindowHandle();
                ASSERT_TRUE (display.setFrameExtents (id, c.frame.getTop(), c.frame.getLeft(), c.frame.getBottom(),
                                                      c.frame.getRight()));

                if (c.knownBeforeTheRestore)
                {
                    // The peer holds no frame size until it has read one; messages must be pumped
                    // for that to happen, so the restore begins with the frame known.
                    ASSERT_TRUE (test::pumpMessagesUntil ([peer] { return (bool)peer->getFrameSizeIfPresent(); }));
                }
            }

            // No manager moves the window here: its place follows the framework's own requests, and the size is
            // what each start must keep.
            app.restoreMainWindowPosition (&window);
            // Resize events settle before the size is read and saved; a save made too early could
            // hand a passing size to the next start.
            test::pumpMessages (100);
            EXPECT_EQ (window.getWidth(), 1200);
            EXPECT_EQ (window.getHeight(), 760);
            app.saveMainWindowPosition (&window);
            window.clearContentComponent();
        }
    }

    test::settingsFolder().deleteRecursively();
}

TEST (WindowClass, GoesToXpropAsSeparateArgumentsWhateverTheTitleHolds)
{
    // Blanks, quotes and two command substitutions, which a shell would split or run. In the
    // argument list the title has to stay one element, at index 2.
    const juce::String title ("Corvane \"Vora\" $(rm -rf ~) `id`");
    const auto command = cmn::FrameWndBase::makeWindowClassCommand (title, "corvane-vora");

    ASSERT_EQ (command.size(), 9);
    EXPECT_EQ (command[2], title);
    EXPECT_EQ (command.joinIntoString ("|"), "xprop|-name|" + title + "|-f|WM_CLASS|8s|-set|WM_CLASS|corvane-vora");
}

//==============================================================================
namespace
{

// Searches the top-level windows on the desktop for a dialog by name. Returns null while it is not
// open, so the function can be polled while messages are pumped.
juce::DialogWindow* findDialog (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (dialog->getName() == title)
                return dialog;
    return nullptr;
}

// Searches the children depth first: a child is compared before its own children, and the parent
// itself is not compared. Returns null if the name does not occur.
juce::Component* findByName (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findByName (*child, name))
            return found;
    }
    return nullptr;
}

/** The update check of the client window against a local stand-in for the update server. */
class UpdateCheck : public ::testing::Test
{
protected:
    // Closes dialogs a test left open. They go while messages are pumped, and one that stayed
    // would be found by title in the next test.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessages (100);
    }

    // The reply holds an entry for Linux alone. The tests count 4.3.1 as the running version, so
    // the same number means up to date and 4.3.2 means newer.
    void serveVersion (const juce::String& version)
    {
        server.setReply (
            "/latest.json", 200,
            "{\"Linux\": {\"version\": \"" + version +
                "\", \"notes\": \"Faster patch loading.\", \"url\": \"http://127.0.0.1/get\", \"size\": 10}}");
    }

    std::unique_ptr<TestClient> makeClient()
    {
        auto client = std::make_unique<TestClient>();
        client->updateURL = server.getUrl ("/latest.json");
        client->initialize();
        return client;
    }

    test::TestApp app;
    test::LocalHttpServer server;
    // Needs the server's address, so it is declared after the server. The connection probe then
    // asks the local server.
    test::ScopedEnvironment probe{ "CORVANE_PROBE_URLS", server.getUrl ("/") };
};

} // namespace

TEST_F (UpdateCheck, TellsTheUserWhoAskedThatTheVersionIsUpToDate)
{
    // Answers the connection probe, which has to succeed before the version is asked for.
    server.setReply ("/", 200, "ok");
    serveVersion ("4.3.1");
    auto client = makeClient();

    client->checkForLatestVersion (true);

    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
    EXPECT_EQ (test::messageOf (test::findAlert ("Corvane Vora")),
               "The current version of \"Corvane Vora\" is up to date.");
}

// A check without a valid answer knows nothing of the versions: calling the running one current would be a guess.
TEST_F (UpdateCheck, TellsTheUserWhoAskedWhyACheckWithoutAValidAnswerCouldNotBeMade)
{
    server.setReply ("/", 200, "ok");
    const auto closedAddress =
        "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/latest.json";

    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        // Chooses the address: the server's, or the closed one. The probe is answered in both
        // cases, so what fails is the update request and not the connection.
        bool serverListens;
        juce::String reason;
    };

    const juce::String unreadable ("the update server's answer could not be read.");

    // With a 404 or 500 the status is reported and the body does not matter. The last three cases
    // have status 200, so the body decides: no JSON, no entry for Linux, or a version with two
    // parts where three are needed.
    for (const auto& c : {
             Case{ "not found", 404, "<html>Not Found</html>", true,
                   "the update server answered with HTTP status 404." },
             Case{ "server error", 500, "{}", true, "the update server answered with HTTP status 500." },
             Case{ "no server", 0, {}, false, "the update server did not answer." },
             Case{ "not JSON", 200, "<html>Maintenance</html>", true, unreadable },
             Case{ "no member for this system", 200, R"({"Windows": {"version": "4.3.1", "url": "http://x/"}})", true,
                   unreadable },
             Case{ "a version of two parts", 200, R"({"Linux": {"version": "4.4", "url": "http://x/"}})", true,
                   unreadable },
         })
    {
        SCOPED_TRACE (c.name);

        if (c.serverListens)
            server.setReply ("/latest.json", c.status, c.body);

        // The checker takes its address when the client window is initialised.
        auto client = std::make_unique<TestClient>();
        client->updateURL = c.serverListens ? server.getUrl ("/latest.json") : closedAddress;
        client->initialize();

        // The unasked check comes first: it fails in silence, and the same client must still
        // report the failure when the user asks afterwards.
        client->checkForLatestVersion (false);
        test::pumpMessages (300);
        EXPECT_EQ (test::findAlert ("Corvane Vora"), nullptr) << "nobody asked";

        client->checkForLatestVersion (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
        EXPECT_EQ (test::messageOf (test::findAlert ("Corvane Vora")),
                   "The check for a newer version of \"Corvane Vora\" could not be made: " + c.reason);

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") == nullptr; });
    }
}

TEST_F (UpdateCheck, SaysNothingWhenUpToDateAndNobodyAsked)
{
    server.setReply ("/", 200, "ok");
    serveVersion ("4.3.1");
    auto client = makeClient();

    client->checkForLatestVersion (false);
    test::pumpMessages (300);

    EXPECT_EQ (test::findAlert ("Corvane Vora"), nullptr);
}

TEST_F (UpdateCheck, AFinishedCheckIsReportedAsOneTheUserAskedFor)
{
    server.setReply ("/", 200, "ok");
    serveVersion ("4.3.1");
    auto client = makeClient();
    ASSERT_TRUE (client->getVersionChecker()->checkAndWait (3000));

    // Nobody has asked through checkForLatestVersion() here, so the alert shows that a result
    // passed in this way counts as asked for.
    client->latestVersionCheckFinished (*client->getVersionChecker());

    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
    EXPECT_EQ (test::messageOf (test::findAlert ("Corvane Vora")),
               "The current version of \"Corvane Vora\" is up to date.");
}

TEST_F (UpdateCheck, OffersANewerVersionWithItsReleaseNotes)
{
    server.setReply ("/", 200, "ok");
    serveVersion ("4.3.2");
    auto client = makeClient();

    client->checkForLatestVersion (false);

    const juce::String title ("A new version of \"Corvane Vora\" is available");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findDialog (title) != nullptr; }));
    auto* notes = dynamic_cast<juce::TextEditor*> (findByName (*findDialog (title), "Change Log"));
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getText(), "Faster patch loading.");
}

TEST_F (UpdateCheck, ShowsTheProbesTextOnlyWhenTheUserAskedAndNoSiteAnswers)
{
    // Takes the place of the fixture's address for this test. No site answers the probe, although
    // the update server itself is running.
    test::ScopedEnvironment noSite ("CORVANE_PROBE_URLS",
                                    "http://127.0.0.1:" + juce::String (test::LocalHttpServer::findClosedPort()) + "/");
    serveVersion ("4.3.2");
    auto client = makeClient();

    client->checkForLatestVersion (false);
    test::pumpMessages (300);
    EXPECT_EQ (test::findAlert ("Corvane Vora"), nullptr);
    // Not one request reached the server: a failed probe ends the check before the version is
    // asked for, so the newer version it offers stays unknown.
    EXPECT_EQ (server.getNumRequests(), 0);

    client->checkForLatestVersion (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return test::findAlert ("Corvane Vora") != nullptr; }));
    EXPECT_EQ (test::messageOf (test::findAlert ("Corvane Vora")), cmn::OnlineUtils::getConnectionErrorText (false));
}
