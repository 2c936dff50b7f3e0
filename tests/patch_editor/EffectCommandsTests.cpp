/*
 * Drives the main window on a virtual pedal and checks what the effect commands do to a chain of
 * effects. A test opens a pedal, puts a known chain on the effects page with showOnPage, runs a
 * command through the view, the menu callback or the command target, and then compares chains as
 * lists of Unit. The page's chain is read directly, while the pedal's is decoded from its edit
 * buffer and polled, because edits reach the pedal while messages are pumped. Where nothing may be
 * sent, the pedal is first left to fall idle and its log is cleared, so that a later load can be
 * counted. The fixture's view, device and pedal pointers are shared by the helpers and are valid
 * only after an open helper has succeeded.
 */
#include "common/app/AppBase.h"
#include "common/controls/AppComboBox.h"
#include "common/controls/AppLabel.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/patch_editor/KivEditorEffectCommands.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivEffectPropertiesComp.h"
#include "editor/patch_editor/KivEffectsChain.h"
#include "editor/patch_editor/KivEffectsListEditor.h"
#include "editor/patch_editor/KivEffectsPalette.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_editor/KivRightSideBar.h"
#include "editor/patch_panels/KivPedalAssignEditor.h"
#include "tests/patch_editor/CallOutPanels.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PeerInput.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempHome.h"

#include <map>
#include <vector>

namespace
{

using dori::KivEditorEffectCommands;
using dori::KivEffectInfo;
using dori::KivEffectInfoSet;

/** One effect as the pedal's memory holds it. */
struct Unit
{
    int id = 0;
    int on = 0;
    // Values by parameter index. As input to showOnPage the list may be shorter than the effect's
    // own, but units read back from an effect hold a value for each parameter, and equality
    // compares the full lists.
    std::vector<int> params;

    bool operator== (const Unit& other) const { return id == other.id && on == other.on && params == other.params; }
};

// GoogleTest finds this operator through the type's namespace and prints units with it when a
// comparison fails. Ids are shown in hexadecimal.
std::ostream& operator<< (std::ostream& out, const Unit& unit)
{
    out << juce::String::toHexString (unit.id) << (unit.on != 0 ? " on [" : " off [");

    for (auto value : unit.params)
        out << value << " ";

    return out << "]";
}

Unit unitOf (const KivEffectInfo& effect)
{
    // Any non-zero on state becomes 1, so that a unit read from the pedal equals one built in a
    // test even if the two use different non-zero values.
    Unit unit{ effect.getId(), effect.getOnState() != 0 ? 1 : 0, {} };

    for (int i = 0; i < effect.getNumParams(); ++i)
        unit.params.push_back (effect.getParamValue (i));

    return unit;
}

/** The titles of the entries of the pop-up menus on the screen, top menu first, as a screen reader reads them. */
juce::StringArray shownMenuEntries()
{
    juce::StringArray titles;
    // A std::function rather than an auto lambda, because the body calls itself by name to go down
    // the component tree.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getRole() == juce::AccessibilityRole::menuItem)
                    titles.add (handler->getTitle());

            // The search goes on below a child whether or not it has an accessibility handler,
            // since menu items may sit inside plain containers.
            collect (*child);
        }
    };

    // Only windows with the pop-up menu role are walked, so other windows' components add no
    // titles. An open submenu in a window of its own adds its entries to the same list.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = juce::Desktop::getInstance().getComponent (i))
            if (auto* handler = window->getAccessibilityHandler())
                if (handler->getRole() == juce::AccessibilityRole::popupMenu)
                    collect (*window);

    return titles;
}

using test::findCallOut;
using test::labelTexts;

