#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/patch_editor/DoriEffectTileMaker.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivEffectsPalette.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/ClassicEffectPicture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{

// The id that a click on the append button must post. SetUp registers it together with the text
// that the button shows as its tooltip.
constexpr int appendEffectCommand = 10023;
// Posted in place of an on/off switch when the rhythm tile is toggled on a pedal that has a
// rhythm.
constexpr int drumsPopupCommand = 10044;

/** A pedal whose chain slots, rhythm and expression pedal a test sets. */
class ChainPedal : public test::StandInDevice
{
public:
    using test::StandInDevice::StandInDevice;

    // Reads the field at the time of the call, so a test may change the slots after the pedal
    // exists. makeChain does this before it constructs the chain.
    int getChainSlotCount() const override { return slots; }
    bool hasRhythm() const override { return rhythm; }
    bool hasExpressionPedal() const override { return expressionPedal; }

    int slots = 5;
    bool rhythm = false;
    // On by default, because the right-click test counts on the expression pedal entry being the
    // last one in the patch menu.
    bool expressionPedal = true;
};

/** Notes every call in one log shared by several listeners, so that their order shows. */
class RecordingListener : public dori::KivEffectsChain::Listener
{
public:
    RecordingListener (juce::String nameToUse, juce::StringArray& logToUse)
        : name (std::move (nameToUse))
        , log (logToUse)
    {
    }

    // The listener's name comes first in the entry, for example "page changed", so one shared log
    // shows both who was called and in which order.
    void effectsChainChanged() override { log.add (name + " changed"); }
    void selectedEffectChanged() override { log.add (name + " selected"); }

private:
    juce::String name;
    // A reference, so the log has to outlive the listener. The tests declare the log first for
    // that reason, and they unregister the listener before it goes out of scope, since the chain
    // lives on until TearDown or the next makeChain.
    juce::StringArray& log;
};

/** The window the chain lies in, as the patch effects page would be. */
class Host : public juce::Component
{
public:
    Host() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// Accepts near-pure opaque red: the red channel at 241 or more, green and blue at 14 or less. The
// small margin absorbs rounding in the renderer while a half-covered edge over a light colour
// still fails.
bool isRed (juce::Colour c)
{
    return c.getAlpha() == 255 && c.getRed() > 240 && c.getGreen() < 15 && c.getBlue() < 15;
}

// Builds what a drag container would pass on. The position is relative to the chain, and the
// default y of 50 is the middle of the usual 100 pixel high chain, so most tests give only x.
juce::DragAndDropTarget::SourceDetails effectDrag (juce::Component* tile, int x, int y = 50)
{
    return { juce::var ("_EffectItem_"), tile, { x, y } };
}

// The animator gives the target bounds of a component that is moving and the current bounds of one
// that is not. A test can therefore ask where a tile will end up without waiting for the
// animation.
juce::Rectangle<int> destinationOf (juce::Component* c)
{
    return juce::Desktop::getInstance().getAnimator().getComponentDestination (c);
}

//==============================================================================
class EffectsChain : public test::ProgramObjectTest
{
protected:
    // The base fixture comes first, since useCommands builds on it. The device is given a raw
    // pointer to the manager, so the manager has to exist before it.
    void SetUp() override
    {
        ProgramObjectTest::SetUp();
        useCommands ({ { appendEffectCommand, "Append an effect" },
                       { drumsPopupCommand, "Show drums popup" },
                       { 10015, "Import the patch data from a file" },
                       { 10016, "Export the patch data to a file" },
                       { 10017, "Share the patch online" },
                       { 10019, "Cut the patch data and put it on the Clipboard" },
                       { 10020, "Copy the patch data and put it on the Clipboard" },
                       { 10021, "Paste the contents of the Clipboard" },
                       { 10022, "Clear current patch" },
                       { 10025, "Expression pedal assignment" } });
        manager = std::make_shared<test::StandInDeviceManager>();
        device = std::make_shared<ChainPedal> (manager.get(), "Vora Test");
    }

    void TearDown() override
    {
        // Menus are dismissed and the message loop runs briefly while the chain is still alive, so
        // that callbacks of a closing menu find their objects.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages (50);
        // Children go before their parents: loose tiles lie in the palette, and the chain may lie
        // in the host. The chain was built on a raw pointer to the device and the device on one to
        // the manager, so these two go last, in that order.
        loose.clear();
        chain.reset();
        palette.reset();
        host.reset();
        device.reset();
        manager.reset();
        ProgramObjectTest::TearDown();
    }

    /** A real effect record of one or two slots, switched on, with a name that is also its picture's. */
    std::shared_ptr<dori::KivEffectInfo> effect (const juce::String& name, int slots = 1)
    {
        auto e = std::make_shared<dori::KivEffectInfo>();
        // Ids count up from 0x100, so effects made in one test differ unless a test sets an id
        // itself. The counter belongs to the fixture and starts again with the next test.
        e->setId (0x100 + nextId++);
        e->setName (name);
        e->setDescription (name);
        e->setSlots (slots);
        e->setOnState (1);
        return e;
    }

    /** A classic tile as its catalogue makes it. The caller owns it. */
    dori::KivEffectComp* tile (const juce::String& name, int slots = 1)
    {
        return dori::DoriEffectTileMaker::createEffectComp (effect (name, slots), test::classicEffectPicture (name));
    }

    /** An editable chain of the given slots and size, filled with one tile per name ("name:2" takes two slots),
        laid out as the page lays it out.
    */
    dori::KivEffectsChain& makeChain (int slots, const juce::StringArray& names, int width = 500, int height = 100)
    {
        // The slot count is set before the chain is constructed on the device. A second call in
        // one test destroys the previous chain with its tiles, so references from an earlier call,
        // to the chain or to its append button, must not be used afterwards.
        device->slots = slots;
        chain = std::make_unique<dori::KivEffectsChain> (device.get());
        chain->setVertical (false);
        chain->setEditable (true);

        // A name without a colon passes through whole and takes one slot; "Ash Combo:2" becomes
        // the name "Ash Combo" with two slots. Index -1 appends, so the tiles end up in the order
        // of the list.
        for (const auto& n : names)
            chain->insertItem (
                tile (n.upToFirstOccurrenceOf (":", false, false),
                      n.containsChar (':') ? n.fromLastOccurrenceOf (":", false, false).getIntValue() : 1),
                -1);

        // Bounds are set after the tiles are in, and the layout is then run explicitly, so the
        // tiles have their places before the test looks at them.
        chain->setBounds (0, 0, width, height);
        chain->resized();
        return *chain;
    }

