/*
 * Checks the docking bars at the left, right and bottom of the patch editor: their fixed
 * thickness, the settings they keep, their tabs and pages, and who owns what they show. The
 * fixture puts a host component on the desktop and clears the stored settings; a test then builds
 * a bar in that host, docks it, which reads and writes its state and tab, and lays it out before
 * looking at bounds, clicks or pixels. Commands sent by a bar end in a recorder that acts as the
 * client component. Sides are given as numbers: 0 is left, 1 is right and 3 is bottom.
 */
#include "common/ui/StandardLookAndFeel.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/patch_editor/KivBottomSideBar.h"
#include "editor/patch_editor/KivEffectsListEditor.h"
#include "editor/patch_editor/KivLeftSideBar.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_editor/KivRightSideBar.h"
#include "tests/app/TestApp.h"
#include "tests/devices/ClassicCatalogueFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

/** Stands in for the client window and records the commands that reach it. */
class CommandRecorder
    : public juce::Component
    , public juce::ApplicationCommandTarget
{
public:
    // Null ends the chain of command targets here, so a command not handled by the recorder goes
    // no further along it.
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (10001); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        // The flags are 0, so the command is not marked as disabled and can be invoked.
        info.setInfo ("Online", {}, "View", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        // Repeated commands are kept, so a test can tell one invocation from two. Returning true
        // reports the command as handled.
        performed.add (info.commandID);
        return true;
    }

    juce::Array<juce::CommandID> performed;
};

// A minimal device with ten cells, enough for a patch list to show rows. It is also used as the
// device that has no effect catalogue.
class PatchCells : public dori::KivDevice
{
public:
    PatchCells()
        : dori::KivDevice (nullptr, "Side bar pedal", 0x58)
    {
    }

    int getCellCount() const override { return 10; }
};

/** A component of one colour, to tell a holder's content from the holder. */
class Swatch : public juce::Component
{
public:
    // Without this the component would refuse the focus, and the test could not see the holder
    // pass its own focus on.
    Swatch() { setWantsKeyboardFocus (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::royalblue); }
};

class EditorSideBars : public test::ClassicCatalogueFixture
{
protected:
    void SetUp() override
    {
        ClassicCatalogueFixture::SetUp();
        // The derived colours are worked out before the look becomes the default, so components
        // built afterwards find them ready.
        standard.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&standard);
        settings = app.getSettings();

        // The settings file outlives a test: every test starts from nothing stored.
        for (const auto* key : { "left.sidebar", "right.sidebar", "bottom.sidebar" })
            for (const auto* suffix : { ".state", ".tab", ".thickness" })
                settings->removeValue (juce::String (key) + suffix);

        app.setClientComponent (&recorder);

        host.setBounds (40, 40, 1000, 640);
        // The host needs a window of its own: isShowing(), clicks sent through the peer and
        // keyboard focus all depend on one.
        host.addToDesktop (0);
        host.setVisible (true);
    }

    void TearDown() override
    {
        app.setClientComponent (nullptr);
        host.removeFromDesktop();
        // The default look is kept as a plain pointer to a member of this fixture, so it is unset
        // before that member is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        ClassicCatalogueFixture::TearDown();
    }

    std::shared_ptr<dori::KivPresetListEditor> makePatchList()
    {
        // The list is shared, because a bar takes it as a shared_ptr while a test may keep its own
        // reference. It is initialised before any bar gets it.
        auto list = std::make_shared<dori::KivPresetListEditor> (nullptr, nullptr, &cells);
        list->initialize();
        return list;
    }

    /** Docks the bar the way its host does: without a drag edge, state and tab from the settings. */
    template<class Bar>
    static Bar& dock (Bar& bar, int side)
    {
        bar.dock (side, false, 0);
        return bar;
    }

    /** Lays the bar out in the host as the host does. */
    void layOut (cmn::BaseDockingPanel& bar)
    {
        // layoutIn works on a local copy of the host's area, so each call starts from the full
        // bounds. The short pump lets messages posted by the layout run before a test looks at the
        // result.
        auto area = host.getLocalBounds();
        bar.layoutIn (area, bar.getThickness());
        test::pumpMessages (30);
    }

    test::TestApp app;
    CommandRecorder recorder;
    cmn::StandardLookAndFeel standard;
    juce::PropertiesFile* settings = nullptr;
    juce::Component host;
    PatchCells cells;
};