/** The main window on a virtual pedal with its editor view shown. The effect commands change what the effects
    page shows, and what they did is read back from the pedal's own edit buffer.
*/
class EffectCommands : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        // The tests leave modified patches behind. Answering the save question with discard at
        // once lets the view move on without a box that waits for a user.
        dori::KivEditorManager::setSaveQuestionSeam ([] (dori::KivEditorManager::SaveQuestion&)
                                                     { return (int)dori::KivEditorManager::saveAnswerDiscard; });
    }

    void TearDown() override
    {
        // Menus go first and running progress gets up to 20 seconds to end, while the view and
        // device still exist. The fixture's own pointers are then dropped before the base class
        // tears down, as they would otherwise keep both objects alive past that point.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessagesUntil ([] { return ! test::isShowingProgress(); }, 20000);
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    bool openWindowOn (bool added, const char* name) { return openEditorOn (added, name, device, view); }

    dori::VirtualZxNPedal* openZxN (const char* model, const char* firmware, const char* name)
    {
        // The member is set even when the window then fails to open, so callers must go by the
        // returned pointer, which is null if either the pedal or the window is missing.
        zxnPedal = layer->addZxNPedal (model, firmware);
        return openWindowOn (zxnPedal != nullptr, name) ? zxnPedal : nullptr;
    }

    dori::VirtualPedal* openClassic (const char* model, const char* firmware, const char* name)
    {
        // Works as openZxN does, but fills classicPedal, which makes pedalChain read the buffer in
        // the classic format.
        classicPedal = layer->addPedal (model, firmware);
        return openWindowOn (classicPedal != nullptr, name) ? classicPedal : nullptr;
    }

    /** Closes the window and takes the pedal away, so that the next one can be opened. */
    void closePedal()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeBoxes();
        view.reset();
        device.reset();
        window.reset();
        closeBoxes();
        // The pedal to remove is taken to be the first input port, which holds as long as a test
        // keeps one pedal attached at a time.
        layer->removePortPair (layer->getInputNames()[0]);
        // Both pointers must be cleared here. A zxnPedal left over would make pedalChain go on
        // reading the old pedal after a classic one has been opened.
        zxnPedal = nullptr;
        classicPedal = nullptr;
        test::pumpMessages (100);
    }

    bool perform (int command)
    {
        // With false for the asynchronous argument the command runs before invoke returns, so a
        // test can look at the page right after it. The answer tells whether a target took the
        // command.
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    // This and catalogue() dereference the fixture's pointers unchecked, so a test has to assert
    // that the pedal opened before it uses them or any helper built on them.
    dori::KivPresetEffectsEditor* page() const { return view->getEffectsEditor(); }
    dori::KivEffectFactory& catalogue() const { return *device->getEffectFactory(); }

    /** The chain the effects page shows. */
    std::vector<Unit> shownChain (int* selected = nullptr) const
    {
        KivEffectInfoSet set;
        int index = -1;
        page()->getPreset (set, index);

        if (selected != nullptr)
            *selected = index;

        std::vector<Unit> units;

        // Empty slots are kept here, whereas pedalChain leaves them out. For an empty patch shown
        // as one empty slot this list has one unit and the pedal's has none.
        for (const auto& effect : set.effects)
            units.push_back (unitOf (*effect));

        return units;
    }

    /** The effects of the pedal's edit buffer, read with the family's own patch format, and its edit position. */
    std::vector<Unit> pedalChain (int* editPosition = nullptr) const
    {
        KivEffectInfoSet set;
        // Stays -1 when no pedal is attached; the chain returned is then empty.
        int position = -1;

        if (zxnPedal != nullptr)
        {
            // The buffer is held in a local until getEffects has run, because the raw data is
            // built from a pointer into it.
            const auto bytes = zxnPedal->getEditBuffer();
            dori::ZxNPatchData patch (dynamic_cast<dori::ZxNDevice*> (device.get()));
            patch.setRawData (std::make_shared<dori::KivRawPresetData> (
                static_cast<const juce::uint8*> (bytes.getData()), (int)bytes.getSize()));
            patch.getEffects (set, position);
        }
        else if (classicPedal != nullptr)
        {
            const auto bytes = classicPedal->getEditBuffer();
            dori::DoriPatchData patch (device.get());
            patch.setRawData (std::make_shared<dori::KivRawPresetData> (
                static_cast<const juce::uint8*> (bytes.getData()), (int)bytes.getSize()));
            patch.getEffects (set, position);
        }

        if (editPosition != nullptr)
            *editPosition = position;

        std::vector<Unit> units;

        // Null and empty slots are skipped, so an empty patch reads as an empty list. This lets
        // showOnPage with no ids wait for the pedal in the same way as with a filled chain.
        for (const auto& effect : set.effects)
            if (effect != nullptr && ! effect->isEmpty())
                units.push_back (unitOf (*effect));

        return units;
    }

    bool pedalHolds (const std::vector<Unit>& expected, int timeoutMs = 10000) const
    {
        // The wait ends at the first match, so it cannot tell that the pedal's chain stays that
        // way. Tests that must rule out a later change pump messages for a while and compare
        // again.
        return test::pumpMessagesUntil ([&] { return pedalChain() == expected; }, timeoutMs);
    }

    /** A switched-on copy of the catalogue entry with its default parameters. */
    std::shared_ptr<KivEffectInfo> defaultCopy (int id) const
    {
        // The entry is cloned because the catalogue shares it: setting defaults and state on the
        // entry itself would change it for its other users. The id must be one the catalogue
        // holds, as the result is not checked for null.
        auto copy = catalogue().getEffectInfo (id)->clone();
        copy->resetParamsToDefaults();
        copy->setOnState (1);
        return copy;
    }

    /** The edit the user makes in the page: it shows the chain and tells the view, which writes it to the pedal. */
    bool showOnPage (const Unit* first, size_t count, int selected, std::vector<Unit>* written = nullptr)
    {
        KivEffectInfoSet set;
        std::vector<Unit> units;

        for (size_t i = 0; i < count; ++i)
        {
            auto effect = defaultCopy (first[i].id);
            effect->setOnState (first[i].on);

            // Only the values given are set. A unit written as { id, 1, {} } therefore stands for
            // a switched-on effect with the default value in each parameter.
            for (size_t p = 0; p < first[i].params.size(); ++p)
                effect->setParamValue ((int)p, first[i].params[p]);

            set.effects.push_back (effect);
            // The unit is read back from the finished effect rather than copied from the input, so
            // it carries the full list of values that pedalHolds and the caller need for
            // comparing.
            units.push_back (unitOf (*effect));
        }

        // setPreset changes what the page shows, and markModified is what gets it written to the
        // pedal. The call order matters, since the chain must be in place when the write is made.
        page()->setPreset (set, selected);
        page()->markModified();

        // Filled before the wait, so the caller has the expected chain even if the pedal does not
        // get it in time.
        if (written != nullptr)
            *written = units;

        return pedalHolds (units);
    }

    bool showOnPage (const std::vector<int>& ids, int selected, std::vector<Unit>* written = nullptr)
    {
        std::vector<Unit> units;

        // The effects are switched on and keep their defaults. With no ids the count is 0 and the
        // pointer from data() is not read.
        for (auto id : ids)
            units.push_back ({ id, 1, {} });

        return showOnPage (units.data(), units.size(), selected, written);
    }

    /** Loaded effects of the catalogue that take the given slots, lightest first; no rhythm, no looper. */
    std::vector<int> effectsTaking (int slots, size_t count) const
    {
        juce::Array<int> ids;
        catalogue().getVisibleEffectIds (ids);
        std::vector<std::shared_ptr<KivEffectInfo>> found;

        for (auto id : ids)
        {
            const auto& entry = catalogue().getEffectInfo (id);

            // Effects not loaded on the pedal are left out, as a chain could not run them. Ids
            // whose top byte is 0x1e or more are left out too, and more than one parameter is
            // asked for so that tests can safely change parameter 0.
            if (entry != nullptr && entry->getSlots() == slots && entry->isLoaded() && ! entry->isEmpty() &&
                (id >> 24) < 0x1e && entry->getNumParams() > 1)
                found.push_back (entry);
        }

        // A stable sort keeps effects of equal load in the catalogue's order, so the same
        // catalogue gives the same choice in each run. Taking the lightest first keeps the total
        // load of the test chains low.
        std::stable_sort (found.begin(), found.end(),
                          [] (const auto& a, const auto& b) { return a->getDspLoad() < b->getDspLoad(); });
        std::vector<int> result;

        // The result is shorter than count when the catalogue has too few matches, which is why
        // callers assert its size before they index it.
        for (size_t i = 0; i < found.size() && result.size() < count; ++i)
            result.push_back (found[i]->getId());

        return result;
    }

    /** A parameter value other than its default, within its range. */
    static int otherValue (const KivEffectInfo& effect, int index)
    {
        const auto& param = effect.getParam (index);
        const auto value = effect.getParamValue (index);
        // Steps one up, or one down at the top of the range: with a maximum of 100, 50 gives 51
        // and 100 gives 99. The range must hold at least two values for the result to stay inside
        // it.
        return value < param->getMax() ? value + 1 : value - 1;
    }

    /** How many edit-buffer loads the pedal received since its log was cleared. */
    int patchLoads() const
    {
        int count = 0;

        // The size check comes before the look at index 4, so short messages are skipped rather
        // than read past their end. Sent messages do not count. This needs an open ZxN pedal, as
        // zxnPedal is used unchecked.
        for (const auto& entry : zxnPedal->getLog())
            if (entry.direction == dori::VirtualZxNPedal::Direction::received && entry.message.getRawDataSize() > 5 &&
                entry.message.getRawData()[4] == 0x28)
                ++count;

        return count;
    }

    static int countErrorBoxes() { return test::countVisibleAlerts ("Error"); }

    // A member rather than a local of SetUp, so that it lasts from before SetUp until after
    // TearDown.
    test::TempHome home;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    // At most one of these two is set at a time, and pedalChain chooses the patch format by which
    // one it is. Both are plain pointers to a pedal obtained from layer.
    dori::VirtualZxNPedal* zxnPedal = nullptr;
    dori::VirtualPedal* classicPedal = nullptr;
};

