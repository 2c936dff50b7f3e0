/*
 * Checks the toolbar's layout, overflow popup and item adders, and the lifetime and timing of a
 * menu button, a button group and a sliding panel. The toolbar fixture fills a strip 800 wide with
 * a known order of items, and its tests then resize or hide things and read back the bounds.
 * Clicks, popups and slides finish on the message loop, so each such step is followed by pumping
 * before its result is read. Several tests destroy an object between a click and its delivery, or
 * during it, to show that late messages are harmless.
 */
#include "common/app/AppBase.h"
#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "common/controls/AppTextEditor.h"
#include "common/controls/AppToolbar.h"
#include "common/controls/LinearVolumeSlider.h"
#include "common/controls/PopupMenuButton.h"
#include "common/controls/SwitchButton.h"
#include "common/panels/SlidingPanelComponent.h"
#include "common/panels/TextButtonsGroup.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{

// Items in order: open 0, save 1, separator 2, flexible space 3, undo 4, redo 5, label 6. The
// pointers are only borrowed, as the toolbar deletes its own items.
class Toolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        toolbar.setSize (800, toolbar.getHeight());
        open = toolbar.addImageButton ("Open", 3, false, 0.15f);
        save = toolbar.addImageButton ("Save", 4, false, 0.15f);
        separator = toolbar.addSeparator (0);
        flexible = toolbar.addFlexibleSpace (10);
        undo = toolbar.addTextButton ("Undo", "Undo the last change");
        redo = toolbar.addTextButton ("Redo", "Redo the change");
        label = toolbar.addLabel ("Patch 01: Warm", 0);
    }

    int totalWidthOfItems() const
    {
        auto w = 0;
        for (auto* c : { (juce::Component*)open, (juce::Component*)save, (juce::Component*)undo, (juce::Component*)redo,
                         (juce::Component*)label })
            w += c->getWidth();
        return w;
    }

    cmn::AppToolbar toolbar;
    juce::Component *open = nullptr, *save = nullptr, *undo = nullptr, *redo = nullptr, *label = nullptr;
    cmn::AppToolbar::Spacer *separator = nullptr, *flexible = nullptr;
};

} // namespace

TEST_F (Toolbar, ThatFitsShowsNoMoreButtonAndStretchesItsFlexibleSpace)
{
    EXPECT_FALSE (toolbar.getMoreButton().isVisible());
    // The flexible space takes up all the slack, so the last item ends exactly at the toolbar's
    // right edge.
    EXPECT_EQ (label->getRight(), 800);
    // Its minimum is 10, so more than 20 shows that it really stretched.
    EXPECT_GT (flexible->getWidth(), 20);
    test::writeSnapshot (toolbar.createComponentSnapshot (toolbar.getLocalBounds()), "toolbar");
}

TEST_F (Toolbar, TooShortHidesWhatDoesNotFitAndListsItUnderMoreInOrder)
{
    // Hidden by the program rather than for lack of room, so redo must not turn up under More.
    toolbar.setItemHidden (redo, true);
    // Leaves room for open and save in full, but only half of undo plus 40 for everything else, so
    // undo is the first button that cannot fit.
    toolbar.setSize (open->getWidth() + save->getWidth() + undo->getWidth() / 2 + 40, toolbar.getHeight());

    ASSERT_TRUE (toolbar.getMoreButton().isVisible());
    EXPECT_EQ (flexible->getWidth(), 10) << "flexible spaces shrink to their minimum first";
    EXPECT_GT (separator->getWidth(), 0) << "separators keep their size";
    EXPECT_TRUE (open->isVisible());
    EXPECT_FALSE (undo->isVisible());
    // At least 4 pixels stay free between the last item shown and the More button.
    EXPECT_LE (save->getRight(), toolbar.getMoreButton().getX() - 4);

    toolbar.showMissingItems();
    test::pumpMessages (100);
    auto* popup = toolbar.getMissingItemsComponent();
    ASSERT_NE (popup, nullptr);
    // The popup takes the items themselves as children, not copies, so pointers can be compared.
    // The label follows undo because the strip's order is kept.
    juce::Array<juce::Component*> listed;
    for (auto* child : popup->getChildren())
        listed.add (child);
    EXPECT_EQ (listed, juce::Array<juce::Component*> ({ undo, label })) << "hidden items are never listed";

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal is finished by later messages, so wait for the popup to go before looking at where
    // its items are.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return toolbar.getMissingItemsComponent() == nullptr; }, 2000));
    EXPECT_EQ (undo->getParentComponent(), &toolbar) << "back in the strip when the popup closes";
    // Back at its old place, behind open, save, separator and flexible space.
    EXPECT_EQ (toolbar.indexOfItem (undo), 4);
}

