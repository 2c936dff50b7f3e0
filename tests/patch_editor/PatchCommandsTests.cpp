#include "tests/patch_editor/PatchCommandsFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{

using namespace test;

template<typename Log>
int countProgramChanges (const Log& log)
{
    int count = 0;

    for (const auto& entry : log)
        if ((int)entry.direction == 0 && entry.message.isProgramChange())
            ++count;

    return count;
}

constexpr juce::uint8 loadCommand = 0x28;

/** Notes when the application's command manager tells its listeners that command states changed. */
struct CommandStateWatcher : juce::ApplicationCommandManagerListener
{
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    void applicationCommandListChanged() override { ++changes; }

    int changes = 0;
};

/** A device of four cells that counts as open and holds bytes only where a test puts them; sends are counted. */
class FourCells : public dori::KivDevice
{
public:
    FourCells()
        : dori::KivDevice (nullptr, "Four cells", 0x58)
    {
    }

    bool isDeviceOpen() const override { return true; }
    int getCellCount() const override { return 4; }
    void sendPatchData (bool, std::shared_ptr<dori::KivRawPresetData>) override { ++sends; }
    void setCurrentCell (int cell) { currentCell = cell; }

    int sends = 0;
};
} // namespace

//==============================================================================
TEST_F (PatchCommands, TheFirstCopyTellsTheCommandManagerAtOnceAndLightsThePatchListsPasteButton)
{
    ASSERT_NE (openClassic(), nullptr);
    auto* commands = adapter->getCommandManager();
    CommandStateWatcher watcher;
    commands->addListener (&watcher);
    auto* paste = view->getListEditor()->getPasteButton();

    // Quiet before: nothing else tells of changed command states meanwhile.
    test::pumpMessages (300);
    watcher.changes = 0;
    test::pumpMessages (300);
    ASSERT_EQ (watcher.changes, 0);
    ASSERT_FALSE (paste->isEnabled());

    // Called on the view itself, not through the client window's command.
    EXPECT_TRUE (view->copyPatch());
    EXPECT_TRUE (view->hasCopiedPatch());
    EXPECT_TRUE (paste->isEnabled());
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return watcher.changes > 0; }, 3000));

    commands->removeListener (&watcher);
}

TEST_F (PatchCommands, PasteIntoAnotherCellLeavesThroughTheEditDamperAndRevertSendsTheFormerBytesBack)
{
    auto* pedal = openZxN();
    ASSERT_NE (pedal, nullptr);
    const auto from = device->getCurrentCell();
    const auto to = from + 1;
    device->setCellDescription (from, "Bright chords");
    const auto copiedName = device->getCellName (from);
    const auto copied = blockOf (device->getCellRawData (from));
    EXPECT_TRUE (view->copyPatch());

    ASSERT_TRUE (showCell (*pedal, to));
    const auto former = pedal->getCellPatch (to);
    const auto formerDescription = device->getCellDescription (to);
    ASSERT_NE (former, copied);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    // With the devices' clock standing still, a load that waits for the damper cannot leave.
    stopClock();
    EXPECT_TRUE (view->pastePatch());
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (countReceived (pedal->getLog(), loadCommand), 0) << "sent at once, not through the damper";

    EXPECT_TRUE (view->isModified());
    EXPECT_EQ (blockOf (device->getCellRawData (to)), copied);
    EXPECT_EQ (device->getCellName (to), copiedName);
    EXPECT_EQ (device->getCellDescription (to), "Bright chords");

    // The damper's wait over: one load, carrying the copied bytes; the cell itself is not stored yet.
    clockNow += 250;
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return countReceived (pedal->getLog(), loadCommand) > 0; }, 5000));
    dori::KivClock::setSource ({});
    test::pumpMessages (300);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (countReceived (pedal->getLog(), loadCommand), 1);
    EXPECT_EQ (pedal->getEditBuffer(), copied);
    EXPECT_EQ (pedal->getCellPatch (to), former);

    // Revert: the cell's own bytes go back to the pedal, which keeps them, and nothing is left modified.
    EXPECT_TRUE (perform (10027));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);
    EXPECT_EQ (pedal->getEditBuffer(), former);
    EXPECT_EQ (pedal->getCellPatch (to), former);
    EXPECT_EQ (device->getCellDescription (to), formerDescription);
    EXPECT_FALSE (view->isModified());

    // The pasted patch stays on the clipboard for another paste.
    EXPECT_TRUE (view->hasCopiedPatch());
}