//==============================================================================
TEST_F (EffectCommands, AFiveSlotChainTakesOneMoreEffectOnlyWhileItsEffectsLeaveASlotFree)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    ASSERT_EQ (device->getChainSlotCount(), 5);

    // Five of the six can fill the chain, and the sixth is appended. It is in none of the chains,
    // so finding it there afterwards can only come from the append.
    const auto single = effectsTaking (1, 6);
    const auto twin = effectsTaking (2, 1);
    ASSERT_EQ (single.size(), 6u);
    ASSERT_EQ (twin.size(), 1u);
    const auto appended = single[5];

    struct Case
    {
        const char* name;
        std::vector<int> chain;
        bool takesOne;
    };

    // The slots used are 4, 5 and 1 + 2 + 1 + 1 = 5 out of 5. The last chain has just four
    // effects, so a limit that counted effects instead of slots would let the append through.
    for (const auto& c :
         { Case{ "four one-slot effects", { single[0], single[1], single[2], single[3] }, true },
           Case{ "five one-slot effects", { single[0], single[1], single[2], single[3], single[4] }, false },
           Case{ "four effects, one of two slots", { single[0], twin[0], single[2], single[3] }, false } })
    {
        SCOPED_TRACE (c.name);
        std::vector<Unit> before;
        ASSERT_TRUE (showOnPage (c.chain, 0, &before));
        // The write made by showOnPage has to be over before the log is cleared; otherwise it
        // could be logged later and be counted as a load caused by the append.
        ASSERT_TRUE (zxnPedal->waitUntilIdle (2000));
        test::pumpMessages (300);
        zxnPedal->clearLog();

        view->appendEffect (appended);

        if (c.takesOne)
        {
            auto expected = before;
            expected.push_back (unitOf (*defaultCopy (appended)));
            int selected = -1;
            EXPECT_EQ (shownChain (&selected), expected);
            // Four effects were at 0 to 3, so the appended one is at 4.
            EXPECT_EQ (selected, 4);
            EXPECT_TRUE (pedalHolds (expected));
        }
        else
        {
            // Nothing changes on the page, and nothing goes to the pedal.
            EXPECT_EQ (shownChain(), before);
            // A write may be delayed, so time is given for one to arrive. Checked at once, a count
            // of 0 could just mean that it had not been sent yet.
            test::pumpMessages (700);
            EXPECT_EQ (pedalChain(), before);
            EXPECT_EQ (patchLoads(), 0);
        }
    }
}

TEST_F (EffectCommands, AnAppendedEffectIsSwitchedOnWithDefaultValuesAndBecomesTheEditedEffectOnThePedal)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    const auto ids = effectsTaking (1, 2);
    ASSERT_EQ (ids.size(), 2u);
    std::vector<Unit> before;
    ASSERT_TRUE (showOnPage ({ ids[0] }, 0, &before));

    // The catalogue's entry holds the values and state another copy left there: the new effect takes neither.
    const auto& entry = catalogue().getEffectInfo (ids[1]);
    const auto keptValue = entry->getParamValue (0);
    const auto keptState = entry->getOnState();
    // The value and the off state differ from what a new effect should get, so a plain copy of the
    // entry would show up in the comparison below.
    entry->setParamValue (0, otherValue (*entry, 0));
    entry->setOnState (0);

    view->appendEffect (ids[1]);

    // Put back straight after the append, so that the rest of the test works with the catalogue as
    // it was.
    entry->setParamValue (0, keptValue);
    entry->setOnState (keptState);

    auto expected = before;
    expected.push_back (unitOf (*defaultCopy (ids[1])));
    ASSERT_TRUE (pedalHolds (expected)) << ::testing::PrintToString (pedalChain());
    int selected = -1;
    shownChain (&selected);
    EXPECT_EQ (selected, 1);
    EXPECT_TRUE (view->isModified());

    // An id the catalogue does not hold appends nothing.
    view->appendEffect (0x7ffffff0);
    EXPECT_EQ (shownChain(), expected);
}