TEST_F (Toolbar, SwitchesOnlyASeparatorsBarWhenItIsHidden)
{
    const auto before = separator->getWidth();
    // For a separator, hiding only turns off the bar; its width stays, so its neighbours do not
    // move.
    toolbar.setItemHidden (separator, true);
    EXPECT_FALSE (separator->drawBar);
    EXPECT_EQ (separator->getWidth(), before);

    // An ordinary item, by contrast, becomes invisible.
    toolbar.setItemHidden (save, true);
    EXPECT_FALSE (save->isVisible());
    toolbar.addSpace (0);
    EXPECT_FALSE (toolbar.getItem (toolbar.getNumItems() - 1)->isVisible()) << "a space of limit 0 is left out";
}

TEST (MenuButton, DeletedByItsOwnClickDoesNotCrash)
{
    auto* button = new cmn::PopupMenuButton ("Patch", "Patch menu", true);
    button->setSize (120, 28);
    // The lambda keeps its own copy of the pointer and deletes the button while its click is still
    // being handled. The test must not touch the button after this, and must not delete it again.
    button->onClick = [button] { delete button; };
    button->triggerClick();
    test::pumpMessages (50); // the posted state refresh finds nothing
    SUCCEED();
}

TEST (ButtonGroup, IgnoresAKeyTwiceAndTellsListenersOnlyWhileItExists)
{
    struct Heard : public cmn::TextButtonsGroup::Listener
    {
        void groupButtonClicked (int key) override { keys.add (key); }
        juce::Array<int> keys;
    } heard;

    auto group = std::make_unique<cmn::TextButtonsGroup> (false);
    group->addButton (1, "Editor", {});
    group->addButton (2, "Online", {});
    // Key 2 is taken, so this call adds nothing and the count stays at two.
    group->addButton (2, "Again", {});
    EXPECT_EQ (group->getNumButtons(), 2);
    group->addListener (&heard);

    group->findButton (2)->triggerClick();
    test::pumpMessages (20);
    EXPECT_EQ (heard.keys, juce::Array<int> ({ 2 }));

    // The click is only posted here. The group is destroyed before the loop runs, so key 1 must
    // never reach the listener and the log keeps just the 2 from before.
    group->findButton (1)->triggerClick();
    group.reset(); // the view went away with the click
    test::pumpMessages (20);
    EXPECT_EQ (heard.keys, juce::Array<int> ({ 2 }));
}

