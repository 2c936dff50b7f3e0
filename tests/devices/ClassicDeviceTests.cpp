#include "common/app/AppBase.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/core/KivPatchExchange.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;

class ClassicDevice : public test::ClassicPedalFixture
{
protected:
    std::shared_ptr<R1ad> openR1ad()
    {
        auto made = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");

        if (made == nullptr)
            ADD_FAILURE() << "no device";

        return made;
    }

    /** Pumps until a swap of two cells has ended and the pedal has answered everything. */
    bool finishSwap (R1ad& d)
    {
        const auto ended =
            test::pumpMessagesUntil ([&] { return ! d.isExchanging() && findAlert ("Exchanging") == nullptr; }, 30000);
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        test::pumpMessages (100);
        return ended;
    }

    static std::shared_ptr<dori::KivRawPresetData> dataOf (const juce::MemoryBlock& bytes)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                         (int)bytes.getSize());
    }

    /** What the pedal received that changes its memory or its cell: patch writes and selections. */
    static juce::StringArray writesAndSelections (dori::VirtualPedal& p)
    {
        juce::StringArray kept;

        for (const auto& message : received (p))
            if (message.startsWith ("C0") || message.startsWith ("F0 52 00 65 28"))
                kept.add (message);

        return kept;
    }

    /** Runs the timer until the queue is empty, the stand-in clock moving one interval per tick. */
    void sendQueued (R1ad& d)
    {
        for (int tick = 0; tick < 20 && ! d.isQueueEmpty(); ++tick)
        {
            d.timerCallback();
            clockNow += dori::KivHrdwDevice::defaultTimerInterval;
        }

        EXPECT_TRUE (d.isQueueEmpty());
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
    }

    /** Opens the model on its pedal, both showing a patch of the program's making at the cell, and makes two
        edits of it in quick succession, as a name typed and a knob turned: the second write collapses into the
        first and waits for the repeats to stop. Hands out the device and the edited bytes, which the pedal
        does not hold yet.
    */
    template<class Model>
    std::shared_ptr<test::ClassicTestDevice<Model>> openWithQueuedEdits (const char* model, const char* firmware,
                                                                         int cell, juce::MemoryBlock& edited)
    {
        auto d = openIdentified<Model> (model, firmware);

        if (d == nullptr)
            return nullptr;

        storeCell (*d, cell, makePatch (*d, "Before", { { grit } }));
        EXPECT_TRUE (pedal->setCellPatch (cell, cellBytes (*d, cell)));
        EXPECT_TRUE (pedal->sendFootswitchProgramChange (cell));
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == cell; }, 2000));
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();

        d->setCellName (cell, "Typed");
        d->sendPatchData (false, nullptr);
        d->setCellName (cell, "Turned");
        d->sendPatchData (false, nullptr);
        edited = cellBytes (*d, cell);

        EXPECT_EQ (d->getQueue(), juce::StringArray ("7: " + test::toHex (edited)));
        EXPECT_NE (pedal->getCellPatch (cell), edited);
        return d;
    }

    /** A text button with the text, or an icon button with it as its tooltip (a dialog's dismiss button). */
    static juce::Button* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->getButtonText() == text || button->getTooltip() == text)
                    return button;

        return nullptr;
    }

    static juce::Component* findPanel (cmn::CallOutDialog& dialog)
    {
        for (auto* child : dialog.getChildren())
            if (dynamic_cast<juce::Button*> (child) == nullptr)
                return child;

        return nullptr;
    }

    /** Clicks the call-out's "Dismiss" button and lets it close. */
    void dismissCallOut()
    {
        auto* dialog = findCallOut();
        ASSERT_NE (dialog, nullptr);
        auto* button = findButton (*dialog, "Dismiss");
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return findCallOut() == nullptr; }, 2000));
    }
};

