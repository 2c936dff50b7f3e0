#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/patch_panels/KivCellSelector.h"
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
        app->applyTheme (false);
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    /** The open call-out, or null. */
    static cmn::CallOutDialog* findCallOut()
    {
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

    ASSERT_TRUE (client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10045), false));
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return findCallOut() != nullptr; }, 5000));

    auto* callOut = findCallOut();
    EXPECT_EQ (callOut->getName(), "Select a preset cell to save FX set");

    auto* selector = dynamic_cast<dori::KivCellSelector*> (callOut->getContent());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector, client->getCellSelector());
    EXPECT_EQ (selector->getContextId(), 10045);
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
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return client->getCellSelector() == nullptr; }, 5000));
    EXPECT_EQ (findCallOut(), nullptr);
    EXPECT_EQ (pedal->getCellPatch (pedal->getCurrentCell()), before);
}
