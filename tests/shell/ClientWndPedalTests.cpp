/*
 * Runs the main window with virtual pedals attached and checks backup and restore, focus, offers,
 * patch editing and page changes. A typical test adds a pedal to the layer, opens the window,
 * waits for the pedal's editor, and then acts through key presses or command numbers. Results are
 * read on two sides: the shown device is the program's view of the pedal, while the object from
 * the layer holds the pedal's own memory. File choosers, questions and messages are answered by
 * seams that must be installed before the action that needs them. Much of the work goes on in the
 * message loop, so tests wait for a state, with a time limit, rather than assume it.
 */
#include "common/controls/AppListBox.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/lobby/KivLobbyPageBackup.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/param_controls/KivPopupMenus.h"
#include "editor/patch_panels/KivUpdateEffectsComp.h"
#include "editor/shell/KivLobbyView.h"
#include "editor/toolbars/KivEditorToolbar.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "tests/support/IconicWindow.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempHome.h"
#include "tests/support/net/DemoSignIn.h"
#include "tools/forum_standin/ForumStandIn.h"

namespace
{

/** The main window with pedals found at start-up; the first found is opened. */
class ClientWndPedal : public test::MainWindowFixture
{
protected:
    // The restore thread's message seam is static, and the lambdas that tests put there refer to
    // their local variables, so it is emptied before another test can run.
    void TearDown() override
    {
        dori::KivRestoreBackupThread::setMessageSeam ({});
        test::MainWindowFixture::TearDown();
    }

    /** Settings of a user who has seen the wizard and made a backup: no page offers anything. */
    void quietOffers()
    {
        // Call this before openWindow(): the pages make their offers as they come up, and by then
        // the settings must be in place.
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
    }

    /** The open dialog window with this title, or null. */
    static juce::DialogWindow* findDialog (const juce::String& title)
    {
        // JUCE keeps desktop components from back to front, so counting down returns the front one
        // of two dialogs with the same title.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (dialog->getName() == title)
                    return dialog;

        return nullptr;
    }

    // Builds the patch menu anew on each call and looks for item 10021, the number that perform()
    // takes for Paste. A menu without that entry fails the test here, so that the false returned
    // is not read as "Paste is enabled".
    bool isPasteGreyed()
    {
        const auto menu = dori::KivPopupMenus::makePatchPopupMenu (false, false);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 10021)
                return ! it.getItem().isEnabled;

        ADD_FAILURE() << "no paste entry";
        return false;
    }

    bool perform (int command)
    {
        // The false asks for the command to run before the call returns, so its direct effects can
        // be checked on the next line. Whatever the command posts or animates still needs a wait.
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    test::TempHome home;
};

const auto ctrl = juce::ModifierKeys::commandModifier;

/** The light theme, noting what it is asked to paint: a title bar's room for the title, and a tooltip's text. */
struct PaintRecorder : cmn::StandardLookAndFeel
{
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override
    {
        titleBarHeight = h;
        cmn::StandardLookAndFeel::drawDocumentWindowTitleBar (window, g, w, h, titleSpaceX, titleSpaceW, icon,
                                                              drawTitleTextOnLeft);
    }

    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
    {
        tooltip = text;
        cmn::StandardLookAndFeel::drawTooltip (g, text, width, height);
    }

    // Stays 0 until a title bar is painted through this look and feel. A window with the desktop's
    // own title bar leaves it at 0.
    int titleBarHeight = 0;
    // Set while a tooltip is being painted, so a test has to take a snapshot of the tooltip before
    // reading it.
    juce::String tooltip;
};

// Visibility is checked too, because a tooltip window that exists is not necessarily showing a
// tip. Returns null when none is shown.
juce::TooltipWindow* findShownTooltip()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (tip->isVisible())
                return tip;

    return nullptr;
}

} // namespace