    /** A palette tile of the effect, lying in a palette as the drag finds it; the test keeps it until a chain
        takes it.
    */
    dori::KivEffectComp* paletteTile (const juce::String& name, int slots = 1)
    {
        // The palette is made on first use and shared by the later palette tiles of the same test.
        if (palette == nullptr)
            palette = std::make_unique<dori::KivEffectsPalette>();

        auto* t = tile (name, slots);
        // Starts switched off, so that a test can see the chain switch the effect on when it takes
        // the tile.
        t->getEffect()->setOnState (0);
        t->setBounds (0, 0, 100, 100);
        palette->addAndMakeVisible (t);
        t->setOverlayMode (dori::KivEffectComp::paletteOverlay);
        // Marks the tile as the one under the pointer, which the chain's layout reads to keep it
        // hidden. The tests set the flag by hand because no real drag is running.
        t->beingDragged = true;
        // From here the fixture deletes the tile. Once a chain has taken it for good, the test
        // must call adopted, or both would delete it.
        loose.emplace_back (t);
        return t;
    }

    /** The chain took the tile: the test no longer owns it. */
    void adopted (dori::KivEffectComp* t)
    {
        // Release gives up the pointer without deleting the tile and leaves an empty entry in the
        // list, which does no harm when the list is cleared. A tile that is not in the list is
        // ignored.
        for (auto& owned : loose)
            if (owned.get() == t)
                owned.release();
    }

    // Lists the names in chain order, including tiles that are hidden or slid out, because it
    // walks the items and not what is visible.
    juce::StringArray names() const
    {
        juce::StringArray result;

        for (int i = 0; i < chain->getNumItems(); ++i)
            result.add (chain->getItem (i)->getEffect()->getName());

        return result;
    }

    // Gives the first tile with the name, or null if the chain holds none.
    dori::KivEffectComp* item (const juce::String& name) const
    {
        for (int i = 0; i < chain->getNumItems(); ++i)
            if (chain->getItem (i)->getEffect()->getName() == name)
                return chain->getItem (i);

        return nullptr;
    }

    // Commands arrive through the message loop, so the wait pumps messages until the id shows up
    // or the time is over. The record of performed commands is not cleared here: an id left from
    // an earlier step satisfies the wait at once.
    bool waitForCommand (int id, int timeoutMs = 5000)
    {
        return test::pumpMessagesUntil (
            [this, id] {
                return std::find (commands->performed.begin(), commands->performed.end(), id) !=
                       commands->performed.end();
            },
            timeoutMs);
    }

    static cmn::BaseLookAndFeel& lf() { return cmn::AppBase::getLookAndFeel(); }