struct ThicknessCase
{
    const char* key;
    int side;
    // A function instead of a number, because the value comes from font units that are read when
    // it is called.
    std::function<int()> expected;
};

int leftThickness()
{
    // Nine tab strips, or the width of both tab names (28 characters) when wider.
    return juce::jmax (9 * cmn::BaseDockingPanel::getTabStripThickness(),
                       juce::roundToInt (28.0f * (float)cmn::AppBase::getCharWidthUnit()));
}

} // namespace

//==============================================================================
TEST_F (EditorSideBars, HaveOneFixedThicknessThatNoStoredOrSetValueChanges)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    const ThicknessCase cases[] = {
        { "left.sidebar", 0, leftThickness },
        { "right.sidebar", 1, [] { return juce::roundToInt (16.0f * (float)cmn::AppBase::getCharWidthUnit()); } },
        { "bottom.sidebar", 3, [] { return 15 * cmn::AppBase::getFontHeightUnit(); } },
    };

    EXPECT_EQ (cmn::AppBase::getFontHeightUnit(), 16);
    // The bottom bar is 15 font heights of 16, which makes 240.
    EXPECT_EQ (cases[2].expected(), 240);
    // 252 is 9 times 28: nine strips of 28, or 28 characters at a unit of 9. The larger of the two
    // widths wins, so this is only a lower bound.
    EXPECT_GE (cases[0].expected(), 252);

    for (const auto& c : cases)
    {
        // The stored values lie on both sides of the fixed one: for the bottom bar 3 is below 240
        // and 999 above it.
        for (const auto stored : { 3, 999 })
        {
            // The value is stored before the bar is built, so both its constructor and dock() have
            // the chance to pick it up.
            settings->setValue (juce::String (c.key) + ".thickness", stored);
            std::unique_ptr<cmn::BaseDockingPanel> bar;

            if (c.side == 0)
                bar = std::make_unique<dori::KivLeftSideBar> (&host, makePatchList());
            else if (c.side == 1)
                bar = std::make_unique<dori::KivRightSideBar> (&host, nullptr, &z1ed);
            else
                bar = std::make_unique<dori::KivBottomSideBar> (&host);

            bar->dock (c.side, false, 0);
            layOut (*bar);

            const auto fixed = c.expected();
            EXPECT_EQ (bar->getExpandedThickness(), fixed) << c.key << " stored " << stored;
            // Left and right bars are measured across their width, the bottom bar by its height.
            EXPECT_EQ (c.side < 2 ? bar->getWidth() : bar->getHeight(), fixed) << c.key;

            // Both directions are tried, so neither a minimum nor a maximum alone would pass: for
            // the bottom bar 290 and 190 must both leave 240.
            bar->setThickness (fixed + 50);
            EXPECT_EQ (bar->getExpandedThickness(), fixed) << c.key;
            bar->setThickness (fixed - 50);
            EXPECT_EQ (bar->getExpandedThickness(), fixed) << c.key;

            // The stored value is left as it was found.
            EXPECT_EQ (settings->getIntValue (juce::String (c.key) + ".thickness"), stored) << c.key;
        }
    }
}

