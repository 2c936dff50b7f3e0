// The offer of new and updated effect modules on a virtual n/FOUR pedal: the tree and its ticks, what
// "Update" puts on the pedal, what every other way out leaves alone, and the dialog going with its pedal.

#include "tests/nfour/NFourPedalFixture.h"

#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/patch_panels/KivUpdateEffectsComp.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

using dori::KivEffectInfo;
using dori::KivUpdateEffectsComp;
using dori::ZxNEffectFactory;

namespace
{

class UpdateDialog : public test::NFourPedal
{
protected:
    void TearDown() override
    {
        if (auto* dialog = findDialog())
        {
            dialog->exitModalState (0);
            test::pumpMessagesUntil ([this] { return findDialog() == nullptr; }, 5000);
        }

        waitForNoProgressWindow();
        test::NFourPedal::TearDown();
    }

    /** The pedal, read as the program reads it, with its catalogue's offers; the pedal's log starts empty. */
    void readPedal (const juce::String& model = "V3i", const juce::String& firmware = "2.20")
    {
        openAndReadInfo (model, firmware);
        ASSERT_NE (device, nullptr);
        device->refreshMemoryUsage();
        catalogue = std::dynamic_pointer_cast<ZxNEffectFactory> (device->getEffectFactory());
        ASSERT_NE (catalogue, nullptr);
        ASSERT_TRUE (catalogue->hasEffectUpdates());
        ASSERT_TRUE (pedal->waitUntilIdle (2000));
        pedal->clearLog();
    }

    juce::String title() const { return KivUpdateEffectsComp::makeTitle (*device); }

    juce::DialogWindow* findDialog() const
    {
        if (device == nullptr)
            return nullptr;

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (dialog->getName() == title())
                    return dialog;

        return nullptr;
    }

    /** Opens the dialog as the client window does and waits until its rows are laid out. */
    KivUpdateEffectsComp* openDialog()
    {
        KivUpdateEffectsComp::show (device.get());

        if (! test::pumpMessagesUntil ([this] { return findDialog() != nullptr; }, 5000))
            return nullptr;

        auto* content = dynamic_cast<KivUpdateEffectsComp*> (findDialog()->getContentComponent());
        test::pumpMessagesUntil ([content] { return content != nullptr && rowOf (*content, 0, 0) != nullptr; }, 5000);
        return content;
    }

    static KivUpdateEffectsComp::CategoryItem* categoryOf (KivUpdateEffectsComp& dialog, int index)
    {
        auto* root = dialog.getTree().getRootItem();
        return root != nullptr ? dynamic_cast<KivUpdateEffectsComp::CategoryItem*> (root->getSubItem (index)) : nullptr;
    }

    static KivUpdateEffectsComp::EffectItem* effectItemOf (KivUpdateEffectsComp& dialog, int category, int row)
    {
        auto* item = categoryOf (dialog, category);
        return item != nullptr ? dynamic_cast<KivUpdateEffectsComp::EffectItem*> (item->getSubItem (row)) : nullptr;
    }

    /** The row the tree shows for an effect, once it has laid it out. */
    static KivUpdateEffectsComp::ItemComponent* rowOf (KivUpdateEffectsComp& dialog, int category, int row)
    {
        auto* item = effectItemOf (dialog, category, row);
        auto* holder = item != nullptr ? dialog.getTree().getItemComponent (item) : nullptr;

        if (holder == nullptr)
            return nullptr;

        for (auto* child : holder->getChildren())
            if (auto* found = dynamic_cast<KivUpdateEffectsComp::ItemComponent*> (child))
                return found;

        return nullptr;
    }

    /** Clicks until the condition holds, a few times at most: a window just shown may still get the display's
        own pointer report between press and release, which makes a press elsewhere come up outside the target.
    */
    static bool clickUntil (juce::Component& target, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 6 && ! done(); ++attempt)
            if (! test::PeerInput::click (target) || test::pumpMessagesUntil (done, 1000 * (attempt + 1)))
                break;

        return done();
    }

