/*
 * Checks how the editor and welcome toolbars present the current pedal and which commands their
 * buttons post. The fixture supplies a manager with a current pedal and a recorder that stands as
 * the application's command table. A test builds a toolbar on that manager, or on an empty one,
 * changes the pedal's fields, then either sends a manager notification or builds a second toolbar,
 * so that both the updating and the constructing path are covered. Commands arrive through the
 * message loop, so tests that expect them, or expect none, have to pump messages first.
 */
#include "common/controls/SvgDrawableButton.h"
#include "editor/app/KivMain.h"
#include "editor/toolbars/KivEditorToolbar.h"
#include "editor/toolbars/KivHrdwDeviceSelector.h"
#include "editor/toolbars/KivWelcomeToolbar.h"
#include "tests/support/CommandRecorder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

namespace
{

// The commands the toolbars post, with short names as a command table would give them.
const std::initializer_list<test::CommandRecorder::Command> commands = {
    { 10000, "Online patches" }, { 10001, "Patch editor" }, { 10004, "Device tuner on/off" },
    { 10005, "Tap tempo" },      { 10010, "Eject Device" }, { 10011, "Rescan devices" },
    { 10012, "Options" },        { 10014, "Help" },         { 10027, "Revert changes" },
    { 10028, "Apply changes" },  { 10029, "Next patch" },   { 10030, "Prev patch" }
};

/** The application object with the recorder as its command table, and a manager with an open pedal. */
class ViewToolbar : public ::testing::Test
{
protected:
    // The application object has to come first, because the recorder is installed on its command
    // manager. Cell 5 is not the first cell, and the click test relies on both Prev and Next being
    // enabled there.
    void SetUp() override
    {
        app = dori::KivMain::getInstance();
        ASSERT_NE (app, nullptr);
        recorder.install (*app->getCommandManager());

        manager = std::make_shared<test::StandInDeviceManager>();
        manager->addFound ("Vora V3i", "2.20");
        manager->addFound ("Vora R1ad", "1.30");
        device = manager->makeCurrent ("Vora V3i");
        device->setCurrentCell (5);
    }

    // The order matters. Pumping first lets commands still queued by the test reach the recorder
    // before it is uninstalled. The painting test ends in the dark theme, so the light one is put
    // back for the next test. The device and manager are released before the application object
    // goes, and the last pumping handles what its deletion left queued. Toolbars are locals of the
    // test bodies and are already destroyed here.
    void TearDown() override
    {
        test::pumpMessages (20);
        test::CommandRecorder::uninstall (*app->getCommandManager());
        app->applyTheme (false);
        device.reset();
        manager.reset();
        dori::KivMain::deleteInstance();
        test::pumpMessages (20);
    }

    juce::Array<int> commandsOfClick (juce::Button& button) { return recorder.commandsOfClick (button); }

    // Gives -1 for a null item or one that is no SvgDrawableButton, which matches none of the
    // icons in the expected tables, so a wrong item fails the comparison instead of crashing.
    static int imageOf (juce::Component* item)
    {
        auto* button = dynamic_cast<cmn::SvgDrawableButton*> (item);
        return button != nullptr ? button->getImageId() : -1;
    }

    // A placeholder is told from a real button by three things together: image 9, being disabled
    // and having no tooltip. A null item or another kind of component counts as no placeholder.
    static bool isPlaceholder (juce::Component* item)
    {
        auto* button = dynamic_cast<cmn::SvgDrawableButton*> (item);
        return button != nullptr && button->getImageId() == 9 && ! button->isEnabled() &&
               button->getTooltip().isEmpty();
    }

    /** The colour in the middle of the selector's left end, where neither text nor spinner is drawn. */
    static juce::Colour selectorFace (cmn::AppToolbar& toolbar, dori::KivHrdwDeviceSelector& selector)
    {
        // The selector's bounds are used directly as pixel positions in the picture, so the
        // selector has to be a direct child of the toolbar and the snapshot has to be unscaled.
        const auto image = test::snapshotOf (toolbar);
        const auto at = selector.getBounds().getCentre().withX (selector.getX() + 2);
        return image.getPixelAt (at.x, at.y);
    }

    // Not owned through this pointer: TearDown ends its life with deleteInstance().
    dori::KivMain* app = nullptr;
    test::CommandRecorder recorder{ commands };
    // Toolbars are given the raw pointer, so this has to outlive every toolbar a test makes.
    std::shared_ptr<test::StandInDeviceManager> manager;
    std::shared_ptr<test::StandInDevice> device;
};

} // namespace

