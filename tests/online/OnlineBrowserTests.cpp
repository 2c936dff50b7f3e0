#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/nfour/ZxNUtils.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortPair.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/online/KivUploadPatchData.h"
#include "editor/toolbars/KivCellSelector.h"
#include "tests/online/ForumWindowFixture.h"
#include "tests/online/SharedV3iPatch.h"
#include "tests/patch_editor/RealPointer.h"
#include "tests/support/MessageThreadHoldMeter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Snapshot.h"
#include "tests/support/XDisplayDriver.h"
#include "tests/support/net/DemoSignIn.h"
#include "tests/support/net/HostileHttpServer.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <optional>
#include <utility>
#include <vector>

namespace
{
using dori::KivOnlineBrowser;

// The browser in the main window, on a virtual V3i and the forum stand-in ----------------------------------------

/** Reads the screen where a component lies: the web page is another process's window inside ours, which the
    framework's own snapshot of the component does not hold.
*/
juce::Image grabScreen (juce::Component& component)
{
    const auto area = component.getScreenBounds();
    const auto pixels =
        test::XDisplayDriver().readScreenArea ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });

    if (pixels.empty())
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            result.setPixelAt (x, y, juce::Colour (0xff000000 | pixels[(size_t)(y * area.getWidth() + x)]));

    return result;
}

/** The cell selector the install button opens, in its call-out; nulls while none is open. */
std::pair<cmn::CallOutDialog*, dori::KivCellSelector*> findCellSelector()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i)))
            if (auto* selector = dynamic_cast<dori::KivCellSelector*> (dialog->getContent()))
                return std::make_pair (dialog, selector);

    return std::make_pair ((cmn::CallOutDialog*)nullptr, (dori::KivCellSelector*)nullptr);
}

/** The colour of one point of the screen, where the web page is drawn by another process. */
juce::Colour screenColourAt (juce::Point<int> point)
{
    const auto pixels = test::XDisplayDriver().readScreenArea ({ point.x, point.y, 1, 1 });
    return pixels.empty() ? juce::Colour() : juce::Colour (0xff000000 | pixels.front());
}

/** Goes online and loads pages as the guitarist does, waiting on what the browsers report (every browser's events
    from its making on), never on a state that a poll may miss: a caption such as "Loading..." lasts only while a
    page loads, and an address given while a page still loads cuts that load short.
*/
class BrowserSteps
{
public:
    BrowserSteps()
    {
        KivOnlineBrowser::setEventSeam (
            [this] (KivOnlineBrowser::Event event, const juce::String& text) {
                events.push_back ({ event, text });
            });
    }

    ~BrowserSteps() { KivOnlineBrowser::setEventSeam ({}); }

    static KivOnlineBrowser* browserOf (dori::KivClientWnd& client)
    {
        auto view = client.getEditorManager();
        return view != nullptr ? view->getOnlineBrowser() : nullptr;
    }

    /** "Online", the sign-in form, then the slide. Returns the browser once its first page, the model's patch list,
        has finished loading.
    */
    KivOnlineBrowser* goOnline (dori::KivClientWnd& client, dori::KivForumManager& forum)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto from = mark();

        if (! client.invoke (juce::ApplicationCommandTarget::InvocationInfo (10001), false) ||
            ! test::signInAsDemo (forum) ||
            ! test::pumpMessagesUntil (
                [&client] { return client.isOnlineModeShown() && browserOf (client) != nullptr; }, timeoutMs))
        {
            ADD_FAILURE() << "online mode not shown";
            return nullptr;
        }

        if (! waitForPageLoaded ([] (const juce::String& url) { return url.contains ("/forums/browser.php"); }, from))
            return nullptr;

        std::cout << "[ figure ] Online to the patch list shown: "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms (sign-in included)"
                  << std::endl;
        return browserOf (client);
    }

    /** Goes to the address from a page that has finished loading, and waits until that page has finished loading.
        A page still loading could finish just as the view takes the address, and be told under it.
    */
    bool load (KivOnlineBrowser& browser, const juce::String& address)
    {
        if (browser.hasWaitCursor())
        {
            ADD_FAILURE() << "a page still loads as " << address << " is given";
            return false;
        }

        const auto from = mark();
        browser.getWebView().goToURL (address);
        return waitForPageLoaded ([address] (const juce::String& url) { return url == address; }, from);
    }

    /** Where the record stands now: the events after it are those to come. */
    size_t mark() const { return events.size(); }

    juce::StringArray captionsSince (size_t from) const
    {
        juce::StringArray captions;

        for (auto i = from; i < events.size(); ++i)
            if (events[i].first == KivOnlineBrowser::Event::caption)
                captions.add (events[i].second);

        return captions;
    }

    /** Waits until the panel takes the caption after the mark, and returns the mark just after its first taking. */
    std::optional<size_t> waitPastCaption (const juce::String& caption, size_t from)
    {
        const auto after = [&]() -> std::optional<size_t>
        {
            for (auto i = from; i < events.size(); ++i)
                if (events[i].first == KivOnlineBrowser::Event::caption && events[i].second == caption)
                    return i + 1;

            return std::nullopt;
        };

        if (test::pumpMessagesUntil ([&] { return after().has_value(); }, timeoutMs))
            return after();

        ADD_FAILURE() << "no caption \"" << caption << "\"; captions \""
                      << captionsSince (from).joinIntoString ("\", \"") << "\"";
        return std::nullopt;
    }

    /** Waits until the captions taken since the mark are these, in this order. */
    bool waitForCaptions (const juce::StringArray& expected, size_t from)
    {
        if (test::pumpMessagesUntil ([&] { return captionsSince (from) == expected; }, timeoutMs))
            return true;

        ADD_FAILURE() << "captions \"" << captionsSince (from).joinIntoString ("\", \"") << "\", waited for \""
                      << expected.joinIntoString ("\", \"") << "\"";
        return false;
    }

    bool waitForPageLoaded (const std::function<bool (const juce::String&)>& matches, size_t from)
    {
        const auto loaded = [&]
        {
            for (auto i = from; i < events.size(); ++i)
                if (events[i].first == KivOnlineBrowser::Event::pageLoaded && matches (events[i].second))
                    return true;

            return false;
        };

        if (test::pumpMessagesUntil (loaded, timeoutMs))
            return true;

        juce::StringArray pages;

        for (const auto& page : pagesSince (from))
            pages.add (page.substring (0, 120));

        ADD_FAILURE() << "the page did not finish loading; finished: \"" << pages.joinIntoString ("\", \"") << "\"";
        return false;
    }

    /** The addresses of the pages that finished loading since the mark, in order. */
    juce::StringArray pagesSince (size_t from) const
    {
        juce::StringArray pages;

        for (auto i = from; i < events.size(); ++i)
            if (events[i].first == KivOnlineBrowser::Event::pageLoaded)
                pages.add (events[i].second);

        return pages;
    }

    // Generous for a sanitized build on a busy machine, where a page takes seconds; bounded all the same.
    static constexpr int timeoutMs = 90000;

