#include "common/panels/TabbedPages.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/param_controls/KivParamEditorBase.h"
#include "editor/patch_editor/KivBottomSideBar.h"
#include "editor/patch_editor/KivEffectComp.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "tests/shell/LobbyPagesFixture.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StandInDeviceManager.h"
#include "tests/support/TempHome.h"

namespace
{

using dori::KivPresetEffectsEditor;

/** The main window on one virtual pedal, its editor view shown with the patch effects page in it. */
class PatchEffectsPage : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        // Answers the save question with discard, so that closing a view whose patch a test has
        // changed does not wait for a user.
        dori::KivEditorManager::setSaveQuestionSeam ([] (dori::KivEditorManager::SaveQuestion&)
                                                     { return dori::KivEditorManager::saveAnswerDiscard; });
        dori::ZxNPatchData::setWarningSink ([this] (const juce::String& text) { warnings.add (text); });
    }

    void TearDown() override
    {
        // The sink captures this fixture, so it is cleared before anything is torn down; a warning
        // raised later would otherwise write into a dead object. The view goes before the device
        // it shows, and both go before the base class takes down the window.
        dori::ZxNPatchData::setWarningSink ({});
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    // Opens the editor view for the named device and fills the device and view members. The other
    // helpers dereference these two without a check, so a test asserts that opening succeeded
    // before it touches the page.
    bool openOn (bool added, const char* name) { return openEditorOn (added, name, device, view); }

    dori::VirtualZxNPedal* openZxN (const char* model, const char* firmware)
    {
        // The device name is built from the model, so "V3i" is looked up as "Vora V3i". Null comes
        // back both when the pedal could not be added and when its editor did not open.
        auto* pedal = layer->addZxNPedal (model, firmware);
        return openOn (pedal != nullptr, (juce::String ("Vora ") + model).toRawUTF8()) ? pedal : nullptr;
    }

    dori::VirtualPedal* openClassic (const char* model, const char* firmware)
    {
        auto* pedal = layer->addPedal (model, firmware);
        return openOn (pedal != nullptr, (juce::String ("Vora ") + model).toRawUTF8()) ? pedal : nullptr;
    }

    // Valid only while view is set. The reference dies with view.reset(), so a test that opens
    // several pedals in a loop fetches the page again in each round.
    KivPresetEffectsEditor& page() const { return *view->getEffectsEditor(); }
    dori::KivEffectsChain& chain() const { return *page().getEffectsChain(); }

    /** A copy of the catalogue's effect with at least the given number of parameters, as a patch holds one. */
    std::shared_ptr<dori::KivEffectInfo> catalogueEffect (int minimumParams, int skip = 0) const
    {
        auto& factory = device->getEffectFactory();
        juce::Array<int> groups;
        factory->getGroupIds (groups);

        // The skip count is the last condition, so only entries that pass all the others use it
        // up. With skip 2 the first match sees 2, the second 1, and the third sees 0 and is
        // returned. The count therefore runs over matches for the given minimum, not over
        // catalogue positions. Effects with two or more parameter sets are left out, because their
        // rows would depend on a selector.
        for (const auto id : groups)
            for (const auto& entry : factory->getGroup (id)->effects.effects)
                if (entry != nullptr && ! entry->isEmpty() && entry->isVisible() && entry->isLoaded() &&
                    entry->getNumParams() >= minimumParams && entry->getPset() < 2 && skip-- <= 0)
                {
                    // The tests change what they get, such as its on state, load or parameter
                    // list, so they work on a clone and not on the factory's entry.
                    auto copy = entry->clone();
                    copy->setOnState (1);
                    return copy;
                }

        return nullptr;
    }

    /** An effect with exactly this many number parameters, all visible, in one parameter set. */
    std::shared_ptr<dori::KivEffectInfo> effectWithParams (int count, int skip = 0) const
    {
        auto copy = catalogueEffect (count, skip);

        if (copy == nullptr)
            return nullptr;

        auto& params = copy->getParams();
        // The catalogue effect has at least this many parameters, so the resize can only cut the
        // list and never adds null entries.
        params.resize ((size_t)count);

        for (auto& p : params)
        {
            p->setType (1);
            p->setInvisible (false);
            // Raises a small maximum to 10 and leaves a larger one alone, so there is room for the
            // values the tests write.
            p->setMax (juce::jmax (p->getMax(), 10));
        }

        return copy;
    }

    /** The ids of the chain in the pedal's own edit buffer, read with the family's parser. */
    std::vector<int> pedalChainIds (dori::VirtualZxNPedal& pedal) const
    {
        const auto buffer = pedal.getEditBuffer();
        dori::ZxNPatchData patch (dynamic_cast<dori::ZxNDevice*> (device.get()));
        std::vector<int> ids;

        // A buffer that does not parse gives an empty list. A test that compares two lists must
        // therefore also check the size, or two empty lists would pass as equal.
        if (patch.parse (buffer.getData(), buffer.getSize()).wasOk())
            for (const auto& effect : patch.getChain())
                if (effect != nullptr && ! effect->isEmpty())
                    ids.push_back (effect->getId());

        return ids;
    }

    /** A parameter value of the effect at the index in the pedal's own edit buffer; -1 when there is none. */
    int pedalParamValue (dori::VirtualZxNPedal& pedal, int index, int param) const
    {
        const auto buffer = pedal.getEditBuffer();
        dori::ZxNPatchData patch (dynamic_cast<dori::ZxNDevice*> (device.get()));

        // A buffer that does not parse also gives -1, so this result can't be mistaken for a value
        // of 0.
        if (! patch.parse (buffer.getData(), buffer.getSize()).wasOk())
            return -1;

        const auto& effect = patch.getEffect (index);
        return effect != nullptr && param < effect->getNumParams() ? effect->getParamValue (param) : -1;
    }

    std::vector<int> pageChainIds() const
    {
        std::vector<int> ids;

        // Skips tiles without an effect or with an empty one, the same rule as in pedalChainIds,
        // so the two lists can be compared directly.
        for (int i = 0; i < chain().getNumItems(); ++i)
            if (const auto& effect = chain().getItem (i)->getEffect(); effect != nullptr && ! effect->isEmpty())
                ids.push_back (effect->getId());

        return ids;
    }

    test::TempHome home;
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    // Texts passed to the warning sink since SetUp; the refusal test uses them to tell that a
    // chain was really turned down.
    juce::StringArray warnings;
};