TEST_F (EffectCommands, ATileDraggedFromThePaletteIntoAFreeWellAndOneDraggedOutOfTheChainEditThePedalsChain)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    const auto ids = effectsTaking (1, 1);
    ASSERT_EQ (ids.size(), 1u);
    std::vector<Unit> before;
    ASSERT_TRUE (showOnPage ({ ids[0] }, 0, &before));
    ASSERT_TRUE (pedalHolds (before)) << ::testing::PrintToString (pedalChain());

    auto* chain = page()->getEffectsChain();
    auto* list = view->getRightSideBar()->getEffectsPage();
    ASSERT_NE (chain, nullptr);
    ASSERT_NE (list, nullptr);
    // The palette may not exist yet when the editor opens, so messages are pumped until it does.
    ASSERT_TRUE (test::pumpMessagesUntil ([list] { return list->getPalette() != nullptr; }, 5000));
    auto* palette = list->getPalette();
    ASSERT_GT (palette->getNumTiles(), 0);
    auto* source = palette->getTile (0);
    ASSERT_TRUE (source->isShowing()) << "the first palette tile is on the screen";
    // Kept before the drag, so that the dropped effect and the tile left in the palette can both
    // be checked against it.
    const auto droppedId = source->getEffect()->getId();

    // The mouse as a hand moves it: pressed on the palette tile, moved past a third of its width, then in
    // steps onto the chain's first free well, and released there.
    const auto well = chain->getSlotRects()[chain->getNumItems()];
    // The wells are numbered from 0, so with one tile in the chain the first free one is at index
    // 1. Its centre is turned into a screen position because the drag starts in another component
    // with coordinates of its own.
    const auto target = chain->getScreenPosition().toFloat() + well.getCentre().toFloat();
    const auto start = source->getLocalBounds().getCentre().toFloat();
    ASSERT_TRUE (test::PeerInput::press (*source, start));

    for (int step = 1; step <= 12; ++step)
    {
        const auto from = source->getScreenPosition().toFloat() + start;
        // A point on the line to the target: step 6 is half way and step 12 the target itself. It
        // goes back into the tile's own coordinates because that is what the input helper is given
        // along with the component.
        const auto at = from + (target - from) * ((float)step / 12.0f);
        ASSERT_TRUE (test::PeerInput::drag (*source, at - source->getScreenPosition().toFloat()));
        // Pumping between steps lets the drag start and the components under it react, as they
        // would to separate moves of a real mouse.
        test::pumpMessages (30);
    }

    // The release is given relative to the chain, but it is the same screen point as the last drag
    // step.
    ASSERT_TRUE (test::PeerInput::release (*chain, target - chain->getScreenPosition().toFloat()));
    test::pumpMessages (300);

    auto expected = before;
    expected.push_back (unitOf (*defaultCopy (droppedId)));
    ASSERT_TRUE (pedalHolds (expected)) << ::testing::PrintToString (pedalChain());
    int selected = -1;
    EXPECT_EQ (shownChain (&selected), expected);
    EXPECT_EQ (selected, 1) << "the dropped effect is the selected one";
    // The same palette object must still be there, or the tile looked up next would belong to a
    // rebuilt list and say nothing about the one dragged from.
    ASSERT_EQ (palette, list->getPalette());
    EXPECT_EQ (palette->getTile (0)->getEffect()->getId(), droppedId) << "the palette keeps a copy of the tile";

    // The first chain tile, dragged past an eighth of its width down onto the patch list and released there,
    // leaves the pedal's chain.
    auto* tile = chain->getItem (0);
    ASSERT_NE (tile, nullptr);
    const auto grip = tile->getLocalBounds().getCentre().toFloat();
    // The point lies 300 pixels straight below the grip, so the drag leaves the chain sideways of
    // no other tile.
    const auto away = tile->getScreenPosition().toFloat() + grip + juce::Point<float> (0.0f, 300.0f);
    ASSERT_TRUE (test::PeerInput::press (*tile, grip));

    for (int step = 1; step <= 10; ++step)
    {
        // The tile's position is read anew at each step because it may change during the drag. The
        // path still ends right: at step 10 the factor is 1, which gives the end point whatever
        // the start was.
        const auto from = tile->getScreenPosition().toFloat() + grip;
        const auto at = from + (away - from) * ((float)step / 10.0f);
        ASSERT_TRUE (test::PeerInput::drag (*chain, at - chain->getScreenPosition().toFloat()));
        test::pumpMessages (30);
    }

    ASSERT_TRUE (test::PeerInput::release (*chain, away - chain->getScreenPosition().toFloat()));
    test::pumpMessages (300);
    // The effect that was first is gone, and the one dropped from the palette, formerly at index
    // 1, is all that is left.
    ASSERT_TRUE (pedalHolds ({ expected[1] })) << ::testing::PrintToString (pedalChain());
    EXPECT_EQ (shownChain(), std::vector<Unit> ({ expected[1] }));
}

TEST_F (EffectCommands, TheAppendCommandOffersEveryCategoryOfLoadedEffects)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);

    EXPECT_TRUE (perform (10023));
    // The menu opens through the message loop, so its entries are waited for rather than read
    // right after the command.
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return ! shownMenuEntries().isEmpty(); }, 3000));

    juce::StringArray categories;
    juce::Array<int> groups;
    catalogue().getGroupIds (groups);

    // The expected titles follow the catalogue's own group order, and a group whose menu would
    // have no items is left out. The comparison thus covers order as well as content.
    for (auto group : groups)
        if (catalogue().createGroupMenu (group, -1, nullptr).getNumItems() > 0)
            categories.add (catalogue().getGroupName (group));

    EXPECT_EQ (shownMenuEntries(), categories);
}

//==============================================================================
TEST_F (EffectCommands, TheEffectMenuOffersResetReplaceRemoveAndPropertiesWhereEachApplies)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    const auto ids = effectsTaking (1, 2);
    ASSERT_EQ (ids.size(), 2u);
    auto& commands = view->getEffectCommands();

    auto entriesOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray entries;

        // Each item becomes a short text: "-" for a separator, a name with " >" for a submenu, and
        // otherwise the name with its item id, as in "Remove the effect 4". Comparing the lists so
        // checks order, separators and command ids at once.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.add (item.isSeparator          ? juce::String ("-")
                         : item.subMenu != nullptr ? item.text + " >"
                                                   : item.text + " " + juce::String (item.itemID));
        }

        return entries;
    };

    const auto effect = defaultCopy (ids[0]);
    // Built from an id and a name alone, so it has no category to take replacements from.
    auto withoutCategory = std::make_shared<KivEffectInfo>();
    withoutCategory->setId (ids[0]);
    withoutCategory->setName ("Loose");
    // The opposite case: it has a category but holds no effect, so it can be replaced but has no
    // properties to show.
    auto emptySlot = std::make_shared<KivEffectInfo> (effect->getGroup());

    struct Case
    {
        const char* name;
        std::shared_ptr<KivEffectInfo> effect;
        bool pageHoldsEffects;
        juce::StringArray entries;
    };

    // Reset is offered in all four cases. The submenu depends on the effect having a category,
    // removal on the page holding effects, and the properties on the slot not being empty.
    const Case cases[] = {
        { "an effect of a category",
          effect,
          true,
          { "Reset effect to defaults 2", "Replace the effect >", "-", "Remove the effect 4", "-",
            "Effect properties 5" } },
        { "an empty page",
          effect,
          false,
          { "Reset effect to defaults 2", "Replace the effect >", "-", "Effect properties 5" } },
        { "an effect without category",
          withoutCategory,
          true,
          { "Reset effect to defaults 2", "-", "Remove the effect 4", "-", "Effect properties 5" } },
        { "an empty slot",
          emptySlot,
          true,
          { "Reset effect to defaults 2", "Replace the effect >", "-", "Remove the effect 4" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KivEffectInfoSet set;

        // The page gets a different effect from the one the menu is made for, which shows that the
        // remove entry depends on the page's chain and not on this effect being in it.
        if (c.pageHoldsEffects)
            set.effects.push_back (defaultCopy (ids[1]));

        page()->setPreset (set, 0);
        const auto menu = commands.createEffectMenu (c.effect);
        EXPECT_EQ (entriesOf (menu), c.entries);

        // The replacements are the catalogue's effects by category, the effect's own one ticked.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().subMenu == nullptr)
                continue;

            int ticked = 0, offered = 0;

            // The second argument makes the iterator go into nested menus. The items that open a
            // category are met on the way and skipped, so the count below is of effects alone.
            for (juce::PopupMenu::MenuItemIterator inner (*it.getItem().subMenu, true); inner.next();)
            {
                if (inner.getItem().subMenu != nullptr)
                    continue;

                ++offered;
                EXPECT_NE (catalogue().getEffectInfo (inner.getItem().itemID), nullptr);

                if (inner.getItem().isTicked)
                {
                    ++ticked;
                    EXPECT_EQ (inner.getItem().itemID, c.effect->getId());
                }
            }

            // More than one choice must be offered, so a submenu holding just the current effect
            // would fail.
            EXPECT_GT (offered, 1);
            // An empty slot has no effect of its own among the entries, so nothing may be ticked
            // for it.
            EXPECT_EQ (ticked, c.effect->isEmpty() ? 0 : 1);
        }
    }

    // Without an effect this gives a menu with no items. Showing the patch menu in that case is up
    // to showEffectMenu.
    EXPECT_EQ (entriesOf (commands.createEffectMenu (nullptr)), juce::StringArray());

    // Shown, it is the menu a screen reader finds.
    view->showEffectMenu (effect);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return ! shownMenuEntries().isEmpty(); }, 3000));
    EXPECT_EQ (shownMenuEntries(), juce::StringArray ({ "Reset effect to defaults", "Replace the effect",
                                                        "Remove the effect", "Effect properties" }));
}

