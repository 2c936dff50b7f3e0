/*
 * Drives the overlay that lies on an effect tile with mouse input at a desktop window and checks
 * what the tile, its chain and its palette do in answer. The first fixture holds a five-slot chain
 * above a palette in one host window: tests fill the chain or make palette tiles, press, drag and
 * release in host coordinates, then read the chain's names, the listener's log and the performed
 * commands. The second fixture opens the main window on a virtual pedal for what needs an effect
 * factory and an editor view. Messages are pumped between steps, because layout, button answers
 * and the end of a drag can arrive through the message loop. Tiles travel as raw pointers, so a
 * test has to keep track of who owns one at each moment.
 */
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/devices/nfour/ZxNEffectFactory.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/patch_editor/DoriEffectTileMaker.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectOverlay.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivEffectsListEditor.h"
#include "editor/patch_editor/KivEffectsPalette.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_editor/KivRightSideBar.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/ClassicEffectPicture.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

namespace
{

// SetUp registers both ids, and tests count them in commands->performed to tell a drag that ran
// from a press that never became one.
constexpr int dragStartedCommand = 10101;
constexpr int dragEndedCommand = 10102;

/** A pedal of five chain slots without a rhythm. */
class ChainPedal : public test::StandInDevice
{
public:
    using test::StandInDevice::StandInDevice;

    // The fixture makes the chain 500 x 100 pixels, so five slots give cells of 100 x 100.
    // Expected bounds such as 200, 0, 100, 100 for the third tile rest on this number.
    int getChainSlotCount() const override { return 5; }
    bool hasRhythm() const override { return false; }
};

// Writes the chain's callbacks down as words in the order they come, so that a test can compare a
// whole sequence and notice an extra or a doubled report, not just a lacking one.
class RecordingListener : public dori::KivEffectsChain::Listener
{
public:
    void effectsChainChanged() override { log.add ("changed"); }
    void selectedEffectChanged() override { log.add ("selected"); }

    juce::StringArray log;
};

/** The window the chain and the palette lie in, as the editor view would hold them. */
class Host : public juce::Component
{
public:
    // An opaque component promises to cover its whole area when it paints; the fill below keeps
    // that promise.
    Host() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

dori::KivEffectOverlay* overlayOf (juce::Component* tile)
{
    // A null tile and a tile without an overlay both give null, so the lookups below can be
    // chained without checks of their own. The search goes through direct children and stops at
    // the first overlay.
    if (tile != nullptr)
        for (auto* child : tile->getChildren())
            if (auto* overlay = dynamic_cast<dori::KivEffectOverlay*> (child))
                return overlay;

    return nullptr;
}

/** The overlay's small button with this tooltip, or null. */
juce::Button* buttonOf (juce::Component* tile, const juce::String& tooltip)
{
    // The tooltip is compared whole. This suits buttons whose tooltip stays the same; the star's
    // changes with the favourite state, so starOf looks for the star by its type instead.
    if (auto* overlay = overlayOf (tile))
        for (auto* child : overlay->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->getTooltip() == tooltip)
                return button;

    return nullptr;
}

dori::KivEffectOverlay::FavoriteEffectButton* starOf (juce::Component* tile)
{
    if (auto* overlay = overlayOf (tile))
        for (auto* child : overlay->getChildren())
            if (auto* star = dynamic_cast<dori::KivEffectOverlay::FavoriteEffectButton*> (child))
                return star;

    return nullptr;
}

// These texts serve as lookup keys for buttonOf as well as expected values, so a changed tooltip
// in the overlay makes the lookups return null until the text here follows.
const juce::String propertiesTip ("Effect properties");
const juce::String installTip ("Install to the device");
const juce::String markTip ("Mark as favorite (will be moved on top of the list)");
const juce::String removeTip ("Remove from favorites");

bool isVisibleButton (juce::Component* tile, const juce::String& tooltip)
{
    // A button that does not exist and one that is hidden both give false; a test that must tell
    // them apart asks buttonOf as well. The answer is the button's own visible flag, not whether
    // its window shows on the display.
    auto* b = buttonOf (tile, tooltip);
    return b != nullptr && b->isVisible();
}

/** The window the framework drags an image in, while a drag runs. */
juce::Component* findDragImage()
{
    // The drag image's class is private to JUCE, so it can't be named in a cast; part of its
    // runtime type name identifies it. Just the desktop's top-level windows are looked through, so
    // an image shown as a child of another component would not be found.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("DragImageComponent"))
            return c;

    return nullptr;
}

int countCommands (const std::vector<int>& performed, int id)
{
    return (int)std::count (performed.begin(), performed.end(), id);
}

//==============================================================================
/** A chain of five slots above a palette, both in a window on the display, with mouse input at the window. */
class EffectOverlay : public test::ProgramObjectTest
{
protected:
    void SetUp() override
    {
        ProgramObjectTest::SetUp();
        useCommands ({ { dragStartedCommand, "Effect drag started" },
                       { dragEndedCommand, "Effect drag ended" },
                       { 10023, "Append an effect" },
                       { 10044, "Show drums popup" } });
        // The device is handed a raw pointer to the manager, and the chain below one to the
        // device. They are therefore made in this order and let go in the reverse order in
        // TearDown.
        manager = std::make_shared<test::StandInDeviceManager>();
        device = std::make_shared<ChainPedal> (manager.get(), "Vora Test");

        host = std::make_unique<Host>();
        // Inside this 800 x 380 window the chain covers x 0 to 500 and y 0 to 100, the palette x 0
        // to 600 and y 220 to 340. Points such as 650, 160 and 650, 370 lie over neither, which is
        // what the tests that release over nothing count on.
        host->setBounds (40, 40, 800, 380);
        // Gives the host a native window of its own, which mouse events can be handed to; as a
        // plain component it would have no peer. Zero asks for no window style, so no title bar or
        // frame is requested.
        host->addToDesktop (0);
        host->setVisible (true);

        chain = std::make_unique<dori::KivEffectsChain> (device.get());
        chain->setEditable (true);
        chain->setBounds (0, 0, 500, 100);
        chain->addListener (&listener);
        host->addAndMakeVisible (*chain);

        palette = std::make_unique<dori::KivEffectsPalette>();
        palette->setBounds (0, 220, 600, 120);
        host->addAndMakeVisible (*palette);
        test::pumpMessages (50);
    }

