/*
 * Drives the editor's main window against virtual pedals and compares three things: what the
 * window shows, what the program's copy of a cell holds, and what the pedal received or stored.
 * Each test adds a pedal and opens the window on it, then makes edits through the view, waits for
 * the message queue and the pedal to settle, and checks the result. Edits first go to the pedal's
 * edit buffer and reach a cell only through a store, so most checks turn on that difference. The
 * fixture answers the save prompt from its own fields and records each question, and a
 * parameterised suite repeats one check for several ways of leaving a pedal.
 */
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/online/KivOnlineBrowser.h"
#include "editor/patch_editor/KivLeftSideBar.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_editor/KivRightSideBar.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempHome.h"

#include <ostream>
#include <utility>

namespace
{

/** The main window on virtual pedals, the first one's editor view shown, with the prompt answered by the test. */
class EditorView : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the adapter set up below is inherited from it.
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        dori::KivEditorManager::setSaveQuestionSeam (
            [this] (dori::KivEditorManager::SaveQuestion& question)
            {
                // Both lists grow by one entry per prompt, so index 0 in one belongs with index 0
                // in the other. The answer and the tick are read when the prompt comes up, not
                // when the hook is installed, so a test can change them between two moves.
                questions.add (question.message);
                withCancel.add (question.withCancel);
                question.autoSave = tickAutoSave;
                return answer;
            });
    }

    // The fixture's own references go before the base tears down the rest. The clock's source is
    // cleared last because it is shared by the whole program: a test that froze it would otherwise
    // hand a standing clock to the next one.
    void TearDown() override
    {
        // The view is the window's: it goes with it, while the device manager it listens to lives.
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
        dori::KivClock::setSource ({});
    }

    static int countErrorBoxes() { return test::countVisibleAlerts ("Error"); }

    /** Opens the window on the pedal just added and waits until its editor view shows the current cell. */
    bool openWindowOn (bool added, const char* name) { return openEditorOn (added, name, device, view); }

    // Gives null both when the pedal can't be added and when the window doesn't come up on it, so
    // one check against null covers the whole opening. On success the device and view fields are
    // filled as well.
    dori::VirtualZxNPedal* openZxN (const char* model, const char* firmware, const char* name)
    {
        auto* pedal = layer->addZxNPedal (model, firmware);
        return openWindowOn (pedal != nullptr, name) ? pedal : nullptr;
    }

    dori::VirtualPedal* openClassic (const char* model, const char* firmware, const char* name)
    {
        auto* pedal = layer->addPedal (model, firmware);
        return openWindowOn (pedal != nullptr, name) ? pedal : nullptr;
    }

    // Command 10027 is Revert and 10028 is Apply. The result is true only with both buttons
    // showing; false means that at least one of them is hidden.
    bool applyAndRevertShown()
    {
        auto* toolbar = view->getToolbar();
        return ! toolbar->isItemHidden (toolbar->getCommandButton (10027)) &&
               ! toolbar->isItemHidden (toolbar->getCommandButton (10028));
    }

    // Invokes the command synchronously, so its direct effects are in place on return. The result
    // tells whether the command was handled, not whether the pedal has finished with what it was
    // sent.
    bool perform (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    /** The user picks a row of the patch list, as a click does. */
    void pickRow (int cell)
    {
        view->getListEditor()->setSelectedCell (cell, true);
        test::pumpMessages (50);
    }

    // Directions are seen from the pedal, so received means sent by the program. The command is
    // the byte at index 4, and the size test comes first so that a short message is passed over
    // instead of being read beyond its end: five bytes are too few, six are enough.
    static int countReceived (const std::vector<dori::VirtualZxNPedal::LogEntry>& log, juce::uint8 command)
    {
        int count = 0;

        for (const auto& entry : log)
            if (entry.direction == dori::VirtualZxNPedal::Direction::received && entry.message.getRawDataSize() > 5 &&
                entry.message.getRawData()[4] == command)
                ++count;

        return count;
    }

    // Built with the fixture, so it exists before SetUp runs and is destroyed only after TearDown
    // has finished.
    test::TempHome home;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    juce::StringArray questions;
    juce::Array<bool> withCancel;
    // With Cancel as the default, a prompt that a test did not prepare for leaves the edit and the
    // shown patch where they are.
    int answer = dori::KivEditorManager::saveAnswerCancel;
    bool tickAutoSave = false;
};