TEST_F (EffectCommands, WithoutAnEffectTheMenuIsThePatchMenuWithThePedalItemOnlyWhereThereIsAnExpressionPedal)
{
    struct Case
    {
        const char* model;
        const char* name;
        bool expressionPedal;
    };

    for (const auto& c : { Case{ "D1Uva", "Vora D1Uva", true }, Case{ "R1ad", "Vora R1ad", false } })
    {
        SCOPED_TRACE (c.model);
        ASSERT_NE (openClassic (c.model, "1.30", c.name), nullptr);
        // Makes sure that the model really differs in this respect; otherwise the check of the
        // pedal entry would prove nothing.
        ASSERT_EQ (device->hasExpressionPedal(), c.expressionPedal);

        view->showEffectMenu (nullptr);
        ASSERT_TRUE (test::pumpMessagesUntil ([] { return ! shownMenuEntries().isEmpty(); }, 3000));
        const auto entries = shownMenuEntries();
        EXPECT_TRUE (entries.contains ("Clear current patch")) << entries.joinIntoString (", ").toStdString();
        EXPECT_EQ (entries.contains ("Expression pedal assignment"), c.expressionPedal)
            << entries.joinIntoString (", ").toStdString();
        // The reset entry belongs to the effect menu, so its absence tells that the patch menu was
        // shown instead.
        EXPECT_FALSE (entries.contains ("Reset effect to defaults"));

        closePedal();
    }
}

//==============================================================================
TEST_F (EffectCommands, ResetFromTheMenuPutsTheSelectedEffectsDefaultsOnThePedalAndKeepsItsState)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    const auto ids = effectsTaking (1, 3);
    ASSERT_EQ (ids.size(), 3u);

    // The effect is off and has one value changed, so the test can tell a reset of the values from
    // one that also switches the effect on.
    auto changed = unitOf (*defaultCopy (ids[1]));
    changed.on = 0;
    changed.params[0] = otherValue (*catalogue().getEffectInfo (ids[1]), 0);
    // The neighbours are in the chain to show that just the selected effect at index 1 is reset.
    const Unit chain[] = { { ids[0], 1, {} }, changed, { ids[2], 1, {} } };
    std::vector<Unit> before;
    ASSERT_TRUE (showOnPage (chain, 3, 1, &before));

    // The callback is called with the item's id as if the user had picked it, so no menu has to be
    // opened. It acts on the page's selected effect.
    dori::KivEditorManager::effectMenuCallback (KivEditorEffectCommands::resetItem, view.get());

    auto expected = before;
    expected[1] = unitOf (*defaultCopy (ids[1]));
    expected[1].on = 0;
    EXPECT_TRUE (pedalHolds (expected)) << ::testing::PrintToString (pedalChain());
}

TEST_F (EffectCommands, ResettingTheEmptySlotOfAnEmptyPatchSendsNothing)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    ASSERT_TRUE (showOnPage (std::vector<int>(), 0));

    // The pedal's empty patch comes back as one empty slot, the page's selected effect.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [this] { return page()->getSelectedEffect() != nullptr && page()->getSelectedEffect()->isEmpty(); }, 5000));
    // The write of the empty patch must be finished before the log is cleared, or it would count
    // as a load made by the reset.
    ASSERT_TRUE (zxnPedal->waitUntilIdle (2000));
    test::pumpMessages (300);
    zxnPedal->clearLog();
    // The whole buffer is compared afterwards, which also catches a change outside the effects
    // that the decoded chain would not show.
    const auto bytes = zxnPedal->getEditBuffer();

    view->resetSelectedEffect();
    // Leaves time for a delayed write to show up before the two checks for none.
    test::pumpMessages (700);

    EXPECT_EQ (patchLoads(), 0);
    EXPECT_EQ (zxnPedal->getEditBuffer(), bytes);
}