TEST_F (PatchCommands, CutLeavesTheFamilysEmptyPatchWithAnEmptyDescriptionAndAPasteBringsTheCutPatchBack)
{
    auto* pedal = openZxN();
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    device->setCellDescription (cell, "Solo boost");
    const auto original = blockOf (device->getCellRawData (cell));
    const auto empty = device->getEffectFactory()->createDefaultPatch (device->getDeviceId());
    ASSERT_NE (empty, nullptr);
    ASSERT_NE (blockOf (empty), original);

    EXPECT_TRUE (view->cutPatch());
    EXPECT_TRUE (view->hasCopiedPatch());
    EXPECT_TRUE (view->isModified());
    EXPECT_EQ (blockOf (device->getCellRawData (cell)), blockOf (empty));
    EXPECT_EQ (device->getCellDescription (cell), "");
    EXPECT_TRUE (view->getListEditor()->getPasteButton()->isEnabled());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getEditBuffer() == blockOf (empty); }, 5000));

    EXPECT_TRUE (view->pastePatch());
    EXPECT_EQ (blockOf (device->getCellRawData (cell)), original);
    EXPECT_EQ (device->getCellDescription (cell), "Solo boost");
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getEditBuffer() == original; }, 5000));
    EXPECT_TRUE (view->isModified());
}