private:
    std::vector<std::pair<KivOnlineBrowser::Event, juce::String>> events;
};

class OnlineBrowser : public test::ForumWindowFixture
{
protected:
    void SetUp() override
    {
        ForumWindowFixture::SetUp();

        if (HasFatalFailure())
            return;

        device = client->getShownDevice();
        ASSERT_NE (device, nullptr);

        // The thread's attachment is the shared patch as the program itself exports it for sharing.
        ASSERT_TRUE (selectOnPedal (test::SharedV3iPatch::cell));
        dori::KivUploadPatchData data;
        ASSERT_EQ (data.fillFromDevice (device.get()), "");
        sharedBytes = pedal->getCellPatch (test::SharedV3iPatch::cell);
        patchThread = standIn.addThread ("Edge of breakup", data.patchFileName, data.patchFileData, data.shareId);
        foreignThread = standIn.addThread ("A song", "song.wav", juce::MemoryBlock ("RIFF....WAVE", 12), data.shareId);
        talkThread = standIn.addThread ("Just talk", "", {}, data.shareId);

        ASSERT_TRUE (selectOnPedal (startCell));
        savedBytes = pedal->getCellPatch (startCell);
        ASSERT_NE (savedBytes, sharedBytes);
    }

    bool selectOnPedal (int cell)
    {
        return pedal->sendFootswitchSelection (cell) &&
               test::pumpMessagesUntil (
                   [this, cell] { return device->getCurrentCell() == cell && editor()->getShownCell() == cell; },
                   20000);
    }

    KivOnlineBrowser* goOnline() { return steps.goOnline (*client, *forum); }

    KivOnlineBrowser* browser() const { return BrowserSteps::browserOf (*client); }

    int countOf (const juce::String& action) const
    {
        int count = 0;

        for (const auto& asked : standIn.getActions())
            count += asked == action ? 1 : 0;

        return count;
    }

    int pageLoads (const juce::String& path) const
    {
        int count = 0;

        for (const auto& request : standIn.getLog())
            if (request.path == path)
                ++count;

        return count;
    }

    juce::String threadAddress (int id, const juce::String& slug = "a-thread") const
    {
        return standIn.getBaseUrl() + "/forums/threads/" + slug + "." + juce::String (id) + "/";
    }

    bool load (const juce::String& address) { return steps.load (*browser(), address); }

    /** Loads the page and waits until the panel has taken these captions since its start, in this order. */
    bool loadWithCaptions (const juce::String& address, const juce::StringArray& captions)
    {
        const auto from = steps.mark();
        return load (address) && steps.waitForCaptions (captions, from);
    }

    /** Opens the patch thread and waits until its patch is offered. */
    bool offerThePatch()
    {
        return loadWithCaptions (threadAddress (patchThread, "edge-of-breakup"), offerCaptions) &&
               browser()->hasOfferedPatch();
    }

    void clickOnPanelButton (juce::Button& button)
    {
        button.triggerClick();
        test::pumpMessages (50);
    }

    bool pedalEditBufferIs (const juce::MemoryBlock& bytes)
    {
        return test::pumpMessagesUntil ([&] { return pedal->getEditBuffer() == bytes; }, 10000);
    }

    static constexpr int startCell = 1;
    static inline const juce::StringArray offerCaptions{ "Loading...", "Checking for a patch...",
                                                         "Patch:  Edge of breakup" };
    static inline const juce::StringArray noPatchCaptions{ "Loading...", "Checking for a patch...",
                                                           "No compatible patches were found on the current page" };

    BrowserSteps steps;
    std::shared_ptr<dori::KivDevice> device;
    juce::MemoryBlock sharedBytes, savedBytes;
    int patchThread = 0, foreignThread = 0, talkThread = 0;
};

TEST_F (OnlineBrowser, OpensOnTheModelsPatchListWithTheTopicHintAndReturnToEditorReleasesIt)
{
    auto* shown = goOnline();
    ASSERT_NE (shown, nullptr);

    EXPECT_EQ (shown->getBounds(), editor()->getLocalBounds());
    EXPECT_EQ (shown->getShareId(), juce::String (device->getModelIndex()));
    EXPECT_EQ (shown->getSavedCell(), startCell);
    EXPECT_EQ (shown->getCaption(), "Please select the appropriate topic");
    EXPECT_EQ (shown->getPatchPanel().getHeight(), 0);
    EXPECT_FALSE (shown->getSoundCheckButton().isEnabled());
    EXPECT_TRUE (shown->getWebView().isShowing());

    // The page is drawn where the view is, though the view slid in from above the window. The page's window
    // lies in the embedding's own child of the main window (the framework gives no id of it for an embedding
    // its client started).
    auto& view = shown->getWebView();
    ASSERT_NE (view.getPeer(), nullptr);
    const test::XDisplayDriver x;
    test::XDisplayDriver::WindowId embedding = 0;

    for (auto child : x.getChildWindows ((test::XDisplayDriver::WindowId)view.getPeer()->getNativeHandle()))
        if (! x.getChildWindows (child).empty())
            embedding = child;

    ASSERT_NE (embedding, 0u);
    const auto pageOnScreen = [&]
    {
        const auto page = x.getGeometry (embedding);
        return juce::Rectangle<int> (page.x, page.y, page.width, page.height);
    };

    EXPECT_EQ (pageOnScreen(), view.getScreenBounds());

    // And follows when a parent moves while the view keeps its size.
    shown->setTopLeftPosition (0, 30);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pageOnScreen() == view.getScreenBounds(); }, 5000))
        << pageOnScreen().toString() << " / " << view.getScreenBounds().toString();
    shown->setTopLeftPosition (0, 0);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pageOnScreen() == view.getScreenBounds(); }, 5000));

    bool listAsked = false;

    for (const auto& request : standIn.getLog())
        if (request.path == "/forums/browser.php")
            listAsked = request.getParam ("share_id") == juce::String (device->getModelIndex());

    EXPECT_TRUE (listAsked);

    // The online guide is offered once the page is up (the wizard is recorded by the fixture).
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return offers.contains ("wizard 1"); }, 5000));

    // "Return to Editor" only posts the command; the view slides back and lets the browser go.
    auto* toolbarButton = shown->getToolbar().getReturnButton();
    ASSERT_NE (toolbarButton, nullptr);
    EXPECT_EQ (toolbarButton->getTooltip(), "Close online browser and return to the editor");
    toolbarButton->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditorModeShown(); }, 10000));
    EXPECT_EQ (browser(), nullptr);
    EXPECT_TRUE (manager->isDeviceOpen());
}