TEST (SlidingPanel, SlidesToAPickedPageInItsTimeWithoutHoldingTheMessageThread)
{
    cmn::SlidingPanelComponent panel;
    panel.setSize (400, 300);
    panel.addPage ("one", new juce::Component(), true, -1);
    panel.addPage ("two", new juce::Component(), true, -1);

    // Page 0 is shown already, so the strip must not start to move.
    panel.setCurrentPageIndex (0, true);
    EXPECT_EQ (panel.getStrip().getX(), 0) << "the page already shown changes nothing";

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto last = started, longest = 0.0;
    auto steps = 0, x = 0;
    panel.getDot (1)->triggerClick();

    // The second page lies one panel width to the right, so the slide ends with the strip at -400.
    // The five-second limit keeps a stuck slide from hanging the test.
    while (panel.getStrip().getX() != -400 && juce::Time::getMillisecondCounterHiRes() - started < 5000)
    {
        // Short turns let the test see the positions in between; a slide that blocked the loop
        // would show up as one long turn.
        test::pumpMessages (1);
        const auto t = juce::Time::getMillisecondCounterHiRes();
        longest = juce::jmax (longest, t - last);
        last = t;

        // Counts changes of position, not turns of the loop, so idle turns do not add steps.
        if (panel.getStrip().getX() != x)
            x = panel.getStrip().getX(), ++steps;
    }

    const auto took = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_EQ (panel.getStrip().getX(), -400);
    EXPECT_TRUE (panel.wasPageUserPicked());
    EXPECT_GE (took, 550.0);
    // A jump straight to the end would count as a single step. The longest turn is only printed,
    // since no limit is checked for it.
    EXPECT_GT (steps, 5);
    std::cout << "sliding panel: " << took << " ms, " << steps << " steps, longest message-loop turn " << longest
              << " ms\n";
}