//==============================================================================
TEST_F (ClassicDevice, StoringOneCellMakesAnEntryForEveryCellButDecodesOnlyThatOne)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    auto empty = d->getEffectFactory()->createDefaultPatch (d->getDeviceId());
    ASSERT_NE (empty, nullptr);
    storeCell (*d, 7, empty);

    EXPECT_TRUE (d->isCellLoaded (7));
    EXPECT_EQ (d->getCellName (7), "Empty");

    for (int cell : { 0, 6, 8, 99, -1, 100 })
    {
        EXPECT_FALSE (d->isCellLoaded (cell)) << cell;
        EXPECT_EQ (d->getCellPatchData (cell), nullptr) << cell;
        EXPECT_TRUE (d->getCellName (cell).isEmpty()) << cell;
    }

    // The decoded patch shares the stored object, so its edits are the bytes that sendPatchData sends.
    ASSERT_NE (d->getCellPatchData (7), nullptr);
    EXPECT_EQ (d->getCellRawData (7), empty);
    EXPECT_EQ (d->getCellPatchData (7)->getRawData(), empty);

    // Cells without a decoded patch neither give effects nor take them.
    dori::KivEffectInfoSet set;
    fillChain (*d, set, { { grit } });
    int slot = 42;

    for (int cell : { 6, 100 })
    {
        d->getCellEffects (cell, set, &slot);
        EXPECT_EQ (set.effects.size(), 1u);
        EXPECT_EQ (slot, 42);
        EXPECT_FALSE (d->setCellEffects (cell, set, 0));
        d->setCellName (cell, "Nothing");
        EXPECT_TRUE (d->getCellName (cell).isEmpty());
    }
}

TEST_F (ClassicDevice, ACellStoredAfterClosingIsNeitherKeptNorDecoded)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    auto patch = makePatch (*d, "Late", { { echo } });
    ASSERT_NE (patch, nullptr);

    d->closeDevice();

    // A worker or a late reply may still store after the list was emptied.
    storeCell (*d, 3, patch);

    EXPECT_EQ (d->getCellRawData (3), nullptr);
    EXPECT_FALSE (d->isCellLoaded (3));
    EXPECT_TRUE (d->getCellName (3).isEmpty());
}

TEST_F (ClassicDevice, ANameIsWrittenIntoTheCellsOwnBytesAndNothingIsSent)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    auto patch = d->getEffectFactory()->createDefaultPatch (d->getDeviceId());
    storeCell (*d, 3, patch);

    d->setCellName (3, "Fuzz Lead");

    EXPECT_EQ (d->getCellName (3), "Fuzz Lead");
    EXPECT_EQ (d->getCellRawData (3), patch);

    // The 1on name bytes leave out byte 125, a high-bit byte of the packing.
    EXPECT_EQ (dori::BaseDoriDevice::readText (*patch, 121, 125), "Fuzz");
    EXPECT_EQ (dori::BaseDoriDevice::readText (*patch, 126, 132), " Lead ");

    // Bytes changed from outside are read again on request.
    dori::BaseDoriDevice::writeText (*patch, "Clean", { 121, 122, 123, 124, 126, 127, 128, 129, 130, 131 });
    EXPECT_EQ (d->getCellName (3), "Fuzz Lead");
    d->decodeCell (3);
    EXPECT_EQ (d->getCellName (3), "Clean");
    EXPECT_FALSE (d->encodeCell (3));

    EXPECT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getNumReceived(), 0);
}

TEST_F (ClassicDevice, WrittenTextIsPaddedWithSpacesAndStaysSevenBit)
{
    dori::KivRawPresetData data;
    data.insertMultiple (0, 0x11, 8);

    dori::BaseDoriDevice::writeText (data, juce::String ("a\tb") + juce::String::charToString (0xE9),
                                     { 1, 2, 3, 4, 5, 9 });

    const juce::uint8 expected[] = { 0x11, 'a', ' ', 'b', ' ', ' ', 0x11, 0x11 };
    EXPECT_EQ (test::toHex (data.getRawDataPointer(), (size_t)data.size()), test::toHex (expected, sizeof (expected)));

    data.set (3, 0);
    EXPECT_EQ (dori::BaseDoriDevice::readText (data, 1, 8), "a ");
    EXPECT_EQ (dori::BaseDoriDevice::readText (data, 6, 50), juce::String::fromUTF8 ("\x11\x11"));
}

TEST_F (ClassicDevice, AnEffectChainIsPackedIntoTheCellAndReadBackAsWritten)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    auto patch = d->getEffectFactory()->createDefaultPatch (d->getDeviceId());
    storeCell (*d, 2, patch);
    const auto before = cellBytes (*d, 2);

    dori::KivEffectInfoSet chain;
    fillChain (*d, chain, { { grit, 1, { 77, 12 } }, { echo, 0, { 1500, 40 } } });

    EXPECT_TRUE (d->setCellEffects (2, chain, 1));
    EXPECT_EQ (d->getCellRawData (2), patch);
    EXPECT_NE (cellBytes (*d, 2), before);

    dori::KivEffectInfoSet back;
    int slot = -5;
    d->getCellEffects (2, back, &slot);

    ASSERT_EQ (back.effects.size(), 2u);
    EXPECT_EQ (slot, 1);
    EXPECT_EQ (back.effects[0]->getId(), grit);
    EXPECT_EQ (back.effects[0]->getOnState(), 1);
    EXPECT_EQ (back.effects[0]->getParamValue (0), 77);
    EXPECT_EQ (back.effects[0]->getParamValue (1), 12);
    EXPECT_EQ (back.effects[1]->getId(), echo);
    EXPECT_EQ (back.effects[1]->getOnState(), 0);
    EXPECT_EQ (back.effects[1]->getParamValue (0), 1500);
    EXPECT_EQ (back.effects[1]->getParamValue (1), 40);

    // The same chain again changes nothing.
    const auto packed = cellBytes (*d, 2);
    EXPECT_FALSE (d->setCellEffects (2, chain, 1));
    EXPECT_EQ (cellBytes (*d, 2), packed);
}