TEST_F (OnlineBrowser, AThreadWithAPatchIsOfferedAndOtherPagesWithdrawOrKeepTheOffer)
{
    ASSERT_NE (goOnline(), nullptr);

    // The page's start, the check at the forum, the offer.
    ASSERT_TRUE (loadWithCaptions (threadAddress (patchThread, "edge-of-breakup"), offerCaptions));

    auto* shown = browser();
    EXPECT_EQ (shown->getThreadId(), patchThread);
    EXPECT_TRUE (shown->getSoundCheckButton().isEnabled());
    EXPECT_TRUE (shown->getInstallButton().isEnabled());
    EXPECT_GT (shown->getPatchPanel().getHeight(), 0);
    ASSERT_NE (forum->getPendingPatch(), nullptr);
    EXPECT_EQ (forum->getPendingPatch()->getName(), test::SharedV3iPatch::name);
    const auto asked = standIn.getActions();
    EXPECT_TRUE (asked.contains ("thread_info"));
    EXPECT_TRUE (asked.contains ("attachment_data"));

    // A forum page after a thread: no patch there, and now it says so.
    ASSERT_TRUE (loadWithCaptions (standIn.getForumUrl(),
                                   { "Loading...", "No compatible patches were found on the current page" }));
    EXPECT_FALSE (shown->hasOfferedPatch());
    EXPECT_EQ (shown->getPatchPanel().getHeight(), 0);
    ASSERT_TRUE (offerThePatch());

    // A reload of the same thread withdraws the offer and downloads nothing again; nor does anything after the
    // page's end, which a moment's wait would show.
    const auto threadInfos = standIn.getActions().size();
    auto from = steps.mark();
    shown->handleRefreshCmd();
    ASSERT_TRUE (steps.waitForPageLoaded (
        [this] (const juce::String& url) { return url == threadAddress (patchThread, "edge-of-breakup"); }, from));
    test::pumpMessages (500);
    EXPECT_EQ (steps.captionsSince (from), juce::StringArray ("Loading..."));
    EXPECT_FALSE (shown->hasOfferedPatch());
    EXPECT_EQ (forum->getPendingPatch(), nullptr);
    EXPECT_EQ (standIn.getActions().size(), threadInfos);

    // Another host's thread page: its start withdraws, its end changes nothing.
    from = steps.mark();
    ASSERT_TRUE (load (threadAddress (patchThread).replace ("127.0.0.1", "localhost")));
    test::pumpMessages (500);
    EXPECT_EQ (steps.captionsSince (from), juce::StringArray ("Loading..."));
    EXPECT_EQ (standIn.getActions().size(), threadInfos);

    // Threads whose attachment is no patch of this pedal, or that have none, end with no offer.
    for (const auto id : { foreignThread, talkThread })
    {
        ASSERT_TRUE (loadWithCaptions (threadAddress (id), noPatchCaptions)) << id;
        EXPECT_FALSE (shown->hasOfferedPatch());
        EXPECT_FALSE (shown->getSoundCheckButton().isEnabled());
    }

    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("CORVANE_SNAPSHOT_DIR", {}); dir.isNotEmpty())
    {
        for (const auto dark : { false, true })
        {
            cmn::AppBase::getInstanceWithoutCreating()->applyTheme (dark);
            ASSERT_TRUE (load (standIn.getForumUrl()));
            ASSERT_TRUE (offerThePatch());
            test::pumpMessages (800);
            test::writeSnapshot (grabScreen (*browser()), dark ? "online-browser-offer-dark" : "online-browser-offer");
        }
    }
}

TEST_F (OnlineBrowser, ADownloadThatOutlivesItsPageFinishesOnItsOwnAndItsResultIsDropped)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();

    // The forum takes its time with the sign-in that starts the download; the guitarist moves on meanwhile.
    const auto signInsBefore = countOf ("auth_refresh");
    standIn.setActionDelay ("auth_refresh", 2500);
    ASSERT_TRUE (
        loadWithCaptions (threadAddress (patchThread, "edge-of-breakup"), { "Loading...", "Checking for a patch..." }));
    ASSERT_TRUE (loadWithCaptions (standIn.getForumUrl(),
                                   { "Loading...", "No compatible patches were found on the current page" }));

    // The download stopped when asked, its sign-in cut off rather than waited for, and nothing of it is offered,
    // even once the forum's late answer would have come.
    test::pumpMessages (3500);
    EXPECT_LE (countOf ("auth_refresh"), signInsBefore + 1);
    EXPECT_FALSE (standIn.getActions().contains ("thread_info"));
    EXPECT_EQ (shown->getCaption(), "No compatible patches were found on the current page");
    EXPECT_FALSE (shown->hasOfferedPatch());
    EXPECT_EQ (forum->getPendingPatch(), nullptr);

    // The next thread is offered as usual.
    standIn.clearScriptedReplies();
    EXPECT_TRUE (offerThePatch());
}

