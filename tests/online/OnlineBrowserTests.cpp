#include "common/app/AppBase.h"
#include "common/base/UrlOpener.h"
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
#include "tests/support/DemoSignIn.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Snapshot.h"
#include "tests/support/XDisplayDriver.h"
#include "tools/forum_standin/ForumStandIn.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using dori::KivOnlineBrowser;

// Addresses, hosts and the offline page --------------------------------------------------------------------------

TEST (OnlineBrowserAddresses, AThreadIdIsTheNumberAfterTheFirstDotOfTheThirdPart)
{
    struct Case
    {
        const char* url;
        const char* word;
        int id;
    };

    for (const auto& c : { Case{ "https://corvane.example.net/forums/threads/big-lead-sound.1234/", "threads", 1234 },
                           Case{ "https://corvane.example.net/forums/threads/big-lead-sound.1234/", "forums", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/", "threads", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?page=2#post-3", "threads", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15", "threads", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc/", "threads", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/a.b.15/", "threads", 0 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc./", "threads", -1 },
                           Case{ "http://127.0.0.1:8080/forums/forums/pedal-patches.7/", "forums", 7 },
                           Case{ "http://127.0.0.1:8080/forum/threads/abc.15/", "threads", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/", "threads", -1 },
                           Case{ "file:///forums/threads/abc.15/", "threads", -1 }, Case{ "", "threads", -1 } })
        EXPECT_EQ (KivOnlineBrowser::getIdFromURL (c.url, c.word), c.id) << c.url << " " << c.word;
}

TEST (OnlineBrowserAddresses, AnAddressWhoseEscapesDecodeToBytesThatAreNotTextIsNoForumPageAndHasNoId)
{
    const test::ScopedEnvironment forum ("CORVANE_FORUM_URL", "http://127.0.0.1:8080");

    struct Case
    {
        const char* url;
        int id;
    };

    // The framework decodes an address's query and anchor as UTF-8 whatever the bytes are; escapes of real text
    // keep the page, a lone byte, a cut sequence or a byte that never starts one does not.
    for (const auto& c : { Case{ "http://127.0.0.1:8080/forums/threads/caf%C3%A9.15/?q=%C3%A9#%E2%82%AC", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?q=%25FF", 15 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?q=%FF", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?q=a&r=%C3", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/#post-%E2%82", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/abc.15/?%80=1", -1 },
                           Case{ "http://127.0.0.1:8080/forums/threads/caf%E9.15/", -1 } })
    {
        EXPECT_EQ (KivOnlineBrowser::getIdFromURL (c.url, "threads"), c.id) << c.url;
        EXPECT_EQ (KivOnlineBrowser::isForumPage (c.url), c.id != -1) << c.url;
    }
}

TEST (OnlineBrowserAddresses, OnlyTheForumsHostsAndTheirSubdomainsCountNotLookAlikes)
{
    const test::ScopedEnvironment forum ("CORVANE_FORUM_URL", "http://127.0.0.1:8080");

    for (const auto* host : { "127.0.0.1", "corvane.example.net", "www.corvane.example.com" })
        EXPECT_TRUE (KivOnlineBrowser::isForumHost (host)) << host;

    for (const auto* host :
         { "", "localhost", "evilcorvane.example.net", "corvane.example.net.evil.org", "0.0.1", "corvane.example.org" })
        EXPECT_FALSE (KivOnlineBrowser::isForumHost (host)) << host;

    EXPECT_TRUE (KivOnlineBrowser::isForumPage ("http://127.0.0.1:8080/forums/threads/a.1/"));
    EXPECT_FALSE (KivOnlineBrowser::isForumPage ("http://localhost:8080/forums/threads/a.1/"));
    EXPECT_FALSE (KivOnlineBrowser::isForumPage ("http://127.0.0.1:8080/forums/browser.php"));
}

TEST (OnlineBrowserAddresses, APageIsTheForumsOnlyWhenTheHostItLoadsFromIsNotAUserPartBeforeIt)
{
    const test::ScopedEnvironment forum ("CORVANE_FORUM_URL", "http://127.0.0.1:8080");

    for (const auto* page :
         { "http://127.0.0.1:8080/forums/threads/a.1/", "https://user@corvane.example.net/forums/threads/a.1/",
           "https://evil.example.org:x@corvane.example.net/forums/threads/a.1/" })
        EXPECT_TRUE (KivOnlineBrowser::isForumPage (page)) << page;

    // A web view loads these from evil.example.org: what stands before the @ is a user name and password, and a
    // backslash ends the host as a slash does.
    for (const auto* page : { "http://corvane.example.net:x@evil.example.org/forums/threads/a.1/",
                              "http://127.0.0.1:8080@evil.example.org/forums/threads/a.1/",
                              "http://evil.example.org\\.corvane.example.net/forums/threads/a.1/" })
        EXPECT_FALSE (KivOnlineBrowser::isForumPage (page)) << page;
}

TEST (OnlineBrowserAddresses, TheOfflinePageLinksOnlyAWebAddressAndEscapesIt)
{
    const auto page = KivOnlineBrowser::makeOfflinePage ("http://127.0.0.1:8080/forums/threads/a.1/?x=1&y=2");
    EXPECT_TRUE (page.contains ("No internet connection"));
    EXPECT_TRUE (page.contains ("Try again"));
    EXPECT_TRUE (page.contains ("href=\"http://127.0.0.1:8080/forums/threads/a.1/?x=1&amp;y=2\""));
    EXPECT_FALSE (page.contains ("__URL_PLACEHOLDER__"));

    const auto injected =
        KivOnlineBrowser::makeOfflinePage ("http://a.example/\"><script>alert(1)</script><a href=\"x");
    EXPECT_FALSE (injected.contains ("<script>"));
    EXPECT_FALSE (injected.contains ("\"><"));

    for (const auto* refused : { "javascript:alert(1)", "data:text/html,<b>x</b>", "file:///etc/passwd", "",
                                 "http://127.0.0.1:8080/forums/threads/a.1/?q=%FF" })
    {
        const auto offline = KivOnlineBrowser::makeOfflinePage (refused);
        EXPECT_TRUE (offline.contains ("href=\"\"")) << refused;
        EXPECT_FALSE (offline.contains ("alert")) << refused;
    }
}

// The browser in the main window, on a virtual V3i and the forum stand-in ----------------------------------------

/** Reads the screen where a component lies: the web page is another process's window inside ours, which the
    framework's own snapshot of the component does not hold.
*/
juce::Image grabScreen (juce::Component& component)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto area = component.getScreenBounds();
    juce::Image result;

    if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned int)area.getWidth(), (unsigned int)area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                result.setPixelAt (x, y,
                                   juce::Colour ((juce::uint8) ((pixel >> 16) & 0xFF),
                                                 (juce::uint8) ((pixel >> 8) & 0xFF), (juce::uint8) (pixel & 0xFF)));
            }

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return result;
}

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

    /** Online as a guitarist goes there: "Online", the sign-in form, then the slide. Returns the browser once its
        first page has loaded.
    */
    KivOnlineBrowser* goOnline()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();

        if (! perform (10001))
            return nullptr;

        if (! test::signInAsDemo (*forum))
            return nullptr;

        if (! test::pumpMessagesUntil ([this] { return client->isOnlineModeShown(); }, 30000))
            return nullptr;

        auto* shown = browser();

        if (shown == nullptr ||
            ! test::pumpMessagesUntil ([this] { return pageLoads ("/forums/browser.php") > 0; }, 30000))
            return nullptr;

        // The page has come when the browser has put its wait cursor away.
        if (! test::pumpMessagesUntil ([shown] { return ! shown->hasWaitCursor(); }, 30000))
            return nullptr;

        std::cout << "[ figure ] Online to the patch list shown: "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) << " ms (sign-in included)"
                  << std::endl;
        return shown;
    }

    KivOnlineBrowser* browser() const
    {
        auto view = editor();
        return view != nullptr ? view->getOnlineBrowser() : nullptr;
    }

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

    bool waitForCaption (const juce::String& caption, int timeoutMs = 30000)
    {
        const auto reached = test::pumpMessagesUntil (
            [this, caption] { return browser() != nullptr && browser()->getCaption() == caption; }, timeoutMs);

        if (! reached)
            ADD_FAILURE() << "caption is \"" << (browser() != nullptr ? browser()->getCaption() : juce::String())
                          << "\", waited for \"" << caption << "\"";

        return reached;
    }

    /** Loads a page in the web view and waits until it has finished. */
    bool load (const juce::String& address)
    {
        auto* shown = browser();
        const auto before = shown->getLoadedPageCount();
        shown->getWebView().goToURL (address);
        return test::pumpMessagesUntil ([shown, before] { return shown->getLoadedPageCount() > before; }, 30000);
    }

    /** Opens the patch thread and waits until its patch is offered. */
    bool offerThePatch()
    {
        return load (threadAddress (patchThread, "edge-of-breakup")) && waitForCaption ("Patch:  Edge of breakup") &&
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

    // The page is drawn where the view is, though the view slid in from above the window.
    auto& view = shown->getWebView();
    juce::XEmbedComponent* embed = nullptr;

    for (auto* child : view.getChildren())
        if (auto* found = dynamic_cast<juce::XEmbedComponent*> (child))
            embed = found;

    ASSERT_NE (embed, nullptr);
    const test::XDisplayDriver x;
    const auto pageOnScreen = [&]
    {
        const auto page = x.getGeometry (embed->getHostWindowID());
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

    // Held at the forum, so that the check can be seen.
    standIn.setActionDelay ("thread_info", 1500);
    browser()->getWebView().goToURL (threadAddress (patchThread, "edge-of-breakup"));
    EXPECT_TRUE (waitForCaption ("Loading..."));
    EXPECT_TRUE (waitForCaption ("Checking for a patch..."));
    ASSERT_TRUE (waitForCaption ("Patch:  Edge of breakup"));
    standIn.clearScriptedReplies();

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
    ASSERT_TRUE (load (standIn.getForumUrl()));
    EXPECT_TRUE (waitForCaption ("No compatible patches were found on the current page"));
    EXPECT_FALSE (shown->hasOfferedPatch());
    EXPECT_EQ (shown->getPatchPanel().getHeight(), 0);
    ASSERT_TRUE (offerThePatch());

    // A reload of the same thread withdraws the offer and downloads nothing again.
    const auto threadInfos = standIn.getActions().size();
    shown->handleRefreshCmd();
    EXPECT_TRUE (waitForCaption ("Loading..."));
    EXPECT_TRUE (test::pumpMessagesUntil ([shown] { return ! shown->hasWaitCursor(); }, 30000));
    test::pumpMessages (500);
    EXPECT_EQ (shown->getCaption(), "Loading...");
    EXPECT_FALSE (shown->hasOfferedPatch());
    EXPECT_EQ (forum->getPendingPatch(), nullptr);
    EXPECT_EQ (standIn.getActions().size(), threadInfos);

    // Another host's thread page: its start withdraws, its end changes nothing.
    ASSERT_TRUE (load (threadAddress (patchThread).replace ("127.0.0.1", "localhost")));
    test::pumpMessages (500);
    EXPECT_EQ (shown->getCaption(), "Loading...");
    EXPECT_EQ (standIn.getActions().size(), threadInfos);

    // Threads whose attachment is no patch of this pedal, or that have none, end with no offer.
    for (const auto id : { foreignThread, talkThread })
    {
        ASSERT_TRUE (load (threadAddress (id)));
        EXPECT_TRUE (waitForCaption ("No compatible patches were found on the current page")) << id;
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
    shown->getWebView().goToURL (threadAddress (patchThread, "edge-of-breakup"));
    ASSERT_TRUE (waitForCaption ("Checking for a patch..."));
    ASSERT_TRUE (load (standIn.getForumUrl()));
    EXPECT_TRUE (waitForCaption ("No compatible patches were found on the current page"));

    // The request was answered, not cut off; the download then stopped, and nothing of it is offered.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return countOf ("auth_refresh") > signInsBefore; }, 20000));
    test::pumpMessages (2000);
    EXPECT_FALSE (standIn.getActions().contains ("thread_info"));
    EXPECT_EQ (shown->getCaption(), "No compatible patches were found on the current page");
    EXPECT_FALSE (shown->hasOfferedPatch());
    EXPECT_EQ (forum->getPendingPatch(), nullptr);

    // The next thread is offered as usual.
    standIn.clearScriptedReplies();
    EXPECT_TRUE (offerThePatch());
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

    const auto findSelector = []
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i)))
                if (auto* selector = dynamic_cast<dori::KivCellSelector*> (dialog->getContent()))
                    return std::make_pair (dialog, selector);

        return std::make_pair ((cmn::CallOutDialog*)nullptr, (dori::KivCellSelector*)nullptr);
    };

    // Cancel first: the offer and the pending patch stay as they were.
    clickOnPanelButton (shown->getInstallButton());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findSelector().second != nullptr; }, 10000));
    EXPECT_EQ (findSelector().first->getName(), "Select a device cell to install patch");
    const auto pending = forum->getPendingPatch();
    findSelector().second->getCancelButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findSelector().second == nullptr; }, 10000));
    test::pumpMessages (200);
    EXPECT_EQ (forum->getPendingPatch(), pending);
    EXPECT_EQ (forum->getPendingCell(), -1);
    EXPECT_TRUE (client->isOnlineModeShown());

    // A chosen cell: back to the editor, the pedal on that cell with the patch in its edit memory, modified.
    constexpr int target = 6;
    const auto before = pedal->getCellPatch (target);
    ASSERT_NE (before, sharedBytes);
    clickOnPanelButton (shown->getInstallButton());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findSelector().second != nullptr; }, 10000));
    auto* selector = findSelector().second;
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
    shown->getWebView().goToURL (unreachable);
    ASSERT_TRUE (test::pumpMessagesUntil ([shown] { return shown->getErrorPageAddress().isNotEmpty(); }, 30000));
    EXPECT_EQ (shown->getLastForumAddress(), unreachable);

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (
        decoded, shown->getErrorPageAddress().fromFirstOccurrenceOf ("base64,", false, false)));
    const auto page = decoded.toString();
    EXPECT_TRUE (page.contains ("No internet connection"));
    EXPECT_TRUE (page.contains ("href=\"" + unreachable + "\""));

    // A link that asks for a new window, clicked by hand: to the desktop's opener, and the page stays.
    const auto elsewhere = standIn.getBaseUrl() + "/forums/help/bb-codes/";
    standIn.setPathReply ("/forums/new-window.html",
                          test::ForumStandIn::textReply (
                              "<!DOCTYPE html><html><body style=\"margin:0\"><a target=\"_blank\" href=\"" + elsewhere +
                                  "\" style=\"display:block;position:fixed;left:0;top:0;right:0;bottom:0\">Help</a>"
                                  "</body></html>",
                              "text/html; charset=utf-8"));
    ASSERT_TRUE (load (standIn.getBaseUrl() + "/forums/new-window.html"));
    test::pumpMessages (500);
    const auto loadsBefore = shown->getLoadedPageCount();
    test::RealPointer pointer;
    ASSERT_TRUE (pointer.isOpen());
    auto& view = shown->getWebView();

    // WebKit may still be drawing the page on a loaded machine: a click that found no link yet is clicked again.
    for (int attempt = 0; attempt < 20 && openedAddresses().isEmpty(); ++attempt)
    {
        ASSERT_TRUE (pointer.moveTo (view, view.getLocalBounds().getCentre()));
        test::pumpMessages (100);
        ASSERT_TRUE (pointer.setButton (true));
        ASSERT_TRUE (pointer.setButton (false));
        test::pumpMessagesUntil ([this] { return openedAddresses().size() > 0; }, 4000);
    }

    ASSERT_FALSE (openedAddresses().isEmpty());
    EXPECT_EQ (openedAddresses()[0], elsewhere);
    test::pumpMessages (500);
    EXPECT_EQ (shown->getLoadedPageCount(), loadsBefore);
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

} // namespace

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

    KivOnlineBrowser* browser() const
    {
        auto view = editor();
        return view != nullptr ? view->getOnlineBrowser() : nullptr;
    }

    /** Online, signed in, on the thread with its patch offered. */
    KivOnlineBrowser* openThePatchThread()
    {
        if (! client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10001), false) ||
            ! test::signInAsDemo (*forum) ||
            ! test::pumpMessagesUntil ([this] { return client->isOnlineModeShown() && browser() != nullptr; }, 30000))
            return nullptr;

        auto* shown = browser();
        shown->getWebView().goToURL (standIn.getBaseUrl() + "/forums/threads/fat-lead." + juce::String (patchThread) +
                                     "/");

        if (! test::pumpMessagesUntil ([shown] { return shown->getCaption() == "Patch:  Fat lead"; }, 30000))
        {
            ADD_FAILURE() << "caption is \"" << shown->getCaption() << "\"";
            return nullptr;
        }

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