TEST_F (ClassicDevice, KeepsTheCellWhenTheEditBufferComesBackCutShort)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    const auto own = pedal->getCellPatch (0);
    storeCell (
        *d, 0,
        std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (own.getData()), (int)own.getSize()));
    d->setCurrentCell (0);

    // The pedal holds another patch in its edit buffer than the program's copy; its reply loses ten bytes.
    auto edited = pedal->getCellPatch (1);
    ASSERT_TRUE (pedal->setCellPatch (0, edited));
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (0));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (50);
    const auto before = cellBytes (*d, 0);

    pedal->setShortReplies (10);
    d->requestCurrentPatchData (true);
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (100);
    EXPECT_EQ (cellBytes (*d, 0), before);
    EXPECT_EQ (cellBytes (*d, 0).getSize(), 134u);

    // Whole, it is taken.
    pedal->setShortReplies (0);
    d->requestCurrentPatchData (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return cellBytes (*d, 0) == edited; }, 2000));
}

//==============================================================================
TEST_F (ClassicDevice, SwappingExchangesTheBytesDecodedPatchesAndDescriptionsOfBothCells)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    const std::vector<std::pair<const char*, std::function<void (int)>>> operations{
        { "swapPatches", [&] (int cell) { d->swapPatches (cell); } },
        { "insertCellToCurrentCellPos", [&] (int cell) { d->insertCellToCurrentCellPos (cell); } },
    };

    for (auto& [operation, run] : operations)
    {
        SCOPED_TRACE (operation);

        storeCell (*d, 2, makePatch (*d, "Alpha", { { grit, 1, { 10, 20 } } }));
        storeCell (*d, 5, makePatch (*d, "Beta", { { echo, 1, { 900, 30 } } }));
        d->setCellDescription (2, "first");
        d->setCellDescription (5, "second");

        const auto a = cellBytes (*d, 2);
        const auto b = cellBytes (*d, 5);
        ASSERT_NE (a, b);

        // The pedal holds the same two patches and shows cell 2, as the program believes.
        ASSERT_TRUE (pedal->setCellPatch (2, a));
        ASSERT_TRUE (pedal->setCellPatch (5, b));
        ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 2; }, 2000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();

        run (5);
        ASSERT_TRUE (finishSwap (*d));

        // The pedal: Beta into the edit buffer at cell 2, cell 5 selected, Alpha into its edit buffer; between them
        // only questions, each write waiting for the pedal's word that it is on the cell.
        EXPECT_EQ (writesAndSelections (*pedal), juce::StringArray (test::toHex (b), "C0 05", test::toHex (a)));
        EXPECT_EQ (pedal->getCurrentCell(), 5);
        EXPECT_EQ (d->getCurrentCell(), 5);

        // What counts is the pedal's own memory: each cell now holds the other's patch.
        EXPECT_EQ (pedal->getCellPatch (2), b);
        EXPECT_EQ (pedal->getCellPatch (5), a);

        // Both cells at once, bytes and decoded patch agreeing.
        EXPECT_EQ (cellBytes (*d, 2), b);
        EXPECT_EQ (cellBytes (*d, 5), a);

        for (int cell : { 2, 5 })
        {
            ASSERT_NE (d->getCellPatchData (cell), nullptr);
            EXPECT_EQ (d->getCellPatchData (cell)->getRawData(), d->getCellRawData (cell)) << cell;
        }

        EXPECT_EQ (d->getCellName (2), "Beta");
        EXPECT_EQ (d->getCellName (5), "Alpha");

        dori::KivEffectInfoSet effects;
        d->getCellEffects (2, effects, nullptr);
        ASSERT_EQ (effects.effects.size(), 1u);
        EXPECT_EQ (effects.effects[0]->getId(), echo);

        EXPECT_EQ (d->getCellDescription (2), "second");
        EXPECT_EQ (d->getCellDescription (5), "first");
    }
}