//==============================================================================
TEST_F (PatchEffectsPage, ShowsAWellPerChainSlotTwoPixelsApartWithTheAppendButtonInTheFirstFreeWell)
{
    // A well count of 0 means that no fixed number is demanded and the count is only compared with
    // the device's slot count; the second pedal must show exactly 5.
    for (const auto& [model, firmware, wells] : { std::tuple{ "V3i", "2.20", 0 }, std::tuple{ "Z1u", "1.00", 5 } })
    {
        SCOPED_TRACE (model);
        ASSERT_NE (openZxN (model, firmware), nullptr);

        EXPECT_EQ (page().getTitleLabel().getText(), "Effects chain:");
        EXPECT_TRUE (page().getTitleLabel().isShowing());

        // One effect leaves free wells after it.
        dori::KivEffectInfoSet set;
        set.effects.push_back (catalogueEffect (1));
        page().setPreset (set, 0);
        test::pumpMessages (30);

        const auto& rects = chain().getSlotRects();
        ASSERT_EQ (rects.size(), device->getChainSlotCount());

        if (wells > 0)
            EXPECT_EQ (rects.size(), wells);

        // The wells touch, and each is painted 1 px in from either side: free wells show 2 px of background
        // between them.
        const auto image = test::snapshotOf (chain());
        const auto background = cmn::AppBase::getLookAndFeel().windowBackgroundColour;
        const auto y = rects[0].getY() + 1;

        for (int i = 1; i < rects.size(); ++i)
        {
            EXPECT_EQ (rects[i].getX(), rects[i - 1].getRight()) << i;

            // Only borders between two free wells are sampled. With one effect in the chain the
            // first is i = 2, between wells 1 and 2. The last column of the left well and the
            // first column of the right one must be background, and the columns just outside that
            // pair must not be.
            if (i > chain().getUsedSlots())
            {
                EXPECT_EQ (image.getPixelAt (rects[i].getX() - 1, y), background) << i;
                EXPECT_EQ (image.getPixelAt (rects[i].getX(), y), background) << i;
                EXPECT_NE (image.getPixelAt (rects[i].getX() - 2, y), background) << i;
                EXPECT_NE (image.getPixelAt (rects[i].getX() + 1, y), background) << i;
            }
        }

        auto& append = chain().getAppendButton();
        EXPECT_TRUE (append.isVisible());
        EXPECT_EQ (append.getTooltip(), "Append an effect");
        EXPECT_TRUE (rects[chain().getUsedSlots()].contains (append.getBounds().getCentre()));

        // Each round ends with the view released before its device and the window, and with the
        // round's port pair removed, so the next round starts with its own pedal as the first
        // input.
        view.reset();
        device.reset();
        window.reset();
        closeBoxes();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

TEST_F (PatchEffectsPage, HeaderShowsTheSwitchTheNameWithItsDescriptionAndTheOptionsButtonPosting10026)
{
    ASSERT_NE (openZxN ("V3i", "2.20"), nullptr);

    dori::KivEffectInfoSet set;
    // Two different effects with position 1, so a header that simply took the first effect of the
    // set would fail.
    set.effects.push_back (catalogueEffect (1));
    set.effects.push_back (catalogueEffect (1, 1));
    page().setPreset (set, 1);
    test::pumpMessages (30);

    const auto& shown = set.effects[1];
    EXPECT_EQ (page().getSelectedEffect(), shown);
    EXPECT_EQ (chain().getSelectedIndex(), 1);
    EXPECT_EQ (page().getOnOffLabel().getText(), "On/Off:");
    EXPECT_TRUE (page().getOnOffLabel().isShowing());
    EXPECT_TRUE (page().getOnOffSwitch().isShowing());
    EXPECT_TRUE (page().getOnOffSwitch().getToggleState());
    EXPECT_EQ (page().getNameLabel().getText(), shown->getName() + ":  " + shown->getDescription());
    EXPECT_TRUE (page().getOptionsButton().isShowing());
    EXPECT_EQ ((int)page().getParamEditors().size(), shown->getNumParams());

    // The switch edits the shown effect, which is the page's own object, and reaches the pedal's patch.
    page().getOnOffSwitch().setToggleState (false, juce::sendNotification);
    // Read without pumping messages, so the switch has to write the state during the call itself.
    EXPECT_EQ (shown->getOnState(), 0);

    test::RecordingCommandTarget commands ({ { 10026, "Selected effect options" } });
    // The recording target lives only in this test, so the previous first target is kept and put
    // back before the test ends; the command manager would otherwise hold a dangling pointer.
    auto* previous = adapter->getCommandManager()->getFirstCommandTarget (0);
    adapter->getCommandManager()->setFirstCommandTarget (&commands);
    page().getOptionsButton().triggerClick();
    // triggerClick posts the click as a message, so the command arrives only while messages are
    // pumped.
    test::pumpMessagesUntil ([&] { return ! commands.performed.empty(); }, 3000);
    adapter->getCommandManager()->setFirstCommandTarget (previous);
    EXPECT_EQ (commands.performed, std::vector<int> ({ 10026 }));
}

TEST_F (PatchEffectsPage, FourRowsAreLaidOutAsThreeAndOneCentredOfTheSameWidth)
{
    ASSERT_NE (openZxN ("V3i", "2.20"), nullptr);

    dori::KivEffectInfoSet set;
    set.effects.push_back (effectWithParams (4));
    ASSERT_NE (set.effects[0], nullptr);
    page().setPreset (set, 0);
    test::pumpMessages (30);
    // The row positions below are those of the panel on the page itself; docked in the bottom bar
    // it would have another size.
    ASSERT_FALSE (page().isParamsDocked());

    const auto& rows = page().getParamEditors();
    ASSERT_EQ (rows.size(), 4u);
    // Local bounds, because the rows report their bounds in the coordinates of the panel that
    // contains them.
    const auto panel = page().getParamsPanel()->getLocalBounds();

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (rows[i]->isVisible());
        EXPECT_EQ (rows[i]->getWidth(), rows[0]->getWidth()) << i;
        EXPECT_EQ (rows[i]->getHeight(), rows[0]->getHeight()) << i;
        EXPECT_TRUE (panel.contains (rows[i]->getBounds())) << i;
    }

    EXPECT_EQ (rows[1]->getY(), rows[0]->getY());
    EXPECT_EQ (rows[2]->getY(), rows[0]->getY());
    EXPECT_LT (rows[0]->getRight(), rows[1]->getX());
    EXPECT_LT (rows[1]->getRight(), rows[2]->getX());
    // Greater than bottom - 1 means at or below the bottom edge: with a bottom of 40, a row at 40
    // passes and one at 39 overlaps and fails.
    EXPECT_GT (rows[3]->getY(), rows[0]->getBottom() - 1);
    // The 2 pixels allow for rounding when the width is divided into whole pixels.
    EXPECT_NEAR (rows[3]->getBounds().getCentreX(), panel.getCentreX(), 2);
    EXPECT_NEAR (rows[1]->getBounds().getCentreX(), panel.getCentreX(), 2);
}

TEST_F (PatchEffectsPage, TheVolumeEditorSitsAtTheTopRightAtLeast138PixelsWideBesideTheChainStrip)
{
    for (const auto& [zxn, model, firmware] :
         { std::tuple{ true, "V3i", "2.20" }, std::tuple{ false, "R1ad", "1.30" } })
    {
        SCOPED_TRACE (model);
        // The two helpers return different pointer types, so each is compared with null before the
        // conditional joins the results.
        ASSERT_TRUE (zxn ? openZxN (model, firmware) != nullptr : openClassic (model, firmware) != nullptr);

        auto* volume = page().getVolumeEditor();
        ASSERT_NE (volume, nullptr);
        // As a direct child, the editor has its bounds in page coordinates, which lets the lines
        // below compare them with the page's width and its chain area.
        EXPECT_EQ (volume->getParentComponent(), &page());
        EXPECT_TRUE (volume->isShowing());
        EXPECT_EQ (volume->getY(), 0);
        EXPECT_EQ (volume->getRight(), page().getWidth());
        EXPECT_GE (volume->getWidth(), 138);
        EXPECT_EQ (volume->getHeight(), page().getChainAreaHeight());
        EXPECT_EQ (page().getChainArea().getRight(), volume->getX());
        EXPECT_LE (chain().getRight(), volume->getX());

        view.reset();
        device.reset();
        window.reset();
        closeBoxes();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

TEST_F (PatchEffectsPage, ALowPageMovesTheRowsIntoTheBottomBarNamedAfterTheEffectAndGrowingMovesThemBack)
{
    ASSERT_NE (openZxN ("V3i", "2.20"), nullptr);
    app->applyTheme (false);
    auto& p = page();
    auto* panel = p.getParamsPanel();
    auto* bar = p.getBottomBar();
    ASSERT_NE (bar, nullptr);

    dori::KivEffectInfoSet set;
    set.effects.push_back (effectWithParams (4));
    p.setPreset (set, 0);
    test::pumpMessages (30);

    const auto unit = cmn::AppBase::getFontHeightUnit();
    const auto slots = device->getChainSlotCount();
    // Expected height of the chain strip: a third of the page, but no more than one and a half
    // times the width of a slot.
    const auto strip = [&] (int w, int h) { return juce::jmin (h / 3, juce::roundToInt (w * 1.5 / slots)); };

    // One pixel either side of the rule.
    const auto w = 900;
    int low = 15 * unit;

    // Finds the lowest page that still leaves 15 units under the strip. With a unit of 20 and the
    // third as the smaller bound, 448 leaves 448 - 149 = 299 and is too low, while 449 leaves 300
    // and ends the search.
    while (low - strip (w, low) < 15 * unit)
        ++low;

    // The heights alternate between docked and undocked, so after the first one each step has to
    // move the rows to the other parent.
    for (const auto& [height, docked] :
         { std::pair{ low - 1, true }, std::pair{ low, false }, std::pair{ 200, true }, std::pair{ 600, false } })
    {
        SCOPED_TRACE (height);
        p.setSize (w, height);
        test::pumpMessages (30);

        EXPECT_EQ (p.isParamsDocked(), docked);
        EXPECT_EQ (bar->isVisible(), docked);
        EXPECT_EQ (panel->isShowing(), true);

        if (docked)
        {
            // isParentOf accepts any depth, since the panel may sit in a page of the bar;
            // undocked, it has to be a direct child of the page.
            EXPECT_TRUE (bar->isParentOf (panel));
            EXPECT_EQ (bar->getPages()->getTabNames()[0], set.effects[0]->getName() + " parameters");
            EXPECT_EQ (bar->getBottom(), p.getHeight());
            bar->setState (1, false, false);
            test::pumpMessages (20);
            test::writeSnapshot (test::snapshotOf (p), "patch effects page docked " + juce::String (height));
        }
        else
        {
            EXPECT_EQ (panel->getParentComponent(), &p);
            EXPECT_GT (panel->getY(), chain().getBottom());
        }

        for (const auto& row : p.getParamEditors())
            EXPECT_TRUE (row->isShowing());
    }
}

TEST_F (PatchEffectsPage, ThePedalButtonShowsOnlyWithAnExpressionPedalAndOpensTheAssignmentWithThePatchValues)
{
    ASSERT_NE (openClassic ("D1Uva", "1.30"), nullptr);
    ASSERT_TRUE (device->hasExpressionPedal());
    auto& button = page().getPedalButton();
    EXPECT_TRUE (button.isShowing());
    EXPECT_EQ (button.getTooltip(), "Setup of the expression pedal parameters");
    EXPECT_LE (button.getBottom(), chain().getY());
    EXPECT_EQ (button.getRight(), chain().getRight() - 2);

    dori::KivEffectInfoSet set;
    set.effects.push_back (catalogueEffect (1));
    set.pedalTarget = 2;
    page().setPreset (set, 0);

    button.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 1; }, 3000));
    auto* editor = page().getPedalEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTargetBox().getSelectedId(), dori::KivPedalAssignEditor::makeItemId (2, 0));

    // Its change reaches the page's set; a change of the shown effect closes it.
    editor->getTargetBox().setSelectedId (dori::KivPedalAssignEditor::makeItemId (8, 0), juce::sendNotificationSync);
    // The box notifies the editor at once, but the editor's own change message is still pending;
    // dispatching it here brings the new target to the page before getPreset reads it.
    editor->dispatchPendingMessages();
    dori::KivEffectInfoSet out;
    int selected = -1;
    page().getPreset (out, selected);
    EXPECT_EQ (out.pedalTarget, 8);

    // The first call passes the effect that is already shown. The second brings a different one,
    // and after it the call-out must be gone.
    page().setPreset (set, 0);
    dori::KivEffectInfoSet other;
    other.effects.push_back (catalogueEffect (1, 1));
    page().setPreset (other, 0);
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getOpenCount() == 0; }, 3000));
}