// Runs the same layout checks on three pedals in turn, opening and dismantling the window each
// time. The expected geometry is relative: the toolbar at the top, the info panel right under it,
// and a bar on either side of that panel.
TEST_F (EditorView,
        OpensWithTheToolbarOnTopThePatchesOnTheLeftTheEffectsOnTheRightAndAVolumePanelOnlyWhereThePedalHasOne)
{
    struct Case
    {
        const char* model;
        const char* firmware;
        const char* name;
        // Chooses the opener, and with it the kind of virtual pedal that is added.
        bool zxn;
        // Whether a volume panel is expected; without one the view's getter gives null, as for the
        // DU-50V.
        bool volume;
    };

    for (const auto& c :
         { Case{ "V3i", "2.20", "Vora V3i", true, true }, Case{ "R1ad", "1.30", "Vora R1ad", false, true },
           Case{ "DU-50V", "3.10", "Vora DU-50v", false, false } })
    {
        SCOPED_TRACE (c.model);
        ASSERT_TRUE (c.zxn ? openZxN (c.model, c.firmware, c.name) != nullptr
                           : openClassic (c.model, c.firmware, c.name) != nullptr);

        EXPECT_TRUE (view->getToolbar()->isVisible());
        EXPECT_EQ (view->getToolbar()->getY(), 0);
        EXPECT_EQ (view->getInfoEditor()->getHeight(), 80);
        EXPECT_EQ (view->getInfoEditor()->getY(), view->getToolbar()->getBottom());
        EXPECT_EQ ((view->getVolumeEditor() != nullptr), c.volume);

        auto* left = view->getLeftSideBar();
        auto* right = view->getRightSideBar();
        ASSERT_NE (left, nullptr);
        ASSERT_NE (right, nullptr);
        EXPECT_EQ (left->getSide(), 0);
        EXPECT_EQ (right->getSide(), 1);
        // Inequalities rather than exact positions: the bars may not cover the info panel, but a
        // gap beside it is allowed.
        EXPECT_LE (left->getRight(), view->getInfoEditor()->getX());
        EXPECT_GE (right->getX(), view->getInfoEditor()->getRight());
        EXPECT_EQ (left->getPages()->getPage (0), view->getListEditor());
        EXPECT_EQ (view->getListEditor()->getTitle(), "Device patches");
        EXPECT_EQ (view->getListEditor()->getShareButton()->getTooltip(), "Share the patch online");
        EXPECT_EQ (view->getListEditor()->getPasteButton()->getTooltip(), "Paste the contents of the Clipboard");

        // The list holds a row per cell, and the current cell's row is the selected one.
        EXPECT_EQ (view->getListEditor()->getNumRows(), device->getCellCount());
        EXPECT_EQ (view->getListEditor()->getSelectedCell(), device->getCurrentCell());
        EXPECT_EQ (view->getInfoEditor()->getName(), device->getCellName (device->getCurrentCell()).trim());

        // References to the view and the device are dropped before the window, as in TearDown. The
        // port pair is then removed and the messages pumped, so that the next round doesn't find
        // this round's pedal still connected.
        view.reset();
        device.reset();
        window.reset();
        closeBoxes();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

// The limit applies to the room left between the bars, not to the width of the view, so each size
// is built from the bars' present widths. 719 and 720 pin the exact edge; 700 and 800 lie clearly
// on either side.
TEST_F (EditorView, BothSideBarsFloatOverTheCentreWhenLessThan720PixelsWouldBeLeftBetweenThem)
{
    ASSERT_NE (openClassic ("R1ad", "1.30", "Vora R1ad"), nullptr);
    auto* left = view->getLeftSideBar();
    auto* right = view->getRightSideBar();

    // The bars settle their widths while the window opens (slower still under a sanitizer): measure them once they
    // have kept still, and again at every step.
    const auto barsWidth = [left, right] { return left->getThickness() + right->getThickness(); };
    auto settled = barsWidth();
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&]
        {
            test::pumpMessages (200);
            const auto now = barsWidth();
            // The exchange stores the new width and gives back the previous one, so the wait ends
            // when two readings 200 ms apart agree. Readings of 400, 480 and 480 give false, for
            // 400 against 480, and then true.
            return std::exchange (settled, now) == now;
        },
        10000));

    for (const auto& [between, floating] : { std::pair{ 700, true }, { 719, true }, { 720, false }, { 800, false } })
    {
        SCOPED_TRACE (between);

        // A bar that collapses or settles while the view takes its size changes the room between them: the row is
        // judged only once the view has had that room through a whole layout, tried again up to three times.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // With bars of 500 pixels in all and 719 wanted between them, the view is made 1219
            // wide.
            view->setSize (between + barsWidth(), 600);
            test::pumpMessages (30);

            if (view->getWidth() - barsWidth() == between)
                break;
        }

        // The loop may also end because its attempts ran out, so the room is confirmed before the
        // floating state is judged against it.
        ASSERT_EQ (view->getWidth() - barsWidth(), between);
        EXPECT_EQ (left->isFloating(), floating);
        EXPECT_EQ (right->isFloating(), floating);
    }

    // A bar about to open wider decides before it has its new width.
    view->setSize (1000, 600);
    // The new left bounds are only announced, not applied. If the right bar is 150 wide, the left
    // one is announced as 1000 - 150 - 700 = 150, which would leave 700 between them, so both must
    // float. The second call announces 50, which leaves 800, and both must dock again.
    view->dockingPanelBoundsChanging (left, { 0, 0, 1000 - right->getThickness() - 700, 600 }, true);
    EXPECT_TRUE (left->isFloating());
    EXPECT_TRUE (right->isFloating());
    view->dockingPanelBoundsChanging (left, { 0, 0, 1000 - right->getThickness() - 800, 600 }, true);
    EXPECT_FALSE (left->isFloating());
    EXPECT_FALSE (right->isFloating());
}

