/*
 * Docks a small three-page panel into a host window and checks what it stores, when it collapses,
 * what it reports and how it slides. The fixture's dock() creates, docks and lays out a panel;
 * settings written by one panel are read by the next with the same key, which is how storing is
 * tested. In these tests state 1 is what expand() leaves and state 3 what collapse() leaves, the
 * latter with tab -1. State changes show at once, while listener calls, the slide and the collapse
 * on lost focus need the message loop to run.
 */
#include "common/panels/BaseDockingPanel.h"
#include "tests/app/TestApp.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{

// The key is set after the base constructor has finished and is returned by reference, so it has
// to stay a member, and the base can ask for it from docking on but not while it is being
// constructed.
class TestPanel : public cmn::BaseDockingPanel
{
public:
    TestPanel (juce::Component* hostComponent, juce::String prefix)
        : cmn::BaseDockingPanel (hostComponent, true)
        , key (std::move (prefix))
    {
    }

    // Null until createPages has run, then a borrowed pointer to a page. It is a text editor
    // because the focus test needs something inside the panel that accepts the keyboard focus.
    juce::TextEditor* firstPage = nullptr;

protected:
    // The order fixes the tab indices 0 to 2 that the tests use; a stored index of 7 is therefore
    // out of range.
    void createPages() override
    {
        firstPage = new juce::TextEditor();
        addPage ("Effects", firstPage, true, -1);
        addPage ("Patches", new juce::Component(), true, -1);
        addPage ("Online", new juce::Component(), true, -1);
    }

    const juce::String& getSettingsKey() const override { return key; }
    // The tests set 300, which lies within the limits of 100 and 400 and differs from this
    // default, so a panel that failed to restore its thickness would show.
    int getDefaultThickness() const override { return 240; }
    int getMinimumThickness() const override { return 100; }
    int getMaximumThickness() const override { return 400; }

private:
    juce::String key;
};

struct PanelEvents : public cmn::BaseDockingPanel::Listener
{
    void dockingPanelBoundsChanging (cmn::BaseDockingPanel*, const juce::Rectangle<int>&, bool) override {}
    void dockingPanelTabChanged (cmn::BaseDockingPanel*, int tab) override { events.add ("tab " + juce::String (tab)); }
    void dockingPanelStateChanged (cmn::BaseDockingPanel*, int state) override
    {
        events.add ("state " + juce::String (state));
    }

    // Tab and state events share one list so that their order relative to each other can be
    // compared as well.
    juce::StringArray events;
};

class DockingPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = app.getSettings();
        host.setBounds (50, 50, 900, 600);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    // Returns a panel whose stored values are already applied: the tests read state and tab right
    // after it, without pumping. The panel refers to the host, and as a local of the test it is
    // gone before the fixture's host.
    std::unique_ptr<TestPanel> dock (const juce::String& prefix, int side = 0, bool resizable = false)
    {
        auto panel = std::make_unique<TestPanel> (&host, prefix);
        panel->dock (side, resizable, 0);
        auto area = host.getLocalBounds();
        panel->layoutIn (area, panel->getThickness());
        return panel;
    }

    // Declared first and so destroyed last; the settings pointer below is borrowed from it.
    test::TestApp app;
    juce::PropertiesFile* settings = nullptr;
    juce::Component host;
};

struct StoredCase
{
    int storedState, storedTab;
    int expectedState, expectedTab;
};

class DockingPanelRestores
    : public DockingPanel
    , public ::testing::WithParamInterface<StoredCase>
{
};

} // namespace

TEST_P (DockingPanelRestores, StateAndTabFromTheSettings)
{
    const auto& c = GetParam();
    // Both values have to be in the settings before dock() runs, since that is when the panel
    // reads them.
    settings->setValue ("left.sidebar.state", c.storedState);
    settings->setValue ("left.sidebar.tab", c.storedTab);

    auto panel = dock ("left.sidebar");
    EXPECT_EQ (panel->getState(), c.expectedState);
    EXPECT_EQ (panel->getCurrentTabIndex(), c.expectedTab);
}

// A collapsed panel may have no tab, so 3 with -1 stays as it is, but an expanded one needs a
// page: with state 1, both the missing tab -1 and the nonexistent tab 7 become 0. The unknown
// state 5 comes back as 0 and keeps its valid tab.
INSTANTIATE_TEST_SUITE_P (DockingPanel, DockingPanelRestores,
                          ::testing::Values (StoredCase{ 0, 1, 1, 1 }, // 0 falls back to the default state
                                             StoredCase{ 3, -1, 3, -1 }, StoredCase{ 1, -1, 1, 0 },
                                             StoredCase{ 1, 7, 1, 0 }, StoredCase{ 2, 2, 2, 2 },
                                             StoredCase{ 5, 0, 0, 0 }));