    /** Two clicks close together on the row beside its tick box, as a user's double click, until the tick
        flipped; each try waits out the double-click time first, so that it never counts as a third click.
    */
    static bool doubleClickBesideTheTick (KivUpdateEffectsComp::ItemComponent& row)
    {
        const auto at = row.getTextArea().getCentre().toFloat();
        const auto before = row.getCheckBox().getToggleState();

        for (int attempt = 0; attempt < 6 && row.getCheckBox().getToggleState() == before; ++attempt)
        {
            test::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);

            if (! test::PeerInput::doubleClick (row, at))
                return false;

            test::pumpMessages (30);
        }

        return row.getCheckBox().getToggleState() != before;
    }

    /** Clicks the row's tick box until it flipped. */
    static bool clickTick (KivUpdateEffectsComp::ItemComponent& row)
    {
        const auto before = row.getCheckBox().getToggleState();
        return clickUntil (row.getCheckBox(), [&row, before] { return row.getCheckBox().getToggleState() != before; });
    }

    /** Clicks a button of the dialog until the dialog has left its modal state, which it does at once on a
        click that counted, so that no second click ever reaches it.
    */
    bool clickAway (juce::Button& button)
    {
        return clickUntil (button,
                           [this]
                           {
                               auto* dialog = findDialog();
                               return dialog == nullptr || ! dialog->isCurrentlyModal();
                           });
    }

    /** How the pedal's own list holds a module: whether installed, and at which version. */
    juce::String onPedal (const std::shared_ptr<KivEffectInfo>& effect)
    {
        dori::ZxNVdl list (device.get());

        if (! list.readFromDevice().wasOk())
            return "unreadable";

        bool installed = false;
        juce::String version;
        int rank = 0;

        if (! list.findEffect (effect->getId(), installed, version, rank))
            return "absent";

        return (installed ? "installed " : "removed ") + version;
    }

    /** What the pedal heard from the program besides identity requests, which a keepalive may send any time. */
    int requestsHeard() const
    {
        int count = 0;

        for (const auto& message : pedal->getReceivedMessages())
            if (! message.isSysEx() || message.getSysExDataSize() < 1 || message.getSysExData()[0] != 0x7E)
                ++count;

        return count;
    }

    static juce::Component* findProgressWindow()
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName() == "Update effects")
                    return window;

        return nullptr;
    }

    static void waitForNoProgressWindow()
    {
        test::pumpMessagesUntil ([] { return findProgressWindow() == nullptr; }, 60000);
    }

    std::shared_ptr<ZxNEffectFactory> catalogue;
};

} // namespace