TEST_F (EffectCommands, AReplacingEffectKeepsTheOnStateOfTheOneItReplacesButNotItsValues)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    const auto ids = effectsTaking (1, 4);
    ASSERT_EQ (ids.size(), 4u);

    // Both states are needed: with 1 alone, a replacement that is always switched on would pass as
    // well.
    for (const auto on : { 0, 1 })
    {
        SCOPED_TRACE (on);
        auto replaced = unitOf (*defaultCopy (ids[1]));
        replaced.on = on;
        // A value other than the default is put into the replaced effect, so a value carried over
        // to the new one would make the chains differ.
        replaced.params[0] = otherValue (*catalogue().getEffectInfo (ids[1]), 0);
        const Unit chain[] = { { ids[0], 1, {} }, replaced, { ids[2], 1, {} } };
        std::vector<Unit> before;
        ASSERT_TRUE (showOnPage (chain, 3, 1, &before));

        // The menu's answer for an effect id is the replacement.
        dori::KivEditorManager::effectMenuCallback (ids[3], view.get());

        auto expected = before;
        expected[1] = unitOf (*defaultCopy (ids[3]));
        expected[1].on = on;
        EXPECT_TRUE (pedalHolds (expected)) << ::testing::PrintToString (pedalChain());
        int selected = -1;
        shownChain (&selected);
        // The new effect takes the place of the old one, so the selection stays at 1.
        EXPECT_EQ (selected, 1);
    }
}

TEST_F (EffectCommands, RemoveFromTheMenuTakesTheSelectedEffectOutOfThePedalsChain)
{
    ASSERT_NE (openZxN ("Z1u", "1.00", "Vora Z1u"), nullptr);
    const auto ids = effectsTaking (1, 3);
    ASSERT_EQ (ids.size(), 3u);
    std::vector<Unit> before;
    ASSERT_TRUE (showOnPage (ids, 1, &before));

    // The menu's remove entry is command 10024, which the client window hands back to the view.
    dori::KivEditorManager::effectMenuCallback (KivEditorEffectCommands::removeItem, view.get());
    // With index 1 selected out of three, the effects at 0 and 2 are left, in that order.
    EXPECT_TRUE (pedalHolds ({ before[0], before[2] })) << ::testing::PrintToString (pedalChain());

    // The last effect selected and removed: its position is past the new end, so no tile is selected.
    ASSERT_TRUE (showOnPage (ids, 2, &before));
    // Gives the chain's own writes time to settle before the removal, so they cannot arrive after
    // it and restore the third effect.
    test::pumpMessages (700);
    zxnPedal->clearLog();
    EXPECT_TRUE (perform (10024));
    // Starts at a value that is no result of the call, so the -1 expected below must have come
    // from shownChain.
    int selected = 99;
    EXPECT_EQ (shownChain (&selected), (std::vector<Unit>{ before[0], before[1] }));
    EXPECT_EQ (selected, -1);
    EXPECT_EQ (page()->getSelectedEffect(), nullptr);
    // The parameter editors belong to the selected effect, so with none selected they have to be
    // gone too.
    EXPECT_TRUE (page()->getParamEditors().empty());

    // What works on the selected effect finds none and takes nothing more away.
    perform (10024);
    view->resetSelectedEffect();
    view->replaceSelectedEffect (ids[2]);
    EXPECT_EQ (shownChain(), (std::vector<Unit>{ before[0], before[1] }));

    // The pedal gets the shortened chain and nothing less.
    EXPECT_TRUE (pedalHolds ({ before[0], before[1] })) << ::testing::PrintToString (pedalChain());
    // A write that was still on its way would reach the pedal in this time, so the second
    // comparison shows that the chain stays as it is.
    test::pumpMessages (700);
    EXPECT_TRUE (pedalHolds ({ before[0], before[1] })) << ::testing::PrintToString (pedalChain());
}

//==============================================================================
TEST_F (EffectCommands, FavouriteMarksFlipBetweenNoneAndTheLowestRank)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    const auto ids = effectsTaking (1, 1);
    ASSERT_EQ (ids.size(), 1u);

    // Any rank above 0 becomes 0, and 0 becomes 1: flipping twice from 3 gives 1, so the higher
    // rank is not restored.
    for (const auto& [rank, flipped] : { std::pair{ 3, 0 }, { 0, 1 }, { 1, 0 }, { 9, 0 } })
    {
        SCOPED_TRACE (rank);
        catalogue().setRank (ids[0], rank);
        view->toggleFavoriteEffect (ids[0]);
        EXPECT_EQ (catalogue().getRank (ids[0]), flipped);
    }
}

TEST_F (EffectCommands, InstallingAModulePutsItIntoThePedalsMemoryAndRemovingTakesItOut)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    // This is a module that the virtual pedal lacks, so there is something to install; hasFile
    // confirms that below.
    const auto fileName = dori::VirtualZxNContent::getLeftOutModule (pedal->getConfig());
    juce::Array<int> ids;
    catalogue().getVisibleEffectIds (ids);
    // 0 stands for not found. If several effects name the same file, the last match is used, which
    // is enough because the module is installed as a whole.
    int id = 0;

    for (auto candidate : ids)
        if (catalogue().getEffectInfo (candidate)->getFileName() == fileName)
            id = candidate;

    ASSERT_NE (id, 0) << fileName;
    ASSERT_FALSE (pedal->hasFile (fileName));

    // The catalogue takes the outcome over on the message thread, after the pedal's memory has changed.
    const auto& entry = catalogue().getEffectInfo (id);
    // The call returns before the work is done, so the outcome is awaited through the catalogue's
    // loaded state. The removal starts only after that wait has ended.
    view->setEffectInstalled (id, true);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return entry->isLoaded(); }, 30000));
    EXPECT_TRUE (pedal->hasFile (fileName));

    view->setEffectInstalled (id, false);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! entry->isLoaded(); }, 30000));
    EXPECT_FALSE (pedal->hasFile (fileName));
    // An error box from either job could still be waiting in the message queue, so it is given
    // time to appear before the count.
    test::pumpMessages (300);
    EXPECT_EQ (countErrorBoxes(), 0);
}

TEST_F (EffectCommands, AFailedInstallIsReportedInOneErrorBoxAndLeavesThePedalsFilesAsTheyWere)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto fileName = dori::VirtualZxNContent::getLeftOutModule (pedal->getConfig());
    juce::Array<int> ids;
    catalogue().getVisibleEffectIds (ids);
    int id = 0;

    for (auto candidate : ids)
        if (catalogue().getEffectInfo (candidate)->getFileName() == fileName)
            id = candidate;

    ASSERT_NE (id, 0) << fileName;
    // The list is taken before the install starts, to be compared with the pedal's files after the
    // failure.
    const auto files = pedal->getFileNames();
    // The fault is tied to kVdlFileName and not to the module's own file. Comparing the names
    // below therefore also tells whether a module written before the fault was left behind.
    pedal->setFileFault (0x25, dori::kVdlFileName, -3);

    view->setEffectInstalled (id, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return countErrorBoxes() > 0; }, 30000));
    // The wait above ends at the first box. This pause lets a second report of the same failure
    // appear, so that the count of 1 means something.
    test::pumpMessages (500);

    // The pedal's own words, once: the view reports what the job tells it, and the job tells only the view.
    EXPECT_EQ (countErrorBoxes(), 1);
    EXPECT_TRUE (test::messageOf (test::findAlert ("Error")).isNotEmpty());
    EXPECT_EQ (pedal->getFileNames(), files);
    EXPECT_FALSE (catalogue().getEffectInfo (id)->isLoaded());
}