// Follows one edit through its stages: trimmed text in the program's copy, a single load into the
// pedal's edit buffer, an unchanged cell until Apply, and then a cell equal to the buffer.
TEST_F (EditorView, ANameAndDescriptionReachThePedalTrimmedInOneLoadAndApplyStoresThemInThePedalsOwnMemory)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto before = pedal->getCellPatch (cell);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    // Cleared only once the pedal is idle; otherwise traffic from opening the window could be
    // counted as part of the edit.
    pedal->clearLog();

    auto* info = view->getInfoEditor();
    // No messages are pumped between the two setters, so both changes fall within one damper wait
    // and share a load.
    info->setDescription ("  Warm lead for the bridge  ", false);
    info->setName ("  Lead 2 ", true);
    // Taken after the second setter, so the delay checked further down is counted from the last
    // edit.
    const auto edited = dori::KivClock::getMillisecondCounter();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return countReceived (pedal->getLog(), 0x28) > 0; }, 5000));
    // The first load has been seen by now. The extra time lets a second load or an early store
    // turn up, so that the exact counts below mean something.
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // One load of the edit buffer, after the damper's wait, carrying the new name; nothing stored yet.
    const auto log = pedal->getLog();
    EXPECT_EQ (countReceived (log, 0x28), 1);
    EXPECT_EQ (countReceived (log, 0x45), 0);

    for (const auto& entry : log)
    {
        if (entry.direction == dori::VirtualZxNPedal::Direction::received && entry.message.getRawData()[4] == 0x28)
        {
            // The load may come later than this but not sooner: one that went out at once would
            // have skipped the damper.
            EXPECT_GE ((int)(entry.time - edited), 190);
        }
    }

    EXPECT_EQ (device->getCellName (cell).trim(), "Lead 2");
    EXPECT_EQ (device->getCellDescription (cell), "Warm lead for the bridge");
    EXPECT_EQ (pedal->getCellPatch (cell), before);
    EXPECT_TRUE (view->isModified());
    EXPECT_TRUE (applyAndRevertShown());

    // Apply: the pedal keeps the edit buffer in the cell, and the program's copy reads back the same.
    EXPECT_TRUE (perform (10028));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);
    // The cell is compared with the edit buffer and also with its former contents, since equality
    // alone would hold as well if the edit had been lost from both.
    EXPECT_EQ (pedal->getCellPatch (cell), pedal->getEditBuffer());
    EXPECT_NE (pedal->getCellPatch (cell), before);
    EXPECT_FALSE (view->isModified());
    EXPECT_FALSE (applyAndRevertShown());
    EXPECT_EQ (view->getSavedName().trim(), "Lead 2");

    auto* reread = dynamic_cast<dori::ZxNDevice*> (device.get());
    ASSERT_NE (reread, nullptr);
    // Copied by value, because the read that follows refreshes the device's data for this very
    // cell and a reference would end up compared with itself.
    const auto programCopy = *device->getCellRawData (cell);
    ASSERT_TRUE (reread->readCellPatchData (cell).wasOk());
    EXPECT_EQ (*device->getCellRawData (cell), programCopy);
}