TEST_F (ClassicDevice, ASwapWaitsForThePedalsReportOfTheCellItSelectedThatABusyMessageThreadTakesLate)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    storeCell (*d, 2, makePatch (*d, "Alpha", { { grit, 1, { 10, 20 } } }));
    storeCell (*d, 5, makePatch (*d, "Beta", { { echo, 1, { 900, 30 } } }));
    const auto a = cellBytes (*d, 2);
    const auto b = cellBytes (*d, 5);
    ASSERT_TRUE (pedal->setCellPatch (2, a));
    ASSERT_TRUE (pedal->setCellPatch (5, b));
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 2; }, 2000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // A loaded machine: the pedal goes to cell 5 at once, but the message thread, which takes its report, is held
    // for longer than every selection the swap may send.
    d->swapPatches (5);
    juce::MessageManager::callAsync ([] { juce::Thread::sleep (5000); });
    ASSERT_TRUE (finishSwap (*d));

    EXPECT_EQ (pedal->getCellPatch (2), b);
    EXPECT_EQ (pedal->getCellPatch (5), a);
    EXPECT_EQ (cellBytes (*d, 2), b);
    EXPECT_EQ (cellBytes (*d, 5), a);
    EXPECT_EQ (d->getCurrentCell(), 5);
}

TEST_F (ClassicDevice, ASwapThePedalCannotFinishPutsBackWhatItWroteAndTellsWhichCellHoldsWhat)
{
    struct Case
    {
        const char* what;
        bool losesProgramChanges;
        int pressWritesFirst; // the guitarist presses to cell 7 while this write is on its way (-1: no press)
        int refusedWrite;     // the pedal refuses this write and goes on answering (-1: none)
        int cutShortRead;     // the first read of this cell comes back cut short (-1: none)
    };

    const Case cases[] = {
        { "the selection of the other cell is lost", true, -1, -1, -1 },
        { "a press while the first patch is on its way", false, 0, -1, -1 },
        { "a press while the second patch is on its way", false, 1, -1, -1 },
        // A cell read back cut short proves nothing: taken for the write, it would send the first patch on over the
        // second.
        { "the first write refused and its cell read back cut short", false, -1, 0, 2 },
    };

    std::vector<juce::String> told;
    dori::KivPatchExchange::setMessageSeam ([&] (const juce::String& text) { told.push_back (text); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        told.clear();
        auto d = openR1ad();
        ASSERT_NE (d, nullptr);

        for (int cell = 0; cell < d->getCellCount(); ++cell)
            storeCell (*d, cell, dataOf (pedal->getCellPatch (cell)));

        storeCell (*d, 2, makePatch (*d, "Alpha", { { grit, 1, { 10, 20 } } }));
        storeCell (*d, 5, makePatch (*d, "Beta", { { echo, 1, { 900, 30 } } }));
        ASSERT_TRUE (pedal->setCellPatch (2, cellBytes (*d, 2)));
        ASSERT_TRUE (pedal->setCellPatch (5, cellBytes (*d, 5)));
        ASSERT_TRUE (pedal->sendFootswitchProgramChange (2));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 2; }, 2000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));

        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < d->getCellCount(); ++cell)
            before.push_back (pedal->getCellPatch (cell));

        pedal->setLosesProgramChanges (c.losesProgramChanges);

        if (c.pressWritesFirst >= 0)
            pedal->pressBeforePatchWrite (7, c.pressWritesFirst);

        if (c.refusedWrite >= 0)
            pedal->setPatchWriteFault (dori::VirtualPedal::WriteFault::refused, c.refusedWrite);

        if (c.cutShortRead >= 0)
            pedal->setShortCellReplies (c.cutShortRead, 10, 1);

        d->swapPatches (5);
        ASSERT_TRUE (finishSwap (*d));
        test::pumpMessages (200);

        // Nothing was exchanged: every cell of the pedal holds its own patch again, and each copy is the pedal's.
        for (int cell = 0; cell < d->getCellCount(); ++cell)
        {
            EXPECT_EQ (pedal->getCellPatch (cell), before[(size_t)cell]) << "the pedal's cell " << cell;
            EXPECT_EQ (cellBytes (*d, cell), pedal->getCellPatch (cell)) << "the program's copy of cell " << cell;
        }

        EXPECT_EQ (d->getCellName (2), "Alpha");
        EXPECT_EQ (d->getCellName (5), "Beta");

        // And the guitarist learns that the swap did not happen.
        ASSERT_EQ (told.size(), 1u);
        EXPECT_TRUE (told[0].startsWith ("Unable to exchange the patches of cells " + d->getCellNumberText (2) +
                                         " and " + d->getCellNumberText (5)))
            << told[0];
        EXPECT_TRUE (told[0].endsWith ("Both cells keep their own patches.")) << told[0];

        d.reset();
        takeFreshPedal();
    }

    dori::KivPatchExchange::setMessageSeam ({});
}