TEST_F (EditorSideBars, KeepTheirStateAndTabUnderTheirOwnKeys)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");

    {
        SCOPED_TRACE ("nothing stored: open on the first tab");
        dori::KivLeftSideBar left (&host, makePatchList());
        dori::KivRightSideBar right (&host, nullptr, &z1ed);
        dori::KivBottomSideBar bottom (&host);

        // The casts give the three bars one common pointer type, without which the braced list
        // would not compile. The side is then found by comparing addresses.
        for (auto* bar :
             { (cmn::BaseDockingPanel*)&left, (cmn::BaseDockingPanel*)&right, (cmn::BaseDockingPanel*)&bottom })
            bar->dock (bar == &left ? 0 : bar == &right ? 1 : 3, false, 0);

        for (const auto* key : { "left.sidebar", "right.sidebar", "bottom.sidebar" })
        {
            EXPECT_EQ (settings->getIntValue (juce::String (key) + ".state"), 1) << key;
            // A missing key would read as the given default. With -7 as the default, a 0 proves
            // that the first tab was really written.
            EXPECT_EQ (settings->getIntValue (juce::String (key) + ".tab", -7), 0) << key;
        }

        EXPECT_EQ (left.getState(), 1);
        EXPECT_EQ (left.getCurrentTabIndex(), 0);

        // Collapsing stores state 3 and tab -1, meaning no current tab, under the right bar's keys
        // only; the other two bars must keep state 1.
        right.collapse();
        EXPECT_EQ (settings->getIntValue ("right.sidebar.state"), 3);
        EXPECT_EQ (settings->getIntValue ("right.sidebar.tab"), -1);
        EXPECT_EQ (settings->getIntValue ("left.sidebar.state"), 1);
        EXPECT_EQ (settings->getIntValue ("bottom.sidebar.state"), 1);
    }

    {
        SCOPED_TRACE ("a collapsed bar comes back collapsed");
        // This is a new object, the earlier bars being gone, so state 3 can only come from the
        // settings.
        dori::KivRightSideBar right (&host, nullptr, &z1ed);
        right.dock (1, false, 0);
        EXPECT_EQ (right.getState(), 3);

        // Tab -1 is stored at this point, so expanding has to choose a tab again and store it: the
        // first one.
        right.expand();
        EXPECT_EQ (right.getState(), 1);
        EXPECT_EQ (settings->getIntValue ("right.sidebar.state"), 1);
        EXPECT_EQ (settings->getIntValue ("right.sidebar.tab"), 0);
    }
}

//==============================================================================
TEST_F (EditorSideBars, LeftBarShowsThePatchListAndAnOnlineTabWithoutAPage)
{
    auto list = makePatchList();
    // Watches the component without owning it, and turns null if the bar deletes the list despite
    // the reference held here.
    juce::Component::SafePointer<dori::KivPresetListEditor> listAlive (list.get());

    {
        dori::KivLeftSideBar left (&host, list);
        dock (left, 0);
        layOut (left);

        auto* pages = left.getPages();
        ASSERT_NE (pages, nullptr);
        // The second name is the tab's internal one; the button shows its own text, which is
        // checked below.
        EXPECT_EQ (pages->getTabNames(), juce::StringArray ({ "Device patches", "online_btn" }));
        EXPECT_EQ (pages->getPage (0), list.get());
        EXPECT_EQ (pages->getPage (1), nullptr);
        EXPECT_EQ (pages->getCurrentPage(), list.get());
        EXPECT_TRUE (list->isShowing());

        auto* online = dynamic_cast<dori::KivLeftSideBar::OnlinePresetsButton*> (pages->getTabStrip().getTabButton (1));
        ASSERT_NE (online, nullptr);
        EXPECT_EQ (online->getButtonText(), "Online patches");
        EXPECT_EQ (online->getTooltip(), "Online patches browser");
        EXPECT_FALSE (online->getWantsKeyboardFocus());

        auto* patches = pages->getTabStrip().getTabButton (0);
        ASSERT_NE (patches, nullptr);
        // The cast fails for the first tab, which shows that the special button class is used for
        // the online tab alone.
        EXPECT_EQ (dynamic_cast<dori::KivLeftSideBar::OnlinePresetsButton*> (patches), nullptr);
        EXPECT_EQ (patches->getButtonText(), "Device patches");
    }

    // The editor view shares the list with the bar: the bar leaves it alive.
    EXPECT_NE (listAlive.getComponent(), nullptr);
}