TEST_F (OnlineBrowser, LeavingWhileADownloadWaitsOnTheForumHoldsTheMessageThreadBriefly)
{
    // The attachment's address leads to a server that answers late, trickles, says nothing or never ends.
    test::HostileHttpServer::Answer answer;
    test::HostileHttpServer hostile ([&answer] (const test::HostileHttpServer::Request&) { return answer; });
    const juce::String bytes ("patch bytes");

    struct Case
    {
        const char* what;
        test::HostileHttpServer::Answer answer;
    };

    // "none" leaves with no download at all: what is left of the hold is the window's own drawing, which on a
    // loaded machine alone takes more than a second. The leaves with a download are held against it, so the test
    // holds there too: a leave that waited for its download would wait out the server (5 s for the slow one, the
    // read's time bounds for the silent and the trickling ones), far past the drawing. The bare figures are the
    // network bench's to judge.
    constexpr double waitFarPastTheDrawingMs = 2500.0;
    bool first = true;
    std::vector<std::pair<juce::String, double>> holds;

    for (const auto& c :
         { Case{ "none", {} }, Case{ "slow", test::HostileHttpServer::slow (bytes, 5000) },
           Case{ "trickle", test::HostileHttpServer::trickle (bytes.paddedRight (' ', 20000), 400) },
           Case{ "silent", test::HostileHttpServer::silence() },
           Case{ "huge", test::HostileHttpServer::huge (256 * 1024 * 1024, false) }, Case{ "none again", {} } })
    {
        SCOPED_TRACE (c.what);
        answer = c.answer;
        standIn.setActionReply ("attachment_data", test::ForumStandIn::redirectReply (hostile.getUrl ("/a.v3ip")));
        const auto withDownload = ! juce::String (c.what).startsWith ("none");

        // Signed in once; later visits sign in silently.
        if (std::exchange (first, false))
            ASSERT_NE (goOnline(), nullptr);
        else
            ASSERT_TRUE (perform (10001) &&
                         test::pumpMessagesUntil (
                             [this] { return browser() != nullptr && ! browser()->hasWaitCursor(); }, 30000));

        if (withDownload)
        {
            const auto asked = hostile.getNumRequests();
            browser()->getWebView().goToURL (threadAddress (patchThread, "edge-of-breakup"));
            // The web view loads the page before the download asks: on a busy machine that took over 20 s.
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return hostile.getNumRequests() > asked; }, 60000));
        }

        test::pumpMessages (300);

        // "Return to Editor" while the download waits on the attachment.
        test::MessageThreadHoldMeter meter;
        test::pumpMessages (100);
        meter.reset();
        browser()->getToolbar().getReturnButton()->triggerClick();
        ASSERT_TRUE (
            test::pumpMessagesUntil ([this] { return client->isEditorModeShown() && browser() == nullptr; }, 20000));
        test::pumpMessages (200);
        const auto held = meter.getLongestHoldMs();
        std::cout << "[ figure ] leaving the browser, download " << c.what << ": " << juce::roundToInt (held)
                  << " ms held" << std::endl;
        holds.emplace_back (c.what, held);
        standIn.clearScriptedReplies();
    }

    // The drawing varies from leave to leave: the longer of the two leaves without a download stands for it.
    double drawing = 0.0;

    for (const auto& [what, held] : holds)
        if (what.startsWith ("none"))
            drawing = juce::jmax (drawing, held);

    for (const auto& [what, held] : holds)
        EXPECT_LT (held, drawing + waitFarPastTheDrawingMs)
            << "leaving with the download " << what << " held the message thread " << juce::roundToInt (held)
            << " ms, the leaves without one at most " << juce::roundToInt (drawing) << " ms";
}

TEST_F (OnlineBrowser, EveryDownloadHoldsItsWeakReferenceToTheBrowserFromItsStartOnTheMessageThread)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();
    EXPECT_EQ (shown->getNumWeakReferences(), 0);

    // The framework sets a weak reference's shared part up the first time one is made, with no lock: two
    // downloads ending together on their threads could both set it up, and one would keep a part the browser
    // never clears. Made as the download starts, on the message thread, it is there while the thread still
    // waits for the forum (here its sign-in, held back).
    standIn.setActionDelay ("auth_refresh", 5000);
    const auto from = steps.mark();
    shown->getWebView().goToURL (threadAddress (patchThread, "edge-of-breakup"));
    ASSERT_TRUE (test::pumpMessagesUntil ([shown] { return shown->getCaption() == "Checking for a patch..."; }, 30000));
    EXPECT_EQ (shown->getNumWeakReferences(), 1);

    standIn.clearScriptedReplies();
    EXPECT_TRUE (steps.waitForCaptions (offerCaptions, from));
}

TEST_F (OnlineBrowser, SoundCheckPutsThePatchIntoTheSavedCellAndTakesItBack)
{
    ASSERT_NE (goOnline(), nullptr);
    ASSERT_TRUE (offerThePatch());
    auto* shown = browser();
    auto& soundCheck = shown->getSoundCheckButton();

    // In, at once (the pedal's own edit memory), and out again.
    clickOnPanelButton (soundCheck);
    EXPECT_TRUE (pedalEditBufferIs (sharedBytes));
    EXPECT_TRUE (soundCheck.getToggleState());
    EXPECT_TRUE (shown->isSoundCheckActive());
    EXPECT_EQ (pedal->getCurrentCell(), startCell);

    clickOnPanelButton (soundCheck);
    EXPECT_TRUE (pedalEditBufferIs (savedBytes));
    EXPECT_FALSE (soundCheck.getToggleState());
    EXPECT_FALSE (shown->isSoundCheckActive());

    // The next page start also takes it back at once.
    clickOnPanelButton (soundCheck);
    ASSERT_TRUE (pedalEditBufferIs (sharedBytes));
    browser()->getWebView().goToURL (standIn.getForumUrl());
    EXPECT_TRUE (pedalEditBufferIs (savedBytes));
    EXPECT_FALSE (shown->isSoundCheckActive());

    // Nothing was stored: the cell keeps what it had.
    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
}

TEST_F (OnlineBrowser, SoundCheckWritesNothingWhileThePedalIsOnAnotherCell)
{
    ASSERT_NE (goOnline(), nullptr);
    ASSERT_TRUE (offerThePatch());
    auto* shown = browser();
    auto& soundCheck = shown->getSoundCheckButton();

    // The guitarist stepped to another cell on the pedal: its edit memory is that cell's now.
    ASSERT_TRUE (pedal->sendFootswitchSelection (3));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 3; }, 20000));
    const auto otherCell = pedal->getEditBuffer();
    pedal->clearLog();

    clickOnPanelButton (soundCheck);
    test::pumpMessages (500);
    EXPECT_FALSE (soundCheck.getToggleState());
    EXPECT_FALSE (shown->isSoundCheckActive());
    EXPECT_EQ (pedal->getEditBuffer(), otherCell);
    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);

    // Started on the saved cell and ended elsewhere: the other cell is not overwritten with the saved patch.
    ASSERT_TRUE (pedal->sendFootswitchSelection (startCell));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == startCell; }, 20000));
    clickOnPanelButton (soundCheck);
    ASSERT_TRUE (pedalEditBufferIs (sharedBytes));
    ASSERT_TRUE (pedal->sendFootswitchSelection (3));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 3; }, 20000));
    const auto third = pedal->getEditBuffer();
    clickOnPanelButton (soundCheck);
    test::pumpMessages (500);
    EXPECT_EQ (pedal->getEditBuffer(), third);
    EXPECT_FALSE (shown->isSoundCheckActive());

    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
}