TEST_F (ClassicDevice, ASwapBegunWhileAFootSwitchCheckRunsMovesWhatTheCheckFoundInTheCurrentCell)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    for (int cell = 0; cell < d->getCellCount(); ++cell)
        storeCell (*d, cell, dataOf (pedal->getCellPatch (cell)));

    storeCell (*d, 2, makePatch (*d, "Alpha", { { grit, 1, { 10, 20 } } }));
    storeCell (*d, 3, makePatch (*d, "Gamma", { { stack } }));
    storeCell (*d, 5, makePatch (*d, "Beta", { { echo, 1, { 900, 30 } } }));

    for (int cell : { 2, 3, 5 })
        ASSERT_TRUE (pedal->setCellPatch (cell, cellBytes (*d, cell)));

    const auto alpha = cellBytes (*d, 2);
    const auto beta = cellBytes (*d, 5);
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (3));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 3; }, 2000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // The guitarist switches to cell 2 as an edit of cell 3 is on its way, and the pedal saves it there. The check
    // reads both cells; cell 3 never comes back whole, so it is still running when the swap begins.
    pedal->pressBeforePatchWrite (2, 0);
    pedal->setShortCellReplies (3, 10, -1);
    d->setCellName (3, "Crossed");
    d->sendPatchData (true, nullptr);
    const auto crossed = cellBytes (*d, 3);

    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return d->getCurrentCell() == 2 && pedal->getCellPatch (2) == crossed && pedal->waitUntilIdle (0); },
        2000));
    test::pumpMessages (100);
    ASSERT_TRUE (d->isCrossingCheckRunning());
    ASSERT_EQ (cellBytes (*d, 2), alpha); // until the check judges it

    d->swapPatches (5);
    ASSERT_TRUE (finishSwap (*d));

    // The check named cell 2 as holding the crossed edit as the swap began, and the swap moved that to cell 5.
    EXPECT_EQ (d->getCellsThatTookCrossedEdits(), juce::Array<int> (2));
    EXPECT_EQ (pedal->getCellPatch (2), beta);
    EXPECT_EQ (pedal->getCellPatch (5), crossed);
    EXPECT_EQ (cellBytes (*d, 2), beta);
    EXPECT_EQ (cellBytes (*d, 5), crossed);
}

TEST_F (ClassicDevice, ThePedalsWordIsHadAfterAnAnswerLostOnItsWayAndNamesTheCellThePedalIsOn)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (4));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    // Both answers to the first question go missing; the second question is answered, with the pedal's cell.
    pedal->dropNextReplies (2);
    const auto word = d->awaitPedalsWord (4, false, 0, {});
    EXPECT_TRUE (word.answered);
    EXPECT_EQ (word.cellNow, 4);
    EXPECT_TRUE (word.stayedOn (4));

    // Asked about another cell, the pedal names the one it is on.
    const auto elsewhere = d->awaitPedalsWord (6, false, 0, {});
    EXPECT_TRUE (elsewhere.answered);
    EXPECT_EQ (elsewhere.cellNow, 4);
    EXPECT_FALSE (elsewhere.stayedOn (6));
}

TEST_F (ClassicDevice, SwappingTheCurrentCellWithItselfWritesItsOwnPatchTwiceAndSelectsNothing)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    storeCell (*d, 4, makePatch (*d, "Solo", { { stack } }));
    d->setCellDescription (4, "mine");
    const auto own = cellBytes (*d, 4);
    ASSERT_TRUE (pedal->setCellPatch (4, own));
    ASSERT_TRUE (pedal->sendFootswitchProgramChange (4));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return d->getCurrentCell() == 4; }, 2000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();
    const auto pedalBefore = pedal->getCellPatch (3);

    d->swapPatches (4);

    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (received (*pedal), juce::StringArray (test::toHex (own), test::toHex (own)));
    EXPECT_EQ (pedal->getCellPatch (4), own);
    EXPECT_EQ (pedal->getCellPatch (3), pedalBefore);
    EXPECT_EQ (pedal->getCurrentCell(), 4);
    EXPECT_EQ (cellBytes (*d, 4), own);
    EXPECT_EQ (d->getCellPatchData (4)->getRawData(), d->getCellRawData (4));
    EXPECT_EQ (d->getCellName (4), "Solo");
    EXPECT_EQ (d->getCellDescription (4), "mine");
}