TEST_F (EditorSideBars, OnlineTabPostsTheOnlineCommandAndNeverBecomesTheCurrentTab)
{
    dori::KivLeftSideBar left (&host, makePatchList());
    dock (left, 0);
    layOut (left);

    auto* online = left.getPages()->getTabStrip().getTabButton (1);
    ASSERT_NE (online, nullptr);
    ASSERT_TRUE (online->isShowing());

    ASSERT_TRUE (test::PeerInput::click (*online));
    // The command is posted, not performed inside the click, so messages must run until it
    // arrives, for 3000 ms at the most.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return recorder.performed.contains (10001); }, 3000));
    // The extra pause gives a second, unwanted command time to arrive before the exact comparison
    // below.
    test::pumpMessages (100);
    EXPECT_EQ (recorder.performed, juce::Array<juce::CommandID> ({ 10001 }));
    EXPECT_EQ (left.getCurrentTabIndex(), 0);
    EXPECT_EQ (left.getState(), 1);
    EXPECT_EQ (settings->getIntValue ("left.sidebar.tab"), 0);
    EXPECT_FALSE (online->getToggleState());

    // Collapsed, the bar stays collapsed: the click does not open it on the online tab.
    left.setState (3, false, true);
    // The collapsed bar is laid out anew, so that the tab button has its new position before it is
    // clicked.
    layOut (left);
    // Without clearing, the command left from the first click would satisfy the wait below at
    // once.
    recorder.performed.clear();
    ASSERT_TRUE (online->isShowing());
    ASSERT_TRUE (test::PeerInput::click (*online));
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return recorder.performed.contains (10001); }, 3000));
    EXPECT_EQ (left.getState(), 3);
    EXPECT_EQ (left.getCurrentTabIndex(), -1);
    EXPECT_EQ (settings->getIntValue ("left.sidebar.tab"), -1);
}

//==============================================================================
TEST_F (EditorSideBars, RightBarOwnsTheDevicesEffectsPageAndSetsRanksThroughIt)
{
    Pedal<dori::DoriZ1ed> z1ed ("1.21");
    auto& catalogue = *z1ed.getEffectFactory();
    juce::Component::SafePointer<dori::KivEffectsListEditor> pageAlive;

    {
        dori::KivRightSideBar right (&host, nullptr, &z1ed);
        // The page exists as soon as the bar is built, before it is docked or laid out.
        auto* page = right.getEffectsPage();
        ASSERT_NE (page, nullptr);
        pageAlive = page;
        EXPECT_EQ (page->getEffectFactory(), z1ed.getEffectFactory());

        dock (right, 1);
        layOut (right);

        EXPECT_EQ (right.getPages()->getTabNames(), juce::StringArray ({ "Device effects" }));
        EXPECT_EQ (right.getPages()->getPage (0), page);
        EXPECT_TRUE (page->isShowing());

        juce::Array<int> visible;
        catalogue.getVisibleEffectIds (visible);
        // Guards the next comparison, which would also hold if both counts were zero.
        EXPECT_GT (visible.size(), 0);
        EXPECT_EQ (page->getEffectCount(), visible.size());

        EXPECT_EQ (catalogue.getRank (comp), 0);
        // The rank is set through the bar and read from the catalogue, so this covers the whole
        // way from bar to page to factory.
        right.setEffectRank (comp, 7);
        EXPECT_EQ (catalogue.getRank (comp), 7);
        right.setEffectRank (comp, 0);
        EXPECT_EQ (catalogue.getRank (comp), 0);

        // Ids the catalogue lacks change nothing.
        right.setEffectRank (0x7777, 5);
        EXPECT_EQ (catalogue.getRank (0x7777), 0);

        // The picture is written out for viewing; nothing is asserted about it.
        const auto image = test::snapshotOf (right);
        test::writeSnapshot (image, "right-side-bar");
    }

    // The bar is gone at the end of the block and must have taken its page with it.
    EXPECT_EQ (pageAlive.getComponent(), nullptr);
}