//==============================================================================
TEST_F (UpdateDialog, OffersNewEffectsFirstThenTheUpdatedWithTheirCountAllTickedWithTheFirstNewEffectSelected)
{
    readPedal();
    const auto newOne = catalogue->getNewEffects().at (0);
    const auto updatedOne = catalogue->getUpdatedEffects().at (0);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* window = findDialog();

    EXPECT_EQ (window->getName(), "Corvane Vora has found updates for \"Vora V3i\"");
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (dialog->getWidth(), 640);
    EXPECT_EQ (dialog->getHeight(), 480);

    ASSERT_EQ (dialog->getTree().getRootItem()->getNumSubItems(), 2);
    EXPECT_FALSE (dialog->getTree().isRootItemVisible());
    EXPECT_EQ (categoryOf (*dialog, 0)->getTitle(), "New effects");
    EXPECT_EQ (categoryOf (*dialog, 1)->getTitle(), "Updated effects - 1");

    const std::pair<int, std::shared_ptr<KivEffectInfo>> shown[] = { { 0, newOne }, { 1, updatedOne } };

    for (const auto& [category, effect] : shown)
    {
        EXPECT_TRUE (categoryOf (*dialog, category)->isOpen()) << category;
        ASSERT_EQ (categoryOf (*dialog, category)->getNumSubItems(), 1) << category;
        EXPECT_EQ (effectItemOf (*dialog, category, 0)->getUniqueName(), juce::String (effect->getId()));

        auto* row = rowOf (*dialog, category, 0);
        ASSERT_NE (row, nullptr) << category;
        EXPECT_EQ (row->getCheckBox().getButtonText(), "  " + effect->getName());
        EXPECT_TRUE (row->getCheckBox().getToggleState()) << effect->getName();
        EXPECT_EQ (row->getHeight(), 54);
        EXPECT_FALSE (row->getTextArea().isEmpty());
    }

    EXPECT_EQ (dialog->getTree().getNumSelectedItems(), 1);
    EXPECT_TRUE (effectItemOf (*dialog, 0, 0)->isSelected());

    // Update on the left third, Close beside it, both the same size.
    EXPECT_EQ (dialog->getUpdateButton().getButtonText(), "Update");
    EXPECT_EQ (dialog->getCloseButton().getButtonText(), "Close");
    EXPECT_EQ (dialog->getCloseButton().getBounds().getWidth(), 87);
    EXPECT_EQ (dialog->getCloseButton().getBounds().getHeight(), 29);
    EXPECT_LT (dialog->getUpdateButton().getRight(), dialog->getCloseButton().getX());
    EXPECT_LE (dialog->getCloseButton().getBottom(), dialog->getHeight());
    EXPECT_LT (dialog->getTree().getBottom(), dialog->getUpdateButton().getY());

    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
    const std::pair<juce::LookAndFeel*, const char*> themes[] = { { &standard, "standard" }, { &dark, "dark" } };

    for (const auto& [theme, name] : themes)
    {
        window->setLookAndFeel (theme);
        test::pumpMessages (50);
        const auto image = test::snapshotOf (*window);
        test::writeSnapshot (image, juce::String ("effect-update-dialog-") + name);

        // The tree is drawn on the controls' colour of the theme, the dialog on its bars' colour.
        auto& lf = dynamic_cast<cmn::BaseLookAndFeel&> (*theme);
        const auto treeCorner =
            window->getLocalPoint (&dialog->getTree(), dialog->getTree().getLocalBounds().getBottomRight()) -
            juce::Point<int> (3, 3);
        EXPECT_EQ (image.getPixelAt (treeCorner.x, treeCorner.y), lf.controlColour) << name;
        const auto dialogCorner = window->getLocalPoint (dialog, juce::Point<int> (2, dialog->getHeight() - 3));
        EXPECT_EQ (image.getPixelAt (dialogCorner.x, dialogCorner.y), lf.barBackgroundColour) << name;
    }

    window->setLookAndFeel (nullptr);
}

TEST_F (UpdateDialog, IsMadeWithTheDesktopsTitleBarAt640By480CentredOnTheScreenAndNotResizable)
{
    readPedal();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* window = findDialog();

    // The desktop draws the title bar and its close button: the window is the dialog alone, at its own size,
    // however long the title.
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getContentComponentBorder(), juce::BorderSize<int>());
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), 480);
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
    EXPECT_FALSE (window->isResizable());

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE (std::abs (window->getScreenBounds().getCentreX() - screen.getCentreX()), 1);
    EXPECT_LE (std::abs (window->getScreenBounds().getCentreY() - screen.getCentreY()), 1);

    // The dialog's own Close button stays.
    EXPECT_TRUE (dialog->getCloseButton().isShowing());
}

TEST_F (UpdateDialog, WithOnlyUpdatedEffectsShowsTheirCategoryAloneWithItsFirstEffectSelected)
{
    readPedal();

    // The new module put on the pedal beforehand leaves only the update to offer.
    const auto newOne = catalogue->getNewEffects().at (0);
    ASSERT_TRUE (catalogue->installEffectModule (newOne).wasOk());
    ASSERT_TRUE (catalogue->refreshEffectLists().wasOk());
    ASSERT_TRUE (catalogue->getNewEffects().empty());
    ASSERT_EQ (catalogue->getUpdatedEffects().size(), 1u);

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getTree().getRootItem()->getNumSubItems(), 1);
    EXPECT_EQ (categoryOf (*dialog, 0)->getTitle(), "Updated effects - 1");
    EXPECT_TRUE (effectItemOf (*dialog, 0, 0)->isSelected());
    EXPECT_EQ (effectItemOf (*dialog, 0, 0)->getUniqueName(),
               juce::String (catalogue->getUpdatedEffects()[0]->getId()));
}