TEST_F (OnlineBrowser, APedalLostDuringASoundCheckGetsItsCellBackOnceOpenAgainAndTheTrialPatchIsNeverTaken)
{
    ASSERT_NE (goOnline(), nullptr);
    ASSERT_TRUE (offerThePatch());
    clickOnPanelButton (browser()->getSoundCheckButton());
    ASSERT_TRUE (pedalEditBufferIs (sharedBytes));
    ASSERT_TRUE (browser()->isSoundCheckActive());

    // The port scan probes the ports once after a loss and, while they stay the same, again only at a refresh: a
    // scan that came while the pedal was still silent and no box was open (each second, and a loaded machine
    // stretches those moments) found nothing to open, and the pedal that answered after it was never opened. A
    // window of the guitarist's, modal, stays open until the pedal answers again, and the scan waits for it.
    juce::Component reading;
    reading.enterModalState (false);

    // The cable goes quiet: the program gives the pedal up while its edit memory still holds the trial patch,
    // and nothing can be sent to take it back.
    pedal->setSilent (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! manager->isDeviceOpen(); }, 30000));
    test::pumpMessages (300);

    // Closing selects the cell again, which makes a pedal that hears it reload the cell; one that missed it
    // (here made to, by loading the trial patch into its edit memory once more) still plays the trial patch.
    auto load = dori::ZxNMessage::startMessage (dori::ZxNMessage::loadEditMemoryCommand);
    dori::ZxNMessage::appendBytes (load,
                                   dori::ZxNUtils::encode7in8 (static_cast<const juce::uint8*> (sharedBytes.getData()),
                                                               (int)sharedBytes.getSize()));
    pedal->getPorts()->sendToDevice (dori::ZxNMessage::finishMessage (load));
    ASSERT_TRUE (pedalEditBufferIs (sharedBytes));

    // The pedal answers again and the program opens it anew, on the cell of the check. The port scan also waits
    // while a box about the lost pedal shows: the guitarist closes each as it comes, and leaves the window that
    // shows the pedal being read.
    pedal->setSilent (false);
    reading.exitModalState (0);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this]
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = desktop.getNumComponents(); --i >= 0;)
                if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                    if (box->isCurrentlyModal() && ! box->getName().startsWith ("Loading ") &&
                        ! box->getName().endsWith (" ..."))
                        box->exitModalState (0);

            return manager->isDeviceOpen();
        },
        90000));
    ASSERT_TRUE (waitForEditorOf ("Vora V3i"));
    closeBoxes();
    const auto reopened = client->getShownDevice();
    ASSERT_NE (reopened, nullptr);
    ASSERT_EQ (reopened->getCurrentCell(), startCell);

    // The pedal gets the cell's own patch back into its edit memory; the program's copy, through the polls
    // that read the edit memory, never becomes the trial patch; the cell stores what it stored.
    EXPECT_TRUE (pedalEditBufferIs (savedBytes));
    const auto programCopy = [&reopened]
    {
        const juce::ScopedLock sl (reopened->getLock());
        const auto& raw = reopened->getCellRawData (startCell);
        return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
    };

    for (int i = 0; i < 20; ++i)
    {
        test::pumpMessages (150);
        ASSERT_NE (programCopy(), sharedBytes) << "after " << (i + 1) * 150 << " ms";
    }

    EXPECT_EQ (programCopy(), savedBytes);
    EXPECT_FALSE (editor()->isCurrentPatchModified());
    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
}

TEST_F (OnlineBrowser, BackupExportAndCopyDuringASoundCheckTakeWhatTheCellStoresAndEndTheCheck)
{
    ASSERT_NE (goOnline(), nullptr);
    ASSERT_TRUE (offerThePatch());
    auto* shown = browser();
    auto& soundCheck = shown->getSoundCheckButton();
    auto* files = device->getFileManager();
    ASSERT_NE (files, nullptr);

    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("check", "");
    ASSERT_TRUE (folder.createDirectory());
    juce::File picked;
    dori::KivFileManager::setChooserSeam (
        [&picked, &folder] (const dori::KivFileManager::ChooserRequest& request)
        {
            const auto extension =
                request.patterns.fromLastOccurrenceOf (".", false, false).upToFirstOccurrenceOf (";", false, false);
            picked = folder.getNonexistentChildFile (request.backup ? "backup" : "patch", "." + extension);
            return juce::Array<juce::URL>{ juce::URL (picked) };
        });
    juce::StringArray messages;
    dori::KivFileManager::setMessageSeam ([&messages] (bool error, const juce::String& text)
                                          { messages.add ((error ? "error: " : "") + text); });

    const auto bytesOf = [] (const std::shared_ptr<dori::KivRawPresetData>& raw) {
        return raw != nullptr ? juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size()) : juce::MemoryBlock();
    };

    /** What the file just written holds for the start cell: a backup holds every cell, an export the one. */
    const auto fileEntry = [&] (int entry)
    {
        dori::KivFileManager::PresetList read;
        const auto result = files->readPresetsFromFile (cmn::FileURL (picked.getFullPathName()), read, false);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << " " << picked.getFullPathName();
        return entry < (int)read.size() ? bytesOf (read[(size_t)entry]->getRawData()) : juce::MemoryBlock();
    };

    struct Case
    {
        const char* what;
        int command;
        std::function<bool()> tookStoredPatch;
    };

    const std::vector<Case> cases{
        { "backup", 10002, [&] { return fileEntry (startCell) == savedBytes; } },
        { "export", 10016, [&] { return fileEntry (0) == savedBytes; } },
        { "copy", 10020,
          [&] { return ! juce::SystemClipboard::getTextFromClipboard().contains (test::SharedV3iPatch::name); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        picked = juce::File();
        clickOnPanelButton (soundCheck);
        ASSERT_TRUE (pedalEditBufferIs (sharedBytes));
        ASSERT_TRUE (shown->isSoundCheckActive());

        ASSERT_TRUE (perform (c.command));
        test::pumpMessages (300);

        EXPECT_TRUE (c.tookStoredPatch()) << messages.joinIntoString ("\n");
        EXPECT_FALSE (shown->isSoundCheckActive());
        EXPECT_FALSE (soundCheck.getToggleState());
        EXPECT_TRUE (pedalEditBufferIs (savedBytes));

        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellRawData (startCell)), savedBytes);
    }

    dori::KivFileManager::setChooserSeam ({});
    dori::KivFileManager::setMessageSeam ({});
    folder.deleteRecursively();
    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
}

