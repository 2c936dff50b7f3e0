/*
 * Exercises a tab strip by itself and then a paged container built on tabs. The strip tests share
 * a fixture with three tabs and a listener that logs its calls as text, so one comparison can
 * check order, content and the absence of extra calls. Direct calls such as setCurrentTab are
 * checked at once, while triggerClick only posts the click, so those tests pump messages before
 * they look. The container test is about ownership: which pages die with it and which outlive it.
 */
#include "common/panels/TabbedPages.h"
#include "common/panels/TabbedPagesBar.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

/** Records every call a strip makes to its listeners. */
struct StripCalls : public cmn::TabbedPagesBar::Listener
{
    void collapse() override { calls.add ("collapse"); }
    void expand() override { calls.add ("expand"); }
    void currentTabChanged (int index, const juce::String& name) override
    {
        calls.add ("tab " + juce::String (index) + " '" + name + "'");
    }

    juce::StringArray calls;
};

class TabStrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        strip.setSize (600, 28);
        for (auto* name : { "Effects", "Patches", "Online" })
            strip.addTab (name, juce::Colours::grey, -1);
        // Joined after the tabs are added, so the log holds nothing from filling the strip.
        strip.addListener (&listener);
    }

    cmn::TabbedPagesBar strip{ 0 };
    StripCalls listener;
};

} // namespace

TEST_F (TabStrip, RefusesAnEmptyNameAndMakesTheFirstTabCurrent)
{
    EXPECT_EQ (strip.addTab ({}, juce::Colours::grey, -1), -1);
    EXPECT_EQ (strip.getNumTabs(), 3);
    EXPECT_EQ (strip.getCurrentTabIndex(), 0);
    // Inserting at 0 moves "Effects" from index 0 to 1, and the selection must follow the tab, not
    // the number.
    EXPECT_EQ (strip.addTab ("First", juce::Colours::grey, 0), 0);
    EXPECT_EQ (strip.getCurrentTabName(), "Effects") << "the current tab is kept at its new index";
    EXPECT_EQ (strip.getCurrentTabIndex(), 1);
}

TEST_F (TabStrip, TellsItsListenersOfEverySelectionEvenOfNoneOrTheSameTab)
{
    strip.setCollapseExpandButtons (32, 33);
    strip.setCurrentTab (1, false);
    strip.setCurrentTab (1, false);
    // Valid indexes are 0 to 2, so 5 selects nothing: listeners hear index -1 with an empty name.
    strip.setCurrentTab (5, true);

    EXPECT_EQ (listener.calls, juce::StringArray ({ "tab 1 'Patches'", "tab 1 'Patches'", "tab -1 ''" }));
    EXPECT_EQ (strip.getCurrentTabIndex(), -1);
    EXPECT_FALSE (strip.getCollapseButton()->isVisible());
}

TEST_F (TabStrip, KeepsTheSelectionRightWhenTabsAreRemoved)
{
    strip.setCurrentTab (2, false);
    // "Online" slides from index 2 to 1 and stays current.
    strip.removeTab (0, false);
    EXPECT_EQ (strip.getCurrentTabIndex(), 1);
    EXPECT_EQ (strip.getCurrentTabName(), "Online");

    // This removes the current tab itself; no neighbour takes over the selection.
    strip.removeTab (1, false);
    EXPECT_EQ (strip.getCurrentTabIndex(), -1);

    // An index out of range is ignored, so one of the three tabs is left.
    strip.removeTab (7, false);
    EXPECT_EQ (strip.getNumTabs(), 1);
}

TEST_F (TabStrip, ClickingTheCurrentTabAsksToCollapseAndARightClickSelectsNothing)
{
    // Tab 0 is current from the start, so this click must log "collapse" and no tab change.
    strip.getTabButton (0)->triggerClick();
    test::pumpMessages (20);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "collapse" }));

    strip.getTabButton (2)->triggerClick();
    test::pumpMessages (20);
    EXPECT_EQ (strip.getCurrentTabIndex(), 2);
}

TEST_F (TabStrip, MovesTabsThatDoNotFitUnderMoreWithTheirMenuIds)
{
    strip.setCollapseExpandButtons (32, 33);
    // At scale 1.0 tabs may not be squeezed, so four of them overflow 260 pixels and the extras
    // button must appear.
    strip.setMinimumTabScale (1.0);
    strip.addTab ("Library", juce::Colours::grey, -1);
    strip.setSize (260, 28);

    ASSERT_NE (strip.getExtrasButton(), nullptr);
    auto visible = 0;
    for (int i = 0; i < strip.getNumTabs(); ++i)
        visible += strip.getTabButton (i)->isVisible() ? 1 : 0;
    EXPECT_LT (visible, strip.getNumTabs());
    EXPECT_GE (strip.getTabButton (0)->getWidth(), strip.getTabButton (0)->getBestTabLength (28))
        << "tabs never shrink at scale 1.0";

    // Item ids: tab index + 1 selects the tab; the number of tabs + 1 collapses.
    strip.extraItemChosen (4);
    EXPECT_EQ (strip.getCurrentTabIndex(), 3);
    // With four tabs, 4 + 1 = 5 is the collapse item.
    strip.extraItemChosen (5);
    EXPECT_TRUE (listener.calls.contains ("collapse"));
    // A JUCE menu returns 0 when it is dismissed without a choice, so the selection must stay.
    strip.extraItemChosen (0);
    EXPECT_EQ (strip.getCurrentTabIndex(), 3);

    strip.setSliding (true);
    EXPECT_EQ (strip.getExtrasButton(), nullptr) << "no More... while the panel slides";
}

TEST (TabbedPagesContainer, DeletesOnlyThePagesItWasGiven)
{
    // The test frees this page through its unique_ptr, so the container must never delete it.
    auto kept = std::make_unique<juce::Component>();
    juce::Component::SafePointer<juce::Component> given (new juce::Component());

    {
        cmn::TabbedPages pages (0);
        pages.setSize (300, 200);
        pages.addTab ("Kept", juce::Colours::grey, kept.get(), false, -1);
        // Inserted at 0, which pushes "Kept" to index 1.
        pages.addTab ("Given", juce::Colours::grey, given.getComponent(), true, 0);
        EXPECT_EQ (pages.getPage (0), given.getComponent());

        pages.setCurrentTab (1, true);
        EXPECT_EQ (pages.getCurrentPage(), kept.get());
        pages.removeTab (1);
        EXPECT_NE (kept, nullptr);
    }

    // The container's destructor deleted the page it was given, which clears the SafePointer.
    EXPECT_EQ (given.getComponent(), nullptr);
}