TEST_F (ClassicDevice, ASwapWithACellThatHoldsNoPatchChangesAndSendsNothing)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    storeCell (*d, 2, makePatch (*d, "Alpha", { { grit } }));
    const auto a = cellBytes (*d, 2);

    const std::pair<int, int> cases[] = { { -1, 2 }, { 2, 100 }, { 2, -1 } }; // current cell, other cell

    for (auto [current, other] : cases)
    {
        d->setCurrentCell (current);
        d->swapPatches (other);

        EXPECT_EQ (cellBytes (*d, 2), a) << current << " with " << other;
        EXPECT_EQ (d->getCellName (2), "Alpha");
    }

    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    EXPECT_EQ (pedal->getNumReceived(), 0);

    // The lock was released on the way out.
    bool free = false;
    std::thread other ([&] { free = juce::ScopedTryLock (d->getLock()).isLocked(); });
    other.join();
    EXPECT_TRUE (free);
}

//==============================================================================
TEST_F (ClassicDevice, NamesEffectsAndDescriptionsOfACellWaitForTheDeviceLock)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    storeCell (*d, 3, makePatch (*d, "Locked", { { grit } }));
    d->setCellDescription (3, "text");

    dori::KivEffectInfoSet chain;
    fillChain (*d, chain, { { echo } });

    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        { "getCellName", [&] { d->getCellName (3); } },
        { "setCellName", [&] { d->setCellName (3, "Other"); } },
        { "getCellDescription", [&] { d->getCellDescription (3); } },
        { "isCellLoaded", [&] { d->isCellLoaded (3); } },
        { "getCellEffects",
          [&]
          {
              dori::KivEffectInfoSet set;
              d->getCellEffects (3, set, nullptr);
          } },
        { "setCellEffects", [&] { d->setCellEffects (3, chain, 0); } },
    };

    for (auto& [name, operation] : operations)
    {
        juce::WaitableEvent locked, release;
        std::thread holder (
            [&]
            {
                const juce::ScopedLock sl (d->getLock());
                locked.signal();
                release.wait (5000);
            });

        ASSERT_TRUE (locked.wait (2000));

        std::atomic<bool> done{ false };
        std::thread worker (
            [&, op = operation]
            {
                op();
                done = true;
            });

        juce::Thread::sleep (100);
        EXPECT_FALSE (done.load()) << name << " did not wait for the lock";

        release.signal();
        holder.join();
        worker.join();
        EXPECT_TRUE (done.load()) << name;
    }
}

//==============================================================================
TEST_F (ClassicDevice, SwitchingTheTunerOnQueuesItsControlChangeAndOpensTheTunerPanel)
{
    useStandInClock();
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    d->toggleTuner (nullptr);

    EXPECT_TRUE (d->isTunerOn());
    EXPECT_EQ (d->getQueue(), juce::StringArray ({ "10: B0 4A 41" }));

    auto* dialog = findCallOut();
    ASSERT_NE (dialog, nullptr);
    EXPECT_NE (findButton (*dialog, "Dismiss"), nullptr);

    auto* panel = findPanel (*dialog);
    ASSERT_NE (panel, nullptr);
    const auto h = cmn::AppBase::getLookAndFeel().defaultFont.getHeightInPoints();
    // The dialog may widen a narrow content to its own least width; it never narrows it.
    EXPECT_GE (panel->getWidth(), juce::roundToInt (14.0f * h));
    EXPECT_LE (panel->getWidth(), juce::jmax (juce::roundToInt (14.0f * h), 200));
    EXPECT_EQ (panel->getHeight(), juce::roundToInt (6.0f * h));
    EXPECT_FALSE (panel->getWantsKeyboardFocus());

    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return manager->tunerNotifications == 1; }, 2000));

    sendQueued (*d);
    EXPECT_EQ (received (*pedal), juce::StringArray ({ "B0 4A 41" }));
    EXPECT_TRUE (pedal->isTunerOn());
}