TEST_F (PatchCommands, NextOnTheLastCellAndPrevOnTheFirstAskAboutAModifiedPatchAndSelectNothing)
{
    auto* pedal = openClassic();
    ASSERT_NE (pedal, nullptr);
    const auto last = device->getCellCount() - 1;

    struct Case
    {
        int cell;
        int command;
    };

    for (const auto& c : { Case{ last, 10029 }, Case{ 0, 10030 } })
    {
        SCOPED_TRACE (c.command);
        ASSERT_TRUE (showCell (*pedal, c.cell));
        view->getInfoEditor()->setName ("Edited", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();

        // Cancel: still asked, and the edit stays.
        questions.clear();
        answer = dori::KivEditorManager::saveAnswerCancel;
        EXPECT_TRUE (perform (c.command));
        EXPECT_EQ (questions.size(), 1);
        EXPECT_TRUE (view->isModified());

        // Discard: asked, the edit goes, and no cell is selected (there is no wrap-around).
        questions.clear();
        answer = dori::KivEditorManager::saveAnswerDiscard;
        EXPECT_TRUE (perform (c.command));
        EXPECT_EQ (questions.size(), 1);
        test::pumpMessages (500);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (countProgramChanges (pedal->getLog()), 0);
        EXPECT_EQ (pedal->getCurrentCell(), c.cell);
        EXPECT_EQ (view->getShownCell(), c.cell);
    }
}

TEST_F (PatchCommands, CopyCutAndPasteReturnFalseAndChangeNothingWithoutAValidCurrentCellOrACopiedPatch)
{
    FourCells pedal;
    const auto bytes = std::make_shared<dori::KivRawPresetData> ((const juce::uint8*)"\xF0\x01\xF7", 3);
    pedal.setCellRawData (1, bytes);
    dori::KivEditorManager shown (nullptr, std::shared_ptr<dori::KivDevice> (&pedal, [] (auto*) {}));

    {
        SCOPED_TRACE ("no cell selected yet, nothing copied");
        EXPECT_FALSE (shown.copyPatch());
        EXPECT_FALSE (shown.cutPatch());
        EXPECT_FALSE (shown.pastePatch());
        EXPECT_FALSE (shown.hasCopiedPatch());
    }

    {
        SCOPED_TRACE ("a valid cell, nothing copied");
        pedal.setCurrentCell (1);
        EXPECT_FALSE (shown.pastePatch());
        EXPECT_EQ (pedal.sends, 0);
        EXPECT_TRUE (shown.copyPatch());
    }

    {
        SCOPED_TRACE ("a patch copied, then no cell");
        pedal.setCurrentCell (-1);
        EXPECT_FALSE (shown.pastePatch());
        EXPECT_FALSE (shown.cutPatch());
        EXPECT_FALSE (shown.copyPatch());
    }

    {
        SCOPED_TRACE ("a cell without bytes: nothing to copy, so nothing is cut");
        pedal.setCurrentCell (2);
        EXPECT_FALSE (shown.copyPatch());
        EXPECT_FALSE (shown.cutPatch());
        EXPECT_EQ (pedal.getCellRawData (2), nullptr);
        EXPECT_FALSE (shown.isModified());
    }

    EXPECT_EQ (pedal.sends, 0);
    EXPECT_EQ (blockOf (pedal.getCellRawData (1)), blockOf (bytes));

    // The clipboard kept cell 1's patch through all that.
    EXPECT_TRUE (shown.pastePatch());
    EXPECT_EQ (blockOf (pedal.getCellRawData (2)), blockOf (bytes));
    EXPECT_EQ (pedal.sends, 1);
}

//==============================================================================
TEST_F (PatchCommands, RenamingTheCurrentCellSendsOneLoadAndRenamingAnotherCellIsRefused)
{
    auto* pedal = openZxN();
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto other = cell + 2;
    const auto otherBefore = pedal->getCellPatch (other);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();

    view->renamePatch ("Far away", other);
    test::pumpMessages (600);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_NE (device->getCellName (other).trimEnd(), "Far away");
    EXPECT_EQ (blockOf (device->getCellRawData (other)), pedal->getCellPatch (other));
    EXPECT_EQ (countReceived (pedal->getLog(), loadCommand), 0);
    EXPECT_EQ (countReceived (pedal->getLog(), storeCommand), 0);
    EXPECT_EQ (pedal->getCellPatch (other), otherBefore);
    EXPECT_FALSE (view->isModified());

    // The current cell: the edit road, one load, marked modified; the name kept the field's rules.
    view->renamePatch ("  Lead*Tone  ", cell);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return countReceived (pedal->getLog(), loadCommand) > 0; }, 5000));
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (countReceived (pedal->getLog(), loadCommand), 1);
    EXPECT_EQ (view->getInfoEditor()->getName(), "LeadTone");
    EXPECT_EQ (device->getCellName (cell).trimEnd(), "LeadTone");
    EXPECT_TRUE (view->isModified());

    // The same name again sends nothing.
    view->renamePatch ("LeadTone", cell);
    test::pumpMessages (600);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (countReceived (pedal->getLog(), loadCommand), 1);
}

TEST_F (PatchCommands, ARenamedPatchTakesTheNameFieldsRules)
{
    ASSERT_NE (openZxN(), nullptr);
    const auto cell = device->getCurrentCell();
    ASSERT_EQ (device->getPatchNameLength(), 10);
    const auto formerName = device->getCellName (cell).trimEnd();

    struct Case
    {
        const char* typed;
        const char* kept;
    };

    // Applied in turn to the same cell; an empty kept name means the cell keeps the one it had.
    const Case cases[] = {
        { "  Spaced  ", "Spaced" },
        { "Much too long a name", "Much too l" },
        { "Tab\tand*star?", "Tabandstar" },
        { "  abc   def   ghi", "abc   def" },
        { "Gr\xc3\xbc\xc3\x9f"
          "e",
          "Gre" },
        { "***", "Gre" },
    };

    ASSERT_NE (formerName, "Gre");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        view->renamePatch (juce::String::fromUTF8 (c.typed), cell);
        test::pumpMessagesUntil ([&] { return device->getCellName (cell).trimEnd() == juce::String (c.kept); }, 2000);
        EXPECT_EQ (device->getCellName (cell).trimEnd(), juce::String (c.kept));
    }
}