TEST_F (ClientWndPedal, CtrlBBacksUpTheOpenPedalAndCtrlRRestoresItIntoAnotherOfTheSameModelByteForByte)
{
    quietOffers();
    auto* first = layer->addPedal ("R1ad", "1.30");
    auto* second = layer->addPedal ("R1ad", "1.30");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The second pedal starts with other patches in its cells, so that only a real restore makes them equal.
    const auto cells = first->getModel().cellCount;

    // Shifts the patches by one cell: cell 0 gets the first pedal's patch 1, and the last cell
    // wraps round to patch 0. With 100 cells, cell 99 would get patch (99 + 1) % 100 = 0.
    for (int cell = 0; cell < cells; ++cell)
        ASSERT_TRUE (second->setCellPatch (cell, first->getCellPatch ((cell + 1) % cells)));

    // If the first two patches were equal, the shift would leave cell 0 as it was, and the
    // comparison at the end would prove less.
    ASSERT_NE (second->getCellPatch (0), first->getCellPatch (0));

    const auto backupFile = home.getChildFile ("first pedal.R1ad_Backup");
    juce::Array<dori::KivFileManager::ChooserRequest> chooserRequests;
    juce::StringArray questions, fileMessages, restoreMessages;
    using Files = dori::KivFileManager;
    // The same file answers both requests, so the restore reads exactly what the backup wrote. The
    // recorded requests tell the two apart by their open flag.
    Files::setChooserSeam (
        [&] (const Files::ChooserRequest& request)
        {
            chooserRequests.add (request);
            return juce::Array<juce::URL>{ juce::URL (backupFile) };
        });
    Files::setQuestionSeam (
        [&] (const juce::String& question)
        {
            questions.add (question);
            // The answer 1 lets the restore go ahead and overwrite the presets.
            return 1;
        });
    // The prefix makes an error differ from the expected message even if its wording were the
    // same.
    Files::setMessageSeam ([&] (bool isError, const juce::String& text)
                           { fileMessages.add ((isError ? "error: " : "") + text); });
    dori::KivRestoreBackupThread::setMessageSeam ([&] (bool isError, const juce::String& text)
                                                  { restoreMessages.add ((isError ? "error: " : "") + text); });

    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    // Kept because the second pedal is of the same model: only the device object tells which of
    // the two is shown.
    const auto firstDevice = client->getShownDevice();

    ASSERT_TRUE (press (juce::KeyPress ('b', ctrl, 0)));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! fileMessages.isEmpty(); }, 10000));
    ASSERT_EQ (chooserRequests.size(), 1);
    EXPECT_FALSE (chooserRequests[0].open);
    EXPECT_TRUE (chooserRequests[0].backup);
    EXPECT_EQ (fileMessages, juce::StringArray ("The backup \"first pedal\" is complete."));
    ASSERT_TRUE (backupFile.existsAsFile());

    // The other pedal of the same model, chosen as the selector does.
    manager->openDevice (1);
    // The shown device may be null between the two pedals, so that is ruled out first. Loading and
    // the page slide must have ended as well, so that the next key press meets a settled editor.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            return client->getShownDevice() != nullptr && client->getShownDevice() != firstDevice && ! isLoading() &&
                   client->isEditingDevice() && ! client->isPageAnimationRunning();
        },
        30000));

    // The user stands on a cell of their own; the restore brings them back to it.
    const auto restoredDevice = client->getShownDevice();
    restoredDevice->selectCell (3, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return restoredDevice->getCurrentCell() == 3; }, 5000));

    // The backup's message and request are removed so that they cannot pass for the restore's. The
    // questions are kept, and as just one is expected below, this also shows that the backup asked
    // nothing.
    fileMessages.clear();
    chooserRequests.clear();
    ASSERT_TRUE (press (juce::KeyPress ('r', ctrl, 0)));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! restoreMessages.isEmpty(); }, 180000))
        << fileMessages.joinIntoString ("\n");

    ASSERT_EQ (chooserRequests.size(), 1);
    EXPECT_TRUE (chooserRequests[0].open);
    EXPECT_EQ (questions.joinIntoString ("\n"),
               "All existing \"Vora R1ad(1)\" presets will be overwritten. Do you want to continue?");
    EXPECT_EQ (restoreMessages, juce::StringArray ("The backup \"first pedal\" is successfully restored."));
    // Both sides are asked, since the program could show cell 3 while the pedal itself still stood
    // on the cell restored last.
    EXPECT_TRUE (test::pumpMessagesUntil (
        [&] { return restoredDevice->getCurrentCell() == 3 && second->getCurrentCell() == 3; }, 5000))
        << restoredDevice->getCurrentCell() << " " << second->getCurrentCell();

    // The pedal's own memory, which is what the user keeps.
    for (int cell = 0; cell < cells; ++cell)
        EXPECT_EQ (second->getCellPatch (cell), first->getCellPatch (cell)) << "cell " << cell;
}