TEST_F (ClassicDevice, ClosingTheTunerPanelSwitchesTheTunerOffAndBlocksSwitchingOnForHalfASecond)
{
    useStandInClock();
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    d->toggleTuner (nullptr);
    sendQueued (*d);
    pedal->clearLog();

    const auto beforeClosing = juce::Time::currentTimeMillis();
    dismissCallOut();
    const auto afterClosing = juce::Time::currentTimeMillis();

    EXPECT_FALSE (d->isTunerOn());
    EXPECT_GE (dori::BaseDoriDevice::getTunerPanelClosedTime(), beforeClosing);
    EXPECT_LE (dori::BaseDoriDevice::getTunerPanelClosedTime(), afterClosing);
    sendQueued (*d);
    EXPECT_EQ (received (*pedal), juce::StringArray ({ "B0 4A 00" }));
    EXPECT_FALSE (pedal->isTunerOn());

    // The click that closed the panel, and one 300 ms later, do not switch the tuner on again.
    for (juce::int64 ago : { 0, 300 })
    {
        dori::BaseDoriDevice::setTunerPanelClosedTime (juce::Time::currentTimeMillis() - ago);
        d->toggleTuner (nullptr);

        EXPECT_FALSE (d->isTunerOn()) << ago;
        EXPECT_TRUE (d->isQueueEmpty()) << ago;
        EXPECT_EQ (findCallOut(), nullptr) << ago;
    }

    // 600 ms after, it does.
    dori::BaseDoriDevice::setTunerPanelClosedTime (juce::Time::currentTimeMillis() - 600);
    d->toggleTuner (nullptr);
    EXPECT_TRUE (d->isTunerOn());
    EXPECT_EQ (d->getQueue(), juce::StringArray ({ "10: B0 4A 41" }));
    EXPECT_NE (findCallOut(), nullptr);

    // On, off, on: the refused requests told nobody.
    test::pumpMessages (100);
    EXPECT_EQ (manager->tunerNotifications, 3);
}

TEST_F (ClassicDevice, SwitchingTheTunerOffIgnoresTheReopenGuardAndLeavesThePanelToItsDialog)
{
    useStandInClock();
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);

    d->toggleTuner (nullptr);
    sendQueued (*d);

    dori::BaseDoriDevice::setTunerPanelClosedTime (juce::Time::currentTimeMillis());
    d->toggleTuner (nullptr);

    EXPECT_FALSE (d->isTunerOn());
    EXPECT_EQ (d->getQueue(), juce::StringArray ({ "10: B0 4A 00" }));
    sendQueued (*d);

    // Closing the panel now finds the tuner off, and the guard keeps it off.
    ASSERT_NE (findCallOut(), nullptr);
    dismissCallOut();
    EXPECT_FALSE (d->isTunerOn());
    EXPECT_TRUE (d->isQueueEmpty());
    EXPECT_EQ (received (*pedal), juce::StringArray ({ "B0 4A 41", "B0 4A 00" }));
}

TEST_F (ClassicDevice, ATunerPanelThatOutlivesItsDeviceOnlyStampsItsClosingTime)
{
    auto d = openR1ad();
    ASSERT_NE (d, nullptr);
    d->toggleTuner (nullptr);
    ASSERT_NE (findCallOut(), nullptr);

    manager->makeCurrent (nullptr);
    d.reset();
    device.reset();

    const auto beforeClosing = juce::Time::currentTimeMillis();
    dismissCallOut();
    EXPECT_GE (dori::BaseDoriDevice::getTunerPanelClosedTime(), beforeClosing);
}

//==============================================================================
// A classic pedal saves every write into its cell, so a write left in the send queue is an edit the pedal never
// gets: a store, which the program then reports as saved, and a closing must each send what waits first.
TEST_F (ClassicDevice, AStoreOrAClosingSendsTheEditsStillQueuedIntoThePedalsCellFirst)
{
    struct Case
    {
        const char* name;
        bool zivuvOzoru;
        bool close;
    };

    for (const auto& c : { Case{ "1on store", false, false }, Case{ "1on closing", false, true },
                           Case{ "ZivuvOzoru store", true, false }, Case{ "ZivuvOzoru closing", true, true } })
    {
        SCOPED_TRACE (c.name);
        const int cell = 3;
        juce::MemoryBlock edited;
        std::shared_ptr<dori::BaseDoriDevice> d;
        std::function<bool()> queueEmpty;

        if (c.zivuvOzoru)
        {
            auto made = openWithQueuedEdits<dori::DoriDu50v> ("DU-50V", "1.00", cell, edited);
            queueEmpty = [made] { return made->isQueueEmpty(); };
            d = made;
        }
        else
        {
            auto made = openWithQueuedEdits<dori::DoriR1ad> ("R1ad", "1.30", cell, edited);
            queueEmpty = [made] { return made->isQueueEmpty(); };
            d = made;
        }

        ASSERT_NE (d, nullptr);

        if (c.close)
            d->closeDevice();
        else
            EXPECT_TRUE (d->storeCurrentCell (true));

        // When the call returns the write has gone, once, and what counts is the pedal's own memory.
        EXPECT_TRUE (queueEmpty());
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        EXPECT_EQ (pedal->getCellPatch (cell), edited);
        EXPECT_EQ (received (*pedal), juce::StringArray (test::toHex (edited)));
    }
}