//==============================================================================
TEST_F (EffectCommands, PropertiesOpenInACallOutNamedAfterTheEffectWithARowPerTextTheRecordHolds)
{
    struct Case
    {
        bool zxn;
        const char* model;
        const char* firmware;
        const char* name;
    };

    // The two families differ in what the record holds: the classic one has no rows for DSP use,
    // version or installed state, and the expected labels below leave them out.
    for (const auto& c : { Case{ true, "V3i", "2.20", "Vora V3i" }, Case{ false, "R1ad", "1.30", "Vora R1ad" } })
    {
        SCOPED_TRACE (c.model);
        ASSERT_TRUE (c.zxn ? openZxN (c.model, c.firmware, c.name) != nullptr
                           : openClassic (c.model, c.firmware, c.name) != nullptr);
        const auto ids = effectsTaking (1, 1);
        ASSERT_EQ (ids.size(), 1u);
        const auto effect = defaultCopy (ids[0]);
        // The expected texts come from a record made separately for the same effect, so the test
        // need not know the catalogue's wording.
        const auto record = catalogue().createEffectProperties (effect);
        ASSERT_NE (record, nullptr);

        view->showEffectProperties (effect, {});
        const auto title = "\"" + effect->getName() + "\" properties";
        auto* callOut = findCallOut (title);
        ASSERT_NE (callOut, nullptr) << title;
        auto* panel = dynamic_cast<dori::KivEffectPropertiesComp*> (callOut->getContent());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getWidth(), 380);
        EXPECT_EQ (panel->getEditorView(), view.get());

        // Captions and values alternate in the order of the rows, so the comparison also checks
        // where the ZxN rows stand between the common ones.
        juce::StringArray expected{ "Category:", record->category };

        if (c.zxn)
            expected.addArray ({ "DSP required:", record->dspText, "Version:", record->version });

        expected.addArray ({ "Availability:", record->compatibleModels.joinIntoString (", ") });

        if (c.zxn)
            expected.addArray ({ "Installed:", "Yes" });

        expected.add ("Favorite:");
        expected.add ("Used in " + juce::String ((int)record->usedInPatches.size()) + " patches:");
        EXPECT_EQ (labelTexts (*panel), expected);

        for (const auto dark : { false, true })
        {
            app->applyTheme (dark);
            // The panel is told of the new look before the picture is taken, so that colours it
            // took over earlier are refreshed.
            panel->sendLookAndFeelChange();
            test::writeSnapshot (test::snapshotOf (*panel),
                                 juce::String ("effect_properties_") + c.model + (dark ? "_dark" : "_light"));
        }

        closePedal();
    }
}

TEST_F (EffectCommands, PropertiesOfATilePointAtTheTile)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    const auto ids = effectsTaking (1, 1);
    ASSERT_EQ (ids.size(), 1u);
    std::unique_ptr<dori::KivEffectComp> tile (catalogue().createEffectCompById (ids[0]));
    ASSERT_NE (tile, nullptr);
    tile->setBounds (40, 200, 90, 120);
    // Adding the tile by reference leaves its ownership with the unique_ptr here. It has to be
    // inside the view because the call-out's target is checked against its place on the screen.
    view->addAndMakeVisible (*tile);

    view->showEffectPropertiesOf (tile.get());
    auto* callOut = findCallOut ("\"" + tile->getEffect()->getName() + "\" properties");
    ASSERT_NE (callOut, nullptr);
    // A rectangle does not contain points on its right and bottom edges, so it is widened by 2
    // pixels to accept a call-out that points at the tile's border.
    EXPECT_TRUE (tile->getScreenBounds().expanded (2).contains (callOut->getTargetPoint()))
        << callOut->getTargetPoint().toString() << " " << tile->getScreenBounds().toString();

    // Anything else than a tile opens nothing.
    closeBoxes();
    // The toolbar is a valid component but no tile, and null is no component at all; both must be
    // ignored without opening a box.
    view->showEffectPropertiesOf (view->getToolbar());
    view->showEffectPropertiesOf (nullptr);
    EXPECT_EQ (cmn::CallOutDialog::getOpenCount(), 0);
    view->removeChildComponent (tile.get());
}

//==============================================================================
TEST_F (EffectCommands, TheExpressionPedalCommandOpensTheAssignmentEditorWithThePatchsTargets)
{
    ASSERT_NE (openClassic ("D1Uva", "1.30", "Vora D1Uva"), nullptr);

    EXPECT_TRUE (perform (10025));
    cmn::CallOutDialog* callOut = nullptr;
    // The assignment inside the condition keeps the box found, so it need not be searched for
    // again after the wait.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return (callOut = findCallOut ("Setup of the expression pedal parameters")) != nullptr; }, 3000));
    auto* editor = dynamic_cast<dori::KivPedalAssignEditor*> (callOut->getContent());
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getMinLabel().getText(), "Minimum value (pedal up):");
    EXPECT_EQ (editor->getMaxLabel().getText(), "Maximum value (pedal down):");

    // The target list is checked against the effects the page shows, so those are read here first.
    KivEffectInfoSet shown;
    int selected = -1;
    page()->getPreset (shown, selected);
    auto& box = editor->getTargetBox();
    std::map<int, juce::String> fixed{
        { 1, "No assign" }, { 513, "Auto assign" }, { 1025, "Input volume" }, { 4097, "Output volume" }
    };
    int effectEntries = 0;

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        const auto id = box.getItemId (i);
        const auto text = box.getItemText (i);

        if (fixed.count (id) != 0)
        {
            EXPECT_EQ (text, fixed[id]);
            // Each fixed entry is erased when met, so an empty map after the loop proves that all
            // four were there. Id 1 met a second time would go on to the effect check and fail
            // there, since (1 >> 9) - 3 is -3.
            fixed.erase (id);
            continue;
        }

        // An effect's parameter: ((3 + effect) << 9) | ((2 + parameter) << 1) | 1.
        const auto effect = (id >> 9) - 3;
        // For effect 1 and parameter 3 the id is (4 << 9) | (5 << 1) | 1 = 2059. Back again, 2059
        // >> 9 is 4, less 3 gives 1, and (2059 >> 1) & 0xFF is 5, less 2 gives 3.
        const auto param = ((id >> 1) & 0xFF) - 2;
        ASSERT_TRUE (effect >= 0 && effect < (int)shown.effects.size()) << id;
        const auto& owner = shown.effects[(size_t)effect];
        EXPECT_EQ (id & 1, 1);
        EXPECT_EQ (text, "[ " + owner->getName() + " ] : " + owner->getParamName (param));
        ++effectEntries;
    }

    EXPECT_TRUE (fixed.empty());
    // Without this the loop could pass with the four fixed entries alone and check no effect at
    // all.
    EXPECT_GT (effectEntries, 0);

    // The volumes sweep the whole scale.
    box.setSelectedId (1025, juce::sendNotificationSync);
    test::pumpMessages (50);
    ASSERT_NE (editor->getMinEditor(), nullptr);
    ASSERT_NE (editor->getMaxEditor(), nullptr);
    EXPECT_EQ (editor->getMinEditor()->getValue(), 0);
    EXPECT_EQ (editor->getMaxEditor()->getValue(), 100);
}