TEST (ToolbarItems, AddersNoViewUsesGiveTheirItemsTheTooltipAndTheSizeOfTheirKind)
{
    cmn::AppToolbar toolbar;
    // Wide enough for all the items below; on a shorter strip some would move under More and fail
    // the visibility check.
    toolbar.setSize (2000, toolbar.getHeight());
    const auto& lf = cmn::AppBase::getLookAndFeel();
    const auto h = juce::roundToInt (1.7f * (float)cmn::AppBase::getFontHeightUnit());
    const auto w = lf.defaultFont.getStringWidth ("W");
    // Square items are one pixel less than the toolbar's thickness.
    const auto square = toolbar.getThickness() - 1;
    const auto wide = juce::roundToInt (1.8f * (float)cmn::AppBase::getFontHeightUnit());

    // One row for each adder: the item it returned and the size, tooltip and keyboard focus
    // expected of it.
    struct Case
    {
        const char* what;
        juce::Component* item;
        juce::Rectangle<int> size;
        const char* tooltip;
        bool wantsFocus;
    };

    // The 6 is a length in widths of "W", the 1 the index chosen at first, and the last argument
    // makes the text editable, which is also what gives the box keyboard focus.
    auto* box = toolbar.addComboBox ("Cells", 6, { "A", "B", "C" }, 1, true);
    auto* fixedBox = toolbar.addComboBox ("Fixed", 3, { "A" }, 0, false);
    auto* volume = toolbar.addVolumeSlider ("Volume");

    // The adders run while this table is built, in row order. The wide button's length is its
    // height times 2.5, so a height of 36 would give 90.
    const Case cases[]{
        { "square", toolbar.addSquareComponent (new juce::Label(), "Square"), { square, square }, "Square", false },
        { "on/off", toolbar.addOnOffImageButton ("Mute", 3, true), { square, square }, "Mute", false },
        { "wide",
          toolbar.addWideImageButton ("Wide", 4, juce::Button::ConnectedOnLeft, 2.5f),
          { juce::roundToInt ((float)wide * 2.5f), wide },
          "Wide",
          false },
        { "switch",
          toolbar.addSwitchButton ("Loop", "Loop"),
          { lf.defaultFont.getStringWidth ("Loop") + 2 * h, h },
          "Loop",
          false },
        { "combo", box, { 6 * w, h }, "Cells", true },
        { "fixed combo", fixedBox, { 3 * w, h }, "Fixed", false },
        { "text", toolbar.addTextEditor ("Name", 10, "Warm"), { 10 * w, h }, "", true },
        { "volume", volume, { 8 * w, h }, "Volume", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (c.item, nullptr);
        EXPECT_EQ (c.item->getLocalBounds(), c.size);
        EXPECT_EQ (c.item->getWantsKeyboardFocus(), c.wantsFocus);
        EXPECT_TRUE (c.item->isVisible());
        EXPECT_EQ (c.item->getParentComponent(), &toolbar);

        // The text editor's row has an empty tooltip, which here means that none is checked.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c.item); client != nullptr && *c.tooltip != 0)
            EXPECT_EQ (client->getTooltip(), c.tooltip);
    }

    EXPECT_EQ (box->getNumItems(), 3);
    EXPECT_EQ (box->getText(), "B") << "item 1 is the second choice";
    EXPECT_TRUE (box->isTextEditable());
    EXPECT_DOUBLE_EQ (volume->getMinimum(), -40.0);
    EXPECT_DOUBLE_EQ (volume->getMaximum(), 40.0);
    EXPECT_DOUBLE_EQ (volume->getInterval(), 0.1);
    EXPECT_EQ (volume->getTextFromValue (1.5), "1.5 dB");

    // A toggle starts 100 wide and the look-and-feel widens it to its text.
    auto* toggle = toolbar.addToggleButton ("Bypass", "Bypass every effect of the patch");
    EXPECT_EQ (toggle->getHeight(), h);
    EXPECT_GE (toggle->getWidth(), 100);
}

TEST (ToolbarItems, InsertsRemovesAndClearsItsItemsAndFindsTheNextVisibleOne)
{
    cmn::AppToolbar toolbar;
    toolbar.setSize (2000, toolbar.getHeight());
    auto* a = toolbar.addComponent (new juce::Component(), 40, "");
    auto* b = toolbar.addComponent (new juce::Component(), 40, "");
    auto* c = toolbar.addComponent (new juce::Component(), 40, "");
    // The second argument is the limit: 10 keeps the space, while 0 on the next one leaves it out
    // with no width.
    auto* fixed = toolbar.addFixedSpace (10, 10);
    auto* unlimited = toolbar.addFixedSpace (10, 0);

    juce::Component::SafePointer<juce::Component> inserted (new juce::Component());
    inserted->setSize (33, 21);
    EXPECT_EQ (toolbar.insertComponent (inserted, "", 1), inserted.getComponent());
    EXPECT_EQ (toolbar.getItem (1), inserted.getComponent());
    EXPECT_EQ (inserted->getHeight(), 21) << "an inserted item keeps its size";
    EXPECT_EQ (toolbar.getItem (99), nullptr);
    // Five items were added and one inserted. Left-out spaces still count.
    EXPECT_EQ (toolbar.getNumItems(), 6);
    EXPECT_EQ (fixed->getWidth(), 10) << "a fixed space is as long as asked";
    EXPECT_EQ (unlimited->getWidth(), 0) << "without a least length the space is left out";

    b->setVisible (false);
    // The order is now a, inserted, b, c, fixed, unlimited. The search starts beside the given
    // index and skips the hidden b: from 1 forwards it reaches c at 3, and from 3 backwards the
    // inserted item at 1.
    EXPECT_EQ (toolbar.findNextVisibleItem (1, 1), c);
    EXPECT_EQ (toolbar.findNextVisibleItem (3, -1), inserted.getComponent());
    EXPECT_EQ (toolbar.findNextVisibleItem (5, 1), nullptr) << "past the end";

    toolbar.removeItem (inserted);
    EXPECT_EQ (inserted.getComponent(), nullptr) << "a removed item is deleted";
    EXPECT_EQ (toolbar.getNumItems(), 5);
    // b moves back from index 2 to 1 once the item before it is gone.
    EXPECT_EQ (toolbar.getItem (1), b);

    // This one lives on the stack, so the toolbar must neither remove nor delete it.
    juce::Component stranger;
    toolbar.removeItem (&stranger);
    EXPECT_EQ (toolbar.getNumItems(), 5) << "a component that is not an item changes nothing";

    juce::Component::SafePointer<juce::Component> first (a);
    toolbar.clear();
    EXPECT_EQ (toolbar.getNumItems(), 0);
    EXPECT_EQ (first.getComponent(), nullptr);
}