TEST_F (ClassicDevice, AStoreWhoseQueuedEditCannotGoOutAnswersThatThePatchIsNotSavedAndDropsTheWrite)
{
    const int cell = 3;
    juce::MemoryBlock edited;
    auto d = openWithQueuedEdits<dori::DoriR1ad> ("R1ad", "1.30", cell, edited);
    ASSERT_NE (d, nullptr);

    // The ports are closed with an edit's write waiting (a worker's, or one made as the pedal went).
    d->closeDevice();
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    pedal->clearLog();
    d->queueMessage (dori::KivHrdwDevice::patchDataKind, test::fromHex (test::toHex (edited)));

    EXPECT_FALSE (d->storeCurrentCell (true));
    EXPECT_TRUE (d->isQueueEmpty());
    EXPECT_TRUE (received (*pedal).isEmpty());

    // Nothing is left to send: a store with nothing waiting has nothing to fail.
    EXPECT_TRUE (d->storeCurrentCell (true));
}

TEST_F (ClassicDevice, AnEditQueuedAfterThePedalWasFoundSilentIsNeitherCalledSavedByAStoreNorSentAtAClosing)
{
    useStandInClock();
    const int cell = 3;
    juce::MemoryBlock edited;
    auto d = openWithQueuedEdits<dori::DoriR1ad> ("R1ad", "1.30", cell, edited);
    ASSERT_NE (d, nullptr);
    const auto before = pedal->getCellPatch (cell);

    // The cable is pulled; the ports stay open, and the timer finds the pedal silent once the queue is empty.
    pedal->getPorts()->disconnect();

    while (! d->isQueueEmpty())
    {
        clockNow += dori::KivHrdwDevice::defaultTimerInterval;
        d->timerCallback();
    }

    // Ticks on time: a late one excuses the silence it stood still for.
    for (int waited = 0; waited <= dori::KivHrdwDevice::silenceLimitMs;
         waited += dori::KivHrdwDevice::defaultTimerInterval)
    {
        clockNow += dori::KivHrdwDevice::defaultTimerInterval;
        d->timerCallback();
    }

    // An edit made before the program has closed the pedal: no store may call it saved, and a closing tells of it.
    d->setCellName (cell, "Late");
    d->sendPatchData (false, nullptr);
    EXPECT_FALSE (d->storeCurrentCell (true));
    EXPECT_TRUE (d->isQueueEmpty());

    d->setCellName (cell, "Later");
    d->sendPatchData (false, nullptr);
    const auto sent = d->getPatchWritesSent();
    d->closeDevice();
    EXPECT_EQ (d->getPatchWritesSent(), sent);
    EXPECT_EQ (pedal->getCellPatch (cell), before);
}

TEST_F (ClassicDevice, OnlyTheSevenByteAcknowledgementWithTheDevicesIdIsRecognised)
{
    auto r1ad = openR1ad();
    ASSERT_NE (r1ad, nullptr);
    dori::DoriDu50v du50v (nullptr, "Vora DU-50v");

    const std::tuple<dori::BaseDoriDevice*, const char*, bool> cases[] = {
        { r1ad.get(), "F0 52 00 65 00 00 F7", true },  { r1ad.get(), "F0 52 00 65 00 00 00 F7", false },
        { r1ad.get(), "F0 52 00 65 00 F7", false },    { r1ad.get(), "F0 52 00 66 00 00 F7", false },
        { r1ad.get(), "F0 52 00 65 00 01 F7", false }, { r1ad.get(), "F0 52 01 65 00 00 F7", false },
        { &du50v, "F0 52 00 58 00 00 F7", true },      { &du50v, "F0 52 00 65 00 00 F7", false },
    };

    for (auto& [target, bytes, expected] : cases)
        EXPECT_EQ (target->isAckMessage (test::fromHex (bytes)), expected) << bytes;
}

} // namespace