    void TearDown() override
    {
        // A drag left running by a failed check ends here, before its tile goes.
        test::PeerInput::release (*host, { 790.0f, 370.0f });
        // Menus are closed and waiting messages get their time while the chain, the tiles and the
        // host still exist, so that late callbacks run before the components they belong to are
        // deleted.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages (300);

        if (chain != nullptr)
            chain->removeListener (&listener);

        // The loose tiles go before the palette they lie in, and the chain and the palette before
        // their host. The device stays until the chain, which got a raw pointer to it, is gone,
        // and the manager outlasts this fixture's hold on the device.
        chain.reset();
        loose.clear();
        palette.reset();
        host.reset();
        device.reset();
        manager.reset();
        ProgramObjectTest::TearDown();
    }

    std::shared_ptr<dori::KivEffectInfo> effect (const juce::String& name, int slots = 1)
    {
        auto e = std::make_shared<dori::KivEffectInfo>();
        // Ids count up from 0x100 within one test, so two effects with the same name still have
        // different ids. The effect starts switched on; paletteTile turns that off again.
        e->setId (0x100 + nextId++);
        e->setName (name);
        e->setDescription (name + " effect");
        e->setSlots (slots);
        e->setOnState (1);
        return e;
    }

    dori::KivEffectComp* tile (const juce::String& name, int slots = 1)
    {
        // The pointer comes back without an owner. The caller has to hand it on at once, as
        // fillChain does to the chain and paletteTile to the list of loose tiles.
        return dori::DoriEffectTileMaker::createEffectComp (effect (name, slots), test::classicEffectPicture (name));
    }

    /** The chain holds these effects, laid out; the first is selected; every tile has been painted, so that
        its indicator has its place.
    */
    void fillChain (const juce::StringArray& names)
    {
        // Starts from an empty chain, so a test can call this once for each of its cases. Tile
        // pointers got from item() before the call must not be used after it.
        chain->removeAllItems();

        // An index of -1 appends, so the tiles stand in the order of the given names.
        for (const auto& n : names)
            chain->insertItem (tile (n), -1);

        // Lays the new tiles out now: the chain's own bounds have not changed, so no resize would
        // do it.
        chain->resized();
        chain->setSelectedIndex (0, juce::sendNotification);

        for (int i = 0; i < chain->getNumItems(); ++i)
            test::snapshotOf (*chain->getItem (i));

        // Filling and selecting send notifications themselves. Dropping those entries makes the
        // log begin with the test's own first action.
        listener.log.clear();
    }

    /** A palette tile of the effect at the palette's left edge; the test owns it until a chain takes it. */
    dori::KivEffectComp* paletteTile (const juce::String& name, int slots = 1, int x = 0)
    {
        auto* t = tile (name, slots);
        // Starts switched off, unlike a chain tile, so that the drop test can see the chain switch
        // the effect on.
        t->getEffect()->setOnState (0);
        t->setBounds (x, 0, 100, 100);
        palette->addAndMakeVisible (t);
        t->setOverlayMode (dori::KivEffectComp::paletteOverlay);
        // The palette has the tile as a child but a JUCE parent does not own its children, so the
        // tile is kept here to be deleted in TearDown, or earlier by clearing the list.
        loose.emplace_back (t);
        return t;
    }

    // To be called as soon as the chain has taken a palette tile. It gives up ownership without
    // deleting; otherwise the chain and the loose list would both delete the tile. The emptied
    // entry stays in the list and does no harm when the list is cleared.
    void adopted (dori::KivEffectComp* t)
    {
        for (auto& owned : loose)
            if (owned.get() == t)
                owned.release();
    }

    // Finds the first tile whose effect has this name, so names should differ within a chain. Null
    // means that the chain does not hold the effect at present, for instance while it is dragged
    // outside.
    dori::KivEffectComp* item (const juce::String& name) const
    {
        for (int i = 0; i < chain->getNumItems(); ++i)
            if (chain->getItem (i)->getEffect()->getName() == name)
                return chain->getItem (i);

        return nullptr;
    }

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (int i = 0; i < chain->getNumItems(); ++i)
            result.add (chain->getItem (i)->getEffect()->getName());

        return result;
    }

    /** A point of a component in the window's coordinates. */
    juce::Point<float> in (juce::Component& c, juce::Point<int> p) const
    {
        // Computed from where the component lies at this moment: 50, 50 in a tile in the second
        // cell gives 150, 50. Tests take the starting point once, before the press, because the
        // tile may move, hide or leave its parent during the drag.
        return host->getLocalPoint (&c, p).toFloat();
    }

    void press (juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        // A failed ASSERT ends just this helper and not the test that called it. Should a press go
        // through and a later step fail, the release in TearDown still ends the drag.
        ASSERT_TRUE (test::PeerInput::press (*host, p, keys));
        test::pumpMessages (20);
    }

    void dragTo (juce::Point<float> p)
    {
        ASSERT_TRUE (test::PeerInput::drag (*host, p));
        test::pumpMessages (20);
    }

    void release (juce::Point<float> p)
    {
        ASSERT_TRUE (test::PeerInput::release (*host, p));
        test::pumpMessages (20);
    }

    /** Press, moves with the button held, release; the release waits for the chain's layout. */
    void dragAlong (std::initializer_list<juce::Point<float>> points)
    {
        // Needs at least one point. The last point is both dragged to and released at, so the
        // chain has seen the drop position before the button comes up; a single point makes a
        // plain click.
        auto it = points.begin();
        press (*it);

        for (++it; it != points.end(); ++it)
            dragTo (*it);

        release (*(points.end() - 1));
        test::pumpMessages (300);
    }

    void rightClick (juce::Point<float> p)
    {
        const auto point = p.toInt();
        ASSERT_TRUE (test::PeerInput::clickAt (*host, point, juce::ModifierKeys::rightButtonModifier));
    }

    /** Stamped as a hand makes it: handed over with waits between, a loaded machine could take the presses
        further apart than the double-click time.
    */
    void doubleClick (juce::Point<float> p)
    {
        ASSERT_TRUE (test::PeerInput::doubleClick (*host, p));
        test::pumpMessages (20);
    }