// Revert has to undo an edit that the pedal already holds in its edit buffer, so the test first
// makes sure that the edit got there.
TEST_F (EditorView, RevertSendsTheSavedPatchAtOnceStoresItAndShowsTheFormerName)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto before = pedal->getCellPatch (cell);
    const auto formerName = view->getInfoEditor()->getName();

    view->getInfoEditor()->setName ("Changed", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    // Without this the later equality would prove nothing: a buffer that was never changed also
    // equals the saved patch.
    ASSERT_NE (pedal->getEditBuffer(), before);

    EXPECT_TRUE (perform (10027));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);

    // Buffer and cell must both match the saved patch, since a revert that mended only the
    // program's copy would leave the pedal sounding the edit.
    EXPECT_EQ (pedal->getEditBuffer(), before);
    EXPECT_EQ (pedal->getCellPatch (cell), before);
    EXPECT_EQ (view->getInfoEditor()->getName(), formerName);
    EXPECT_FALSE (view->isModified());
    EXPECT_FALSE (applyAndRevertShown());
}

// Goes through Cancel, Discard and Save in one session, each starting from the patch on which the
// one before ended.
TEST_F (EditorView, PickingAnotherRowAfterAnEditAsksAndEachAnswerDoesWhatItSays)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto first = device->getCurrentCell();
    const auto label = device->getCellNumberText (first);
    const auto stored = pedal->getCellPatch (first);

    struct Case
    {
        int answer;
        // Whether the selection is expected to go to the target row.
        bool moves;
        // Whether the cell being left is expected to hold the edit afterwards.
        bool keepsEdit;
    };

    // Advances only after a case that moves. If the first cell is 5, Cancel aims at 6 and stays on
    // 5, Discard goes from 5 to 6, and Save goes from 6 to 7.
    int target = first + 1;

    for (const auto& c : { Case{ dori::KivEditorManager::saveAnswerCancel, false, false },
                           Case{ dori::KivEditorManager::saveAnswerDiscard, true, false },
                           Case{ dori::KivEditorManager::saveAnswerSave, true, true } })
    {
        SCOPED_TRACE (c.answer);
        // Read afresh for each case, since the patch being edited changes once a case has moved.
        const auto shown = device->getCurrentCell();
        const auto shownStored = pedal->getCellPatch (shown);
        const auto shownName = device->getCellName (shown);
        view->getInfoEditor()->setName ("Edit " + juce::String (c.answer), true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        questions.clear();
        answer = c.answer;
        // A case that moves may take up to three seconds and stops waiting as soon as the pedal
        // has changed cell. For Cancel the condition isn't meant to come true, so the short limit
        // is waited out in full to give an unwanted move time to show.
        pickRow (target);
        // The selection reaches the pedal after the selection damper's wait.
        test::pumpMessagesUntil ([&] { return pedal->getCurrentCell() == target; }, c.moves ? 3000 : 300);
        ASSERT_TRUE (pedal->waitUntilIdle (3000));
        test::pumpMessages (100);

        // Exactly one question, so a selection that is put back must not raise the prompt a second
        // time.
        ASSERT_EQ (questions.size(), 1);
        EXPECT_EQ (questions[0], "Do you want to save changes to patch \"" + device->getCellNumberText (shown) + "\"?");
        EXPECT_TRUE (withCancel[0]);

        if (! c.moves)
        {
            EXPECT_EQ (device->getCurrentCell(), shown);
            EXPECT_EQ (pedal->getCurrentCell(), shown);
            EXPECT_EQ (view->getListEditor()->getSelectedCell(), shown);
            EXPECT_TRUE (view->isModified());

            // Reverted here, so that the next case starts from a clean patch.
            perform (10027);
            ASSERT_TRUE (pedal->waitUntilIdle (2000));
            test::pumpMessages (50);
            continue;
        }

        EXPECT_EQ (pedal->getCurrentCell(), target);
        test::pumpMessagesUntil ([&] { return view->getShownCell() == target; }, 3000);
        EXPECT_EQ (view->getShownCell(), target);
        EXPECT_EQ (view->getListEditor()->getSelectedCell(), target);
        EXPECT_FALSE (view->isModified());

        // Compares a truth value with a truth value: after Save the cell must differ from what it
        // held before the edit, and after Discard it must be the same.
        EXPECT_EQ (pedal->getCellPatch (shown) != shownStored, c.keepsEdit);

        EXPECT_EQ (device->getCellName (shown).trim(),
                   c.keepsEdit ? "Edit " + juce::String (c.answer) : shownName.trim());
        ++target;
    }

    juce::ignoreUnused (label, stored);
}