TEST_F (PatchCommands, MovingTheCurrentPatchOntoAnotherRowRearrangesThePedalsOwnMemoryAndLeavesNothingToSave)
{
    struct Case
    {
        bool zxn;
        const char* model;
        const char* firmware;
    };

    for (const auto& c : { Case{ false, "R1ad", "1.30" }, Case{ true, "V3i", "2.20" } })
    {
        SCOPED_TRACE (c.model);
        dori::VirtualPedal* classic = nullptr;
        dori::VirtualZxNPedal* zxn = nullptr;

        if (c.zxn)
            zxn = openZxN (c.model, c.firmware);
        else
            classic = openClassic (c.model, c.firmware);

        ASSERT_TRUE (zxn != nullptr || classic != nullptr);

        const auto cellPatch = [&] (int cell)
        { return zxn != nullptr ? zxn->getCellPatch (cell) : classic->getCellPatch (cell); };
        ASSERT_TRUE (zxn != nullptr ? showCell (*zxn, 2) : showCell (*classic, 2));

        std::vector<juce::MemoryBlock> before;
        juce::StringArray descriptions;

        for (int cell = 0; cell < 7; ++cell)
        {
            before.push_back (cellPatch (cell));
            descriptions.add (device->getCellDescription (cell));
        }

        // Onto itself, or from a row that is not the current cell: nothing moves.
        view->movePatch (2, 2);
        view->movePatch (3, 5);
        test::pumpMessages (500);

        for (int cell = 0; cell < 7; ++cell)
            EXPECT_EQ (cellPatch (cell), before[(size_t)cell]) << cell;

        view->movePatch (2, 5);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return cellPatch (5) == before[2]; }, 20000));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == 5; }, 10000));
        test::pumpMessages (300);

        // The classic families exchange the two patches; the n/FOUR family shifts the cells between.
        const auto expected = c.zxn ? std::vector<int>{ 0, 1, 3, 4, 5, 2, 6 } : std::vector<int>{ 0, 1, 5, 3, 4, 2, 6 };

        for (int cell = 0; cell < 7; ++cell)
        {
            EXPECT_EQ (cellPatch (cell), before[(size_t)expected[(size_t)cell]]) << cell;
            EXPECT_EQ (device->getCellDescription (cell), descriptions[expected[(size_t)cell]]) << cell;
        }

        // Nothing is left to save: leaving the cell asks nothing, and a discard could only have put a stale copy
        // back. Every patch keeps its description.
        EXPECT_FALSE (view->isCurrentPatchModified());
        questions.clear();
        answer = dori::KivEditorManager::saveAnswerDiscard;
        pickRowOf (1);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == 1; }, 10000));
        test::pumpMessages (300);
        EXPECT_TRUE (questions.isEmpty()) << questions.joinIntoString ("\n");

        for (int cell = 0; cell < 7; ++cell)
        {
            EXPECT_EQ (cellPatch (cell), before[(size_t)expected[(size_t)cell]]) << cell;
            EXPECT_EQ (device->getCellDescription (cell), descriptions[expected[(size_t)cell]]) << cell;
        }

        closePedal();
    }
}