TEST_F (OnlineBrowser, LoadToDeviceInstallsIntoTheChosenCellWhereApplyStoresItAndCancelChangesNothing)
{
    ASSERT_NE (goOnline(), nullptr);
    ASSERT_TRUE (offerThePatch());
    auto* shown = browser();

    // Cancel first: the offer and the pending patch stay as they were.
    clickOnPanelButton (shown->getInstallButton());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findCellSelector().second != nullptr; }, 10000));
    EXPECT_EQ (findCellSelector().first->getName(), "Select a device cell to install patch");
    const auto pending = forum->getPendingPatch();
    findCellSelector().second->getCancelButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findCellSelector().second == nullptr; }, 10000));
    test::pumpMessages (200);
    EXPECT_EQ (forum->getPendingPatch(), pending);
    EXPECT_EQ (forum->getPendingCell(), -1);
    EXPECT_TRUE (client->isOnlineModeShown());

    // A chosen cell: back to the editor, the pedal on that cell with the patch in its edit memory, modified.
    constexpr int target = 6;
    const auto before = pedal->getCellPatch (target);
    ASSERT_NE (before, sharedBytes);
    clickOnPanelButton (shown->getInstallButton());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findCellSelector().second != nullptr; }, 10000));
    auto* selector = findCellSelector().second;
    selector->getListBox().selectRow (target);
    selector->getOkButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditorModeShown(); }, 10000));
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this] { return pedal->getCurrentCell() == target && editor()->getShownCell() == target; }, 20000));
    EXPECT_TRUE (pedalEditBufferIs (sharedBytes));
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return editor()->isCurrentPatchModified(); }, 10000));
    EXPECT_EQ (pedal->getCellPatch (target), before);

    // Apply stores it in the pedal's cell.
    EXPECT_TRUE (perform (10028));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCellPatch (target) == sharedBytes; }, 20000));
    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
}

TEST_F (OnlineBrowser, AnAddressGivenWhileAPageStillLoadsShowsThatPageAndNotTheOfflinePage)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();

    // A thread page from a forum host slow to answer: the guitarist goes on to the forum before it comes. The slow
    // load, cut short, is no network error.
    test::ForumStandIn slowHost;
    auto slow = test::ForumStandIn::textReply ("<!DOCTYPE html><html><body>Slow</body></html>", "text/html");
    slow.delayMs = 3000;
    slowHost.setPathReply ("/forums/threads/slow.77/", slow);
    shown->getWebView().goToURL (slowHost.getBaseUrl() + "/forums/threads/slow.77/");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! slowHost.getLog().empty(); }, BrowserSteps::timeoutMs));
    const auto from = steps.mark();
    shown->getWebView().goToURL (standIn.getForumUrl());

    // The forum's own end is the one after its start, which the panel's caption marks.
    const auto forumStarted = steps.waitPastCaption ("Loading...", from);
    ASSERT_TRUE (forumStarted.has_value());
    ASSERT_TRUE (steps.waitForPageLoaded ([this] (const juce::String& url) { return url == standIn.getForumUrl(); },
                                          *forumStarted));

    // Past the slow page's own end, which would have come by now: the view stays on the forum, and the slow page,
    // cut short, never ended as a page (its end would be told under the address the view holds by then).
    test::pumpMessages (4000);
    EXPECT_EQ (shown->getErrorPageAddress(), "");
    EXPECT_EQ (steps.pagesSince (from), juce::StringArray (standIn.getForumUrl()));
}