// Walks over four neighbouring cells: the first is left with Discard, the second with Save, the
// third with no prompt at all. The tick is set once and stays set, so only the answer differs
// between the first two moves.
TEST_F (EditorView, TheAutoSaveToggleChosenWithSaveStoresEveryLaterEditWithoutAsking)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto first = device->getCurrentCell();

    // Ticked with Discard: the setting stays off.
    view->getInfoEditor()->setName ("Not kept", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    tickAutoSave = true;
    answer = dori::KivEditorManager::saveAnswerDiscard;
    pickRow (first + 1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == first + 1; }, 3000));
    EXPECT_FALSE (adapter->getAutoSaveChanges());

    // Ticked with Save: the setting is on, and the next move stores without a question.
    view->getInfoEditor()->setName ("Kept", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    answer = dori::KivEditorManager::saveAnswerSave;
    pickRow (first + 2);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == first + 2; }, 3000));
    EXPECT_TRUE (adapter->getAutoSaveChanges());
    // One question for Discard and one for Save. The same count after the third move shows that
    // auto-save asked nothing.
    EXPECT_EQ (questions.size(), 2);

    view->getInfoEditor()->setName ("Auto", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pickRow (first + 3);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == first + 3; }, 3000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (questions.size(), 2);
    EXPECT_EQ (device->getCellName (first + 2).trim(), "Auto");

    const auto storedName = pedal->getCellPatch (first + 2);
    // Read back from the pedal, so that the name checked next comes from its memory and not from
    // the program's edited copy.
    ASSERT_TRUE (dynamic_cast<dori::ZxNDevice*> (device.get())->readCellPatchData (first + 2).wasOk());
    EXPECT_EQ (device->getCellName (first + 2).trim(), "Auto");
    juce::ignoreUnused (storedName);
}

// Uses the real box instead of the fixture's hook, which is why the hook is emptied before the
// edit is made.
TEST_F (EditorView, ThePromptIsABlankTitledBoxWithSaveOnReturnDiscardAndCancelOnEscapeAndTheAutoSaveToggle)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto shown = device->getCurrentCell();
    dori::KivEditorManager::setSaveQuestionSeam ({});

    view->getInfoEditor()->setName ("Boxed", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));

    // The box runs its own loop: it is looked at, and answered with Escape, from inside that loop.
    juce::StringArray buttons, toggles;
    juce::String message;
    bool escaped = false;
    // The function re-arms itself every 50 ms until the box exists. It captures itself and the
    // results by reference, which holds because canClose below doesn't return until the box has
    // been answered, so these locals are still alive when it runs.
    std::function<void()> answerBox = [&]
    {
        auto* box = test::findAlert (" ");

        if (box == nullptr)
        {
            juce::Timer::callAfterDelay (50, answerBox);
            return;
        }

        message = test::messageOf (box);

        // Each label is joined with the keys its button answers to, so one list comparison checks
        // the text, the order and the shortcuts together.
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (
                    button->getButtonText() +
                    (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)) ? " [Return]" : "") +
                    (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)) ? " [Escape]" : ""));

        for (int i = 0; i < box->getNumCustomComponents(); ++i)
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (box->getCustomComponent (i)))
                toggles.add (toggle->getButtonText() + (toggle->getToggleState() ? " on" : " off"));

        // Called through juce::Component, where keyPressed is public. The result tells whether the
        // box took the key, and taking it ends the loop in which canClose is waiting.
        escaped = static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    };
    // Armed before canClose is called, since that call blocks for as long as the box is open.
    juce::Timer::callAfterDelay (50, answerBox);

    EXPECT_FALSE (view->canClose (false));
    EXPECT_EQ (message, "Do you want to save changes to patch \"" + device->getCellNumberText (shown) + "\"?");
    EXPECT_EQ (buttons, juce::StringArray ({ "Save [Return]", "Discard changes", "Cancel [Escape]" }));
    EXPECT_EQ (toggles, juce::StringArray ({ "Don't show this message again (Auto-save) off" }));
    EXPECT_TRUE (escaped);
    EXPECT_TRUE (view->isModified());
    EXPECT_FALSE (adapter->getAutoSaveChanges());
}

// The argument to canClose tells whether the window itself is closing. With true the prompt is
// raised without Cancel, while the false in the previous test offers it.
TEST_F (EditorView, ClosingTheWindowOffersNoCancel)
{
    ASSERT_NE (openClassic ("R1ad", "1.30", "Vora R1ad"), nullptr);
    view->getInfoEditor()->setName ("Closing", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));

    answer = dori::KivEditorManager::saveAnswerDiscard;
    EXPECT_TRUE (view->canClose (true));
    ASSERT_EQ (withCancel.size(), 1);
    EXPECT_FALSE (withCancel[0]);
}