TEST_F (ClientWndPedal, TheLobbysBackupPageRestoresTheSelectedRecentBackupIntoThePedalsOwnMemory)
{
    quietOffers();
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NE (pedal, nullptr);
    const auto cells = pedal->getModel().cellCount;
    std::vector<juce::MemoryBlock> original;

    // With one pedal there is no second one to compare with, so the patches are copied before its
    // memory is changed.
    for (int cell = 0; cell < cells; ++cell)
        original.push_back (pedal->getCellPatch (cell));

    const auto backupFile = home.getChildFile ("all patches.R1ad_Backup");
    using Files = dori::KivFileManager;
    Files::setChooserSeam ([&] (const Files::ChooserRequest&)
                           { return juce::Array<juce::URL>{ juce::URL (backupFile) }; });
    Files::setQuestionSeam ([] (const juce::String&) { return 1; });
    juce::StringArray messages;
    Files::setMessageSeam ([&] (bool isError, const juce::String& text)
                           { messages.add ((isError ? "error: " : "") + text); });
    dori::KivRestoreBackupThread::setMessageSeam ([&] (bool isError, const juce::String& text)
                                                  { messages.add ((isError ? "error: " : "") + text); });

    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    const auto device = client->getShownDevice();
    ASSERT_TRUE (press (juce::KeyPress ('b', ctrl, 0)));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 60000));
    ASSERT_TRUE (backupFile.existsAsFile()) << messages.joinIntoString ("\n");

    // The pedal's memory changes behind the program's back; the user stands on a cell of their own.
    for (int cell = 0; cell < cells; ++cell)
        ASSERT_TRUE (pedal->setCellPatch (cell, original[(size_t)((cell + 7) % cells)]));

    // Cell 0 now holds the original patch 7. Were the two alike, the restore could not be told
    // from doing nothing.
    ASSERT_NE (pedal->getCellPatch (0), original[0]);
    device->selectCell (5, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == 5; }, 5000));

    // The cast to the backup page below confirms that page number 4 leads there.
    client->showLobbyPage (4, 0);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return client->getLobbyView() != nullptr && ! client->isPageAnimationRunning(); }, 10000));
    auto* lobby = dynamic_cast<dori::KivLobbyView*> (client->getLobbyView().get());
    ASSERT_NE (lobby, nullptr);
    auto* page = dynamic_cast<dori::KivLobbyPageBackup*> (lobby->getCurrentPage());
    ASSERT_NE (page, nullptr);
    // Nothing in this test adds the file to the recent list: making the backup put it there, in
    // first place. The row selected next stands for this file.
    ASSERT_EQ (page->getRecentImports().getFile (0).getLocalFile(), backupFile);
    page->getRecentList().selectRow (0);
    ASSERT_TRUE (page->getRestoreButton().isEnabled());

    // The backup's message is still in the list and would end the wait for the restore at once.
    messages.clear();
    page->getRestoreButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 180000));
    EXPECT_EQ (messages, juce::StringArray ("The backup \"all patches\" is successfully restored."));
    EXPECT_EQ (client->getPageState(), cmn::ClientWndBase::pageLobby) << "the lobby stays open";
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == 5; }, 5000));

    for (int cell = 0; cell < cells; ++cell)
        EXPECT_EQ (pedal->getCellPatch (cell), original[(size_t)cell]) << "cell " << cell;

    // The chooser and message lambdas refer to variables of this test, so the seams are emptied
    // before those variables are gone.
    Files::setChooserSeam ({});
    Files::setQuestionSeam ({});
    Files::setMessageSeam ({});
}

TEST_F (ClientWndPedal, KeysPressedOnTheWindowReachTheCommandsOnceAPedalsEditorIsShown)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    const auto device = client->getShownDevice();
    const auto before = device->getCurrentCell();

    // As the window system hands a key over: to the focused component, then up through its parents.
    auto* peer = frame->getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer offers a key to the focused component first, and the editor gets its focus from a
    // posted call. A key sent before that would go elsewhere. The true lets a child of the editor
    // hold the focus.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return editor()->hasKeyboardFocus (true); }, 5000));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == before + 1; }, 5000));
}