//==============================================================================
TEST_F (ViewToolbar, EditorToolbarHoldsItsButtonsInOrderWithTheirIconsAndShortNames)
{
    dori::KivEditorToolbar toolbar (manager.get(), 7);
    toolbar.setSize (1400, toolbar.getHeight());
    // Passing true brings the Revert and Apply buttons into view and hides their placeholders;
    // passing false does the reverse.
    toolbar.hideApplyRevertButtons (true);

    struct Expected
    {
        int command, icon;
        const char* tooltip;
    };

    // Listed in the order expected from left to right; the loop below depends on that order.
    const Expected expected[] = { { 10012, 20, "Options" },        { 10029, 2, "Next patch" },
                                  { 10030, 3, "Prev patch" },      { 10027, 143, "Revert changes" },
                                  { 10028, 145, "Apply changes" }, { 10011, 141, "Rescan devices" },
                                  { 10010, 117, "Eject Device" },  { 10004, 39, "Device tuner on/off" },
                                  { 10005, 35, "Tap tempo" },      { 10014, 13, "Help" } };

    // Starts below index 0, so that a button at the very start of the toolbar passes. The check
    // asks for rising indices, not adjacent ones, which leaves room for the selector and other
    // items in between.
    int previousIndex = -1;

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.command);
        auto* button = toolbar.getCommandButton (e.command);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (imageOf (button), e.icon);
        EXPECT_EQ (button->getTooltip(), e.tooltip);
        EXPECT_GT (toolbar.indexOfItem (button), previousIndex) << "left to right in the table's order";
        previousIndex = toolbar.indexOfItem (button);
    }

    auto* selector = toolbar.getSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getTooltip(), "The connected device");
    EXPECT_EQ (selector->getWidth(), juce::roundToInt (6.0f * (float)toolbar.getThickness()));
    // The selector's place is between Apply (10028) and Rescan (10011).
    EXPECT_GT (toolbar.indexOfItem (selector), toolbar.indexOfItem (toolbar.getCommandButton (10028)));
    EXPECT_LT (toolbar.indexOfItem (selector), toolbar.indexOfItem (toolbar.getCommandButton (10011)));
    EXPECT_EQ (toolbar.getContextId(), 7);
    EXPECT_TRUE (toolbar.gradientBackground);
}

TEST_F (ViewToolbar, EditorToolbarButtonsOnlyPostTheirCommands)
{
    dori::KivEditorToolbar toolbar (manager.get(), 0);
    toolbar.setSize (1400, toolbar.getHeight());
    toolbar.hideApplyRevertButtons (true);

    // Rescan (10011) is left out because it is hidden while the pedal is open; it gets its click
    // after the closing below.
    for (const int command : { 10012, 10029, 10030, 10027, 10028, 10010, 10004, 10005, 10014 })
    {
        SCOPED_TRACE (command);
        auto* button = toolbar.getCommandButton (command);
        ASSERT_NE (button, nullptr);
        // The comparison is with an array of exactly one element, so a click that posts its
        // command twice, or posts another one along with it, fails too.
        EXPECT_EQ (commandsOfClick (*button), juce::Array<int> (command));
    }

    // Rescan is there while no pedal is open.
    manager->notifyDeviceClosed();
    EXPECT_EQ (commandsOfClick (*toolbar.getCommandButton (10011)), juce::Array<int> (10011));

    // Nothing is done at the click itself: the command arrives later, from the message loop.
    recorder.performed.clear();
    // The handler is called directly, without pumping, so that the next line can see that the
    // command has not yet run.
    toolbar.buttonClicked (toolbar.getCommandButton (10029));
    EXPECT_TRUE (recorder.performed.isEmpty());
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! recorder.performed.isEmpty(); }, 2000));

    // The group indices of the online and editor modes, the only ones that post.
    recorder.performed.clear();

    // Indices 0 to 4 are tried, but just 0 and 1 are expected to post, giving 10000 and 10001 in
    // that order.
    for (int index = 0; index < 5; ++index)
        toolbar.groupButtonClicked (index);

    // Waits for the two expected commands, then a little longer so that an unwanted third one
    // would arrive and spoil the comparison. The result of the wait needs no check, since a
    // missing command fails the comparison as well.
    test::pumpMessagesUntil ([this] { return recorder.performed.size() >= 2; }, 2000);
    test::pumpMessages (30);
    EXPECT_EQ (recorder.performed, juce::Array<int> (10000, 10001));
}