TEST_F (PatchCommands, APatchMovedWithAnUnsavedEditTakesTheEditAlongAndTheRowItLeftKeepsTheNeighboursPatch)
{
    struct Case
    {
        const char* what;
        bool zxn;
        int from, to;
        std::vector<int> order; // the cell whose patch each of the first four cells holds after the move
    };

    // The n/FOUR family shifts the cells between, the classic families exchange the two.
    const Case cases[] = {
        { "V3i downwards", true, 0, 2, { 1, 2, 0, 3 } },
        { "V3i upwards", true, 2, 0, { 2, 0, 1, 3 } },
        { "R1ad", false, 0, 2, { 2, 1, 0, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dori::VirtualZxNPedal* zxn = nullptr;
        dori::VirtualPedal* classic = nullptr;

        if (c.zxn)
        {
            zxn = openZxN();
            ASSERT_NE (zxn, nullptr);
            zxn->setStrictMemoryHold (true);
        }
        else
        {
            classic = openClassic();
            ASSERT_NE (classic, nullptr);
        }

        const auto cellPatch = [&] (int cell)
        { return zxn != nullptr ? zxn->getCellPatch (cell) : classic->getCellPatch (cell); };
        const auto pedalCell = [&] { return zxn != nullptr ? zxn->getCurrentCell() : classic->getCurrentCell(); };
        const auto idle = [&] { return zxn != nullptr ? zxn->waitUntilIdle (3000) : classic->waitUntilIdle (3000); };
        const auto editBuffer = [&] { return zxn != nullptr ? zxn->getEditBuffer() : classic->getEditBuffer(); };

        // An edit the guitarist hears and has not applied: the patch volume where the family has one.
        const auto edit = [&] (int volume)
        {
            if (auto* slider = view->getVolumeEditor())
                slider->getSlider().setValue (volume, juce::sendNotificationSync);
            else
                view->getInfoEditor()->setName ("Edit " + juce::String (volume), true);

            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
            ASSERT_TRUE (test::pumpMessagesUntil (
                [&] { return editBuffer() == blockOf (device->getCellRawData (view->getShownCell())); }, 5000));
            ASSERT_TRUE (idle());
        };

        // Settled on the cell: a report of it still on its way would refill the edit memory and drop the edit.
        ASSERT_TRUE (zxn != nullptr ? showCell (*zxn, c.from) : showCell (*classic, c.from));
        ASSERT_TRUE (idle());
        test::pumpMessages (300);
        std::vector<juce::MemoryBlock> before;
        juce::StringArray names;

        for (int cell = 0; cell < 4; ++cell)
        {
            before.push_back (cellPatch (cell));
            names.add (device->getCellName (cell).trim());
        }

        edit (70);
        ASSERT_FALSE (HasFatalFailure());
        const auto edited = blockOf (device->getCellRawData (c.from));
        const auto editedName = device->getCellName (c.from).trim();
        ASSERT_NE (edited, before[(size_t)c.from]);

        // The patch list's drop calls this with the selected row and the row it lands on.
        view->movePatch (c.from, c.to);
        ASSERT_TRUE (test::pumpMessagesUntil (
            [&]
            {
                return view->getShownCell() == c.to && device->getCurrentCell() == c.to && pedalCell() == c.to &&
                       cellPatch (c.to) == edited;
            },
            20000));
        ASSERT_TRUE (idle());
        test::pumpMessages (400);

        // The pedal holds every patch once, the edited one where it went, and the program's copy of every cell is
        // what the pedal holds; the view shows the moved patch with nothing left to apply or revert.
        for (int cell = 0; cell < 4; ++cell)
        {
            const auto holder = c.order[(size_t)cell];
            const auto& expected = holder == c.from ? edited : before[(size_t)holder];
            EXPECT_EQ (cellPatch (cell), expected) << "cell " << cell;
            EXPECT_EQ (blockOf (device->getCellRawData (cell)), cellPatch (cell)) << "cell " << cell;
            EXPECT_EQ (device->getCellName (cell).trim(), holder == c.from ? editedName : names[holder])
                << "cell " << cell;
        }

        EXPECT_FALSE (view->isModified());
        EXPECT_FALSE (view->hasUnsavedChanges());
        ASSERT_NE (view->getToolbar()->getCommandButton (10028), nullptr);
        EXPECT_FALSE (view->getToolbar()->getCommandButton (10028)->isVisible());
        EXPECT_EQ (view->getSavedCell(), c.to);
        EXPECT_EQ (editBuffer(), edited);
        EXPECT_EQ (view->getInfoEditor()->getName(), device->getCellName (c.to).trim());

        if (auto* slider = view->getVolumeEditor())
            EXPECT_EQ (slider->getValue(), 70);

        // The row the patch left holds its neighbour's patch: an edit of it applied there is stored on that patch,
        // and no other cell changes.
        pickRowOf (c.from);
        ASSERT_TRUE (
            test::pumpMessagesUntil ([&] { return view->getShownCell() == c.from && pedalCell() == c.from; }, 10000));
        ASSERT_TRUE (idle());
        test::pumpMessages (300);
        const auto neighbour = before[(size_t)c.order[(size_t)c.from]];
        EXPECT_EQ (blockOf (device->getCellRawData (c.from)), neighbour);
        edit (55);
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_TRUE (perform (10028));
        ASSERT_TRUE (idle());
        test::pumpMessages (300);

        EXPECT_FALSE (view->isModified());
        EXPECT_NE (cellPatch (c.from), neighbour);
        EXPECT_EQ (blockOf (device->getCellRawData (c.from)), cellPatch (c.from));
        EXPECT_EQ (device->getCellName (c.from).trim(),
                   view->getVolumeEditor() != nullptr ? names[c.order[(size_t)c.from]] : juce::String ("Edit 55"));

        for (int cell = 0; cell < 4; ++cell)
        {
            const auto holder = c.order[(size_t)cell];

            if (cell != c.from)
                EXPECT_EQ (cellPatch (cell), holder == c.from ? edited : before[(size_t)holder]) << "cell " << cell;
        }

        closePedal();
    }
}

//==============================================================================
// A classic pedal saves every patch written into its current cell: a write meant for a cell the pedal has left by
// its foot switch must never reach the cell it went to, and the program's copy of each cell is what the pedal kept.

TEST_F (PatchCommands, AFootSwitchDropsTheEditStillQueuedForTheCellLeftAndEachCellHoldsWhatThePedalKept)
{
    auto* pedal = openClassic();
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto target = cell + 2;
    const auto targetBefore = pedal->getCellPatch (target);

    // The first name reaches the pedal, which saves it. Then two quick ones: the second takes the place of the
    // first in the queue and waits for the repeats to stop, held there by the clock.
    view->getInfoEditor()->setName ("First", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return countReceived (pedal->getLog(), loadCommand) > 0; }, 3000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);
    ASSERT_TRUE (view->isModified());
    stopClock();

    // Both taken by the view at once, as two edits between two ticks of the queue are.
    for (const auto* name : { "Second", "Third" })
    {
        view->getInfoEditor()->setName (name, true);
        view->getInfoEditor()->dispatchPendingMessages();
    }

    test::pumpMessages (200);
    ASSERT_EQ (countReceived (pedal->getLog(), loadCommand), 1);

    // The program takes the pedal's report while the second edit still waits; the view follows once time goes on.
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (target));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->getCurrentCell() == target; }, 5000));
    dori::KivClock::setSource ({});
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == target; }, 5000));
    test::pumpMessages (600);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (200);

    EXPECT_EQ (pedal->getCellPatch (target), targetBefore);
    EXPECT_EQ (blockOf (device->getCellRawData (target)), pedal->getCellPatch (target));
    EXPECT_FALSE (view->isModified());

    // The pedal kept the first name in the cell left, and so does the program's copy of it.
    EXPECT_EQ (blockOf (device->getCellRawData (cell)), pedal->getCellPatch (cell));
    EXPECT_EQ (device->getCellName (cell).trim(), "First");
    EXPECT_EQ (pedal->getCurrentCell(), target);
}