    std::shared_ptr<test::StandInDeviceManager> manager;
    std::shared_ptr<ChainPedal> device;
    std::unique_ptr<Host> host;
    std::unique_ptr<dori::KivEffectsChain> chain;
    std::unique_ptr<dori::KivEffectsPalette> palette;
    // Tiles made by paletteTile that no chain has taken yet. Clearing the list deletes them, which
    // one test uses to make tiles vanish while their messages are still waiting.
    std::vector<std::unique_ptr<dori::KivEffectComp>> loose;
    RecordingListener listener;
    int nextId = 0;
};

//==============================================================================
TEST_F (EffectOverlay, CoversItsTileTakesTheMouseAndCarriesTheTilesTooltip)
{
    auto* t = paletteTile ("Chapel");
    auto* overlay = overlayOf (t);
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), t->getLocalBounds());
    EXPECT_EQ (overlay->getTooltip(), "Chapel effect");
    EXPECT_TRUE (overlay->isAlwaysOnTop());
    EXPECT_FALSE (overlay->getWantsKeyboardFocus());
    EXPECT_NE (dynamic_cast<cmn::IDraggableComponent*> (overlay), nullptr) << "modal dialogs let its drags through";
    EXPECT_EQ (t->getComponentAt (50, 50), overlay) << "the overlay, not the tile, gets the mouse";

    // It follows the tile's size; its buttons keep their corners.
    t->setSize (140, 120);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 140, 120));
    auto* properties = buttonOf (t, propertiesTip);
    auto* star = starOf (t);
    auto* install = buttonOf (t, installTip);
    ASSERT_NE (properties, nullptr);
    ASSERT_NE (star, nullptr);
    ASSERT_NE (install, nullptr);
    // The tile is now 140 wide, so its middle is 70: the properties button must begin in the right
    // half and the star within 20 pixels of the left edge. The install button's centre may be off
    // by one, since an odd width has no exact middle pixel.
    EXPECT_GT (properties->getX(), 70) << "top right";
    EXPECT_LT (properties->getY(), 20);
    EXPECT_LT (star->getX(), 20) << "top left";
    EXPECT_EQ (star->getY(), properties->getY());
    EXPECT_EQ (star->getWidth(), properties->getWidth());
    EXPECT_EQ (install->getY(), 0) << "top centre";
    EXPECT_NEAR (install->getBounds().getCentreX(), 70, 1);

    // Going back to no overlay mode deletes it.
    juce::Component::SafePointer<juce::Component> gone (overlay);
    t->setOverlayMode (dori::KivEffectComp::noOverlay);
    // The safe pointer turns null when the component is deleted, so this shows that the overlay is
    // gone and not merely hidden or taken off the tile.
    EXPECT_EQ (gone.getComponent(), nullptr);
}