TEST_F (ClientWndPedal, TheFirstEditorViewTakesTheFocusOnlyIfItIsStillShownWhenThePostedGrabRuns)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();

    // The welcome view is hidden in the same step that makes the editor view current and posts the view's focus
    // grab; a call posted from there runs before that grab, as whatever hides the view in between would.
    struct HideEditorFirst : juce::ComponentListener
    {
        // Runs inside the page change, as the welcome view is hidden. It does not hide the editor
        // itself but posts a call, which takes its place in the message queue ahead of the view's
        // focus grab.
        void componentVisibilityChanged (juce::Component& welcome) override
        {
            // Reacts to the first hiding only. The view being shown is ignored, and so is a later
            // hiding.
            if (welcome.isVisible() || posted)
                return;

            posted = true;
            // The window could be destroyed before the posted call runs, and a plain pointer would
            // not notice.
            juce::Component::SafePointer<dori::KivClientWnd> safe (client);
            juce::MessageManager::callAsync (
                [this, safe]
                {
                    if (safe == nullptr)
                        return;

                    // Hides the editor only if it is really the current view. Otherwise hidden
                    // stays false and the wait below runs out, so the test cannot pass without
                    // having tried the case.
                    if (const auto editor = safe->getEditorView();
                        editor != nullptr && safe->getCurrentView() == editor)
                    {
                        editor->setVisible (false);
                        hidden = true;
                    }
                });
        }

        dori::KivClientWnd* client = nullptr;
        bool posted = false;
        bool hidden = false;
    } hook;

    hook.client = client;
    const auto welcome = client->getWelcomeView();
    ASSERT_NE (welcome, nullptr);
    welcome->addComponentListener (&hook);

    // JUCE's debug builds write a failed assertion to the error stream, so a focus grab on a
    // hidden component leaves its trace there.
    testing::internal::CaptureStderr();
    const auto hidden = test::pumpMessagesUntil ([&hook] { return hook.hidden; }, 60000);
    // The focus grab comes after the hiding in the queue. It must still run while the error stream
    // is captured, hence the extra pumping.
    test::pumpMessages (300);
    const auto reported = testing::internal::GetCapturedStderr();
    // The hook is a local variable, so it is taken off the view before the assertion below can
    // leave the function.
    welcome->removeComponentListener (&hook);

    ASSERT_TRUE (hidden) << "page " << client->getPageState() << ", in front " << describeModal();
    EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << reported;
}

TEST_F (ClientWndPedal, APedalUnpluggedWhileTheWindowIsMinimisedBringsTheWelcomePageAndTheEditorGivesUpTheFocus)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return editor()->hasKeyboardFocus (true); }, 5000));

    // Minimised, the window is off screen; the tests' displays run no window manager, so the focus stays where it
    // was. The unplugged pedal is closed from the port scan's timer, which changes the page at once, unanimated.
    test::markIconic (*frame);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return frame->isMinimised(); }, 2000));
    // Kept so that this very view can be asked for the focus after the page has changed.
    const auto shownEditor = editor();

    ASSERT_TRUE (layer->removePortPair (layer->getInputNames()[0]));
    // Removing the port first loses no output: the pedal is closed from a timer, and that runs
    // only when messages are pumped below.
    testing::internal::CaptureStderr();
    const auto welcome =
        test::pumpMessagesUntil ([this] { return client->getPageState() == cmn::ClientWndBase::pageWelcome; }, 30000);
    test::pumpMessages (300);
    const auto reported = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (welcome) << "page " << client->getPageState();
    EXPECT_EQ (reported.find ("Assertion"), std::string::npos) << reported;
    EXPECT_FALSE (shownEditor->hasKeyboardFocus (true));
}

TEST_F (ClientWndPedal, AClassicPedalsPagesOfferTheWizardFirstAndThenTheBackupQuestionUntilCancelled)
{
    // quietOffers() is left out here, so both the wizard and the backup question are due.
    layer->addPedal ("R1ad", "1.30");
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    ASSERT_TRUE (test::pumpMessagesUntil (
        [] { return test::findAlert (dori::KivClientWnd::backupQuestionTitle) != nullptr; }, 5000));

    // The wizard came with the welcome page; the editor page brought the question.
    EXPECT_EQ (offers, juce::StringArray ("wizard 0"));
    auto* question = test::findAlert (dori::KivClientWnd::backupQuestionTitle);
    EXPECT_EQ (test::messageOf (question), dori::KivClientWnd::backupQuestionText);

    question->exitModalState (0);
    test::pumpMessages (50);
    // Cancelling sets the same flag as quietOffers() does, and that keeps the question from coming
    // back after the rescan.
    EXPECT_TRUE (adapter->getHaveAnyBackup());

    // A rescan: the welcome page, then the pedal's editor again; no second wizard, no second question.
    const auto firstEditor = editor();
    perform (10011);
    // The old editor would satisfy a wait for an open pedal at once, so the wait asks for a
    // different view, made by the rescan.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this, firstEditor]
        { return client->isEditingDevice() && editor() != firstEditor && ! client->isPageAnimationRunning(); },
        30000));
    // A dialog can be called absent only after it has had time to appear.
    test::pumpMessages (200);

    EXPECT_EQ (offers, juce::StringArray ("wizard 0"));
    EXPECT_EQ (test::findAlert (dori::KivClientWnd::backupQuestionTitle), nullptr);
}