TEST_F (OnlineBrowser, AThreadReachedWhileAPageStillLoadsHasItsPatchDownloadedOnceAndOffered)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();
    const auto thread = threadAddress (patchThread, "edge-of-breakup");

    // A thread page slow to come, and one whose picture never comes and that goes on to the patch thread itself;
    // the second is numbered as a thread with no patch, so that its end, were it told, would start a check of its own.
    test::ForumStandIn slowHost;
    auto slow = test::ForumStandIn::textReply ("<!DOCTYPE html><html><body>Slow</body></html>", "text/html");
    slow.delayMs = 3000;
    slowHost.setPathReply ("/forums/threads/slow.77/", slow);
    auto never = test::ForumStandIn::textReply ("never", "image/png");
    never.delayMs = 600000;
    slowHost.setPathReply ("/never.png", never);
    standIn.setPathReply ("/forums/threads/moving." + juce::String (talkThread) + "/",
                          test::ForumStandIn::textReply ("<!DOCTYPE html><html><body><img src=\"" +
                                                             slowHost.getBaseUrl() +
                                                             "/never.png\"><script>setTimeout (function() { "
                                                             "location.href = '" +
                                                             thread + "'; }, 200);</script></body></html>",
                                                         "text/html"));

    struct Case
    {
        const char* what;
        std::function<size_t()> reachTheThread; // returns the mark of the captions that follow
        juce::StringArray captions;
    };

    const std::vector<Case> cases{
        { "the guitarist gives its address",
          [&]
          {
              shown->getWebView().goToURL (slowHost.getBaseUrl() + "/forums/threads/slow.77/");
              EXPECT_TRUE (
                  test::pumpMessagesUntil ([&] { return ! slowHost.getLog().empty(); }, BrowserSteps::timeoutMs));
              const auto from = steps.mark();
              shown->getWebView().goToURL (thread);
              return from;
          },
          offerCaptions },
        { "the page still loading goes on to it",
          [&]
          {
              const auto from = steps.mark();
              shown->getWebView().goToURL (standIn.getBaseUrl() + "/forums/threads/moving." +
                                           juce::String (talkThread) + "/");
              return from;
          },
          { "Loading...", "Loading...", "Checking for a patch...", "Patch:  Edge of breakup" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (load (standIn.getForumUrl()));
        const auto checks = countOf ("thread_info");
        const auto from = c.reachTheThread();

        // The thread's start, the check at the forum, the offer: the page cut short never ended as a page.
        ASSERT_TRUE (steps.waitForCaptions (c.captions, from));

        // A while on, past the slow page's own answer: the offer stands.
        test::pumpMessages (4000);
        EXPECT_EQ (steps.captionsSince (from), c.captions);
        EXPECT_EQ (steps.pagesSince (from), juce::StringArray (thread));
        EXPECT_TRUE (shown->hasOfferedPatch());
        EXPECT_EQ (shown->getThreadId(), patchThread);
        EXPECT_EQ (countOf ("thread_info"), checks + 1);
        ASSERT_NE (forum->getPendingPatch(), nullptr);
        EXPECT_EQ (forum->getPendingPatch()->getName(), test::SharedV3iPatch::name);
        EXPECT_FALSE (shown->hasWaitCursor());
    }
}

TEST_F (OnlineBrowser, APageThatStopsItsOwnLoadStillEndsAndTakesTheWaitCursorAway)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();

    // Its picture never comes: the page stops waiting for it, which WebKit tells as a load cancelled.
    test::ForumStandIn slowHost;
    auto never = test::ForumStandIn::textReply ("never", "image/png");
    never.delayMs = 600000;
    slowHost.setPathReply ("/never.png", never);
    const auto page = standIn.getBaseUrl() + "/forums/forums/stopping.3/";
    standIn.setPathReply ("/forums/forums/stopping.3/",
                          test::ForumStandIn::textReply ("<!DOCTYPE html><html><body><img src=\"" +
                                                             slowHost.getBaseUrl() +
                                                             "/never.png\"><script>setTimeout (function() { "
                                                             "window.stop(); }, 200);</script></body></html>",
                                                         "text/html"));

    ASSERT_TRUE (load (page));
    EXPECT_FALSE (shown->hasWaitCursor());
    EXPECT_FALSE (slowHost.getLog().empty());
}

TEST_F (OnlineBrowser, AnUnreachablePageShowsTheOfflinePageAndANewWindowGoesToTheOpener)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();

    // A port nobody listens on: the page start records the address, the error replaces the page.
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto port = probe.getBoundPort();
    probe.close();
    const auto unreachable = "http://127.0.0.1:" + juce::String (port) + "/forums/threads/gone.5/";
    auto from = steps.mark();
    shown->getWebView().goToURL (unreachable);
    // Waited for to its end: a page given while the offline page still loads would cut it short.
    ASSERT_TRUE (
        steps.waitForPageLoaded ([] (const juce::String& url) { return url.startsWith ("data:text/html"); }, from));
    EXPECT_EQ (shown->getLastForumAddress(), unreachable);

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (
        decoded, shown->getErrorPageAddress().fromFirstOccurrenceOf ("base64,", false, false)));
    const auto page = decoded.toString();
    EXPECT_TRUE (page.contains ("No internet connection"));
    EXPECT_TRUE (page.contains ("href=\"" + unreachable + "\""));

    // A link that asks for a new window, clicked by hand: to the desktop's opener, and the page stays.
    const auto elsewhere = standIn.getBaseUrl() + "/forums/help/bb-codes/";
    const juce::Colour linkColour (0x12, 0x8c, 0x4d);
    standIn.setPathReply ("/forums/new-window.html",
                          test::ForumStandIn::textReply (
                              "<!DOCTYPE html><html><body style=\"margin:0\"><a target=\"_blank\" href=\"" + elsewhere +
                                  "\" style=\"display:block;position:fixed;left:0;top:0;right:0;bottom:0;background:#" +
                                  linkColour.toDisplayString (false) + "\">Help</a></body></html>",
                              "text/html; charset=utf-8"));
    ASSERT_TRUE (load (standIn.getBaseUrl() + "/forums/new-window.html"));
    const auto loadsBefore = shown->getLoadedPageCount();
    from = steps.mark();
    auto& view = shown->getWebView();
    const auto centre = view.getLocalBounds().getCentre();

    // A page that has loaded may not be drawn yet, nor its window be where the view is: the click waits until the
    // screen under it shows the link.
    EXPECT_TRUE (test::pumpMessagesUntil (
        [&] { return screenColourAt (view.localPointToGlobal (centre)) == linkColour; }, BrowserSteps::timeoutMs))
        << "the screen shows " << screenColourAt (view.localPointToGlobal (centre)).toDisplayString (false);

    test::RealPointer pointer;
    ASSERT_TRUE (pointer.isOpen());
    ASSERT_TRUE (pointer.moveTo (view, centre));
    test::pumpMessages (100);
    ASSERT_TRUE (pointer.setButton (true));
    ASSERT_TRUE (pointer.setButton (false));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! openedAddresses().isEmpty(); }, BrowserSteps::timeoutMs));
    EXPECT_EQ (openedAddresses(), juce::StringArray (elsewhere));

    // No page start came with it, and none after: a moment's wait would show a late one.
    test::pumpMessages (500);
    EXPECT_EQ (shown->getLoadedPageCount(), loadsBefore);
    EXPECT_TRUE (steps.captionsSince (from).isEmpty());
    EXPECT_EQ (steps.mark(), from);
}

TEST_F (OnlineBrowser, TheLobbyHidesTheWebViewAndShowsItAgain)
{
    ASSERT_NE (goOnline(), nullptr);
    auto* shown = browser();
    ASSERT_TRUE (shown->getWebView().isVisible());

    editor()->lobbyVisibilityChanged (true);
    EXPECT_TRUE (test::pumpMessagesUntil ([shown] { return ! shown->getWebView().isVisible(); }, 5000));
    editor()->lobbyVisibilityChanged (false);
    EXPECT_TRUE (test::pumpMessagesUntil ([shown] { return shown->getWebView().isVisible(); }, 5000));
    EXPECT_GT (shown->getWebView().getWidth(), 100);
}

// A classic pedal saves every patch it receives ------------------------------------------------------------------