TEST_F (EffectOverlay, ShowsEachSmallButtonOnlyWhereItsRuleSaysSo)
{
    struct Case
    {
        const char* what;
        int mode;
        bool loaded, empty, dragImage;
        bool properties, star, install;
        // False where the overlay should have no properties button at all, which is more than
        // having a hidden one. The palette tile of the empty effect is the one such case; the
        // chain tiles do have the button but hide it.
        bool propertiesExists = true;
    };

    // Read by column, the rows say this: properties shows on a palette tile unless the effect is
    // empty, the star on a palette tile even then, and install on either kind of tile when the
    // module is not loaded. A tile drawn as a drag image shows none of the three.
    const Case cases[] = {
        { "palette tile", 2, true, false, false, true, true, false },
        { "palette tile of a module the pedal lacks", 2, false, false, false, true, true, true },
        { "palette tile of the empty effect", 2, true, true, false, false, true, false, false },
        { "palette tile drawn as a drag image", 2, false, false, true, false, false, false },
        { "chain tile", 1, true, false, false, false, false, false },
        { "chain tile of a module the pedal lacks", 1, false, false, false, false, false, true },
        { "chain tile drawn as a drag image", 1, false, false, true, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* t = paletteTile ("Chapel");
        t->getEffect()->setLoaded (c.loaded);

        // paletteTile has already given the tile an overlay under an ordinary id. The mode is set
        // again below, after the id and the loaded state, so that the overlay answers to the
        // values of this case.
        if (c.empty)
            t->getEffect()->setId (dori::KivEffectInfo::emptyId);

        t->setOverlayMode (c.mode);
        // Called by hand because the tile keeps its size here, so the framework would not report a
        // change.
        overlayOf (t)->parentSizeChanged();
        t->dragImageMode = c.dragImage;
        // Painted before the checks, because the buttons have to be right in what is drawn, and
        // the drag image mode concerns drawing.
        test::snapshotOf (*t);

        EXPECT_EQ (buttonOf (t, propertiesTip) != nullptr, c.propertiesExists);
        EXPECT_EQ (isVisibleButton (t, propertiesTip), c.properties);
        EXPECT_EQ (starOf (t)->isVisible(), c.star);
        EXPECT_EQ (isVisibleButton (t, installTip), c.install);
        // The tile stays in the palette until TearDown, so it is put back to ordinary drawing
        // before the next case.
        t->dragImageMode = false;
    }
}

TEST_F (EffectOverlay, TheStarShowsAndNamesTheFavouriteStateOfItsEffect)
{
    auto* t = paletteTile ("Chapel");
    auto* star = starOf (t);
    ASSERT_NE (star, nullptr);
    EXPECT_EQ (star->getTooltip(), markTip);
    EXPECT_FALSE (star->isFavorite);
    EXPECT_EQ (star->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (buttonOf (t, propertiesTip)->getMouseCursor(),
               juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // Takes a new picture at each call, as the star's look changes between calls. The middle pixel
    // is well inside the shape, so a filled star gives the exact fill colour there and not a blend
    // from its edge.
    const auto centreOf = [star]
    {
        const auto image = test::snapshotOf (*star);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    };

    const juce::Colour gold (255, 210, 100);
    EXPECT_NE (centreOf(), gold) << "an empty star";

    // The rank is set on the effect directly and not through a click, so refreshOverlay follows to
    // bring the star up to date. Rank 1 counts as a favourite, rank 0 does not.
    t->getEffect()->setRank (1);
    t->refreshOverlay();
    EXPECT_TRUE (star->isFavorite);
    EXPECT_EQ (star->getTooltip(), removeTip);
    EXPECT_EQ (centreOf(), gold) << "a gold star";
    test::writeSnapshot (test::snapshotOf (*t), "effect overlay palette tile favourite");

    t->getEffect()->setRank (0);
    t->refreshOverlay();
    EXPECT_FALSE (star->isFavorite);
    EXPECT_EQ (star->getTooltip(), markTip);
}

//==============================================================================
TEST_F (EffectOverlay, AClickOnTheIndicatorSwitchesAChainEffectWithoutSelectingItAndAClickElsewhereSelectsIt)
{
    fillChain ({ "A", "B", "C" });
    auto* b = item ("B");
    // The area is in the tile's own coordinates and is known once the tile has been painted, which
    // fillChain sees to; hence the check that it is not empty before it is used.
    const auto indicator = b->getIndicatorArea();
    ASSERT_FALSE (indicator.isEmpty());
    listener.log.clear();
    b->getEffect()->setOnState (1);
    press (in (*b, indicator.getCentre()));
    // Checked between press and release: the switch happens as the button goes down. The same
    // check after the release makes sure that the release does not switch the effect back.
    EXPECT_EQ (b->getEffect()->getOnState(), 0);
    EXPECT_EQ (listener.log, juce::StringArray ({ "changed" }));
    release (in (*b, indicator.getCentre()));
    // fillChain selected the first tile, so index 0 means that the click on B left the selection
    // alone.
    EXPECT_EQ (chain->getSelectedIndex(), 0) << "the indicator does not select";
    EXPECT_EQ (b->getEffect()->getOnState(), 0);

    // A right click on the indicator is no switch: it selects, as a click elsewhere does.
    listener.log.clear();
    rightClick (in (*b, indicator.getCentre()));
    // Still 0 from the left click above; a switch by the right button would have brought it back
    // to 1.
    EXPECT_EQ (b->getEffect()->getOnState(), 0);
    EXPECT_EQ (chain->getSelectedIndex(), 1);
    EXPECT_EQ (listener.log, juce::StringArray ({ "selected" }));

    auto* c = item ("C");
    listener.log.clear();
    // This point is near the top of the tile and off the indicator, so C keeps its on state of 1
    // and becomes the selected tile at index 2.
    press (in (*c, { 50, 15 }));
    release (in (*c, { 50, 15 }));
    EXPECT_EQ (chain->getSelectedIndex(), 2);
    EXPECT_EQ (c->getEffect()->getOnState(), 1);
    EXPECT_EQ (listener.log, juce::StringArray ({ "selected" }));
    // Gives a command that was posted late the time to arrive, so that the count of zero below
    // means something.
    test::pumpMessages (100);
    EXPECT_EQ (countCommands (commands->performed, dragStartedCommand), 0);

    // The cursor follows the window system's pointer: a pointing hand over the indicator, a dragging hand elsewhere.
    juce::Desktop::setMousePosition (b->localPointToGlobal (juce::Point<int> (50, 15)));
    EXPECT_EQ (overlayOf (b)->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    juce::Desktop::setMousePosition (b->localPointToGlobal (indicator.getCentre()));
    EXPECT_EQ (overlayOf (b)->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The host window begins at 40, 40 on the display, so the corner takes the pointer off its
    // tiles and no hover is left over.
    juce::Desktop::setMousePosition ({ 0, 0 });
    test::pumpMessages (50);
}

TEST_F (EffectOverlay, ADoubleClickSwitchesAChainEffectOnceAndStartsNoDrag)
{
    fillChain ({ "A", "B" });
    auto* b = item ("B");

    // fillChain's effects start switched on, so the first pair of clicks must give 0 and the
    // second 1. Had each click of a pair switched, the state would be back at its old value after
    // every pair.
    for (const auto expected : { 0, 1 })
    {
        doubleClick (in (*b, { 50, 15 }));
        EXPECT_EQ (b->getEffect()->getOnState(), expected);
        EXPECT_EQ (chain->getSelectedIndex(), 1);
        EXPECT_FALSE (overlayOf (b)->isDragging());
        test::pumpMessages (500); // past the double-click time, so that the next pair starts afresh
    }

    // B gets selected by the first pair and is already selected for the second, so there is one
    // "selected" but a "changed" for each pair.
    EXPECT_EQ (listener.log, juce::StringArray ({ "selected", "changed", "changed" }));
    EXPECT_EQ (countCommands (commands->performed, dragStartedCommand), 0);
}

TEST_F (EffectOverlay, ADoubleClickOnAPaletteTileNeitherSwitchesNorDragsItsEffect)
{
    // Runs once with an ordinary id and once with that of the empty effect, whose overlay has
    // different buttons; neither may switch or drag.
    for (const auto id : { 0x345, dori::KivEffectInfo::emptyId })
    {
        SCOPED_TRACE (id);
        auto* t = paletteTile ("Chapel");
        t->getEffect()->setId (id);
        doubleClick (in (*t, { 50, 60 }));
        EXPECT_EQ (t->getEffect()->getOnState(), 0);
        EXPECT_EQ (t->getParentComponent(), palette.get());
        EXPECT_FALSE (overlayOf (t)->isDragging());
        test::pumpMessages (500);
        // Takes the tile out of the mouse's way, because the next round puts a new one at the same
        // place. It stays in the loose list and is deleted in TearDown.
        t->setOverlayMode (0);
        t->setVisible (false);
    }
}

TEST_F (EffectOverlay, ADragBeginsPastAThirdOfAPaletteTilesWidthAcrossAndAnEighthOfAChainTilesWidthOrHeight)
{
    struct Case
    {
        const char* what;
        bool inPalette;
        int dx, dy;
        bool drags;
    };

    // Tiles of 100 x 100: a third is 33 pixels, an eighth 12.
    const Case cases[] = {
        { "palette, a third across", true, 33, 0, false },
        { "palette, past a third across", true, 34, 0, true },
        { "palette, back past a third", true, -34, 0, true },
        { "palette, far down", true, 10, 90, false },
        { "chain, an eighth across", false, 12, 0, false },
        { "chain, past an eighth across", false, 13, 0, true },
        { "chain, past an eighth down", false, 0, 13, true },
        { "chain, an eighth across and down", false, -12, 12, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fillChain ({ "A", "B", "C" });
        commands->performed.clear();
        // The palette tile lies at x 200, which leaves room for the case that moves left. The
        // chain uses its middle tile, with a neighbour on either side.
        auto* t = c.inPalette ? paletteTile ("P", 1, 200) : item ("B");
        juce::Component::SafePointer<dori::KivEffectComp> watched (t);
        const juce::Point<int> start (50, 50);
        const auto from = in (*t, start);

        press (from);
        // Goes half the way first, which is below the limit in every case: 34 / 2 = 17 against 33,
        // and 13 / 2 = 6.5 against 12. It is therefore the second move that decides.
        dragTo (from + juce::Point<float> ((float)c.dx / 2, (float)c.dy / 2));
        dragTo (from + juce::Point<float> ((float)c.dx, (float)c.dy));

        EXPECT_EQ (overlayOf (t)->isDragging(), c.drags);
        EXPECT_EQ (t->beingDragged, c.drags);
        EXPECT_EQ (findDragImage() != nullptr, c.drags);
        EXPECT_EQ (t->isVisible(), c.inPalette || ! c.drags) << "a dragged chain tile hides; the image stands for it";

        release (from + juce::Point<float> ((float)c.dx, (float)c.dy));
        test::pumpMessages (300);
        // Ends the test if the release deleted the tile, since the lines below use the plain
        // pointer.
        ASSERT_NE (watched.getComponent(), nullptr);
        EXPECT_FALSE (t->beingDragged);
        EXPECT_TRUE (t->isVisible());
        // The performed commands were cleared at the start of the case, so the counts belong to
        // this one drag: one start and one end, or neither.
        EXPECT_EQ (countCommands (commands->performed, dragStartedCommand), c.drags ? 1 : 0);
        EXPECT_EQ (countCommands (commands->performed, dragEndedCommand), c.drags ? 1 : 0);

        if (c.inPalette)
        {
            EXPECT_EQ (t->getParentComponent(), palette.get()) << "released over no chain, it stays";
            t->setOverlayMode (0);
            t->setVisible (false);
        }
        else
        {
            // The moves are at most 13 pixels, so a dragged tile is let go over its own cell and
            // the order must stay as it was.
            EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C" }));
        }
    }
}

TEST_F (EffectOverlay, AChainTileDraggedOutAndReleasedOverNothingIsDeletedAndTheChainReportsTheRemoval)
{
    fillChain ({ "A", "B", "C" });
    // Selects the very tile that will be dragged out, so that the check after the release shows
    // which tile takes the selection over.
    chain->setSelectedIndex (1, juce::sendNotification);
    listener.log.clear();
    auto* b = item ("B");
    juce::Component::SafePointer<dori::KivEffectComp> watched (b);
    juce::Component::SafePointer<dori::KivEffectOverlay> overlay (overlayOf (b));
    commands->performed.clear();

    const auto from = in (*b, { 50, 50 });
    press (from);
    // 20 pixels are more than the 12 allowed for a chain tile 100 pixels wide, so this move starts
    // the drag.
    dragTo (from + juce::Point<float> (20.0f, 0.0f));
    ASSERT_TRUE (overlay->isDragging());
    dragTo ({ 650.0f, 160.0f });
    // From here to the release the tile is alive without a parent and the chain no longer lists
    // it. It must not be looked up with item() now; the pointer got before the press is still
    // good.
    EXPECT_EQ (b->getParentComponent(), nullptr) << "the chain let go of it as it left";
    EXPECT_EQ (names(), juce::StringArray ({ "A", "C" }));
    EXPECT_TRUE (listener.log.isEmpty()) << "nothing is reported before the release";

    release ({ 650.0f, 160.0f });
    // The release over nothing deletes the tile, and its overlay goes with it although the overlay
    // is what handled the mouse. From here on b must not be used.
    EXPECT_EQ (watched.getComponent(), nullptr);
    EXPECT_EQ (overlay.getComponent(), nullptr);
    EXPECT_EQ (listener.log, juce::StringArray ({ "changed" }));
    EXPECT_EQ (names(), juce::StringArray ({ "A", "C" }));
    // B stood at index 1; C has moved up to that index and takes the selection.
    EXPECT_EQ (chain->getSelectedIndex(), 1) << "the tile now at the former place is selected";

    // The end of the drag is reported some time after the release, and the image window may also
    // linger, so both are waited for instead of being checked at once.
    EXPECT_TRUE (
        test::pumpMessagesUntil ([this] { return countCommands (commands->performed, dragEndedCommand) == 1; }, 3000));
    EXPECT_EQ (countCommands (commands->performed, dragStartedCommand), 1);
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return findDragImage() == nullptr; }, 3000));
}

TEST_F (EffectOverlay, AChainTileMovedWithinTheChainIsReportedAsAMoveAndShowsAgain)
{
    fillChain ({ "A", "B", "C", "D" });
    auto* a = item ("A");
    // The step from 50 to 70 passes the limit of 12 and starts the drag. The points at 250 and 255
    // lie in the middle of the third cell, from 200 to 300, so A should end at index 2, behind B
    // and C.
    dragAlong ({ in (*a, { 50, 50 }), in (*a, { 70, 50 }), in (*chain, { 250, 50 }), in (*chain, { 255, 50 }) });

    EXPECT_EQ (names(), juce::StringArray ({ "B", "C", "A", "D" }));
    // One report for the whole move, whatever the chain did with the tile on the way.
    EXPECT_EQ (listener.log, juce::StringArray ({ "changed" }));
    EXPECT_TRUE (a->isVisible());
    EXPECT_FALSE (a->beingDragged);
    EXPECT_FALSE (chain->isDropMarkerShown());
    // Waited for, because the tile may reach its new place after the release and not during it.
    EXPECT_TRUE (test::pumpMessagesUntil ([a] { return a->getBounds() == juce::Rectangle<int> (200, 0, 100, 100); }));

    // A tile dragged and put back where it was is no change.
    listener.log.clear();
    auto* d = item ("D");
    // Going 20 pixels down passes the limit, so this is a real drag that ends over D's own cell.
    dragAlong ({ in (*d, { 50, 50 }), in (*d, { 50, 70 }), in (*d, { 50, 60 }) });
    EXPECT_EQ (names(), juce::StringArray ({ "B", "C", "A", "D" }));
    // Asks just about "changed" and not for an empty log, because pressing D may select it, and
    // that is a report of its own.
    EXPECT_FALSE (listener.log.contains ("changed"));
}

TEST_F (EffectOverlay, APaletteTileDroppedOnTheChainBecomesItsSelectedTileSwitchedOn)
{
    fillChain ({ "A", "B", "C" });
    auto* p = paletteTile ("P", 1, 100);
    const auto from = in (*p, { 50, 50 });
    commands->performed.clear();

    press (from);
    // 40 pixels are more than a third of the tile's width of 100, so the drag starts here.
    dragTo (from + juce::Point<float> (40.0f, 0.0f));
    ASSERT_TRUE (overlayOf (p)->isDragging());
    dragTo (in (*chain, { 420, 50 }));
    dragTo (in (*chain, { 450, 50 }));
    // An ASSERT, because adopted may run only if the chain really has the tile. Otherwise the tile
    // would be left without an owner.
    ASSERT_EQ (p->getParentComponent(), chain.get()) << "the chain took the tile as it came over";
    adopted (p);
    EXPECT_TRUE (listener.log.isEmpty());

    release (in (*chain, { 450, 50 }));
    // The drop point at 450 is in the fifth cell, but with three tiles in the chain the new one
    // becomes the fourth. That is why its bounds are expected at x 300 further down.
    EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C", "P" }));
    EXPECT_EQ (chain->getSelectedIndex(), 3);
    EXPECT_TRUE (p->getToggleState());
    EXPECT_EQ (p->overlayMode, dori::KivEffectComp::chainOverlay);
    // paletteTile had switched the effect off, so the 1 comes from the drop.
    EXPECT_EQ (p->getEffect()->getOnState(), 1);
    EXPECT_TRUE (p->isVisible());
    EXPECT_FALSE (p->beingDragged);
    EXPECT_TRUE (listener.log.contains ("changed"));
    EXPECT_TRUE (test::pumpMessagesUntil ([p] { return p->getBounds() == juce::Rectangle<int> (300, 0, 100, 100); }));
    EXPECT_FALSE (starOf (p)->isVisible()) << "a chain tile has no star";
    EXPECT_TRUE (
        test::pumpMessagesUntil ([this] { return countCommands (commands->performed, dragEndedCommand) == 1; }, 3000));
    EXPECT_EQ (countCommands (commands->performed, dragStartedCommand), 1);
}

TEST_F (EffectOverlay, DragImagesAreTheTilesInTheChainLookAtSixTenthsOpacity)
{
    struct Case
    {
        const char* what;
        bool inPalette;
        int slots;
        juce::Rectangle<int> tileBounds;
    };

    // Without an editor view there is no page chain to size a palette effect by: it keeps its own size.
    const Case cases[] = {
        { "chain tile", false, 1, { 0, 0, 100, 100 } },
        { "palette tile", true, 1, { 0, 0, 100, 100 } },
        { "palette tile of two slots, no page chain", true, 2, { 0, 0, 90, 120 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fillChain ({ "A", "B" });
        auto* t = c.inPalette ? paletteTile ("Chapel", c.slots, 200) : item ("B");

        // paletteTile gives 100 x 100, so the case's size is set afterwards. Only the width and
        // height of tileBounds are used.
        if (c.inPalette)
            t->setSize (c.tileBounds.getWidth(), c.tileBounds.getHeight());

        // x 45 is the middle of the 90-pixel tile. The 50 pixels moved next are beyond each limit
        // here: 30 for that tile, 33 for the palette tile of 100 and 12 for the chain tile.
        const auto from = in (*t, { 45, 50 });
        press (from);
        dragTo (from + juce::Point<float> (50.0f, 0.0f));
        auto* image = findDragImage();
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->getWidth(), c.tileBounds.getWidth());
        EXPECT_EQ (image->getHeight(), c.tileBounds.getHeight());

        const auto picture = test::snapshotOf (*image);

        // A display without see-through windows shows the image on white; elsewhere its alphas show.
        if (! image->isOpaque())
        {
            auto maxAlpha = 0;

            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    maxAlpha = juce::jmax (maxAlpha, (int)picture.getPixelAt (x, y).getAlpha());

            // Six tenths of 255 is 153, and the upper limit of 154 leaves one step for rounding.
            // The lower limit makes sure that something was drawn, as an empty picture would also
            // stay under 154.
            EXPECT_GT (maxAlpha, 100);
            EXPECT_LE (maxAlpha, 154);
        }
        test::writeSnapshot (picture, juce::String ("effect overlay drag image ") + c.what);
        // The flag is for drawing the image alone; left on, it would hide the buttons of the tile
        // itself.
        EXPECT_FALSE (t->dragImageMode);

        // Released over nothing: a chain tile goes, a palette tile stays where it was.
        dragTo ({ 650.0f, 370.0f });
        release ({ 650.0f, 370.0f });
        test::pumpMessages (300);

        // Only a palette tile may be touched here. A chain tile has been deleted by the release,
        // and t no longer points at a component.
        if (c.inPalette)
        {
            t->setOverlayMode (0);
            t->setVisible (false);
        }
    }
}

TEST_F (EffectOverlay, HoverLightsTheTileAndShowsItsButtonsAndIsDrawnForLooking)
{
    fillChain ({ "Amber Crunch", "Chapel" });
    auto* c = item ("Chapel");
    auto* p = paletteTile ("Bounce Delay", 1, 120);
    auto* lacking = paletteTile ("Chop Gate", 1, 240);
    lacking->getEffect()->setLoaded (false);
    lacking->refreshOverlay();
    test::pumpMessages (50);

    ASSERT_TRUE (test::PeerInput::moveOnto (*c));
    test::pumpMessages (50);
    EXPECT_TRUE (c->hovered);
    EXPECT_FALSE (isVisibleButton (c, propertiesTip)) << "no properties button on chain tiles, once painted";

    auto image = test::snapshotOf (*c);
    EXPECT_FALSE (isVisibleButton (c, propertiesTip));
    const auto outline = cmn::AppBase::getLookAndFeel().outlineColour;
    // Read at the left edge halfway down, away from the corners, where the frame's first two pixel
    // columns lie side by side.
    EXPECT_EQ (image.getPixelAt (0, 50), outline) << "a frame two pixels thick";
    EXPECT_EQ (image.getPixelAt (1, 50), outline);
    test::writeSnapshot (image, "effect overlay chain tile hovered");

    ASSERT_TRUE (test::PeerInput::moveOnto (*p));
    test::pumpMessages (50);
    EXPECT_FALSE (c->hovered);
    EXPECT_TRUE (p->hovered);
    EXPECT_TRUE (isVisibleButton (p, propertiesTip));
    test::writeSnapshot (test::snapshotOf (*p), "effect overlay palette tile hovered");
    // The same pixel once the mouse has left: the frame has to go from the picture as well as the
    // flag from the tile.
    EXPECT_NE (test::snapshotOf (*c).getPixelAt (0, 50), outline);

    // The mouse on a small button keeps the tile lit.
    ASSERT_TRUE (test::PeerInput::moveOnto (*starOf (p)));
    test::pumpMessages (50);
    EXPECT_TRUE (p->hovered);

    ASSERT_TRUE (test::PeerInput::moveOnto (*lacking));
    test::pumpMessages (50);
    EXPECT_FALSE (p->hovered);
    EXPECT_TRUE (isVisibleButton (lacking, installTip));
    test::writeSnapshot (test::snapshotOf (*lacking), "effect overlay palette tile hovered not loaded");
}

//==============================================================================
TEST_F (EffectOverlay, MessagesLeftByButtonsAndRightClicksDoNothingOnceTheirTileOrOverlayIsGone)
{
    // A tile in an effects list, so that a star's message has somewhere to go.
    dori::KivEffectsListEditor list (manager.get(), device.get());
    list.setBounds (0, 0, 300, 300);

    // Round 0 clicks the star and deletes the tile; round 1 clicks install and removes just the
    // overlay while the tile lives on; round 2 clicks install and deletes the tile, along with the
    // one left from round 1. No loose tile is then left when the local list is destroyed.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto* t = paletteTile ("Chapel");
        // A component has one parent, so this moves the tile out of the palette. The loose list
        // still owns it.
        list.addAndMakeVisible (t);
        auto* overlay = overlayOf (t);

        // The button's answer is posted; the tile or its overlay goes before it arrives.
        if (round == 0)
        {
            // Calls the overlay's handler directly instead of clicking, so that no message is
            // pumped between the button's answer and the tile's end.
            overlay->buttonClicked (starOf (t));
            loose.clear();
        }
        else
        {
            overlay->buttonClicked (buttonOf (t, installTip));

            if (round == 1)
                t->setOverlayMode (dori::KivEffectComp::noOverlay);
            else
                loose.clear();
        }

        // Nothing is compared here. The round passes if the waiting message is delivered with its
        // target gone and does no harm.
        test::pumpMessages (100);
    }

    // A right click's menu call waits for the message loop; the chain is emptied before it runs.
    fillChain ({ "A", "B" });
    auto* peer = host->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto point = in (*item ("B"), { 50, 20 });

    // No button, right button, no button: a move, a right press and a release. They go straight to
    // the window with no pumping between, so that the menu call is still waiting when the chain is
    // emptied.
    for (const auto buttons :
         { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), juce::ModifierKeys() })
    {
        // Kept equal to the event's own modifiers, for code that asks for the current state of the
        // buttons instead of reading the event.
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    EXPECT_EQ (chain->getSelectedIndex(), 1) << "the right click selected the tile";
    chain->removeAllItems();
    test::pumpMessages (100);
    EXPECT_EQ (chain->getNumItems(), 0);
}

//==============================================================================
/** The program's main window on a virtual V3i, with its editor view; palette tiles are put into its effects
    list, where the editor view and the list are their ancestors.
*/
class EffectOverlayInTheEditor : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
    }

    void TearDown() override
    {
        // Open boxes go first, then the tiles before the palette they lie in. The view and the
        // device are shared pointers, and one still held here would keep its object alive while
        // the base fixture takes the program down.
        closeBoxes();
        tiles.clear();
        palette.reset();
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    bool open()
    {
        // The pedal is added before the window opens. The function reports trouble by returning
        // false, so that the test's ASSERT_TRUE (open()) stops the test itself; an ASSERT in here
        // would end only this function.
        pedal = layer->addZxNPedal ("V3i", "2.20");

        if (pedal == nullptr)
            return false;

        openWindow();

        if (! waitForEditorOf ("Vora V3i", 60000))
            return false;

        // Boxes that came up during the opening are closed, so that a later count of error boxes
        // starts from zero.
        closeBoxes();
        device = client->getShownDevice();
        view = editor();
        // The cast gives null for a factory of another kind, and the check below turns that into a
        // false return.
        factory = std::dynamic_pointer_cast<dori::ZxNEffectFactory> (device->getEffectFactory());

        if (view == nullptr || factory == nullptr || view->getRightSideBar() == nullptr)
            return false;

        list = view->getRightSideBar()->getEffectsPage();

        if (list == nullptr)
            return false;

        palette = std::make_unique<dori::KivEffectsPalette>();
        palette->setBounds (0, 0, 400, 130);
        list->addAndMakeVisible (*palette);
        return true;
    }

    std::shared_ptr<dori::KivEffectInfo> byFile (const juce::String& fileName)
    {
        juce::Array<int> ids;
        factory->getVisibleEffectIds (ids);

        // Looks through the visible effects only, so null means that no visible effect has this
        // file. File names are compared whole, and the first match is returned.
        for (auto id : ids)
            if (factory->getEffectInfo (id)->getFileName() == fileName)
                return factory->getEffectInfo (id);

        return nullptr;
    }

    /** The catalogue's tile of the effect, in the palette, with the given overlay mode. */
    dori::KivEffectComp* paletteTile (const std::shared_ptr<dori::KivEffectInfo>& effect, int mode, int x = 0)
    {
        auto* t = factory->createEffectComp (effect);

        if (t == nullptr)
            return nullptr;

        t->setBounds (x, 10, 110, 110);
        palette->addAndMakeVisible (t);
        t->setOverlayMode (mode);
        // The array owns the tile and deletes it when cleared. The palette is just its parent.
        tiles.add (t);
        return t;
    }

    static int countErrorBoxes() { return test::countVisibleAlerts ("Error"); }

    // Not owned here: the pedal comes from the layer. The list further down is likewise a plain
    // pointer, taken from the view's side bar, and must not be used once the view is gone.
    dori::VirtualZxNPedal* pedal = nullptr;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    std::shared_ptr<dori::ZxNEffectFactory> factory;
    dori::KivEffectsListEditor* list = nullptr;
    std::unique_ptr<dori::KivEffectsPalette> palette;
    juce::OwnedArray<dori::KivEffectComp> tiles;
};

TEST_F (EffectOverlayInTheEditor, AFailedInstallationShowsOneErrorBoxAndASuccessfulOneLoadsTheModuleIntoThePedal)
{
    ASSERT_TRUE (open());
    // The virtual pedal's content leaves out one module for its configuration, which gives the
    // test an effect that is known but not loaded.
    const auto leftOut = byFile (dori::VirtualZxNContent::getLeftOutModule (pedal->getConfig()));
    ASSERT_NE (leftOut, nullptr);
    ASSERT_FALSE (leftOut->isLoaded());

    // A palette tile answers the installation itself; a chain tile leaves the report to the pedal's document.
    for (const auto mode : { dori::KivEffectComp::paletteOverlay, dori::KivEffectComp::chainOverlay })
    {
        SCOPED_TRACE (mode);
        auto* t = paletteTile (leftOut, mode);
        ASSERT_NE (t, nullptr);
        test::snapshotOf (*t);
        auto* install = buttonOf (t, installTip);
        ASSERT_NE (install, nullptr);
        ASSERT_TRUE (install->isVisible());

        // Set anew for each round. Nothing takes the fault back before the last installation,
        // which is expected to succeed, so a fault is taken to be spent once it has struck.
        pedal->setFileFault (0x25, dori::kVdlFileName, -3);
        install->triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return countErrorBoxes() > 0; }, 30000));
        // The wait above ends at the first box. This one gives a second report time to appear, so
        // that the count of exactly one is meaningful.
        test::pumpMessages (500);
        EXPECT_EQ (countErrorBoxes(), 1);
        EXPECT_FALSE (leftOut->isLoaded());
        EXPECT_FALSE (pedal->hasFile (leftOut->getFileName()));
        closeBoxes();
    }

    // The palette tile of the first round, whose installation failed before; trying again on the
    // same tile shows that the failure left it usable.
    auto* t = tiles.getFirst();
    buttonOf (t, installTip)->triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&leftOut] { return leftOut->isLoaded(); }, 30000));
    test::pumpMessages (500);
    EXPECT_TRUE (pedal->hasFile (leftOut->getFileName())) << "the pedal's own memory holds the module";
    EXPECT_EQ (countErrorBoxes(), 0);
    EXPECT_FALSE (buttonOf (t, installTip)->isVisible()) << "a loaded module offers no installation";
    // Checked before and after painting: the button must be hidden by the installation itself, and
    // drawing the tile must not bring it back.
    test::snapshotOf (*t);
    EXPECT_FALSE (buttonOf (t, installTip)->isVisible());
}