TEST_F (EffectCommands, TheDrumsPopupOpensAndClosesAndPointsAtTheChainsRhythmTile)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    ASSERT_TRUE (device->hasRhythm());

    // The popup is the patch's rhythm's: the shown patch gets one.
    const auto ids = effectsTaking (1, 1);
    ASSERT_EQ (ids.size(), 1u);
    ASSERT_TRUE (showOnPage ({ ids[0], KivEffectInfo::rhythmId }, 0));
    auto* chain = page()->getEffectsChain();
    ASSERT_NE (chain, nullptr);
    // The tile may be made after the pedal already holds the chain, so it is waited for and then
    // looked up again; the assertion that follows reports a missing one.
    test::pumpMessagesUntil ([&] { return chain->findItemByEffectId (KivEffectInfo::rhythmId) != nullptr; }, 5000);
    auto* rhythmTile = chain->findItemByEffectId (KivEffectInfo::rhythmId);
    ASSERT_NE (rhythmTile, nullptr);

    EXPECT_TRUE (perform (10044));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return device->isRhythmOn(); }, 3000));

    cmn::CallOutDialog* popup = nullptr;

    // The box is searched for by type from the last desktop window downwards, since the test does
    // not rely on a title. The loop stops at the first one found.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0 && popup == nullptr;)
        popup = dynamic_cast<cmn::CallOutDialog*> (juce::Desktop::getInstance().getComponent (i));

    ASSERT_NE (popup, nullptr);

    EXPECT_TRUE (rhythmTile->getScreenBounds().expanded (2).contains (popup->getTargetPoint()))
        << popup->getTargetPoint().toString() << " " << rhythmTile->getScreenBounds().toString();

    // The same command is a switch: given again while the popup is open, it also stops the rhythm.
    EXPECT_TRUE (perform (10044));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! device->isRhythmOn(); }, 3000));
}

TEST_F (EffectCommands, OnAV3iTheRhythmsTileAndItsSwitchShowThePlayerAndClosingThePopupLeavesThePatchsRhythmAsItWas)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    ASSERT_TRUE (device->hasRhythm());
    const auto ids = effectsTaking (1, 1);
    ASSERT_EQ (ids.size(), 1u);
    std::vector<Unit> before;
    // Index 1 selects the rhythm, so the page's switches belong to it during the test.
    ASSERT_TRUE (showOnPage ({ ids[0], KivEffectInfo::rhythmId }, 1, &before));
    auto* chain = page()->getEffectsChain();
    ASSERT_TRUE (
        test::pumpMessagesUntil ([&] { return chain->findItemByEffectId (KivEffectInfo::rhythmId) != nullptr; }, 5000));
    ASSERT_EQ (page()->getSelectedEffect()->getId(), KivEffectInfo::rhythmId);
    test::pumpMessages (700);

    auto& onOff = page()->getOnOffSwitch();
    auto& rhythmSwitch = page()->getRhythmSwitch();

    // The tile shows the player, and so does the one switch beside the rhythm's name.
    const auto showing = [&] (bool running)
    {
        // The tile is looked up at each call instead of being kept, since the chain may have made
        // new tiles since the last one. The external state is the player's and is separate from
        // the on state saved in the patch.
        const auto& effect = chain->findItemByEffectId (KivEffectInfo::rhythmId)->getEffect();
        EXPECT_TRUE (effect->hasExternalOnState());
        EXPECT_EQ (effect->getExternalOnState(), running) << "the tile";
        EXPECT_FALSE (onOff.isVisible()) << "a switch showing the patch's state beside the tile's";
        EXPECT_TRUE (rhythmSwitch.isVisible());
        EXPECT_EQ (rhythmSwitch.getToggleState(), running) << "the switch";
    };

    showing (false);

    // A click on the switch starts the player: A then B reach the pedal's global unit.
    zxnPedal->clearLog();
    // A window just shown may still get the display's own pointer report between press and release, which
    // takes the press away from the switch: the click is tried again then.
    for (int attempt = 0; attempt < 4 && ! device->isRhythmOn(); ++attempt)
        if (test::PeerInput::click (rhythmSwitch))
            test::pumpMessagesUntil ([&] { return device->isRhythmOn(); }, 1500);

    ASSERT_TRUE (device->isRhythmOn());
    // The wait is on the parameter that is sent second. Once it reads 1, the first has arrived as
    // well and can be checked without a wait of its own.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return zxnPedal->getParameterValue (0x0A, 0x04) == 1; }, 3000));
    EXPECT_EQ (zxnPedal->getParameterValue (0x0A, 0x01), 0x00) << "A for the rhythm at unit 1";
    test::pumpMessages (100);
    showing (true);

    // Closing the popup stops the player; the patch keeps its rhythm switched on.
    device->toggleRhythm (nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! device->isRhythmOn(); }, 3000));
    // Stopping the player must not edit the patch. The pause gives an unwanted write time to reach
    // the pedal before its chain is compared with the one from the start.
    test::pumpMessages (700);
    showing (false);
    EXPECT_TRUE (pedalHolds (before)) << ::testing::PrintToString (pedalChain());
    EXPECT_EQ (shownChain(), before);
}

} // namespace