TEST_F (EditorSideBars, EffectsPageOfADeviceWithoutCatalogueCountsNoEffectsAndTakesNoRank)
{
    dori::KivEffectsListEditor page (nullptr, &cells);
    EXPECT_EQ (page.getTitle(), "Device effects");
    EXPECT_EQ (page.getEffectFactory(), nullptr);
    EXPECT_EQ (page.getEffectCount(), 0);
    EXPECT_FALSE (page.setEffectRank (1, 3));

    dori::KivEffectsListEditor noDevice (nullptr, nullptr);
    EXPECT_EQ (noDevice.getEffectCount(), 0);
}

//==============================================================================
TEST_F (EditorSideBars, BottomBarsParametersPageIsKhakiOnlyWhileItHasNoContent)
{
    juce::Component::SafePointer<juce::Component> holderAlive;
    // Declared outside the block so that they outlive the bar, which only borrows them as content.
    Swatch first, second;

    {
        dori::KivBottomSideBar bottom (&host);
        dock (bottom, 3);
        layOut (bottom);

        EXPECT_EQ (bottom.getPages()->getTabNames(), juce::StringArray ({ "Parameters" }));
        auto* holder = dynamic_cast<dori::KivBottomSideBar::ContentHolder*> (bottom.getPages()->getPage (0));
        ASSERT_NE (holder, nullptr);
        holderAlive = holder;
        EXPECT_TRUE (holder->isOpaque());
        EXPECT_TRUE (holder->getWantsKeyboardFocus());
        // An empty holder would have no centre pixel to sample, so the test stops here if the
        // layout failed.
        ASSERT_FALSE (holder->getLocalBounds().isEmpty());

        const auto centre = holder->getLocalBounds().getCentre();
        EXPECT_EQ (test::snapshotOf (*holder).getPixelAt (centre.x, centre.y), juce::Colours::khaki);
        EXPECT_EQ (juce::Colours::khaki, juce::Colour (0xFFF0E68C));

        bottom.setContent (&first);
        EXPECT_EQ (holder->getContent(), &first);
        EXPECT_EQ (first.getParentComponent(), holder);
        EXPECT_TRUE (first.isVisible());
        EXPECT_EQ (first.getBounds(), holder->getLocalBounds());

        // With content the holder paints nothing of its own.
        juce::Image own (juce::Image::ARGB, holder->getWidth(), holder->getHeight(), true, juce::SoftwareImageType());
        {
            // Only the holder's own paint() is called, on a cleared image and without its
            // children. The context closes with the block, before the pixels are read.
            juce::Graphics g (own);
            holder->paint (g);
        }
        EXPECT_EQ (own.getPixelAt (centre.x, centre.y).getAlpha(), 0);
        // A snapshot includes the children, so the same point now shows the content's colour.
        EXPECT_EQ (test::snapshotOf (*holder).getPixelAt (centre.x, centre.y), juce::Colours::royalblue);

        // The content follows the holder's size and takes the focus the holder is given.
        holder->setSize (holder->getWidth() - 20, holder->getHeight() - 10);
        EXPECT_EQ (first.getBounds(), holder->getLocalBounds());
        // (The bar gave the page the focus when it opened, before it had content.)
        holder->giveAwayKeyboardFocus();
        holder->grabKeyboardFocus();
        // With false the check is for the content itself, not for one of its children.
        EXPECT_TRUE (first.hasKeyboardFocus (false));

        // Setting other content first detaches the old one, which stays alive as a component
        // without a parent.
        bottom.setContent (&second);
        EXPECT_EQ (first.getParentComponent(), nullptr);
        EXPECT_EQ (second.getParentComponent(), holder);

        bottom.setContent (nullptr);
        EXPECT_EQ (second.getParentComponent(), nullptr);
        EXPECT_EQ (holder->getContent(), nullptr);
        // The centre was measured before the holder shrank by 20 by 10. It still lies inside as
        // long as the holder was more than 40 wide and 20 high.
        EXPECT_EQ (test::snapshotOf (*holder).getPixelAt (centre.x, centre.y), juce::Colours::khaki);
    }

    // The holder was the bar's; the contents were not.
    EXPECT_EQ (holderAlive.getComponent(), nullptr);
}