/** A virtual R1ad in the main window and a forum thread holding the patch of another of its cells. */
class ClassicOnlineBrowser : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE (standIn.isListening());
        standIn.addUser ("demo", "demo");

        pedal = layer->addPedal ("R1ad", "1.30");
        ASSERT_NE (pedal, nullptr);
        openWindow();
        ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
        closeBoxes();
        forum = manager->getForumManager();
        ASSERT_NE (forum, nullptr);
        device = client->getShownDevice();
        ASSERT_NE (device, nullptr);

        ASSERT_TRUE (selectOnPedal (sharedCell));
        dori::KivUploadPatchData data;
        ASSERT_EQ (data.fillFromDevice (device.get()), "");
        sharedBytes = pedal->getCellPatch (sharedCell);
        patchThread = standIn.addThread ("Fat lead", data.patchFileName, data.patchFileData, data.shareId);

        ASSERT_TRUE (selectOnPedal (startCell));
        savedBytes = pedal->getCellPatch (startCell);
        ASSERT_NE (savedBytes, sharedBytes);
    }

    bool selectOnPedal (int cell)
    {
        return pedal->sendFootswitchProgramChange (cell) &&
               test::pumpMessagesUntil (
                   [this, cell] { return device->getCurrentCell() == cell && editor()->getShownCell() == cell; },
                   20000);
    }

    /** Online, signed in, on the thread with its patch offered. */
    KivOnlineBrowser* openThePatchThread()
    {
        auto* shown = steps.goOnline (*client, *forum);

        if (shown == nullptr)
            return nullptr;

        const auto from = steps.mark();

        if (! steps.load (*shown,
                          standIn.getBaseUrl() + "/forums/threads/fat-lead." + juce::String (patchThread) + "/") ||
            ! steps.waitForCaptions ({ "Loading...", "Checking for a patch...", "Patch:  Fat lead" }, from))
            return nullptr;

        return shown;
    }

    juce::MemoryBlock programCopyOf (int cell) const
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& bytes = device->getCellRawData (cell);
        return bytes != nullptr ? juce::MemoryBlock (bytes->getRawDataPointer(), (size_t)bytes->size())
                                : juce::MemoryBlock();
    }

    static constexpr int startCell = 2;
    static constexpr int sharedCell = 5;

    test::ForumStandIn standIn;
    test::ScopedEnvironment forumAddress{ "CORVANE_FORUM_URL", standIn.getBaseUrl() };
    test::ScopedEnvironment probeSites{ "CORVANE_PROBE_URLS", standIn.getBaseUrl() + "/" };
    BrowserSteps steps;
    dori::VirtualPedal* pedal = nullptr;
    dori::KivForumManager* forum = nullptr;
    std::shared_ptr<dori::KivDevice> device;
    juce::MemoryBlock sharedBytes, savedBytes;
    int patchThread = 0;
};

TEST_F (ClassicOnlineBrowser, SoundCheckIsNotOfferedAndNoRoadLeavesTheForumsPatchInTheStartCell)
{
    auto* shown = openThePatchThread();
    ASSERT_NE (shown, nullptr);
    auto& soundCheck = shown->getSoundCheckButton();

    // Offered for installing, but not for a trial: every write would be saved into the cell at once.
    EXPECT_TRUE (shown->getInstallButton().isEnabled());
    EXPECT_FALSE (shown->isSoundCheckOffered());
    EXPECT_FALSE (soundCheck.isEnabled());
    EXPECT_EQ (soundCheck.getTooltip(), KivOnlineBrowser::soundCheckUnavailableText);

    // The guitarist's steps all the same: Sound check on, a foot switch away, Sound check off, back to the editor.
    soundCheck.triggerClick();
    test::pumpMessages (300);
    EXPECT_FALSE (shown->isSoundCheckActive());
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (4));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return device->getCurrentCell() == 4; }, 20000));
    soundCheck.triggerClick();
    test::pumpMessages (300);
    ASSERT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10000), false));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditorModeShown(); }, 10000));
    test::pumpMessages (500);

    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
    EXPECT_EQ (programCopyOf (startCell), savedBytes);
}

// The pedal loses the selection of the cell chosen for the forum's patch, and the guitarist gets on with the evening: a
// while later his foot takes the pedal to that cell (after another cell, or once the wait has run out). That visit is
// his own: the patch must not land in the cell, which this family would keep at once.
class ClassicOnlineInstall
    : public ClassicOnlineBrowser
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicOnlineInstall, APatchForACellThePedalNeverGoesToIsNotWrittenThereAtALaterVisitAndTheGuitaristIsTold)
{
    const auto otherCellFirst = GetParam();
    auto* shown = openThePatchThread();
    ASSERT_NE (shown, nullptr);
    constexpr int target = 6;
    const auto before = pedal->getCellPatch (target);
    ASSERT_NE (before, sharedBytes);

    pedal->setLosesProgramChanges (true);
    shown->getInstallButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return findCellSelector().second != nullptr; }, 10000));
    findCellSelector().second->getListBox().selectRow (target);
    findCellSelector().second->getOkButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditorModeShown(); }, 10000));
    test::pumpMessages (otherCellFirst ? 500 : dori::KivEditorManager::importSelectionWaitMs + 1000);
    pedal->setLosesProgramChanges (false);

    if (otherCellFirst)
        ASSERT_TRUE (selectOnPedal (4));

    ASSERT_TRUE (selectOnPedal (target));
    test::pumpMessages (1000);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // Told once the pedal went to a cell: the other one, or that one too late.
    const auto* told = test::findAlert ("Warning");
    const auto toldText = told != nullptr ? test::messageOf (const_cast<juce::AlertWindow*> (told)) : juce::String();
    closeBoxes();

    EXPECT_EQ (pedal->getCellPatch (target), before);
    EXPECT_EQ (pedal->getEditBuffer(), before);
    EXPECT_EQ (programCopyOf (target), before);
    EXPECT_FALSE (editor()->isCurrentPatchModified());
    EXPECT_TRUE (toldText.contains ("\"" + device->getCellName (sharedCell).trim() + "\"") &&
                 toldText.contains ("not loaded"))
        << "told \"" << toldText << "\"";
    EXPECT_EQ (pedal->getCellPatch (startCell), savedBytes);
}

INSTANTIATE_TEST_SUITE_P (WhatComesFirst, ClassicOnlineInstall, ::testing::Values (false, true),
                          [] (const auto& param) { return param.param ? "AnotherCell" : "TheWaitsEnd"; });

} // namespace