TEST_F (ClientWndPedal, APedalWithEffectUpdatesGetsTheUpdateDialogInsteadOfTheOtherOffers)
{
    // Only the wizard is switched off. No backup is recorded, so the backup question would be due
    // if the update dialog did not take its place.
    adapter->setDontShowQuickStart (true); // the welcome page offered the wizard already
    layer->addZxNPedal ("V3i", "2.20");
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i", 60000));
    ASSERT_TRUE (client->getShownDevice()->getEffectFactory()->hasEffectUpdates());

    const juce::String title ("Corvane Vora has found updates for \"Vora V3i\"");
    EXPECT_EQ (dori::KivUpdateEffectsComp::makeTitle (*client->getShownDevice()), title);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findDialog (title) != nullptr; }, 5000));

    auto* offer = dynamic_cast<dori::KivUpdateEffectsComp*> (findDialog (title)->getContentComponent());
    ASSERT_NE (offer, nullptr);
    // What the virtual V3i lacks, and the module it holds in an older version.
    auto* root = offer->getTree().getRootItem();
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumSubItems(), 2);
    // The two lists run in step: "New effects" holds PedalPtch and "Updated effects - 1" holds
    // AutoWah, one effect in each.
    const juce::StringArray categories{ "New effects", "Updated effects - 1" }, effects{ "PedalPtch", "AutoWah" };

    for (int i = 0; i < 2; ++i)
    {
        auto* category = dynamic_cast<dori::KivUpdateEffectsComp::CategoryItem*> (root->getSubItem (i));
        ASSERT_NE (category, nullptr);
        EXPECT_EQ (category->getTitle(), categories[i]);
        ASSERT_EQ (category->getNumSubItems(), 1);
        auto* effect = dynamic_cast<dori::KivUpdateEffectsComp::EffectItem*> (category->getSubItem (0));
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->getEffect()->getName(), effects[i]);
    }

    EXPECT_EQ (offers, juce::StringArray());
    EXPECT_EQ (test::findAlert (dori::KivClientWnd::backupQuestionTitle), nullptr);

    // Another page change while the offer is open (the pedal's editor made anew): still one offer, so no
    // second batch can start beside it.
    const auto device = client->getShownDevice();
    client->switchToPage (cmn::ClientWndBase::pageWelcome, nullptr, false, 0, 0);
    client->switchToPage (cmn::ClientWndBase::pageEditor, device, false, 0, 0);
    ASSERT_TRUE (client->isEditingDevice());
    test::pumpMessages (200);
    int open = 0;

    // Counted by hand because findDialog() stops at the first match and could not show a second
    // dialog.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (dialog->getName() == title)
                ++open;

    EXPECT_EQ (open, 1);

    findDialog (title)->exitModalState (0);
    test::pumpMessages (50);
}

TEST_F (ClientWndPedal, TheUpdateDialogClosesWhenItsPedalIsUnplugged)
{
    adapter->setDontShowQuickStart (true);
    layer->addZxNPedal ("V3i", "2.20");
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i", 60000));
    // Made while the pedal is still shown; once it is unplugged there may be no device to make the
    // title from.
    const auto title = dori::KivUpdateEffectsComp::makeTitle (*client->getShownDevice());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findDialog (title) != nullptr; }, 5000));

    // Unplugged, the pedal goes silent and the program closes it; its offer goes with it.
    ASSERT_TRUE (layer->removePortPair (layer->getInputNames()[0]));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return findDialog (title) == nullptr; }, 30000))
        << "the offer stays open for a pedal that is gone";
}