TEST_F (ViewToolbar, PrevIsDisabledOnTheFirstCellAndNextOnTheLast)
{
    dori::KivEditorToolbar toolbar (manager.get(), 0);
    auto* prev = toolbar.getCommandButton (10030);
    auto* next = toolbar.getCommandButton (10029);

    struct Case
    {
        int cell, cellCount;
        bool prevEnabled, nextEnabled;
    };

    // Cells count from 0, so 49 of 50 is the last and loses Next. With a single cell, 0 is both
    // first and last and both buttons are disabled. The case of 99 in 100 shows that the limit
    // follows the pedal's cell count and is not fixed at 50.
    const Case cases[] = {
        { 0, 50, false, true }, { 49, 50, true, false },
        { 17, 50, true, true }, { -1, 50, true, true }, // no current cell: either way leads to one
        { 0, 1, false, false }, { 99, 100, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("cell " + juce::String (c.cell) + " of " + juce::String (c.cellCount));
        // Count and cell are both set before the notification. No messages are pumped before the
        // checks, so the toolbar has to update its buttons within the notification itself.
        device->cellCount = c.cellCount;
        device->setCurrentCell (c.cell);
        manager->notifyCurrentCellChanged();
        EXPECT_EQ (prev->isEnabled(), c.prevEnabled);
        EXPECT_EQ (next->isEnabled(), c.nextEnabled);
    }

    // A toolbar made on a pedal's first cell shows it at once.
    device->setCurrentCell (0);
    // No notification follows, so the constructor has to read the cell by itself. The last case
    // above left the count at 100, which is why Next is expected to be enabled on cell 0.
    dori::KivEditorToolbar onFirstCell (manager.get(), 0);
    EXPECT_FALSE (onFirstCell.getCommandButton (10030)->isEnabled());
    EXPECT_TRUE (onFirstCell.getCommandButton (10029)->isEnabled());
}

TEST_F (ViewToolbar, PrevAndNextAreDisabledWithoutACurrentPedal)
{
    // A manager of its own with no pedal made current, unlike the fixture's, so the toolbar is
    // built with no device to ask for a cell.
    auto empty = std::make_shared<test::StandInDeviceManager>();
    dori::KivEditorToolbar toolbar (empty.get(), 0);

    EXPECT_FALSE (toolbar.getCommandButton (10030)->isEnabled());
    EXPECT_FALSE (toolbar.getCommandButton (10029)->isEnabled());
}

TEST_F (ViewToolbar, RevertAndApplyAppearInThePlaceholdersSteadWhileThePatchIsModified)
{
    dori::KivEditorToolbar toolbar (manager.get(), 0);
    toolbar.setSize (1400, toolbar.getHeight());
    auto* revert = toolbar.getCommandButton (10027);
    auto* apply = toolbar.getCommandButton (10028);
    auto* revertPlaceholder = toolbar.getRevertPlaceholder();
    auto* applyPlaceholder = toolbar.getApplyPlaceholder();
    ASSERT_TRUE (isPlaceholder (revertPlaceholder));
    ASSERT_TRUE (isPlaceholder (applyPlaceholder));

    // Buttons and placeholders have to be exact opposites: with both visible the items would
    // compete for one place, with neither there would be a gap.
    const auto showing = [&] (bool buttons)
    {
        EXPECT_EQ (revert->isVisible(), buttons);
        EXPECT_EQ (apply->isVisible(), buttons);
        EXPECT_EQ (revertPlaceholder->isVisible(), ! buttons);
        EXPECT_EQ (applyPlaceholder->isVisible(), ! buttons);
    };

    showing (false);
    // Taken while the placeholders show, as the reference for the positions after each switch.
    const auto clean = std::make_pair (revertPlaceholder->getBounds(), applyPlaceholder->getBounds());
    const auto selectorPlace = toolbar.getSelector()->getBounds();

    toolbar.hideApplyRevertButtons (true);
    showing (true);
    EXPECT_EQ (revert->getBounds(), clean.first) << "the button takes its placeholder's place";
    EXPECT_EQ (apply->getBounds(), clean.second);
    EXPECT_EQ (toolbar.getSelector()->getBounds(), selectorPlace) << "nothing else moves";

    toolbar.hideApplyRevertButtons (false);
    showing (false);
    EXPECT_EQ (revertPlaceholder->getBounds(), clean.first);
}

TEST_F (ViewToolbar, APedalWithoutTunerOrTapTempoGetsPlaceholdersAndNothingMoves)
{
    // Has to be built before the pedal's tuner and tap tempo are switched off below, since it
    // serves as the reference layout with both real buttons.
    dori::KivEditorToolbar withBoth (manager.get(), 0);
    withBoth.setSize (1400, withBoth.getHeight());
    auto* tuner = withBoth.getCommandButton (10004);
    auto* tap = withBoth.getCommandButton (10005);
    ASSERT_NE (tuner, nullptr);
    ASSERT_NE (tap, nullptr);

    device->tuner = false;
    device->tapTempo = false;
    dori::KivEditorToolbar withNeither (manager.get(), 0);
    withNeither.setSize (1400, withNeither.getHeight());

    EXPECT_EQ (withNeither.getCommandButton (10004), nullptr);
    EXPECT_EQ (withNeither.getCommandButton (10005), nullptr);
    // Equal item counts make an index in one toolbar point at the counterpart in the other, which
    // the loop below relies on.
    ASSERT_EQ (withNeither.getNumItems(), withBoth.getNumItems());

    for (auto* button : { tuner, tap })
    {
        const auto index = withBoth.indexOfItem (button);
        EXPECT_TRUE (isPlaceholder (withNeither.getItem (index)));
        EXPECT_EQ (withNeither.getItem (index)->getBounds(), button->getBounds());
    }

    // Help comes after the tuner and tap tempo buttons, so it would shift if a placeholder
    // differed in width from the button it replaces.
    EXPECT_EQ (withNeither.getCommandButton (10014)->getBounds(), withBoth.getCommandButton (10014)->getBounds());

    // Their pedal reports change nothing then.
    manager->notifyTunerStateChanged();
    // Nothing is checked after these calls: the test passes if the toolbar that has no such
    // buttons takes both reports without crashing.
    manager->notifyTapTempoStateChanged();
}

TEST_F (ViewToolbar, TunerAndTapTempoButtonsFollowThePedalsOwnReports)
{
    dori::KivEditorToolbar toolbar (manager.get(), 0);
    auto* tuner = toolbar.getCommandButton (10004);
    auto* tap = toolbar.getCommandButton (10005);

    // The pedal's state is set before the report, so that it is already in place when the toolbar
    // reacts.
    device->tunerOn = true;
    manager->notifyTunerStateChanged();
    EXPECT_TRUE (tuner->getToggleState());
    EXPECT_FALSE (tap->getToggleState());

    device->tapTempoOn = true;
    manager->notifyTapTempoStateChanged();
    EXPECT_TRUE (tap->getToggleState());

    device->tunerOn = false;
    device->tapTempoOn = false;
    manager->notifyTunerStateChanged();
    manager->notifyTapTempoStateChanged();
    EXPECT_FALSE (tuner->getToggleState());
    EXPECT_FALSE (tap->getToggleState());

    // Commands are posted and not run at once, so an empty record means something only after the
    // message loop had time to deliver one.
    test::pumpMessages (50);
    EXPECT_TRUE (recorder.performed.isEmpty()) << "a report is no click: nothing is posted";
}

TEST_F (ViewToolbar, EditorToolbarShowsEjectWhileThePedalIsOpenAndRescanOtherwise)
{
    dori::KivEditorToolbar toolbar (manager.get(), 0);
    toolbar.setSize (1400, toolbar.getHeight());
    auto* eject = toolbar.getCommandButton (10010);
    auto* rescan = toolbar.getCommandButton (10011);

    EXPECT_TRUE (eject->isVisible());
    EXPECT_FALSE (rescan->isVisible());

    manager->notifyDeviceClosed();
    EXPECT_FALSE (eject->isVisible());
    EXPECT_TRUE (rescan->isVisible());

    manager->notifyDeviceOpened();
    EXPECT_TRUE (eject->isVisible());
    EXPECT_FALSE (rescan->isVisible());

    // Made for a pedal whose ports have closed.
    device->open = false;
    // The existing toolbar was switched by notifications; this one has to find the closed state in
    // its constructor.
    dori::KivEditorToolbar onClosed (manager.get(), 0);
    onClosed.setSize (1400, onClosed.getHeight());
    EXPECT_FALSE (onClosed.getCommandButton (10010)->isVisible());
    EXPECT_TRUE (onClosed.getCommandButton (10011)->isVisible());
}

TEST_F (ViewToolbar, WelcomeToolbarHoldsOptionsSelectorRescanAndHelpAndPostsTheirCommands)
{
    // Closed before the toolbar is made, so that Rescan is visible for its click below and the
    // selector starts disabled.
    device->open = false;
    dori::KivWelcomeToolbar toolbar (manager.get());
    toolbar.setSize (1000, toolbar.getHeight());

    struct Expected
    {
        int command, icon;
        const char* tooltip;
    };

    const Expected expected[] = { { 10012, 20, "Options" }, { 10011, 141, "Rescan devices" }, { 10014, 13, "Help" } };
    int previousIndex = -1;

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.command);
        auto* button = toolbar.getCommandButton (e.command);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (imageOf (button), e.icon);
        EXPECT_EQ (button->getTooltip(), e.tooltip);
        EXPECT_GT (toolbar.indexOfItem (button), previousIndex);
        previousIndex = toolbar.indexOfItem (button);
        EXPECT_EQ (commandsOfClick (*button), juce::Array<int> (e.command));
    }

    auto* selector = toolbar.getSelector();
    EXPECT_EQ (selector->getTooltip(), "Device indicator");
    // Ten times the toolbar's thickness here, against six times in the editor toolbar.
    EXPECT_EQ (selector->getWidth(), juce::roundToInt (10.0f * (float)toolbar.getThickness()));
    EXPECT_FALSE (selector->isEnabled());
    // The placeholder is expected two items before the selector; what stands directly between them
    // is not checked.
    EXPECT_TRUE (isPlaceholder (toolbar.getItem (toolbar.indexOfItem (selector) - 2)));
    EXPECT_TRUE (toolbar.gradientBackground);
}