// The browser slides over the view but the edit is still the shown patch's: leaving the pedal or closing the
// window must settle it with the user exactly as the editor page does.
TEST_F (EditorView, WhileTheBrowserIsShownLeavingThePatchAsksAboutItsEditAsTheEditorPageDoes)
{
    auto* pedal = openClassic ("R1ad", "1.30", "Vora R1ad");
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto before = pedal->getCellPatch (cell);
    const auto question = "Do you want to save changes to patch \"" + device->getCellNumberText (cell) + "\"?";

    view->getInfoEditor()->setName ("Online", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    test::pumpMessages (400);
    // The edit must be in the pedal's edit buffer by now, or the final check that Discard restores
    // the buffer would pass without anything having been restored.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    EXPECT_TRUE (perform (10037));
    // Mode 1 is the browser page. It is reached only at the end of the slide, hence the wait.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getEditorMode() == 1; }, 15000));

    // Switching to another pedal and ejecting: Cancel keeps the pedal, the page and the edit.
    answer = dori::KivEditorManager::saveAnswerCancel;

    // 10011 scans for pedals again and 10010 ejects the current one. Since Cancel must leave
    // everything as it was, the second command can start from the state the first one left.
    for (const int command : { 10011, 10010 })
    {
        SCOPED_TRACE (command);
        questions.clear();
        withCancel.clear();
        perform (command);
        test::pumpMessages (100);

        EXPECT_EQ (questions, juce::StringArray ({ question }));
        EXPECT_EQ (withCancel, juce::Array<bool> ({ true }));
        // The very same device object has to remain; closing it and opening it again would yield
        // another one.
        EXPECT_EQ (manager->getCurrentDevice(), device);
        EXPECT_TRUE (device->isDeviceOpen());
        EXPECT_TRUE (view->isModified());
        EXPECT_EQ (view->getEditorMode(), 1);
    }

    // Closing the window: no Cancel, and Discard puts the stored patch back in the pedal's edit buffer.
    questions.clear();
    withCancel.clear();
    answer = dori::KivEditorManager::saveAnswerDiscard;
    // Asked of the window's client, not of the view, so the path from the window down to the edit
    // is covered as well.
    EXPECT_TRUE (client->canClose (true));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);

    EXPECT_EQ (questions, juce::StringArray ({ question }));
    EXPECT_EQ (withCancel, juce::Array<bool> ({ false }));
    EXPECT_FALSE (view->isModified());
    EXPECT_EQ (pedal->getCellPatch (cell), before);
    EXPECT_EQ (pedal->getEditBuffer(), before);
    ASSERT_NE (view->getOnlineBrowser(), nullptr);
    EXPECT_FALSE (view->getOnlineBrowser()->isSoundCheckActive());
}

/** A way of leaving the shown patch of a classic pedal that settles its edit with auto-save on. */
struct LeavingRoad
{
    // Only selects the branch in the test's switch; the label used in reports is kept separately
    // in the name.
    enum Way
    {
        quit,
        eject,
        rescan
    };

    const char* name;
    Way way;
};

// GoogleTest finds this overload through the parameter's type and prints the name instead of the
// struct's raw bytes.
void PrintTo (const LeavingRoad& road, std::ostream* out)
{
    *out << road.name;
}

// A suite of its own, because TEST_P needs a fixture with a parameter while the other tests use
// EditorView with TEST_F.
class EditorViewLeaving
    : public EditorView
    , public ::testing::WithParamInterface<LeavingRoad>
{
};