TEST_F (DockingPanel, KeepsStateTabAndThicknessUnderEachOfTheThreePrefixes)
{
    const juce::StringArray prefixes{ "left.sidebar", "right.sidebar", "bottom.sidebar" };
    // Paired with the prefixes by index: 0 goes with left, 1 with right and 3 with bottom.
    const int sides[] = { 0, 1, 3 };

    for (int i = 0; i < 3; ++i)
    {
        auto panel = dock (prefixes[i], sides[i], true);
        panel->setCurrentTab (2, true);
        panel->setThickness (300);
        // Calls the handler directly with a made-up event, standing for the end of a resize drag,
        // before the stored thickness is read. The resizer is there because the panel was docked
        // as resizable.
        panel->getResizer()->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(),
                                        {},
                                        {},
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        panel->getResizer(),
                                        panel->getResizer(),
                                        juce::Time(),
                                        {},
                                        juce::Time(),
                                        1,
                                        false });
        EXPECT_EQ (settings->getIntValue (prefixes[i] + ".tab"), 2);
        EXPECT_EQ (settings->getIntValue (prefixes[i] + ".thickness"), 300);

        // Collapsing overwrites the stored tab 2 with -1. That is why the panels of the second
        // loop come back without a tab and expand to tab 0 instead of 2.
        panel->collapse();
        EXPECT_EQ (settings->getIntValue (prefixes[i] + ".state"), 3);
        EXPECT_EQ (settings->getIntValue (prefixes[i] + ".tab"), -1);
    }

    // The panels of the first loop are deleted by now, so these new ones can know the values only
    // from the settings.
    for (int i = 0; i < 3; ++i)
    {
        auto panel = dock (prefixes[i], sides[i], true);
        EXPECT_EQ (panel->getState(), 3) << prefixes[i];
        EXPECT_EQ (panel->getCurrentTabIndex(), -1);
        EXPECT_EQ (panel->getExpandedThickness(), 300);

        panel->expand();
        EXPECT_EQ (panel->getState(), 1);
        EXPECT_EQ (panel->getCurrentTabIndex(), 0);
    }
}

TEST_F (DockingPanel, AFloatingPanelCollapsesOnceTheFocusLeavesUnlessAForeignModalIsOpen)
{
    auto panel = dock ("right.sidebar", 1);
    juce::TextEditor elsewhere;
    host.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (400, 10, 100, 24);

    panel->setOverlapMode (true, true);
    // The focus has to be inside the panel first, or there would be nothing for it to leave.
    panel->firstPage->grabKeyboardFocus();

    juce::Component modal;
    modal.setBounds (0, 0, 10, 10);
    modal.addToDesktop (0);
    // Passing false keeps the modal component from taking the focus itself; the focus leaves the
    // panel through the next line.
    modal.enterModalState (false);
    elsewhere.grabKeyboardFocus();
    // Long enough for a collapse to happen if one were due; here nothing may happen.
    test::pumpMessages (600);
    EXPECT_EQ (panel->getState(), 1) << "a dialog that does not hold the panel is open";

    modal.exitModalState (0);
    test::pumpMessages (50);
    elsewhere.grabKeyboardFocus();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return panel->getState() == 3; }, 2000));

    panel->expand();
    // Escape collapses a floating panel within the call, with no message pumped. A docked one,
    // below, must return false so that the key reaches other handlers.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (panel->getState(), 3);

    panel->setOverlapMode (false, false);
    panel->expand();
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "docked: Escape goes on";
}

TEST_F (DockingPanel, PostsItsNotificationsAndNoneOnceDeleted)
{
    auto panel = dock ("left.sidebar");
    // Delivers what docking itself has posted before the listener is added, so that only later
    // events are recorded.
    test::pumpMessages (20);
    PanelEvents events;
    panel->addListener (&events);

    // Setting the state it already has must add nothing: the list compared below holds only the
    // two events of the collapse, the tab before the state.
    panel->setState (panel->getState(), true, true);
    panel->collapse();
    EXPECT_TRUE (events.events.isEmpty()) << "posted, not called at once";
    test::pumpMessages (20);
    EXPECT_EQ (events.events, juce::StringArray ({ "tab -1", "state 3" }));

    events.events.clear();
    panel->expand();
    // The panel is deleted while the notifications of expand() are still waiting, so the pump that
    // follows must not deliver them.
    panel.reset();
    test::pumpMessages (20);
    EXPECT_TRUE (events.events.isEmpty());
}

TEST_F (DockingPanel, SlidesInItsTimeWithoutHoldingTheMessageThread)
{
    auto panel = dock ("left.sidebar");
    juce::Array<double> frames;
    auto last = juce::Time::getMillisecondCounterHiRes();
    const auto started = last;
    auto widthSeen = panel->getWidth();
    auto widths = 0;

    panel->collapse();
    EXPECT_TRUE (panel->isSliding());

    // The time limit ends the loop if the slide never finishes; the check after it then fails
    // instead of the test hanging.
    while (panel->isSliding() && juce::Time::getMillisecondCounterHiRes() - started < 3000)
    {
        test::pumpMessages (1);
        const auto t = juce::Time::getMillisecondCounterHiRes();
        frames.add (t - last);
        last = t;

        // Counts the turns that found a new width, which is a lower bound for the steps taken:
        // several steps within one turn count once.
        if (panel->getWidth() != widthSeen)
        {
            widthSeen = panel->getWidth();
            ++widths;
        }
    }

    const auto took = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_FALSE (panel->isSliding());
    // Collapsed, the panel is still as wide as its tab strip.
    EXPECT_EQ (panel->getWidth(), cmn::BaseDockingPanel::getTabStripThickness());
    EXPECT_GE (took, 90.0);

    auto longest = 0.0;
    for (auto f : frames)
        longest = juce::jmax (longest, f);

    // Steps can only be seen when the loop turned more than once while it slid: on a loaded machine one turn
    // (the first paint, say) can outlast the whole slide, which then rightly ends at its time in one step.
    if (longest < took / 2)
        EXPECT_GT (widths, 1) << "moved in steps, not at once";
    std::cout << "docking slide: " << took << " ms, " << widths << " steps, longest message-loop turn " << longest
              << " ms\n";
}