//==============================================================================
TEST_F (PatchEffectsPage, TheSetAlwaysCarriesTheExpressionPedalValuesEvenWithNoTileSelected)
{
    ASSERT_NE (openZxN ("V3i", "2.20"), nullptr);

    struct Case
    {
        const char* what;
        int tiles;
        bool deselect;
    };

    for (const auto& c :
         { Case{ "a selected tile", 2, false }, Case{ "no tile selected", 2, true }, Case{ "no tiles", 0, false } })
    {
        SCOPED_TRACE (c.what);
        dori::KivEffectInfoSet set;

        for (int i = 0; i < c.tiles; ++i)
            set.effects.push_back (catalogueEffect (1, i));

        set.pedalTarget = 4;
        set.pedalParameter = 3;
        set.pedalMinimum = 10;
        set.pedalMaximum = 90;
        page().setPreset (set, 0);

        // The tiles are switched off without a notification, so the page isn't told, and getPreset
        // has to find from the tiles themselves that none is selected.
        if (c.deselect)
            for (int i = 0; i < chain().getNumItems(); ++i)
                chain().getItem (i)->setToggleState (false, juce::dontSendNotification);

        dori::KivEffectInfoSet out;
        // 99 is neither of the expected answers, 0 and -1, so a getPreset that leaves the position
        // unset is noticed.
        int selected = 99;
        page().getPreset (out, selected);

        EXPECT_EQ (selected, c.tiles > 0 && ! c.deselect ? 0 : -1);
        EXPECT_EQ (out.effects.size(), (size_t)c.tiles);
        EXPECT_EQ (out.pedalTarget, 4);
        EXPECT_EQ (out.pedalParameter, 3);
        EXPECT_EQ (out.pedalMinimum, 10);
        EXPECT_EQ (out.pedalMaximum, 90);
    }
}