TEST_F (ClientWndPedal, OnAV3iTheUpdateDialogLeavesItsTitleToTheDesktopAndTheSelectorShowsItsWholeLineUnderThePointer)
{
    adapter->setDontShowQuickStart (true);
    layer->addZxNPedal ("V3i", "2.20");
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i", 60000));

    // The update dialog's title is the desktop's to show, in its own title bar: the program paints none and
    // keeps the dialog at 640 x 480 whatever the title's length.
    const auto title = dori::KivUpdateEffectsComp::makeTitle (*client->getShownDevice());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findDialog (title) != nullptr; }, 5000));
    auto* dialog = findDialog (title);
    PaintRecorder recorder;
    // The recorder is installed just for the snapshot, which paints the dialog once. It is a local
    // variable, so the dialog must let go of it again before the test ends.
    dialog->setLookAndFeel (&recorder);
    test::snapshotOf (*dialog);
    dialog->setLookAndFeel (nullptr);
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_EQ (recorder.titleBarHeight, 0) << "the program paints a title bar of its own";
    EXPECT_EQ (dialog->getWidth(), 640);
    EXPECT_EQ (dialog->getHeight(), 480);
    test::writeSnapshot (test::snapshotOf (*dialog), "effect-update-dialog-v3i");
    dialog->exitModalState (0);
    // A modal dialog keeps the mouse from the components behind it, so it must be gone before the
    // pointer is moved onto the selector.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return findDialog (title) == nullptr; }, 5000));

    // The editor toolbar's selector keeps its width, where the line with the memory figure is cut; under the
    // pointer the whole line shows.
    auto* selector = editor()->getToolbar()->getSelector();
    ASSERT_NE (selector, nullptr);
    const auto line = selector->getDisplayText();
    ASSERT_TRUE (line.contains ("Mem.: "));
    EXPECT_TRUE (selector->isDisplayTextCut()) << "the selector's line fits now: this test tries nothing";

    frame->toFront (true);
    ASSERT_TRUE (test::PeerInput::moveOnto (*selector));
    // A tooltip shows only after the pointer has rested for a while, so the wait goes on, sending
    // the pointer position again at each poll.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            test::PeerInput::moveOnto (*selector);
            return findShownTooltip() != nullptr;
        },
        10000));
    auto* tooltip = findShownTooltip();
    // The text is read from what the tooltip paints, so it gets the recorder for one snapshot, as
    // the dialog did.
    tooltip->setLookAndFeel (&recorder);
    test::snapshotOf (*tooltip);
    tooltip->setLookAndFeel (nullptr);
    EXPECT_EQ (recorder.tooltip, line);

    test::writeSnapshot (test::snapshotOf (*editor()->getToolbar()), "editor-toolbar-v3i");
    test::writeSnapshot (test::snapshotOf (*tooltip), "editor-toolbar-v3i-selector-tooltip");
}

TEST_F (ClientWndPedal, PasteIsGreyedUntilAPatchWasCopiedAndPasteAndClearWriteIntoTheCurrentCell)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    const auto device = client->getShownDevice();

    EXPECT_TRUE (isPasteGreyed());
    // It does not matter whether the key is taken. The check fails only if it is taken and the
    // patch then counts as modified, since nothing has been copied yet.
    EXPECT_FALSE (press (juce::KeyPress ('v', ctrl, 0)) && editor()->isModified());

    EXPECT_TRUE (perform (10020));
    EXPECT_FALSE (isPasteGreyed());
    const auto copiedFrom = device->getCurrentCell();

    // The next cell, then Paste: the pedal's edit memory gets the copied patch, and the view counts as modified.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == copiedFrom + 1; }, 5000));
    // This is a copy of the data, not a pointer to it, so it keeps the cell's patch as it was
    // before Paste changes the cell.
    const auto ownPatch = *device->getCellRawData (copiedFrom + 1);
    // With equal patches in the two cells, neither Paste nor Revert would make a difference that
    // could be seen.
    ASSERT_NE (ownPatch, *device->getCellRawData (copiedFrom));
    auto* toolbar = editor()->getToolbar();
    // True only when both buttons are shown. They come with the first change to the patch and go
    // again with Revert.
    const auto applyAndRevertShown = [toolbar]
    {
        return ! toolbar->isItemHidden (toolbar->getCommandButton (10027)) &&
               ! toolbar->isItemHidden (toolbar->getCommandButton (10028));
    };
    EXPECT_FALSE (applyAndRevertShown());

    EXPECT_TRUE (perform (10021));
    EXPECT_TRUE (editor()->isModified());
    EXPECT_TRUE (applyAndRevertShown());
    EXPECT_EQ (*device->getCellRawData (copiedFrom + 1), *device->getCellRawData (copiedFrom));

    // Revert puts the cell's own patch back, and nothing is left modified.
    EXPECT_TRUE (perform (10027));
    EXPECT_FALSE (editor()->isModified());
    EXPECT_FALSE (applyAndRevertShown());
    EXPECT_EQ (*device->getCellRawData (copiedFrom + 1), ownPatch);

    // Clear puts the model's empty patch into the cell, as an edit that Revert takes back.
    const auto empty = device->getEffectFactory()->createDefaultPatch (device->getDeviceId());
    ASSERT_NE (empty, nullptr);
    // The cell's own patch must differ from the empty one, or Clear would have nothing to change.
    ASSERT_NE (*empty, ownPatch);
    EXPECT_TRUE (perform (10022));
    EXPECT_TRUE (editor()->isModified());
    EXPECT_EQ (*device->getCellRawData (copiedFrom + 1), *empty);
    EXPECT_TRUE (perform (10027));
    EXPECT_EQ (*device->getCellRawData (copiedFrom + 1), ownPatch);
}