TEST_F (UpdateDialog, ADoubleClickTogglesATickAndACategoryClosedAndOpenedAgainKeepsItsTicks)
{
    readPedal();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* row = rowOf (*dialog, 1, 0);
    ASSERT_NE (row, nullptr);
    const auto updatedOne = catalogue->getUpdatedEffects().at (0);

    ASSERT_TRUE (doubleClickBesideTheTick (*row));
    EXPECT_FALSE (row->getCheckBox().getToggleState());
    EXPECT_FALSE (updatedOne->isSelectedForUpdate());
    // The row clicked on became the selected one.
    EXPECT_TRUE (effectItemOf (*dialog, 1, 0)->isSelected());
    EXPECT_FALSE (effectItemOf (*dialog, 0, 0)->isSelected());

    ASSERT_TRUE (doubleClickBesideTheTick (*row));
    EXPECT_TRUE (row->getCheckBox().getToggleState());
    EXPECT_TRUE (updatedOne->isSelectedForUpdate());

    // A click on the tick box itself unticks; the category's rows go when it closes and come back unticked.
    ASSERT_TRUE (clickTick (*row));
    EXPECT_FALSE (updatedOne->isSelectedForUpdate());
    categoryOf (*dialog, 1)->setOpen (false);
    test::pumpMessages (50);
    EXPECT_EQ (categoryOf (*dialog, 1)->getNumSubItems(), 0);
    categoryOf (*dialog, 1)->setOpen (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return rowOf (*dialog, 1, 0) != nullptr; }, 5000));
    EXPECT_FALSE (rowOf (*dialog, 1, 0)->getCheckBox().getToggleState());
    EXPECT_TRUE (rowOf (*dialog, 0, 0)->getCheckBox().getToggleState());

    // And the next opening shows the same choice.
    findDialog()->exitModalState (0);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return findDialog() == nullptr; }, 5000));
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_FALSE (rowOf (*dialog, 1, 0)->getCheckBox().getToggleState());
    EXPECT_TRUE (rowOf (*dialog, 0, 0)->getCheckBox().getToggleState());
}

TEST_F (UpdateDialog, UpdatePutsOnlyTheTickedModulesOnThePedal)
{
    readPedal();
    const auto newOne = catalogue->getNewEffects().at (0);
    const auto updatedOne = catalogue->getUpdatedEffects().at (0);
    ASSERT_EQ (onPedal (newOne), "absent");
    ASSERT_EQ (onPedal (updatedOne), "installed 1.00");
    ASSERT_NE (updatedOne->getFileVersion(), "1.00");

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (clickTick (*rowOf (*dialog, 1, 0)));
    ASSERT_TRUE (clickAway (dialog->getUpdateButton()));

    // The dialog goes at once; the install runs under its own progress window.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return findDialog() == nullptr; }, 5000));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return newOne->isLoaded(); }, 60000));
    waitForNoProgressWindow();

    EXPECT_EQ (onPedal (newOne), "installed " + newOne->getFileVersion());
    EXPECT_TRUE (pedal->hasFile (newOne->getFileName()));
    EXPECT_EQ (onPedal (updatedOne), "installed 1.00");
    ASSERT_TRUE (catalogue->refreshEffectLists().wasOk());
    EXPECT_TRUE (catalogue->getNewEffects().empty());
    EXPECT_EQ (catalogue->getUpdatedEffects().size(), 1u);
}