TEST_F (PatchCommands, RevertAndDiscardLeaveNoEditQueuedToFollowTheSavedPatchIntoTheCell)
{
    auto* pedal = openClassic();
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto saved = pedal->getCellPatch (cell);

    struct Case
    {
        const char* what;
        std::function<void()> leave;
        int shownAfter;
    };

    const Case cases[] = {
        { "revert", [&] { perform (10027); }, cell },
        { "discard",
          [&]
          {
              answer = dori::KivEditorManager::saveAnswerDiscard;
              pickRowOf (cell + 1);
          },
          cell + 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (showCell (*pedal, cell));

        // Two quick edits between two ticks of the queue: the second waits there, held by the clock.
        stopClock();

        for (const auto* name : { "Second", "Third" })
        {
            view->getInfoEditor()->setName (name, true);
            view->getInfoEditor()->dispatchPendingMessages();
        }

        test::pumpMessages (200);
        ASSERT_TRUE (view->isModified());

        c.leave();
        dori::KivClock::setSource ({});
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == c.shownAfter; }, 5000));
        test::pumpMessages (600);
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (200);

        EXPECT_EQ (pedal->getCellPatch (cell), saved);
        EXPECT_EQ (blockOf (device->getCellRawData (cell)), saved);
        EXPECT_FALSE (view->isModified());
    }
}