TEST_F (ClientWndPedal, ShowsEachPedalsEditorViewInBothThemes)
{
    quietOffers();

    struct Case
    {
        const char* model;
        const char* firmware;
        const char* name;
        bool classic;
    };

    for (const auto& c : { Case{ "R1ad", "1.30", "Vora R1ad", true }, Case{ "V3i", "2.20", "Vora V3i", false } })
    {
        SCOPED_TRACE (c.name);
        // The two functions return different pointer types, so each result is compared with null
        // inside its own branch to give a common bool.
        const auto pair = c.classic ? layer->addPedal (c.model, c.firmware) != nullptr
                                    : layer->addZxNPedal (c.model, c.firmware) != nullptr;
        ASSERT_TRUE (pair);

        openWindow();
        ASSERT_TRUE (waitForEditorOf (c.name, 60000));
        // Offers that came up with the page, such as the update dialog of a V3i, are closed before
        // the window is painted.
        closeBoxes();

        const auto device = client->getShownDevice();
        EXPECT_EQ (editor()->getCellText(), device->getCellNumberText (device->getCurrentCell()));
        EXPECT_EQ (editor()->getPatchNameText(), device->getCellName (device->getCurrentCell()).trim());
        EXPECT_TRUE (editor()->getPatchNameText().isNotEmpty());

        for (const auto dark : { false, true })
        {
            app->applyTheme (dark);
            test::pumpMessages (300);
            test::writeSnapshot (test::snapshotOf (*window),
                                 juce::String ("main-window-") + c.model + (dark ? "-dark" : "-standard"));
        }

        app->applyTheme (false);
        // The window goes before its pedal is unplugged. After that no pedal is left, so in each
        // round input name 0 belongs to the one just added.
        window.reset();
        closeBoxes();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

TEST_F (ClientWndPedal, RescanEjectAndOnlineAskAboutAModifiedPatchAndCancelKeepsThePedalOpen)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    const auto device = client->getShownDevice();
    juce::StringArray questions;
    dori::KivEditorManager::setSaveQuestionSeam (
        [&] (dori::KivEditorManager::SaveQuestion& question)
        {
            // Notes whether the question offers Cancel, so that the comparison below covers the
            // button as well as the text.
            questions.add (question.message + (question.withCancel ? " [cancel]" : ""));
            return (int)dori::KivEditorManager::saveAnswerCancel;
        });

    // The first cell's patch pasted into the second: changed and not yet stored.
    EXPECT_TRUE (perform (10020));
    // Moves on by one cell, from 0 to 1, so that Paste puts the first cell's patch over a
    // different one.
    EXPECT_TRUE (perform (10029));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == 1; }, 5000));
    EXPECT_TRUE (perform (10021));
    ASSERT_TRUE (editor()->isModified());
    const auto changed = *device->getCellRawData (device->getCurrentCell());

    // Rescan, Eject and Online in turn. Cancel leaves the patch modified and the pedal open, so
    // each command starts from the same state and nothing has to be set up again.
    for (const int command : { 10011, 10010, 10001 })
    {
        SCOPED_TRACE (command);
        questions.clear();
        EXPECT_TRUE (perform (command));
        test::pumpMessages (100);

        EXPECT_EQ (questions.size(), 1);
        EXPECT_EQ (questions[0],
                   "Do you want to save changes to patch \"" + device->getCellNumberText (1) + "\"? [cancel]");
        EXPECT_EQ (manager->getCurrentDevice(), device);
        EXPECT_TRUE (device->isDeviceOpen());
        EXPECT_TRUE (client->isEditingDevice());
        EXPECT_TRUE (client->isEditorModeShown());
        EXPECT_TRUE (editor()->isModified());
        EXPECT_EQ (*device->getCellRawData (device->getCurrentCell()), changed);
    }

    // Without changes, Eject closes the pedal and the welcome page comes back.
    EXPECT_TRUE (perform (10027));
    // The seam still answers Cancel. If Eject asked in spite of the revert, the pedal would stay
    // open and the wait below would run out.
    questions.clear();
    EXPECT_TRUE (perform (10010));
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this]
        { return client->getPageState() == cmn::ClientWndBase::pageWelcome && ! client->isPageAnimationRunning(); },
        3000));
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (manager->getCurrentDevice(), nullptr);
    EXPECT_EQ (client->getShownDevice(), nullptr);
}