TEST_F (PatchEffectsPage, AnEffectWithTwoParameterSetsShowsTheSelectedSetAndNoRowsWithoutParameters)
{
    ASSERT_NE (openZxN ("V3i", "2.20"), nullptr);

    struct Case
    {
        const char* what;
        int params;
        int selector;
        std::vector<int> shown;
    };

    // Five parameters: two sets of two, then the selector in a row of its own.
    for (const auto& c :
         { Case{ "no parameters", 0, 0, {} }, Case{ "set 0", 5, 0, { 0, 1, 4 } }, Case{ "set 1", 5, 1, { 2, 3, 4 } },
           Case{ "selector beyond the sets", 5, 7, { 2, 3, 4 } }, Case{ "selector below the sets", 5, -3, { 0, 1, 4 } },
           Case{ "selector only", 1, 1, { 0 } } })
    {
        SCOPED_TRACE (c.what);
        // For the case without parameters an effect with one is fetched and then cut to zero
        // below.
        auto effect = effectWithParams (juce::jmax (1, c.params));
        ASSERT_NE (effect, nullptr);
        effect->getParams().resize ((size_t)c.params);
        // Set by hand, because catalogueEffect leaves out effects with two or more sets.
        effect->setPset (2);

        // The last parameter is the selector. With five parameters, selector 1 shows 2 and 3 plus
        // the selector's own row 4; 7 is held to the last set and -3 to the first. An empty list
        // has no last element, hence the check.
        if (c.params > 0)
            effect->getParams().back()->setValue (c.selector);

        dori::KivEffectInfoSet set;
        set.effects.push_back (effect);
        set.effects.push_back (catalogueEffect (1, 1));
        // Shows the other effect first, so that the rows under test come from a change of
        // selection back to tile 0.
        page().setPreset (set, 1);
        page().setPreset (set, 0);

        EXPECT_EQ (page().getSelectedEffect(), effect);
        EXPECT_EQ (page().getNameLabel().getText(), effect->getName() + ":  " + effect->getDescription());
        const auto& rows = page().getParamEditors();
        ASSERT_EQ (rows.size(), c.shown.size());

        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ (rows[i]->getParam(), effect->getParam (c.shown[i])) << i;
    }
}