TEST_F (ViewToolbar, WelcomeToolbarOffersRescanOnlyWhileNoPedalIsOpen)
{
    dori::KivWelcomeToolbar onOpen (manager.get());
    onOpen.setSize (1000, onOpen.getHeight());
    auto* rescan = onOpen.getCommandButton (10011);
    EXPECT_FALSE (rescan->isVisible());

    manager->notifyDeviceClosed();
    EXPECT_TRUE (rescan->isVisible());

    manager->notifyDeviceOpened();
    EXPECT_FALSE (rescan->isVisible());

    // Covers the constructor's reading of a closed pedal, after the notifications above covered
    // the switching of an existing toolbar.
    device->open = false;
    dori::KivWelcomeToolbar onNone (manager.get());
    onNone.setSize (1000, onNone.getHeight());
    EXPECT_TRUE (onNone.getCommandButton (10011)->isVisible());
}

TEST_F (ViewToolbar, BothToolbarsPaintInBothThemesWithAPedalOpenAndWithNone)
{
    device->effectInstall = true;
    // The selector shows the used share, not the free one: 100 - 42.04 = 57.96, which rounds to
    // the 58.0% expected below.
    device->freeMemoryPercent = 42.04;

    for (const bool dark : { false, true })
    {
        for (const bool open : { true, false })
        {
            // Names both the trace and the pictures, for example "editor-toolbar-dark-no-pedal",
            // so the four combinations do not overwrite each other.
            const auto name = juce::String (dark ? "dark" : "light") + (open ? "-pedal-open" : "-no-pedal");
            SCOPED_TRACE (name);
            app->applyTheme (dark);
            device->open = open;

            // Both toolbars are made anew in each round, after the theme and the pedal's open
            // state are set, so no notification is needed.
            dori::KivEditorToolbar editor (manager.get(), 0);
            editor.setSize (1100, editor.getHeight());
            editor.hideApplyRevertButtons (open);
            dori::KivWelcomeToolbar welcome (manager.get());
            welcome.setSize (1100, welcome.getHeight());

            // The casts give the list one common element type. The selector is then fetched
            // through the concrete toolbars, as the comparison with the editor's address decides.
            for (auto* toolbar : { (cmn::AppToolbar*)&editor, (cmn::AppToolbar*)&welcome })
            {
                auto* selector = toolbar == &editor ? editor.getSelector() : welcome.getSelector();
                EXPECT_EQ (selector->isEnabled(), open);

                // Lit in the indicator colours with a pedal, the dark slate of waiting without.
                const auto face = selectorFace (*toolbar, *selector);
                // The limits leave a gap: a red value from 120 to 150 passes in neither state, so
                // a face that hardly changes between them cannot satisfy both.
                if (open)
                {
                    EXPECT_GT (face.getRed(), 150);
                }
                else
                {
                    EXPECT_LT (face.getRed(), 120);
                    EXPECT_GT (face.getBlue(), face.getRed());
                }
            }

            if (open)
            {
                EXPECT_EQ (editor.getSelector()->getDisplayText(), "V3i v. 2.20,   Mem.: 58.0%");
            }

            // The checks above are EXPECTs, which do not end the test, so the pictures are written
            // even when a colour or text was wrong.
            test::writeSnapshot (test::snapshotOf (editor), "editor-toolbar-" + name);
            test::writeSnapshot (test::snapshotOf (welcome), "welcome-toolbar-" + name);
        }
    }
}