// The notifications are called directly, with no pedal opened or closed behind them, so what is
// tested is the window's own decision whether to change the page.
TEST_F (ClientWndPedal, DeviceNotificationsChangeThePageOnlyWhenTheShownPedalChanges)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    const auto shownEditor = editor();

    // The same pedal reported open again: the same editor view stays.
    client->deviceOpened();
    test::pumpMessages (400);
    EXPECT_EQ (editor(), shownEditor);
    EXPECT_TRUE (client->isEditingDevice());

    // Eject leaves the program without a current pedal, which the second half needs.
    perform (10010);
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this]
        { return client->getPageState() == cmn::ClientWndBase::pageWelcome && ! client->isPageAnimationRunning(); },
        3000));

    // A closed notification on the welcome page, and an opened one without a current pedal: the welcome page stays.
    const auto welcome = client->getCurrentView();
    client->deviceClosed();
    client->deviceOpened();
    test::pumpMessages (400);
    EXPECT_EQ (client->getCurrentView(), welcome);
    EXPECT_EQ (client->getPageState(), cmn::ClientWndBase::pageWelcome);
}

TEST_F (ClientWndPedal, OnlineShowsTheBrowserWithItsToolbarAndEditorComesBack)
{
    quietOffers();
    ASSERT_NE (layer->addPedal ("R1ad", "1.30"), nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad"));
    const auto shownEditor = editor();

    // Online goes through the forum manager: it signs in, then asks for the shared patches (10037) in turn.
    test::ForumStandIn forumService;
    forumService.addUser ("demo", "demo");
    // Both variables lead to the test's own service and are set before Online is performed, so
    // that signing in and the connection probe do not depend on the network outside.
    const test::ScopedEnvironment forumAddress ("CORVANE_FORUM_URL", forumService.getBaseUrl());
    const test::ScopedEnvironment probeSites ("CORVANE_PROBE_URLS", forumService.getBaseUrl() + "/");
    auto* forum = manager->getForumManager();
    EXPECT_TRUE (perform (10001));
    ASSERT_TRUE (test::signInAsDemo (*forum, 10000));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isOnlineModeShown(); }, 20000));
    // Going online keeps the same editor view: the browser is placed inside it, the toolbar is
    // hidden, and the pedal stays open.
    EXPECT_EQ (editor(), shownEditor);
    ASSERT_NE (editor()->getOnlineBrowser(), nullptr);
    EXPECT_TRUE (editor()->getOnlineBrowser()->isVisible());
    EXPECT_FALSE (editor()->getToolbar()->isVisible());
    EXPECT_TRUE (manager->isDeviceOpen());

    // The browser slides out; it is gone when the slide ends.
    EXPECT_TRUE (perform (10000));
    // The mode counts as shown only after the slide, so the browser can be checked for null right
    // after this wait.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->isEditorModeShown(); }, 5000));
    EXPECT_EQ (editor()->getOnlineBrowser(), nullptr);
    EXPECT_TRUE (editor()->getToolbar()->isVisible());
}