TEST_F (PatchEffectsPage, APositionPastTheLastTileSelectsNothingInARebuiltChainAndKeepsTheSelectionOfTheSameChain)
{
    ASSERT_NE (openZxN ("V3i", "2.20"), nullptr);

    // Makes fresh copies on each call. Two sets with the same count hold equal effects in
    // different objects, so the page can't recognise the same chain by comparing pointers. A
    // longer set starts with the same effects as a shorter one.
    const auto makeSet = [this] (dori::KivEffectInfoSet& set, int count)
    {
        for (int i = 0; i < count; ++i)
            set.effects.push_back (effectWithParams (3, i));
    };

    struct Case
    {
        const char* what;
        int shownBefore; // of a chain of three
        int count, position;
        int selected; // -1: nothing selected, no header, no rows
    };

    // The same three effects keep their tiles and the selection; any other chain is built anew.
    const Case cases[] = {
        { "same chain, position at the count", 2, 3, 3, 2 },
        { "same chain, far past, the first tile shown", 0, 3, 40, 0 },
        { "shorter chain, old position", 2, 2, 2, -1 },
        { "longer chain, far past", 1, 4, 9, -1 },
        { "shorter chain, position at its last tile", 2, 2, 1, 1 },
        { "shorter chain, position below 0", 2, 2, -5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dori::KivEffectInfoSet first;
        makeSet (first, 3);
        page().setPreset (first, c.shownBefore);
        ASSERT_EQ (chain().getSelectedIndex(), c.shownBefore);
        // Clears the flag left by the first set, so the later check speaks only of the second
        // setPreset.
        page().setModified (false);

        dori::KivEffectInfoSet next;
        makeSet (next, c.count);
        // With two tiles the valid positions are 0 and 1: position 2 selects nothing, -5 becomes
        // 0. For the unchanged chain of three, position 40 leaves tile 0 selected as before.
        page().setPreset (next, c.position);
        ASSERT_EQ (chain().getNumItems(), c.count);

        dori::KivEffectInfoSet out;
        int reported = 99;
        page().getPreset (out, reported);
        EXPECT_EQ (reported, c.selected);
        EXPECT_EQ (out.effects.size(), (size_t)c.count);

        if (c.selected < 0)
        {
            EXPECT_EQ (chain().getSelectedIndex(), -1);
            EXPECT_EQ (page().getSelectedEffect(), nullptr);
            EXPECT_TRUE (page().getParamEditors().empty());
            EXPECT_FALSE (page().getNameLabel().isVisible());
            // Nothing was chosen, so nothing is there to write back.
            EXPECT_FALSE (page().isModified());
            continue;
        }

        // The rows belong to the effect object the tile now shows.
        const auto& shown = next.effects[(size_t)c.selected];
        // The shown effect must come from the second set even when the tiles were kept; rows still
        // bound to the first set's objects would edit an effect the page no longer holds.
        EXPECT_EQ (page().getSelectedEffect(), shown);
        ASSERT_EQ (page().getParamEditors().size(), 3u);

        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (page().getParamEditors()[i]->getParam(), shown->getParam ((int)i));
    }
}

TEST_F (PatchEffectsPage, AChainThePedalRefusesIsTakenBackOnScreenFromWhatThePedalKept)
{
    auto* pedal = openZxN ("V3i", "2.20");
    ASSERT_NE (pedal, nullptr);

    // Start from a chain of two effects the pedal accepts.
    {
        dori::KivEffectInfoSet set;
        set.effects.push_back (catalogueEffect (1));
        set.effects.push_back (catalogueEffect (1, 1));
        page().setPreset (set, 0);
        // setPreset fills the page, and markModified is what starts the edit on its way to the
        // pedal; the pumping ends as soon as both chains agree.
        page().markModified();
        test::pumpMessagesUntil ([&] { return pedalChainIds (*pedal) == pageChainIds(); }, 5000);
    }

    const auto kept = pedalChainIds (*pedal);
    // Rules out that the two lists agree only because both are empty.
    ASSERT_EQ (kept.size(), 2u);
    ASSERT_EQ (pageChainIds(), kept);

    // The pedal's edits wait for the load damper, whose load of the edit buffer makes every view reload: with
    // the clock standing still, only the view's own reload can take a refused chain back.
    const auto now = dori::KivClock::getMillisecondCounter();
    dori::KivClock::setSource ([now] { return now; });

    // A dropped effect that would take the pedal past its processing limit.
    auto heavy = catalogueEffect (1, 2);
    ASSERT_NE (heavy, nullptr);
    heavy->setDspLoad (150.0);
    auto* tile = device->getEffectFactory()->createEffectComp (heavy);
    ASSERT_NE (tile, nullptr);
    // Index -1 adds the tile at the end, so the drop is then reported for the last index, as if
    // the mouse had let go there.
    chain().insertItem (tile, -1);
    chain().itemDroppedIn (tile, chain().getNumItems() - 1);
    // Delivers the page's pending change now, so the edit and the refusal happen while the clock
    // stands still.
    page().dispatchPendingMessages();
    test::pumpMessages (50);

    // Shows that the chain was refused; without it an edit that never left the page could look
    // like one taken back.
    EXPECT_FALSE (warnings.isEmpty());
    EXPECT_EQ (pageChainIds(), kept);

    // A knob turn right after it reaches the pedal, with the chain the pedal holds.
    const auto& rows = page().getParamEditors();
    ASSERT_FALSE (rows.empty());
    // Taken before the messages below are pumped, so that the pedal's value is looked up at the
    // effect whose knob was turned.
    const auto selected = chain().getSelectedIndex();
    auto param = rows[0]->getParam();
    // Picks a value that differs from the present one, 5 giving 0 and 0 giving 1, so finding it in
    // the pedal proves that the edit arrived.
    const auto value = param->getValue() > 0 ? 0 : 1;
    param->setValue (value);
    rows[0]->sendChangeMessage();
    // The order matters: the row's message reaches the page first, and only then does the page
    // have a change of its own to pass on.
    rows[0]->dispatchPendingMessages();
    page().dispatchPendingMessages();

    // Lets time run again before the pumping, since the load damper waits on this clock and would
    // not come due while it stands still.
    dori::KivClock::setSource ({});
    test::pumpMessages (400);
    ASSERT_TRUE (pedal->waitUntilIdle (5000));
    test::pumpMessages (100);

    EXPECT_EQ (pedalChainIds (*pedal), kept);
    EXPECT_EQ (pageChainIds(), kept);
    EXPECT_EQ (pedalParamValue (*pedal, selected, 0), value);
}

//==============================================================================
TEST_F (PatchEffectsPage, SnapshotsOfThePageOnThreePedalsInBothThemes)
{
    for (const auto& [zxn, model, firmware] :
         { std::tuple{ true, "V3i", "2.20" }, std::tuple{ true, "Z1u", "1.00" }, std::tuple{ false, "R1ad", "1.30" } })
    {
        SCOPED_TRACE (model);
        ASSERT_TRUE (zxn ? openZxN (model, firmware) != nullptr : openClassic (model, firmware) != nullptr);

        // A chain of three effects with the second one's rows shown.
        dori::KivEffectInfoSet set;

        // Skips of 0, 3 and 6 take effects that lie apart in the catalogue. If one is not found,
        // the chain gets shorter instead of holding a null.
        for (int i = 0; i < 3; ++i)
            if (auto effect = catalogueEffect (4, 3 * i))
                set.effects.push_back (effect);

        page().setPreset (set, 1);

        for (const auto dark : { false, true })
        {
            app->applyTheme (dark);
            test::pumpMessages (100);
            auto& p = page();
            ASSERT_TRUE (p.isShowing());
            ASSERT_GT (p.getWidth(), 0);

            const auto image = test::snapshotOf (p);
            const auto& lf = cmn::AppBase::getLookAndFeel();
            // A point in the middle near the bottom edge, free of rows, must have the background
            // of the theme just applied; this catches a page that kept the colours of the other
            // theme.
            EXPECT_EQ (image.getPixelAt (p.getWidth() / 2, p.getHeight() - 10), lf.windowBackgroundColour);
            test::writeSnapshot (image, juce::String ("patch effects page ") + model + (dark ? " dark" : " light"));
        }

        // Back to the light theme, so the next pedal's window opens in the same state as the
        // first.
        app->applyTheme (false);
        view.reset();
        device.reset();
        window.reset();
        closeBoxes();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

//==============================================================================
/** A pedal with a processing limit whose current patch's load the test sets. */
class LoadedPedal : public test::StandInDevice
{
public:
    using test::StandInDevice::StandInDevice;

    // With a limit of 100 the load set by the test is also the percentage the page should show.
    double getMaxDspLoad() const override { return 100.0; }
    double getCellDspLoad (int) const override { return load; }
    int getChainSlotCount() const override { return 5; }

    double load = 0.0;
};

// Runs the page without a main window. The page is given raw pointers to the manager and the
// device, so TearDown releases the page first, then the device, and the manager last.
class PatchEffectsPageLoad : public test::ProgramObjectTest
{
protected:
    void TearDown() override
    {
        page.reset();
        device.reset();
        manager.reset();
        test::ProgramObjectTest::TearDown();
    }

    test::TempHome home;
    std::shared_ptr<test::StandInDeviceManager> manager = std::make_shared<test::StandInDeviceManager>();
    std::shared_ptr<LoadedPedal> device;
    std::unique_ptr<KivPresetEffectsEditor> page;
};

TEST_F (PatchEffectsPageLoad, TheDspLoadShowsItsPercentOverTenSegmentsOfWhichOneLightsPerStartedTenPercent)
{
    device = std::make_shared<LoadedPedal> (manager.get(), "Vora Test");
    page = std::make_unique<KivPresetEffectsEditor> (manager.get(), device.get(), nullptr);
    page->initialize();
    // The segments get their bounds from the layout, so the page needs a size before they can be
    // sampled.
    page->setSize (900, 700);
    test::pumpMessages (30);

    // Colours by segment position from first to last; a lit segment has the same colour at any
    // load.
    const juce::Colour colours[] = { { 1, 225, 4 },   { 1, 225, 4 },   { 1, 225, 4 },    { 65, 255, 1 },
                                     { 67, 254, 1 },  { 169, 255, 0 }, { 252, 255, 64 }, { 255, 168, 0 },
                                     { 255, 121, 0 }, { 254, 0, 0 } };

    // The percent is rounded first, and a full ten already starts the next segment: 50 gives 50 /
    // 10 + 1 = 6, 89.4 rounds to 89 and gives 9, and 100 would give 11 but stops at 10. A load of
    // 0.4 rounds to 0 and lights none.
    for (const auto& [load, lit] : { std::pair{ 0.0, 0 }, std::pair{ 0.4, 0 }, std::pair{ 9.0, 1 },
                                     std::pair{ 50.0, 6 }, std::pair{ 89.4, 9 }, std::pair{ 100.0, 10 } })
    {
        SCOPED_TRACE (load);
        // Set before setPreset, which is what makes the page show the new load. The set itself
        // stays empty, so the figure can come only from the pedal.
        device->load = load;
        dori::KivEffectInfoSet set;
        page->setPreset (set, 0);

        const auto percent = juce::roundToInt (load);
        EXPECT_EQ (page->getDspLabel().getText(), "DSP Load: " + juce::String (percent) + "%");
        EXPECT_EQ (page->getLitDspSegments(), lit);

        const auto image = test::snapshotOf (*page);

        for (int i = 0; i < 10; ++i)
        {
            const auto segment = page->getDspSegmentBounds (i);
            ASSERT_GT (segment.getWidth(), 1);
            // Samples the top row of the segment at its middle column, away from the side edges.
            const auto pixel = image.getPixelAt (segment.getCentreX(), segment.getY());

            if (i < lit)
                EXPECT_EQ (pixel, colours[i]) << i;
            else
                EXPECT_EQ (pixel, cmn::AppBase::getLookAndFeel().windowBackgroundColour) << i;
        }
    }
}

} // namespace