    std::shared_ptr<test::StandInDeviceManager> manager;
    std::shared_ptr<ChainPedal> device;
    std::unique_ptr<Host> host;
    std::unique_ptr<dori::KivEffectsPalette> palette;
    std::unique_ptr<dori::KivEffectsChain> chain;
    // Palette tiles that the test still owns, and tiles that a chain has given back.
    std::vector<std::unique_ptr<dori::KivEffectComp>> loose;
    int nextId = 0;
};

//==============================================================================
TEST_F (EffectsChain, ShowsAWellPerSlotTheTilesSideBySideAndTheAppendButtonInTheFirstFreeWell)
{
    // The smallest side the append button may have. Otherwise the side is a third of the well's
    // width, so with 100 pixel wells the third, 33, must be the larger of the two for the expected
    // bounds below to hold.
    const auto minimum = juce::roundToInt (1.8 * cmn::AppBase::getFontHeightUnit());
    ASSERT_LT (minimum, 33) << "the rows below expect a third of a 100 pixel well to win";

    struct Case
    {
        const char* what;
        int slots, width, height;
        juce::StringArray tiles;
        // Only the two outer wells are given. Together with the number of wells they pin down the
        // row, as the wells have equal widths and follow each other.
        juce::Rectangle<int> firstWell, lastWell;
        std::vector<juce::Rectangle<int>> tileBounds;
        bool button;
        juce::Rectangle<int> buttonBounds;
    };

    // Centres a button of the minimum side in a 40 pixel well. A third of that well is 13, so this
    // case relies on the minimum being no smaller than that.
    const auto small = (40 - minimum) / 2;

    // The button is centred in the first free well. After a two-slot tile that is the third well:
    // 200 + (100 - 33) / 2 gives x = 233. With three wells in 500 pixels a well is 166 wide and
    // two pixels remain at the right; the button's side is 166 / 3 = 55, its x is 166 + 55 = 221
    // and its y is (100 - 55) / 2 = 22.
    const Case cases[] = {
        { "empty", 5, 500, 100, {}, { 0, 0, 100, 100 }, { 400, 0, 100, 100 }, {}, true, { 33, 33, 33, 33 } },
        { "a two-slot effect",
          5,
          500,
          100,
          { "Ash Combo:2" },
          { 0, 0, 100, 100 },
          { 400, 0, 100, 100 },
          { { 0, 0, 200, 100 } },
          true,
          { 233, 33, 33, 33 } },
        { "full",
          5,
          500,
          100,
          { "Amber Crunch", "Ash Combo:2", "Bounce Delay", "Chapel" },
          { 0, 0, 100, 100 },
          { 400, 0, 100, 100 },
          { { 0, 0, 100, 100 }, { 100, 0, 200, 100 }, { 300, 0, 100, 100 }, { 400, 0, 100, 100 } },
          false,
          {} },
        // Wells share the width by integer division; tiles stay one chain height wide per slot.
        { "three wide wells",
          3,
          500,
          100,
          { "Chapel" },
          { 0, 0, 166, 100 },
          { 332, 0, 166, 100 },
          { { 0, 0, 100, 100 } },
          true,
          { 166 + 55, 22, 55, 55 } },
        { "small wells keep a button of 1.8 font units",
          5,
          200,
          40,
          { "Chapel" },
          { 0, 0, 40, 40 },
          { 160, 0, 40, 40 },
          { { 0, 0, 40, 40 } },
          true,
          { 40 + small, small, minimum, minimum } },
        { "no slots count as one",
          0,
          300,
          100,
          {},
          { 0, 0, 300, 100 },
          { 0, 0, 300, 100 },
          {},
          true,
          { 100, 0, 100, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& ch = makeChain (c.slots, c.tiles, c.width, c.height);

        const auto& wells = ch.getSlotRects();
        // A pedal that reports no slots still gets one well across the whole width.
        ASSERT_EQ (wells.size(), juce::jmax (1, c.slots));
        EXPECT_EQ (ch.getSlotCount(), wells.size());
        EXPECT_EQ (wells.getFirst(), c.firstWell);
        EXPECT_EQ (wells.getLast(), c.lastWell);
        EXPECT_EQ (ch.getCellWidth(), c.firstWell.getWidth());
        EXPECT_EQ (ch.getCellHeight(), c.firstWell.getHeight());

        ASSERT_EQ ((size_t)ch.getNumItems(), c.tileBounds.size());

        for (int i = 0; i < ch.getNumItems(); ++i)
        {
            auto* t = ch.getItem (i);
            // A tile's width comes from the chain's height and not from the well, so in the case
            // of three wide wells a 100 pixel tile lies in a well of 166.
            EXPECT_EQ (t->getBounds(), c.tileBounds[(size_t)i]) << i;
            EXPECT_TRUE (t->isVisible()) << i;
            EXPECT_EQ (t->overlayMode, dori::KivEffectComp::chainOverlay) << i;
            // The tiles keep the lowest child positions, which puts the append button, also a
            // child of the chain, behind them in the child order.
            EXPECT_EQ (ch.getIndexOfChildComponent (t), i) << "a tile lies at the z-order of its index";
        }

        EXPECT_EQ (ch.getAppendButton().isVisible(), c.button);

        if (c.button)
        {
            EXPECT_EQ (ch.getAppendButton().getBounds(), c.buttonBounds);
        }
    }
}

TEST_F (EffectsChain, OffersTheAppendButtonOnlyOutsideEffectDragsAndPostsItsCommand)
{
    auto& ch = makeChain (5, { "Chapel" });
    // A cast to a reference throws if the button is of another type, so the test fails here and
    // not at a later line.
    auto& button = dynamic_cast<cmn::SvgDrawableButton&> (ch.getAppendButton());
    EXPECT_EQ (button.getImageId(), 28);
    EXPECT_EQ (button.getTooltip(), "Append an effect");
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (button.getIconAlpha(), 0.75f);
    EXPECT_TRUE (ch.isOpaque());

    // The page calls this pair around an effect drag. The button has to give way meanwhile,
    // because its well may become the drop place.
    ch.effectDragStarted();
    EXPECT_FALSE (button.isVisible());
    ch.effectDragEnded();
    EXPECT_TRUE (button.isVisible());

    // A triggered click is delivered later through the message loop, and the command follows after
    // it, hence the wait.
    button.triggerClick();
    EXPECT_TRUE (waitForCommand (appendEffectCommand));

    // A full chain keeps it hidden when the drag ends.
    auto& full = makeChain (2, { "Chapel", "Chop Gate" });
    full.effectDragStarted();
    full.effectDragEnded();
    EXPECT_FALSE (full.getAppendButton().isVisible());
}

TEST_F (EffectsChain, LaysOutTilesWithTheChainsOverlayAndStyleAndHidesTheDraggedOnesAndThoseBeyondItsEnd)
{
    // The pedal's data may overfill the chain: the tile that ends past the right edge is not shown.
    auto& ch = makeChain (5, { "Ash Combo:2", "Amber Crunch", "Bounce Delay", "Chapel", "Chop Gate" });
    // Two slots plus four single ones make six in a chain of five. The last tile starts at x =
    // 500, exactly where the chain ends, so it is hidden but keeps the bounds that its place
    // implies.
    EXPECT_EQ (ch.getUsedSlots(), 6);
    EXPECT_FALSE (ch.getAppendButton().isVisible());
    EXPECT_FALSE (ch.getItem (4)->isVisible());
    EXPECT_EQ (ch.getItem (4)->getBounds(), juce::Rectangle<int> (500, 0, 100, 100));

    // The style is handed on to the tiles that are already in the chain.
    ch.setTileStyle (2);

    for (int i = 0; i < ch.getNumItems(); ++i)
        EXPECT_EQ (ch.getItem (i)->getTileStyle(), 2);

    // The layout skips showing a dragged tile but still counts its slot, so the tiles after it do
    // not close up. Its x is 200 because the tile before it takes two slots.
    ch.getItem (1)->beingDragged = true;
    ch.layoutItems (false);
    EXPECT_FALSE (ch.getItem (1)->isVisible()) << "the drag image stands for it";
    EXPECT_EQ (ch.getItem (1)->getBounds(), juce::Rectangle<int> (200, 0, 100, 100)) << "it keeps its place";

    ch.setEditable (false);
    EXPECT_EQ (ch.getItem (0)->overlayMode, dori::KivEffectComp::noOverlay);

    // The animated layout leaves the tiles where they are and sends them towards their places.
    ch.setBounds (0, 0, 600, 50);
    // Bounds that match no place in the layout, so that a jump and an animated move can be told
    // apart.
    ch.getItem (0)->setBounds (7, 7, 10, 10);
    ch.layoutItems (true);
    EXPECT_EQ (ch.getItem (0)->getBounds(), juce::Rectangle<int> (7, 7, 10, 10));
    // The chain is now 50 high, so a slot is 50 wide: the two-slot tile becomes 100 by 50, and the
    // fifth tile starts after five slots at 250, even though one tile between them is hidden.
    EXPECT_EQ (destinationOf (ch.getItem (0)), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (destinationOf (ch.getItem (4)), juce::Rectangle<int> (250, 0, 50, 50));
    EXPECT_TRUE (test::pumpMessagesUntil (
        [&ch] { return ch.getItem (0)->getBounds() == juce::Rectangle<int> (0, 0, 100, 50); }));

    // A vertical chain stacks its tiles downwards, one chain width each.
    ch.setVertical (true);
    ch.setBounds (0, 0, 100, 500);
    // When stacked, a two-slot tile takes a single square like the others. The five tiles then
    // need 5 * 100 = 500 pixels, which is why the last one fits here and is visible again.
    EXPECT_EQ (ch.getItem (0)->getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (ch.getItem (1)->getBounds(), juce::Rectangle<int> (0, 100, 100, 100));
    EXPECT_EQ (ch.getItem (4)->getBounds(), juce::Rectangle<int> (0, 400, 100, 100));
    EXPECT_TRUE (ch.getItem (4)->isVisible());

    // A safe pointer turns null when its component is deleted, which shows that the chain deletes
    // the tiles it removes and does not just detach them.
    juce::Component::SafePointer<juce::Component> first (ch.getItem (0));
    ch.removeAllItems();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (ch.getNumItems(), 0);
    EXPECT_TRUE (ch.getAppendButton().isVisible());
}

//==============================================================================
TEST_F (EffectsChain, KeepsOneTileSelectedAndTellsItsListenersLastAddedFirst)
{
    // The second listener is added twice and a null one once. The log then holds one entry per
    // real listener, so repeated and null additions have no effect.
    auto& ch = makeChain (5, { "Amber Crunch", "Bounce Delay", "Chapel" });
    juce::StringArray log;
    RecordingListener first ("first", log), second ("second", log);
    ch.addListener (&first);
    ch.addListener (&second);
    ch.addListener (&second);
    ch.addListener (nullptr);

    for (int i = 0; i < ch.getNumItems(); ++i)
    {
        // Toggling and a shared radio group let the buttons themselves keep at most one tile
        // selected when a click arrives.
        EXPECT_TRUE (ch.getItem (i)->getClickingTogglesState());
        EXPECT_EQ (ch.getItem (i)->getRadioGroupId(), dori::KivEffectsChain::radioGroup);
    }

    EXPECT_EQ (ch.getSelectedIndex(), -1);

    ch.setSelectedIndex (1, juce::sendNotification);
    EXPECT_EQ (ch.getSelectedIndex(), 1);
    EXPECT_EQ (log, juce::StringArray ({ "second selected", "first selected" }));

    // The selected tile going over and down again is no new selection; neither is selecting it again.
    log.clear();
    // A button reports hovering through the same state change as a selection, so the chain has to
    // compare with the tile it last reported before it calls its listeners.
    ch.getItem (1)->setState (juce::Button::buttonOver);
    ch.getItem (1)->setState (juce::Button::buttonNormal);
    ch.setSelectedIndex (1, juce::sendNotification);
    // An index outside the chain, 7 or -1, neither selects nor deselects: the second tile remains
    // selected and nobody is told.
    ch.setSelectedIndex (7, juce::sendNotification);
    ch.setSelectedIndex (-1, juce::sendNotification);
    EXPECT_TRUE (log.isEmpty()) << log.joinIntoString (", ");

    // A click selects another tile and deselects the first.
    ch.getItem (2)->triggerClick();
    EXPECT_TRUE (test::pumpMessagesUntil ([&ch] { return ch.getSelectedIndex() == 2; }));
    EXPECT_FALSE (ch.getItem (1)->getToggleState());
    EXPECT_EQ (log, juce::StringArray ({ "second selected", "first selected" }));

    // Selecting quietly tells nobody.
    log.clear();
    ch.setSelectedIndex (0, juce::dontSendNotification);
    EXPECT_EQ (ch.getSelectedIndex(), 0);
    EXPECT_TRUE (log.isEmpty());

    // The quietly selected tile was never reported, so the last reported one is still the known selection.
    ch.setSelectedIndex (2, juce::sendNotification);
    EXPECT_TRUE (log.isEmpty());

    ch.removeListener (&second);
    ch.setSelectedIndex (1, juce::sendNotification);
    EXPECT_EQ (log, juce::StringArray ({ "first selected" }));
    // The listeners are local objects while the chain lives until TearDown, so they have to be
    // unregistered before the test returns.
    ch.removeListener (&first);
}

TEST_F (EffectsChain, InsertsTilesWhereAskedAndLeavesPlaceholdersUnselectable)
{
    auto& ch = makeChain (5, { "Amber Crunch" });
    // The order grows step by step: Bounce goes before Amber, Chapel with the too large index 17
    // goes to the end, and Chop at index 1 pushes Amber and Chapel back.
    ch.insertItem (tile ("Bounce Delay"), 0);
    ch.insertItem (tile ("Chapel"), 17);
    ch.insertItem (tile ("Chop Gate"), 1);
    EXPECT_EQ (names(), juce::StringArray ({ "Bounce Delay", "Chop Gate", "Amber Crunch", "Chapel" }));
    EXPECT_EQ (ch.getItem (4), nullptr);
    EXPECT_EQ (ch.getItem (-1), nullptr);
    EXPECT_EQ (ch.indexOf (ch.getItem (3)), 3);
    // The append button is a child of the chain but not one of its items, so it has no index.
    EXPECT_EQ (ch.indexOf (&ch.getAppendButton()), -1);
    EXPECT_EQ (ch.indexOf (nullptr), -1);

    // Tiles with these ids must not be selectable, so insertion leaves them without toggling and
    // outside the radio group.
    for (const auto id : { -1, -2, -3 })
    {
        auto* placeholder = tile ("Bypass");
        // The id is set before the insertion, since the chain decides while inserting whether the
        // tile can be selected.
        placeholder->getEffect()->setId (id);
        ch.insertItem (placeholder, -1);
        EXPECT_FALSE (placeholder->getClickingTogglesState()) << id;
        EXPECT_EQ (placeholder->getRadioGroupId(), 0) << id;
        // The second and third placeholder already lie past the five slots and are still visible:
        // inserting does not run the layout that hides such tiles.
        EXPECT_TRUE (placeholder->isVisible());
    }
}

TEST_F (EffectsChain, FindsTheFirstTileOfAnEffect)
{
    auto& ch = makeChain (5, { "Amber Crunch", "Bounce Delay", "Chapel" });
    // A second tile with the id of the one at index 1 lands at the end, so the search has to stop
    // at the first match.
    auto* again = tile ("Bounce Delay");
    again->getEffect()->setId (ch.getItem (1)->getEffectId());
    ch.insertItem (again, -1);
    // Changed after the insertion, so the search must read the ids from the effects when it is
    // called and not from a copy taken earlier.
    ch.getItem (2)->getEffect()->setId (dori::KivEffectInfo::rhythmId);

    struct Case
    {
        int id;
        dori::KivEffectComp* expected;
    };

    const Case cases[] = { { ch.getItem (0)->getEffectId(), ch.getItem (0) },
                           { ch.getItem (1)->getEffectId(), ch.getItem (1) },
                           { dori::KivEffectInfo::rhythmId, ch.getItem (2) },
                           { 0x7777, nullptr },
                           { 0, nullptr } };

    for (const auto& c : cases)
        EXPECT_EQ (ch.findItemByEffectId (c.id), c.expected) << juce::String::toHexString (c.id);
}

//==============================================================================
TEST_F (EffectsChain, FindsTheDropPlaceAmongTheOtherTilesWhereTheDraggedOneFits)
{
    struct Case
    {
        const char* what;
        juce::StringArray tiles;
        int draggedIndex; // -1: a two-slot or one-slot tile from outside
        int draggedSlots;
        juce::Point<int> at;
        // An index among the tiles other than the dragged one, or -1 for no place. It may be
        // greater than the number of tiles, as free wells count too: in an empty chain x = 250
        // gives 2.
        int expected;
    };

    // The pointer picks a place, which then moves back until the dragged tile ends within the
    // slots. Two slots over D at x = 450 would start in slot 4 and end at 6, past 5, so the place
    // becomes that of C, slots 2 and 3. If T is dragged, the others close up to three slots; x =
    // 450 means place 4, and T's two slots bring it back to 3.
    const Case cases[] = {
        { "first tile", { "A", "B", "C:2", "D" }, -1, 1, { 50, 50 }, 0 },
        { "two-slot tile", { "A", "B", "C:2", "D" }, -1, 1, { 399, 50 }, 2 },
        { "last tile", { "A", "B", "C:2", "D" }, -1, 1, { 450, 50 }, 3 },
        { "the well after the tiles is too far to fit", { "A", "B", "C:2", "D" }, -1, 1, { 550, 50 }, 3 },
        { "beyond every place", { "A", "B", "C:2", "D" }, -1, 1, { 650, 50 }, -1 },
        { "below the wells", { "A", "B", "C:2", "D" }, -1, 1, { 50, 100 }, -1 },
        { "left of the chain", { "A", "B", "C:2", "D" }, -1, 1, { -1, 50 }, -1 },
        { "two slots over the last tile go back to fit", { "A", "B", "C:2", "D" }, -1, 2, { 450, 50 }, 2 },
        { "two slots over the second", { "A", "B", "C:2", "D" }, -1, 2, { 150, 50 }, 1 },
        { "the dragged tile leaves its place", { "A", "T:2", "B", "C" }, 1, 2, { 350, 50 }, 3 },
        { "past the wells the dragged tile goes back", { "A", "T:2", "B", "C" }, 1, 2, { 450, 50 }, 3 },
        { "empty chain", {}, -1, 1, { 250, 50 }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& ch = makeChain (5, c.tiles);
        // A dragged chain tile is left out when the places are worked out, while a palette tile
        // leaves the chain's tiles as they are.
        auto* dragged = c.draggedIndex >= 0 ? ch.getItem (c.draggedIndex) : paletteTile ("X", c.draggedSlots);
        EXPECT_EQ (ch.getDropIndex (c.at, dragged), c.expected);
    }
}

TEST_F (EffectsChain, TakesOnlyEffectDragsAndOnlyWhileEditable)
{
    auto& ch = makeChain (5, {});
    auto* t = paletteTile ("Chapel");

    // The drag's description decides, not the type of the component: the same tile is refused
    // under another description or without one.
    EXPECT_TRUE (ch.isInterestedInDragSource (effectDrag (t, 10)));
    EXPECT_FALSE (ch.isInterestedInDragSource ({ juce::var ("_PatchItem_"), t, { 10, 10 } }));
    EXPECT_FALSE (ch.isInterestedInDragSource ({ juce::var(), t, { 10, 10 } }));

    ch.setEditable (false);
    EXPECT_FALSE (ch.isInterestedInDragSource (effectDrag (t, 10)));
}

//==============================================================================
TEST_F (EffectsChain, TakesAPaletteEffectIntoAFreeSlotAndMovesTilesAlongWithThePointer)
{
    struct Case
    {
        const char* what;
        bool fromPalette;
        std::vector<int> pointer; // successive x positions of the drag
        juce::StringArray order;
        // The slot that is framed in red. It equals the tile's index here because the tiles take
        // one slot.
        int markerSlot;
    };

    // Chain tiles A, B, C, D of one slot in five slots; the palette effect is P, the dragged chain tile A.
    const Case cases[] = {
        { "palette effect appended at the end", true, { 450 }, { "A", "B", "C", "D", "P" }, 4 },
        { "palette effect moved to the second place", true, { 450, 150 }, { "A", "P", "B", "C", "D" }, 1 },
        { "palette effect moved back to the end", true, { 450, 150, 450 }, { "A", "B", "C", "D", "P" }, 4 },
        { "palette effect moved to the front", true, { 450, 10 }, { "P", "A", "B", "C", "D" }, 0 },
        { "small moves keep the order", true, { 450, 430, 405 }, { "A", "B", "C", "D", "P" }, 4 },
        { "chain tile moved right", false, { 250 }, { "B", "C", "A", "D" }, 2 },
        { "chain tile moved past the end", false, { 480 }, { "B", "C", "D", "A" }, 3 },
        { "chain tile stays", false, { 40 }, { "A", "B", "C", "D" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& ch = makeChain (5, { "A", "B", "C", "D" });
        auto* dragged = c.fromPalette ? paletteTile ("P") : ch.getItem (0);
        // As the overlay starts the drag: a chain tile is hidden at once.
        dragged->beingDragged = true;

        if (! c.fromPalette)
            dragged->setVisible (false);

        // Moves are applied in sequence to one chain, because a later place depends on the order
        // that the earlier moves left behind.
        for (const auto x : c.pointer)
            ch.itemDragMove (effectDrag (dragged, x));

        // A free slot was there, so the chain has taken the tile during the moves and deletes it
        // from now on.
        if (c.fromPalette)
            adopted (dragged);

        EXPECT_EQ (names(), c.order);
        EXPECT_EQ (dragged->getParentComponent(), &ch);
        EXPECT_EQ (ch.getIndexOfChildComponent (dragged), ch.indexOf (dragged));
        EXPECT_EQ (dragged->overlayMode, dori::KivEffectComp::chainOverlay);
        EXPECT_EQ (dragged->getEffect()->getOnState(), 1) << "a palette effect arrives switched on";
        EXPECT_FALSE (dragged->isVisible()) << "the drag image stands for it";
        // The moves animate, so the target is compared and not the present bounds. A hidden tile
        // is sent to its place as well.
        EXPECT_EQ (destinationOf (dragged), juce::Rectangle<int> (ch.indexOf (dragged) * 100, 0, 100, 100));
        EXPECT_TRUE (ch.isDropMarkerShown());
        EXPECT_EQ (ch.getDropSlot(), c.markerSlot);
        // No tile would be replaced, so there is no pending insert place; that exists only while a
        // full chain has tiles slid out.
        EXPECT_EQ (ch.getInsertIndex(), -1);

        juce::StringArray log;
        RecordingListener listener ("page", log);
        // Registered after the moves, so the log covers only the drop and the report that follows
        // it.
        ch.addListener (&listener);

        // The drop keeps the tile where it was shown; the drag's end reports it.
        ch.itemDropped (effectDrag (dragged, c.pointer.back()));
        EXPECT_EQ (names(), c.order);
        EXPECT_FALSE (ch.isDropMarkerShown());
        EXPECT_TRUE (log.isEmpty());

        // Ends the drag as the source would: the flag is cleared first, then the chain is told
        // what happened, with one call for a tile from outside and another for one that changed
        // its place.
        dragged->beingDragged = false;

        if (c.fromPalette)
            ch.itemDroppedIn (dragged, ch.indexOf (dragged));
        else
            ch.itemMoved (dragged, 0, ch.indexOf (dragged));

        // One "changed" entry and no "selected", although a palette drop also selects the new
        // tile. A listener has to read the selection again when the chain changes.
        EXPECT_EQ (log, juce::StringArray ({ "page changed" }));

        if (c.fromPalette)
        {
            EXPECT_EQ (ch.getSelectedIndex(), ch.indexOf (dragged)) << "the dropped effect is the selected one";
        }

        ch.removeListener (&listener);
    }
}

// With no free slot, moving only previews the result: the tiles in the way slide out but stay in
// the chain's list. The drop deletes them, and an exit brings them back, so both endings are tried
// for the same moves.
TEST_F (EffectsChain, SlidesOutTheTilesADropIntoAFullChainWouldReplaceAndReplacesThemOnlyAtTheDrop)
{
    struct Case
    {
        const char* what;
        juce::StringArray tiles;
        int slots;  // of the palette effect P
        // Slides out other tiles first. With 50 and then 250, A goes out and must be back by the
        // time C is out.
        int before; // a first position of the drag; -1: none
        int x;
        int insertIndex;
        juce::StringArray slidOut;
        int markerSlot;
        juce::StringArray afterDrop;
    };

    const juce::StringArray ones ({ "A", "B", "C", "D", "E" });

    // The insert index counts tiles, the marker counts slots. Behind A with its two slots, the
    // place of B is index 1 but slot 2. Two slots over D would end past the chain, so the place
    // moves back to C in slot 3, and C and D make room. A one-slot effect over A replaces it
    // whole, which leaves a slot free afterwards.
    const Case cases[] = {
        { "one slot at the third place", ones, 1, 50, 250, 2, { "C" }, 2, { "A", "B", "P", "D", "E" } },
        { "two slots at the third place", ones, 2, 50, 250, 2, { "C", "D" }, 2, { "A", "B", "P", "E" } },
        { "two slots over the last tile", ones, 2, 50, 450, 3, { "D", "E" }, 3, { "A", "B", "C", "P" } },
        { "one slot in the well after the tiles", ones, 1, 150, 550, 4, { "E" }, 4, { "A", "B", "C", "D", "P" } },
        { "one slot over a two-slot tile",
          { "A:2", "B", "C", "D" },
          1,
          350,
          50,
          0,
          { "A" },
          0,
          { "P", "B", "C", "D" } },
        { "one slot after a two-slot tile",
          { "A:2", "B", "C", "D" },
          1,
          50,
          250,
          1,
          { "B" },
          2,
          { "A", "P", "C", "D" } },
        { "two slots over the last tile after a two-slot tile",
          { "A:2", "B", "C", "D" },
          2,
          50,
          450,
          2,
          { "C", "D" },
          3,
          { "A", "B", "P" } },
        // The well after the tiles is the last place; past it the drag changes nothing.
        { "outside every place", ones, 1, -1, 650, -1, {}, 5, { "A", "B", "C", "D", "E", "P" } },
    };

    for (const auto& c : cases)
    {
        for (const auto drop : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (drop ? ", dropped" : ", left"));
            auto& ch = makeChain (5, c.tiles);
            auto* p = paletteTile ("P", c.slots);

            // A move elsewhere first: the tiles it slid out come back when the pointer moves on.
            if (c.before >= 0)
                ch.itemDragMove (effectDrag (p, c.before));

            ch.itemDragMove (effectDrag (p, c.x));
            // A second move within the same place must leave everything as it is and must not
            // slide out further tiles.
            ch.itemDragMove (effectDrag (p, c.x + 5));

            EXPECT_EQ (ch.getInsertIndex(), c.insertIndex);
            juce::StringArray slid;

            for (auto* t : ch.getSlidOutItems())
                slid.add (t->getEffect()->getName());

            EXPECT_EQ (slid, c.slidOut);

            // Safe pointers tell after the drop which tiles were deleted, without touching freed
            // memory.
            std::map<juce::String, juce::Component::SafePointer<dori::KivEffectComp>> watched;

            for (const auto& n : c.tiles)
            {
                const auto name = n.upToFirstOccurrenceOf (":", false, false);
                auto* t = item (name);
                ASSERT_NE (t, nullptr) << name;
                watched[name] = t;
                const auto out = c.slidOut.contains (name);
                EXPECT_EQ (t->slidOut, out) << name;
                // Slid out: just below the visible area, at the same place across.
                EXPECT_EQ (destinationOf (t).getY(), out ? 100 : 0) << name;
            }

            EXPECT_TRUE (ch.isDropMarkerShown());
            EXPECT_EQ (ch.getDropSlot(), c.markerSlot);

            if (drop)
            {
                // The drop is at y = 40, unlike the moves at 50, so the starting bounds below must
                // come from the drop position itself.
                ch.itemDropped (effectDrag (p, c.x, 40));
                adopted (p);
                EXPECT_EQ (names(), c.afterDrop);

                // Null exactly for the tiles that had slid out. The others must be the same
                // objects as before the drag and not copies.
                for (const auto& [name, t] : watched)
                    EXPECT_EQ (t == nullptr, c.slidOut.contains (name)) << name << ": only replaced tiles go";

                if (c.insertIndex >= 0)
                {
                    EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (c.x, 40, 1, 1)) << "it grows from the drop";
                }

                EXPECT_EQ (destinationOf (p).getY(), 0);
                // The button must not stay in a pressed or hovered look once the drag that began
                // on it is over.
                EXPECT_EQ (p->getState(), juce::Button::buttonNormal);
            }
            else
            {
                ch.itemDragExit (effectDrag (p, c.x));
                // After the exit the tile has no parent and is no item of the chain. The test did
                // not call adopted, so the fixture still owns and deletes it.
                EXPECT_EQ (p->getParentComponent(), nullptr);
                EXPECT_EQ (ch.indexOf (p), -1);

                juce::StringArray original;

                for (const auto& n : c.tiles)
                    original.add (n.upToFirstOccurrenceOf (":", false, false));

                EXPECT_EQ (names(), original);

                for (const auto& [name, t] : watched)
                {
                    EXPECT_FALSE (t->slidOut) << name;
                    EXPECT_EQ (destinationOf (t).getY(), 0) << name;
                }
            }

            // Both endings have to clear the preview completely, or the next drag would start with
            // old tiles slid out or a marker showing.
            EXPECT_EQ (ch.getInsertIndex(), -1);
            EXPECT_TRUE (ch.getSlidOutItems().isEmpty());
            EXPECT_FALSE (ch.isDropMarkerShown());
        }
    }
}

// Six slots are in use where five exist. This differs from an exactly full chain, in which a drop
// replaces tiles: here the drag is ignored from the first move to the drop, and the palette tile
// is not touched.
TEST_F (EffectsChain, TakesNoEffectIntoAChainThatIsAlreadyPastItsCapacity)
{
    auto& ch = makeChain (5, { "A:2", "B", "C", "D", "E" });
    auto* p = paletteTile ("P");

    for (const auto x : { 450, 250, 50 })
        ch.itemDragMove (effectDrag (p, x));

    EXPECT_EQ (p->getParentComponent(), palette.get()) << "the palette keeps its tile";
    EXPECT_EQ (p->getEffect()->getOnState(), 0);
    EXPECT_EQ (ch.indexOf (p), -1);
    EXPECT_EQ (ch.getInsertIndex(), -1);
    EXPECT_TRUE (ch.getSlidOutItems().isEmpty());
    EXPECT_FALSE (ch.isDropMarkerShown());

    ch.itemDropped (effectDrag (p, 50));
    EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C", "D", "E" }));
    EXPECT_EQ (p->getParentComponent(), palette.get());
}

// The chain looks for the successor at the place the tile had. With B gone from A, B, C, place 1
// now holds C; with C gone, place 2 is past the end and the last tile, B, is taken. An unknown
// place, -1, leads to the first tile. If another tile was selected, it stays selected.
TEST_F (EffectsChain, SelectsTheTileAtTheFormerPlaceWhenTheSelectedTileIsDraggedOut)
{
    struct Case
    {
        const char* what;
        juce::StringArray tiles;
        int selected, dragged, formerIndex;
        juce::String nowSelected; // empty: none
    };

    const Case cases[] = {
        { "the middle tile", { "A", "B", "C" }, 1, 1, 1, "C" },
        { "the last tile", { "A", "B", "C" }, 2, 2, 2, "B" },
        { "the first tile", { "A", "B", "C" }, 0, 0, 0, "B" },
        { "an unknown former place", { "A", "B", "C" }, 1, 1, -1, "A" },
        { "a tile that was not selected", { "A", "B", "C" }, 2, 0, 0, "C" },
        { "the only tile", { "A" }, 0, 0, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& ch = makeChain (5, c.tiles);
        // Selected with notification, so that the chain has a last reported tile, and before the
        // listener is added, so that the log starts empty.
        ch.setSelectedIndex (c.selected, juce::sendNotification);

        juce::StringArray log;
        RecordingListener listener ("page", log);
        ch.addListener (&listener);

        auto* leaving = ch.getItem (c.dragged);
        leaving->beingDragged = true;
        leaving->setVisible (false);
        // One move over the tile's own place starts the drag without changing the order; the exit
        // then takes the tile out of the chain.
        ch.itemDragMove (effectDrag (leaving, c.dragged * 100 + 50));
        ch.itemDragExit (effectDrag (leaving, 600));
        // Has to hold before the test takes ownership in the next line. If the chain still held
        // the tile, it would be deleted twice.
        ASSERT_EQ (leaving->getParentComponent(), nullptr);
        std::unique_ptr<dori::KivEffectComp> out (leaving);
        EXPECT_EQ (ch.getNumItems(), c.tiles.size() - 1);

        // The tile is passed in while it still exists, and it is deleted only after the chain has
        // chosen a new selection. The selection change is not reported separately: listeners hear
        // one "changed".
        ch.itemDraggedOut (out.get(), c.formerIndex);
        EXPECT_EQ (log, juce::StringArray ({ "page changed" }));

        const auto selected = ch.getSelectedIndex();
        EXPECT_EQ (selected >= 0 ? ch.getItem (selected)->getEffect()->getName() : juce::String(), c.nowSelected);

        // The newly selected tile is the one last reported: going over it is no new selection.
        log.clear();
        out.reset();

        if (selected >= 0)
        {
            ch.getItem (selected)->setState (juce::Button::buttonOver);
            EXPECT_TRUE (log.isEmpty()) << log.joinIntoString (", ");
        }

        ch.removeListener (&listener);
    }
}

//==============================================================================
TEST_F (EffectsChain, SwitchesAnEffectOnOrOffButOpensTheDrumsForTheRhythmOfAPedalWithOne)
{
    // Nonzero states count as on, so 5 becomes 0. The rhythm is an exception only if the pedal has
    // one: its state stays, the listeners hear nothing and the drums command is posted instead.
    // Without a rhythm on the pedal the same id is switched like an ordinary effect.
    struct Case
    {
        const char* what;
        int id;
        bool pedalRhythm;
        int onState, expectedOnState;
        bool drums, changed;
    };

    const Case cases[] = {
        { "on goes off", 0x101, false, 1, 0, false, true },
        { "off goes on", 0x101, false, 0, 1, false, true },
        { "any other state goes off", 0x101, false, 5, 0, false, true },
        { "the rhythm of a pedal with one", dori::KivEffectInfo::rhythmId, true, 1, 1, true, false },
        { "the rhythm of a pedal without one", dori::KivEffectInfo::rhythmId, false, 1, 0, false, true },
        { "another effect on a pedal with a rhythm", 0x101, true, 0, 1, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device->rhythm = c.pedalRhythm;
        auto& ch = makeChain (5, { "Amber Crunch", "Chapel" });
        auto* t = ch.getItem (1);
        t->getEffect()->setId (c.id);
        t->getEffect()->setOnState (c.onState);

        juce::StringArray log;
        RecordingListener listener ("page", log);
        ch.addListener (&listener);
        // The record lasts for the whole test, so it is emptied per case to keep an earlier drums
        // command from counting.
        commands->performed.clear();

        ch.toggleEffectOnOff (t);
        EXPECT_EQ (t->getEffect()->getOnState(), c.expectedOnState);
        EXPECT_EQ (log, c.changed ? juce::StringArray ({ "page changed" }) : juce::StringArray());

        // Where no command is expected there is nothing to wait for, so messages are pumped for a
        // while to let an unwanted one arrive before the exact comparison.
        if (c.drums)
            EXPECT_TRUE (waitForCommand (drumsPopupCommand));
        else
            test::pumpMessages (100);

        EXPECT_EQ (commands->performed, c.drums ? std::vector<int> ({ drumsPopupCommand }) : std::vector<int>());
        ch.removeListener (&listener);
    }

    // A tile without an effect, and no tile, change nothing.
    auto& ch = makeChain (5, {});
    juce::StringArray log;
    RecordingListener listener ("page", log);
    ch.addListener (&listener);
    // A tile made without an effect record. Once inserted it belongs to the chain, so the test
    // does not delete it.
    auto* empty = new dori::KivEffectComp (nullptr);
    ch.insertItem (empty, -1);
    ch.toggleEffectOnOff (empty);
    ch.toggleEffectOnOff (nullptr);
    EXPECT_TRUE (log.isEmpty());
    ch.removeListener (&listener);
}

//==============================================================================
TEST_F (EffectsChain, PaintsItsWellsTwoPixelsApartAndFramesTheDropSlotInRed)
{
    // Three tiles cover the first 300 pixels and leave the wells at 300 and 400 open for reading
    // pixels.
    auto& ch = makeChain (5, { "A", "B", "C" });
    auto image = test::snapshotOf (ch);

    const auto background = lf().windowBackgroundColour;
    const auto well = lf().controlColour;
    // With equal colours the comparisons below could not tell a gap from a well.
    ASSERT_NE (background, well);

    // Each well gives up its first and last column.
    for (const auto x : { 300, 399, 400, 499 })
        EXPECT_EQ (image.getPixelAt (x, 50), background) << x;

    // Clear of the append button in the fourth well.
    for (const auto x : { 301, 320, 398, 401, 498 })
        EXPECT_EQ (image.getPixelAt (x, 50), well) << x;

    // Makes sure that no frame is drawn before a drag, so that the red found later comes from the
    // drop marker.
    for (const auto x : { 200, 300, 400 })
        EXPECT_FALSE (isRed (image.getPixelAt (x, 0)));

    // A palette effect over the fourth well: its place is marked there. The page hides the append button for
    // every effect drag.
    ch.effectDragStarted();
    auto* p = paletteTile ("P");
    ch.itemDragMove (effectDrag (p, 350));
    adopted (p);
    // Puts the tiles at their final places at once; otherwise the picture could catch them in the
    // middle of an animation.
    ch.layoutItems (false);
    ASSERT_EQ (ch.getDropSlot(), 3);
    image = test::snapshotOf (ch);

    // One point on each edge of the fourth well: left, right, top and bottom. Unlike the well's
    // fill, the frame uses the outermost columns 300 and 399.
    for (const auto& [x, y] : std::vector<std::pair<int, int>> ({ { 300, 50 }, { 399, 50 }, { 350, 0 }, { 350, 99 } }))
        EXPECT_TRUE (isRed (image.getPixelAt (x, y)))
            << x << ", " << y << ": " << image.getPixelAt (x, y).toDisplayString (true);

    // 1.5 pixels: the second column is half covered, the third not at all.
    const auto half = image.getPixelAt (301, 50);
    // Half coverage mixes the well's colour and red in equal parts. The tolerance of 12 leaves
    // room for the renderer's rounding of the coverage.
    const auto expectedHalf = well.interpolatedWith (juce::Colour (0xFFFF0000), 0.5f);
    EXPECT_NEAR (half.getRed(), expectedHalf.getRed(), 12) << half.toDisplayString (true);
    EXPECT_NEAR (half.getGreen(), expectedHalf.getGreen(), 12) << half.toDisplayString (true);
    EXPECT_EQ (image.getPixelAt (302, 50), well);
    EXPECT_EQ (image.getPixelAt (350, 50), well) << "the dragged tile is not shown";

    for (const auto& [x, y] : std::vector<std::pair<int, int>> ({ { 200, 50 }, { 400, 50 }, { 450, 0 }, { 250, 99 } }))
        EXPECT_FALSE (isRed (image.getPixelAt (x, y))) << x << ", " << y;

    // The exit hands back the tile that was marked as adopted above, so it is put into the list
    // again for the fixture to delete.
    ch.itemDragExit (effectDrag (p, 600));
    loose.emplace_back (p);
    EXPECT_EQ (test::snapshotOf (ch).getPixelAt (300, 50), background);
}

// Needs a real window, because the clicks are sent through the window's peer and the menu depends
// on keyboard focus.
TEST_F (EffectsChain, OpensThePatchMenuOnARightClickOnItsEmptyPart)
{
    host = std::make_unique<Host>();
    host->setBounds (40, 40, 620, 160);
    host->addToDesktop (0);
    host->setVisible (true);

    // The wells are 120 wide: the tile fills the first one and the append button lies in the
    // second. The click at x = 500 hits the last well, which is empty.
    auto& ch = makeChain (5, { "Chapel" }, 600, 120);
    host->addAndMakeVisible (ch);

    // An open popup menu is a desktop window of its own named "menu", so it is found among the
    // desktop's components and not among the children of the host.
    const auto openMenu = []
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
                return true;

        return false;
    };

    // A menu stays open only while a window of the program has the focus, as the clicked window would.
    host->setWantsKeyboardFocus (true);
    host->toFront (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return host->hasKeyboardFocus (true); }));

    ASSERT_TRUE (test::PeerInput::clickAt (ch, { 500, 10 }, juce::ModifierKeys::leftButtonModifier));
    // Gives a menu time to open, as its absence can only be judged after a pause.
    test::pumpMessages (100);
    EXPECT_FALSE (openMenu()) << "the left button opens nothing";

    ASSERT_TRUE (test::PeerInput::clickAt (ch, { 500, 10 }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (test::pumpMessagesUntil (openMenu));

    // The last entry tells the patch menu of a pedal with an expression pedal: its assignment.
    juce::Component* menu = nullptr;

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
            menu = c;

    commands->performed.clear();
    // With no entry highlighted, the up key goes to the last one, and return then chooses it. This
    // avoids relying on where the entries lie on the screen.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! commands->performed.empty(); }));
    EXPECT_EQ (commands->performed, std::vector<int> ({ 10025 }));
}

//==============================================================================
/** Pictures of a chain in its states, in both themes, for people to look at. */
TEST_F (EffectsChain, PaintsEmptyHalfFullAndReplacingChainsInBothThemes)
{
    struct State
    {
        const char* name;
        juce::StringArray tiles;
        int paletteX; // a palette effect dragged there; -1: none
    };

    const State states[] = {
        { "empty", {}, -1 },
        { "half", { "Amber Crunch", "Ash Combo:2" }, -1 },
        { "full", { "Amber Crunch", "Ash Combo:2", "Bounce Delay", "Chapel" }, -1 },
        { "replacing", { "Amber Crunch", "Aurora Chorus", "Bounce Delay", "Chapel", "Chop Gate" }, 350 },
    };

    // The chain is built anew per theme and state, so no tile or drag is carried over from the
    // previous picture.
    for (const auto dark : { false, true })
    {
        app->applyTheme (dark);

        for (const auto& s : states)
        {
            auto& ch = makeChain (5, s.tiles, 750, 150);
            // Shows the selected look on the first tile. In the empty chain the index matches no
            // tile and nothing happens.
            ch.setSelectedIndex (0, juce::dontSendNotification);

            if (s.paletteX >= 0)
            {
                auto* p = paletteTile ("Cassette Echo");
                // At 150 pixels per well, x = 350 lies in the third, so the picture shows Bounce
                // Delay making room for the dragged effect.
                ch.itemDragMove (effectDrag (p, s.paletteX));
                // The drag is left open on purpose for the picture. The chain holds the tile by
                // now, and the next makeChain or TearDown deletes it along with the chain.
                adopted (p);
            }

            ch.layoutItems (false);
            const auto image = test::snapshotOf (ch);
            // Column 600 is the first one of the fifth well, which the well leaves unpainted, so
            // the background shows there in all four states.
            EXPECT_EQ (image.getPixelAt (600, 75), lf().windowBackgroundColour) << "between two wells";
            test::writeSnapshot (image, juce::String ("effects chain ") + s.name + (dark ? " dark" : " light"));
        }
    }

    // The loop ends with the dark theme, so the light one is put back before the test leaves.
    app->applyTheme (false);
}

} // namespace