TEST_F (PatchCommands, AnEditStillOnTheWireWhenTheFootSwitchComesIsTakenBackFromTheCellItLandedIn)
{
    auto* pedal = openClassic();
    ASSERT_NE (pedal, nullptr);
    const auto cell = device->getCurrentCell();
    const auto target = cell + 3;
    const auto cellBefore = pedal->getCellPatch (cell);
    const auto targetBefore = pedal->getCellPatch (target);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // A slow cable: the patch takes two seconds on it, and the foot switch comes while it is on its way, so the
    // pedal saves the edit into the cell it switched to.
    pedal->setWireTime (static_cast<int> (targetBefore.getSize()) * 10 / 2);
    std::atomic<bool> switched{ false };
    view->getInfoEditor()->setName ("Crossing", true);
    std::thread foot (
        [&]
        {
            juce::Thread::sleep (700);
            switched = pedal->sendFootswitchProgramChange (target);
        });

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return switched.load(); }, 5000));
    foot.join();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->getShownCell() == target; }, 10000));
    test::pumpMessages (2500);
    ASSERT_TRUE (pedal->waitUntilIdle (5000));
    test::pumpMessages (300);
    pedal->setWireTime (0);

    EXPECT_EQ (pedal->getCellPatch (target), targetBefore);
    EXPECT_EQ (pedal->getCellPatch (cell), cellBefore);
    EXPECT_EQ (blockOf (device->getCellRawData (target)), pedal->getCellPatch (target));
    EXPECT_EQ (blockOf (device->getCellRawData (cell)), pedal->getCellPatch (cell));
    EXPECT_FALSE (view->isModified());
}

// A close asks about the patch from the panels' edits too: a name typed just before it, whose message the view had not
// taken, made no question, and the edit went with the window.
TEST_F (PatchCommands, ANameTypedJustBeforeTheWindowClosesIsAskedAboutAndItsAnswerDone)
{
    struct Case
    {
        const char* what;
        bool zxn;
        int answer;
    };

    const Case cases[] = {
        { "V3i, Save", true, dori::KivEditorManager::saveAnswerSave },
        { "V3i, Discard", true, dori::KivEditorManager::saveAnswerDiscard },
        { "R1ad, Save", false, dori::KivEditorManager::saveAnswerSave },
        { "R1ad, Discard", false, dori::KivEditorManager::saveAnswerDiscard },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto pedal = openOnCellFive (c.zxn);
        ASSERT_TRUE (pedal.isOpen());
        const auto cellPatch = [&pedal] (int cell) { return pedal.cellPatch (cell); };
        const auto idle = [&pedal] { return pedal.idle(); };

        ASSERT_TRUE (idle());
        test::pumpMessages (300);
        ASSERT_FALSE (view->isModified());
        const auto stored = cellPatch (5);
        const auto storedName = device->getCellName (5);

        questions.clear();
        answer = c.answer;
        view->getInfoEditor()->setName ("Typed", true);
        EXPECT_TRUE (view->canClose (true));

        test::pumpMessages (500);
        ASSERT_TRUE (idle());
        test::pumpMessages (300);

        EXPECT_EQ (questions.size(), 1);

        if (c.answer == dori::KivEditorManager::saveAnswerSave)
        {
            EXPECT_NE (cellPatch (5), stored);
            EXPECT_EQ (device->getCellName (5), "Typed");
            EXPECT_EQ (blockOf (device->getCellRawData (5)), cellPatch (5));
        }
        else
        {
            EXPECT_EQ (cellPatch (5), stored);
            EXPECT_EQ (device->getCellName (5), storedName);
        }

        closePedal();
    }
}