TEST_F (UpdateDialog, UpdateWithEverythingTickedPutsBothModulesOnThePedal)
{
    readPedal();
    const auto newOne = catalogue->getNewEffects().at (0);
    const auto updatedOne = catalogue->getUpdatedEffects().at (0);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (clickAway (dialog->getUpdateButton()));

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! catalogue->hasEffectUpdates(); }, 60000));
    waitForNoProgressWindow();
    EXPECT_EQ (findDialog(), nullptr);
    EXPECT_EQ (onPedal (newOne), "installed " + newOne->getFileVersion());
    EXPECT_EQ (onPedal (updatedOne), "installed " + updatedOne->getFileVersion());
}

TEST_F (UpdateDialog, CloseTheTitleBarEscapeAndUpdateWithNothingTickedInstallNothing)
{
    struct Way
    {
        const char* name;
        std::function<bool (KivUpdateEffectsComp&, juce::DialogWindow&)> leave;
    };

    const Way ways[] = {
        { "Close", [this] (KivUpdateEffectsComp& d, juce::DialogWindow&) { return clickAway (d.getCloseButton()); } },
        // The desktop's close button reaches the window as the user's request to close it.
        { "the title bar's close button",
          [] (KivUpdateEffectsComp&, juce::DialogWindow& w)
          {
              if (w.getPeer() == nullptr)
                  return false;

              w.getPeer()->handleUserClosingWindow();
              return true;
          } },
        { "Escape", [] (KivUpdateEffectsComp&, juce::DialogWindow& w)
          { return test::PeerInput::pressKey (w, juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Update with nothing ticked",
          [this] (KivUpdateEffectsComp& d, juce::DialogWindow&)
          {
              for (int category = 0; category < 2; ++category)
                  if (! clickTick (*rowOf (d, category, 0)))
                      return false;

              return clickAway (d.getUpdateButton());
          } },
    };

    readPedal();
    const auto newOne = catalogue->getNewEffects().at (0);
    const auto updatedOne = catalogue->getUpdatedEffects().at (0);

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        newOne->setSelectedForUpdate (true);
        updatedOne->setSelectedForUpdate (true);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        pedal->clearLog();

        ASSERT_TRUE (way.leave (*dialog, *findDialog()));
        EXPECT_TRUE (test::pumpMessagesUntil ([this] { return findDialog() == nullptr; }, 5000));

        // Time enough for a batch to have started: the pedal hears nothing and no progress shows.
        test::pumpMessages (500);
        EXPECT_EQ (findProgressWindow(), nullptr);
        EXPECT_EQ (requestsHeard(), 0);
        EXPECT_TRUE (catalogue->hasEffectUpdates());
    }

    EXPECT_EQ (onPedal (newOne), "absent");
    EXPECT_EQ (onPedal (updatedOne), "installed 1.00");
}

TEST_F (UpdateDialog, ClosesWhenItsPedalCloses)
{
    readPedal();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<KivUpdateEffectsComp> content (dialog);

    manager->closeDevice();
    ASSERT_FALSE (device->isDeviceOpen());
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return findDialog() == nullptr; }, 5000))
        << "the dialog stays open for a pedal that closed";
    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (findProgressWindow(), nullptr);
}

TEST_F (UpdateDialog, AnotherPedalsClosingLeavesTheDialogOpen)
{
    readPedal();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    // The manager tells of a closing while this dialog's pedal is still current and open.
    manager->notifyDeviceClosed();
    test::pumpMessages (200);
    EXPECT_NE (findDialog(), nullptr);
}

TEST_F (UpdateDialog, AnUpdateWhoseDeviceIsGoneDoesNothing)
{
    readPedal();
    auto dialog = std::make_unique<KivUpdateEffectsComp> (device.get());
    const auto newOne = catalogue->getNewEffects().at (0);
    pedal->clearLog();

    // Gone without any notice: the dialog must not reach the freed device.
    manager->makeCurrent (nullptr);
    device.reset();
    dialog->updateSelectedEffects();
    test::pumpMessages (300);
    EXPECT_EQ (findProgressWindow(), nullptr);
    EXPECT_EQ (requestsHeard(), 0);
    EXPECT_FALSE (newOne->isLoaded());
}