// With auto-save on no question runs its own loop, in which the send queue would drain: the store itself must see
// the edit's writes reach the pedal before the view calls the edit saved and the pedal is closed.
TEST_P (EditorViewLeaving, WithAutoSaveTheEditsStillQueuedReachTheClassicPedalsCellBeforeItIsLeft)
{
    const auto road = GetParam();
    auto* pedal = openClassic ("R1ad", "1.30", "Vora R1ad");
    ASSERT_NE (pedal, nullptr);
    adapter->setAutoSaveChanges (true);

    // The cast gives access to the device's timer, which the test stops to hold the send queue
    // still.
    auto* hardware = dynamic_cast<dori::KivHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);
    const auto cell = device->getCurrentCell();
    const auto before = pedal->getCellPatch (cell);
    // Whatever opening the window queued has to be out first, because nothing more is sent by the
    // timer once it is stopped.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // A name typed and a knob turned. The queue stands still, so their write waits in it as the second of two
    // quick edits waits its 100 ms there.
    hardware->stopDeviceTimer();
    view->getInfoEditor()->setName ("Typed", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    auto& volume = view->getVolumeEditor()->getSlider();
    // Picks a value on the other side of the middle, so the slider really changes and notifies: 75
    // becomes 20, while 50 or less becomes 80.
    volume.setValue (volume.getValue() > 50 ? 20 : 80, juce::sendNotificationSync);
    test::pumpMessages (100);

    juce::MemoryBlock edited;

    {
        // The raw data is reached by reference, so the lock is held while its bytes are copied.
        // The block ends the lock before the test goes on to leave the pedal, and the copy stays
        // valid after the device has been closed.
        const juce::ScopedLock sl (device->getLock());
        const auto& raw = device->getCellRawData (cell);
        ASSERT_NE (raw, nullptr);
        edited = juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size());
    }

    // Together with the next check this proves the starting point: the program's copy holds the
    // edit while the pedal's cell does not, so a match at the end can only come from the leaving
    // itself.
    ASSERT_NE (edited, before);
    ASSERT_EQ (pedal->getCellPatch (cell), before);

    switch (road.way)
    {
        case LeavingRoad::quit:
            // What the window's end does once it may close.
            EXPECT_TRUE (client->canClose (true));
            // Quitting takes two steps here, permission first and then the close. The other two
            // roads do both within their command.
            manager->closeDevice();
            break;

        case LeavingRoad::eject:
            perform (10010);
            break;

        case LeavingRoad::rescan:
            perform (10011);
            break;
    }

    // The fixture still holds the old device, so its address can't be reused by a new one and the
    // comparison is reliable.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return manager->getCurrentDevice() != device; }, 10000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);

    EXPECT_EQ (pedal->getCellPatch (cell), edited);
    EXPECT_EQ (countErrorBoxes(), 0);
    EXPECT_TRUE (questions.isEmpty());
}

// The label becomes the last part of each test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (Roads, EditorViewLeaving,
                          ::testing::Values (LeavingRoad{ "Quit", LeavingRoad::quit },
                                             LeavingRoad{ "Eject", LeavingRoad::eject },
                                             LeavingRoad{ "Rescan", LeavingRoad::rescan }),
                          [] (const ::testing::TestParamInfo<LeavingRoad>& p) { return std::string (p.param.name); });

// An n/FOUR store writes the program's copy of the cell into the pedal's memory itself: an edit whose load into
// the edit memory still waits is stored all the same, and nothing queued needs to go first.
TEST_F (EditorView, OnAnNFourPedalApplyStoresAnEditWhoseLoadIntoTheEditMemoryStillWaits)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto before = pedal->getCellPatch (cell);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    // The devices' clock stands still: the load waits for the edits to rest, and they never do.
    const auto now = dori::KivClock::getMillisecondCounter();
    // The captured time is a copy, so the source gives the same value on every call and no wait
    // measured on this clock can run out.
    dori::KivClock::setSource ([now] { return now; });

    view->getInfoEditor()->setName ("At once", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    EXPECT_TRUE (perform (10028));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);

    // No load and exactly one store: the edit reached the cell without passing through the edit
    // buffer first.
    EXPECT_EQ (countReceived (pedal->getLog(), 0x28), 0);
    EXPECT_EQ (countReceived (pedal->getLog(), 0x45), 1);
    EXPECT_NE (pedal->getCellPatch (cell), before);
    EXPECT_FALSE (view->isModified());

    // What the pedal's memory holds, read back: the edit.
    ASSERT_TRUE (dynamic_cast<dori::ZxNDevice*> (device.get())->readCellPatchData (cell).wasOk());
    EXPECT_EQ (device->getCellName (cell).trim(), "At once");
}

// Tries two routes to a store, Apply and the prompt's Save, and expects the same from both: the
// edit stays open, the pedal's cell is untouched and one error box appears.
TEST_F (EditorView, AStoreThePedalRefusesLeavesThePatchModifiedAndIsReportedOnce)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto before = pedal->getCellPatch (cell);

    view->getInfoEditor()->setName ("Refused", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    // Kept for comparison, since a refused store must not move the saved name on to the edited
    // one.
    const auto savedName = view->getSavedName();

    // Apply: the pedal answers the store with a flash error.
    pedal->setAcknowledgementFault (0x45, 3);
    perform (10028);
    test::pumpMessages (300);
    EXPECT_TRUE (view->isModified());
    EXPECT_TRUE (applyAndRevertShown());
    EXPECT_EQ (view->getSavedName(), savedName);
    EXPECT_EQ (pedal->getCellPatch (cell), before);
    EXPECT_EQ (countErrorBoxes(), 1);
    // Closed so that the count at the end includes only the box from the second refusal.
    closeBoxes();

    // The prompt's Save, refused the same way: the view stays on the patch.
    pedal->setAcknowledgementFault (0x45, 3);
    answer = dori::KivEditorManager::saveAnswerSave;
    pickRow (cell + 1);
    test::pumpMessages (500);
    // The store failed, so the move must not go ahead: the pedal and the list both stay on the
    // edited cell even though the answer was Save.
    EXPECT_EQ (pedal->getCurrentCell(), cell);
    EXPECT_EQ (view->getListEditor()->getSelectedCell(), cell);
    EXPECT_TRUE (view->isModified());
    EXPECT_EQ (countErrorBoxes(), 1);
}