TEST_F (PatchCommands, ANameTypedJustBeforeADiscardOrASaveOnALatePedalIsDiscardedOrStoredWithTheRestOfTheEdit)
{
    struct Case
    {
        const char* what;
        bool zxn;
        bool question; // false: the Revert command; true: the save question, answered as given
        int answer;
    };

    const Case cases[] = {
        { "V3i, Revert", true, false, 0 },
        { "V3i, Discard", true, true, dori::KivEditorManager::saveAnswerDiscard },
        { "V3i, Save", true, true, dori::KivEditorManager::saveAnswerSave },
        { "R1ad, Revert", false, false, 0 },
        { "R1ad, Discard", false, true, dori::KivEditorManager::saveAnswerDiscard },
        { "R1ad, Save", false, true, dori::KivEditorManager::saveAnswerSave },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto pedal = openOnCellFive (c.zxn);
        ASSERT_TRUE (pedal.isOpen());
        auto* const zxn = pedal.zxn;
        const auto cellPatch = [&pedal] (int cell) { return pedal.cellPatch (cell); };
        const auto idle = [&pedal] { return pedal.idle(); };

        const auto stored = cellPatch (5);
        const auto storedName = view->getInfoEditor()->getName();

        // A first edit makes the patch modified; the second is typed just before the answer, its message to the
        // view not yet taken.
        view->getInfoEditor()->setName ("Edited 1", true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
        ASSERT_TRUE (idle());
        test::pumpMessages (300);

        // The pedal answers late: the program runs its message loop while it waits for the answers to the
        // discard's or the save's messages.
        pedal.setReplyLatency (300);

        view->getInfoEditor()->setName ("Edited 2", true);
        answer = c.answer;

        if (c.question)
            view->askToSaveChanges (true);
        else
            view->discardChanges();

        pedal.setReplyLatency (0);

        test::pumpMessages (500);
        ASSERT_TRUE (idle());
        test::pumpMessages (500);

        const auto saved = c.answer == dori::KivEditorManager::saveAnswerSave;
        EXPECT_FALSE (view->isModified());
        EXPECT_EQ (view->getInfoEditor()->getName(), saved ? juce::String ("Edited 2") : storedName);

        if (saved)
        {
            // The name is what the pedal's cell holds, the later edit included.
            EXPECT_NE (cellPatch (5), stored);
            EXPECT_EQ (device->getCellName (5), "Edited 2");
            EXPECT_EQ (blockOf (device->getCellRawData (5)), cellPatch (5));

            // The n/FOUR patch holds its name in the 8 bytes from byte 26.
            if (zxn != nullptr && cellPatch (5).getSize() >= 34)
                EXPECT_EQ (juce::String (static_cast<const char*> (cellPatch (5).getData()) + 26, 8), "Edited 2");
        }
        else
        {
            EXPECT_EQ (cellPatch (5), stored);
            EXPECT_EQ (device->getCellName (5), storedName);
        }

        // An n/FOUR pedal's edit memory holds what the panels show.
        if (zxn != nullptr)
            EXPECT_EQ (zxn->getEditBuffer(), cellPatch (5));

        closePedal();
    }
}