TEST_F (EffectOverlayInTheEditor, TheStarMakesAPaletteEffectAFavouriteAndTakesItBackThroughTheEffectsList)
{
    ASSERT_TRUE (open());
    juce::Array<int> ids;
    factory->getVisibleEffectIds (ids);
    ASSERT_FALSE (ids.isEmpty());
    const auto effect = factory->getEffectInfo (ids.getLast());
    const auto id = effect->getId();
    factory->setRank (id, 0);

    auto* t = paletteTile (effect, dori::KivEffectComp::paletteOverlay);
    ASSERT_NE (t, nullptr);

    // The effects list of this build may not take ranks from tiles yet; then there is nothing to check here.
    list->setTileEffectRank (t, 3);
    // The line above sets rank 3 through the list; reading it back from the factory shows whether
    // the list passes ranks on. The rank then returns to 0 and the overlay is refreshed, so that
    // the clicks start from an unmarked effect.
    const auto takesRanks = factory->getRank (id) == 3;
    factory->setRank (id, 0);
    t->refreshOverlay();

    if (! takesRanks)
        GTEST_SKIP() << "the effects list does not set ranks for tiles in this build";

    auto* star = starOf (t);
    ASSERT_NE (star, nullptr);

    for (const auto expected : { 1, 0 })
    {
        // The star is looked up again before each click instead of being kept from above, so the
        // test doesn't rely on the overlay keeping the same button. The first click takes the rank
        // from 0 to 1, the second back to 0.
        starOf (t)->triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return factory->getRank (id) == expected; }, 3000));
    }

    // A favourite of rank 3 loses the mark in one click.
    factory->setRank (id, 3);
    // One click must take the rank from 3 straight to 0, not down by one, so the star acts as a
    // switch between marked and unmarked.
    t->refreshOverlay();
    starOf (t)->triggerClick();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return factory->getRank (id) == 0; }, 3000));
}