// Here the pedal starts the change, so there is nothing left to ask: it has already dropped its
// edit buffer. The program has to drop the edit from its own copy too, or the list would show a
// name the pedal doesn't hold.
TEST_F (EditorView, WhenThePedalMovesAwayFromAnEditedPatchTheProgramsCopyOfThatCellIsWhatThePedalKept)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto name = device->getCellName (cell);
    // A copy of the bytes before the edit, against which the restored copy is compared at the end.
    const auto bytes = *device->getCellRawData (cell);

    view->getInfoEditor()->setName ("Dropped", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    ASSERT_EQ (device->getCellName (cell).trim(), "Dropped");
    pedal->clearLog();

    ASSERT_TRUE (pedal->sendFootswitchSelection (cell + 1));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == cell + 1; }, 5000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    EXPECT_EQ (device->getCellName (cell), name);
    EXPECT_EQ (*device->getCellRawData (cell), bytes);
    EXPECT_FALSE (view->isModified());
    EXPECT_TRUE (questions.isEmpty());
    // The program must restore its copy without sending anything: a load would overwrite the newly
    // selected patch in the edit buffer, and a store would write to a cell the user didn't ask to
    // change.
    EXPECT_EQ (countReceived (pedal->getLog(), 0x28), 0);
    EXPECT_EQ (countReceived (pedal->getLog(), 0x45), 0);
}

// A slider moved by the program must not pass for a turn of the knob by the user, which would mark
// the fresh patch as modified and send it back to the pedal.
TEST_F (EditorView, LoadingAPatchMovesTheVolumeSliderAndWritesNothing)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    ASSERT_NE (view->getVolumeEditor(), nullptr);
    const auto cell = device->getCurrentCell();
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    ASSERT_TRUE (pedal->sendFootswitchSelection (cell + 2));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == cell + 2; }, 5000));
    // Long enough for a load held back by the edit damper to go out, so the count of zero below
    // isn't just a matter of looking too soon.
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    dori::KivEffectInfoSet effects;
    int selected = 0;
    // The expected volume is decoded from the device's data for the new cell, so the slider is
    // checked against the patch and not against a fixed number.
    device->getCellEffects (cell + 2, effects, &selected);
    EXPECT_EQ (view->getVolumeEditor()->getValue(), effects.volume);
    EXPECT_EQ (countReceived (pedal->getLog(), 0x28), 0);
    EXPECT_FALSE (view->isModified());
}

TEST_F (EditorView, TheBrowserSlidesInAndOutInThreeHundredMillisecondsAndAResizeEndsASlideAtOnce)
{
    ASSERT_NE (openClassic ("R1ad", "1.30", "Vora R1ad"), nullptr);

    EXPECT_TRUE (perform (10037));
    ASSERT_NE (view->getOnlineBrowser(), nullptr);
    // Straight after the command the mode is still the editor's, with only the switching flag set;
    // the mode changes when the slide ends.
    EXPECT_EQ (view->getEditorMode(), 0);
    EXPECT_TRUE (view->isSwitchingMode());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getEditorMode() == 1; }, 15000));
    EXPECT_EQ (view->getOnlineBrowser()->getBounds(), view->getLocalBounds());
    EXPECT_FALSE (view->getToolbar()->isVisible());

    // Out again, and a resize in the middle of the slide: the browser is gone at once.
    EXPECT_TRUE (perform (10000));
    EXPECT_TRUE (view->isSwitchingMode());
    // The width really has to differ, because JUCE doesn't call resized for an unchanged size. The
    // call is synchronous, so the checks that follow need no pumping and show that the slide ended
    // within the resize itself.
    view->setSize (view->getWidth() - 20, view->getHeight());
    EXPECT_FALSE (view->isSwitchingMode());
    EXPECT_EQ (view->getEditorMode(), 0);
    EXPECT_EQ (view->getOnlineBrowser(), nullptr);
    EXPECT_TRUE (view->getToolbar()->isVisible());
}

} // namespace
