/*
 * Drives the cell selector through the main window's command 10045 and checks the result in a
 * virtual pedal's own memory. The tests open an editor on the pedal, and two of them also change
 * the preset name and wait for it to reach the pedal's edit buffer. The command then puts a
 * selector into a call-out, where a real click on OK or Cancel ends the choice. Storing goes on
 * after the click, so patches copied beforehand are compared only once the awaited state is
 * reached and the pedal is idle.
 */
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/toolbars/KivCellSelector.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

namespace
{

class CellSelectorOnPedal : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        // Starts in the light theme, which the first picture below relies on.
        app->applyTheme (false);
    }

    void TearDown() override
    {
        // The view is released before the device it shows, and both before the base fixture is
        // taken down.
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    /** The open call-out, or null. */
    static cmn::CallOutDialog* findCallOut()
    {
        // Looks at no title: the call-out with the highest desktop index is returned, which is
        // enough while one is open at a time.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* callOut = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i)))
                return callOut;

        return nullptr;
    }

    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
};

} // namespace

TEST_F (CellSelectorOnPedal, SaveEffectsSetCommandOpensTheTitledSelectorOnThePedalsCellsAtItsCurrentCell)
{
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_TRUE (openEditorOn (pedal != nullptr, "Vora R1ad", device, view));

    // The false asks for the command to run within this call, yet the call-out is still awaited by
    // pumping messages.
    ASSERT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10045), false));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return findCallOut() != nullptr; }, 5000));

    auto* callOut = findCallOut();
    EXPECT_EQ (callOut->getName(), "Select a preset cell to save FX set");

    auto* selector = dynamic_cast<dori::KivCellSelector*> (callOut->getContent());
    ASSERT_NE (selector, nullptr);
    // The client hands out the very selector the call-out shows, so the other tests reach it
    // through the client without searching the desktop.
    EXPECT_EQ (selector, client->getCellSelector());
    EXPECT_EQ (selector->getContextId(), 10045);
    // Rows and cells correspond one to one, so a row index can be used as a cell index here and in
    // the selectRow call below.
    EXPECT_EQ (selector->getNumRows(), pedal->getModel().cellCount);
    EXPECT_EQ (selector->getListBox().getSelectedRow(), pedal->getCurrentCell());
    EXPECT_EQ (selector->getRows()[pedal->getCurrentCell()],
               "[ " + device->getCellNumberText (pedal->getCurrentCell()) + " ]  " +
                   device->getCellName (pedal->getCurrentCell()));

    // Pictures of the call-out in both themes, for people to look at.
    test::writeSnapshot (test::snapshotOf (*callOut), "cell-selector-call-out-light");
    app->applyTheme (true);
    test::writeSnapshot (test::snapshotOf (*callOut), "cell-selector-call-out-dark");
    app->applyTheme (false);

    // Cancel closes it and leaves the pedal's memory as it was.
    const auto before = pedal->getCellPatch (pedal->getCurrentCell());
    ASSERT_TRUE (test::PeerInput::click (selector->getCancelButton()));
    // A null selector is the sign that the call-out has gone. Neither selector nor callOut may be
    // used after this point.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() == nullptr; }, 5000));
    EXPECT_EQ (findCallOut(), nullptr);
    EXPECT_EQ (pedal->getCellPatch (pedal->getCurrentCell()), before);
}

TEST_F (CellSelectorOnPedal, ChoosingAnotherCellStoresTheEditedSetThereAndTheFormerCellKeepsWhatItStored)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_TRUE (openEditorOn (pedal != nullptr, "Vora V3i", device, view));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    const auto former = pedal->getCurrentCell();
    const auto target = former + 3;
    // Both patches are copied before the edit, as the pedal's memory afterwards can no longer tell
    // what the cells held.
    const auto formerStored = pedal->getCellPatch (former);
    const auto targetStored = pedal->getCellPatch (target);

    view->getInfoEditor()->setName ("Elsewhere", true);
    // The edit buffer differs from the stored patch once the new name starts to arrive. Waiting
    // for idle as well makes sure the copy taken next is the finished edit.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getEditBuffer() != formerStored; }, 5000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    const auto edited = pedal->getEditBuffer();
    ASSERT_TRUE (view->isModified());
    ASSERT_EQ (pedal->getCellPatch (former), formerStored) << "the edit alone stored something";

    ASSERT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10045), false));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() != nullptr; }, 5000));
    auto* selector = client->getCellSelector();
    selector->getListBox().selectRow (target);
    ASSERT_TRUE (test::PeerInput::click (selector->getOkButton()));

    // The pedal's move, the view's move and the cleared modified state need not come together, so
    // one wait asks for the three at once.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return pedal->getCurrentCell() == target && view->getShownCell() == target && ! view->isModified(); },
        10000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    test::pumpMessages (300);

    // The pedal's own memory: the set is stored in the chosen cell, and the cell left holds what it held.
    EXPECT_EQ (pedal->getCellPatch (target), edited);
    // Shows that the target really changed; had it held the same patch before, the check above
    // would pass without a store.
    EXPECT_NE (pedal->getCellPatch (target), targetStored);
    EXPECT_EQ (pedal->getCellPatch (former), formerStored);
    // Trimmed, so padding around the stored name does not matter.
    EXPECT_EQ (view->getSavedName().trim(), "Elsewhere");
    EXPECT_FALSE (view->isModified());
}

TEST_F (CellSelectorOnPedal, ChoosingTheShownCellStoresTheEditsInPlaceAndCancelStoresNothing)
{
    auto* pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_TRUE (openEditorOn (pedal != nullptr, "Vora V3i", device, view));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    const auto cell = pedal->getCurrentCell();
    const auto stored = pedal->getCellPatch (cell);

    view->getInfoEditor()->setName ("Kept Here", true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getEditBuffer() != stored; }, 5000));
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    ASSERT_EQ (pedal->getCellPatch (cell), stored) << "the edit alone stored something";

    // Cancel has to come first: it leaves the edit pending, and the second pass gives that same
    // edit to OK. The other way round, Cancel would have no unsaved edit left to keep.
    for (const auto ok : { false, true })
    {
        SCOPED_TRACE (ok ? "OK" : "Cancel");
        ASSERT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10045), false));
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() != nullptr; }, 5000));
        auto* selector = client->getCellSelector();
        ASSERT_TRUE (test::PeerInput::click (ok ? selector->getOkButton() : selector->getCancelButton()));
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() == nullptr; }, 5000));
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        // Cancel should cause no store, which has no event to wait for, so a store sent by mistake
        // gets time to arrive.
        test::pumpMessages (200);

        EXPECT_EQ (pedal->getCurrentCell(), cell);
        // After OK the cell equals the edit buffer and nothing is modified; after Cancel it still
        // holds the old patch and the edit stays unsaved.
        EXPECT_EQ (pedal->getCellPatch (cell), ok ? pedal->getEditBuffer() : stored);
        EXPECT_EQ (view->isModified(), ! ok);
    }
}