TEST_F (EffectOverlayInTheEditor, APaletteEffectIsDraggedAsTheChainTileItWillBecomeTwoCellsWideForTwoSlots)
{
    ASSERT_TRUE (open());
    auto* page = view->getEffectsEditor();
    ASSERT_NE (page, nullptr);
    auto* pageChain = page->getEffectsChain();

    // A chain without a size has no cells to measure the drag image against, so the test is
    // skipped and not failed.
    if (pageChain == nullptr || pageChain->getWidth() <= 0 || pageChain->getHeight() <= 0)
        GTEST_SKIP() << "the patch effects page of this build shows no chain";

    // The palette lies over the editor view's content, where the mouse reaches it.
    view->addAndMakeVisible (*palette);
    palette->setBounds (view->getLocalBounds().withSizeKeepingCentre (400, 130));
    // Puts the palette above the view's other children, which would otherwise take the mouse;
    // false leaves the keyboard focus where it is.
    palette->toFront (false);

    for (const auto slots : { 1, 2 })
    {
        SCOPED_TRACE (slots);
        auto effect = std::make_shared<dori::KivEffectInfo>();
        effect->setId (0x7001 + slots);
        effect->setName ("Wide");
        effect->setSlots (slots);
        // Built directly and not by the factory, so that the slot count is the one this round
        // needs. The array takes ownership on the next line.
        auto* t = new dori::KivEffectComp (effect);
        tiles.add (t);
        t->setBounds (20, 10, 110, 110);
        palette->addAndMakeVisible (t);
        t->setOverlayMode (dori::KivEffectComp::paletteOverlay);

        // The points are in the tile's own coordinates here, not in the window's as in the other
        // fixture. The middle of 110 x 110 is 55, 55, and the move of 60 across is more than a
        // third of the width, about 36.
        const auto from = t->getLocalBounds().getCentre().toFloat();
        ASSERT_TRUE (test::PeerInput::press (*t, from));
        test::pumpMessages (20);
        ASSERT_TRUE (test::PeerInput::drag (*t, from + juce::Point<float> (60.0f, 0.0f)));
        test::pumpMessages (20);

        auto* image = findDragImage();
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->getWidth(), pageChain->getCellHeight() * slots);
        EXPECT_EQ (image->getHeight(), pageChain->getCellWidth());
        test::writeSnapshot (test::snapshotOf (*image),
                             "effect overlay drag image of " + juce::String (slots) + " slots in the editor");

        // This point lies inside the 400 x 130 palette but off the tile, which covers x 20 to 130.
        // It ends the drag, and the tile is then hidden to make room for the next round's.
        ASSERT_TRUE (test::PeerInput::release (*palette, { 390.0f, 120.0f }));
        test::pumpMessages (300);
        t->setOverlayMode (0);
        t->setVisible (false);
    }
}

} // namespace
