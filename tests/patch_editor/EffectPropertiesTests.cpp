/*
 * Tests the effect properties call-out against virtual pedals: the rows and buttons it shows for
 * each pedal family, and what Install, Uninstall, Favorite and Go to patch do to the pedal, the
 * catalogue and the editor view. A test first opens an editor on a virtual pedal, which fills the
 * shared device and view, then picks an effect from the device's catalogue and opens its panel
 * through the view. Clicks take effect only once messages run, so results are awaited by pumping
 * messages until the pedal or the catalogue shows them. Tests that go through several pedals let
 * go of view, device and window between rounds.
 */
#include "common/app/AppBase.h"
#include "common/controls/AppLabel.h"
#include "common/controls/CallOutDialog.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNContent.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivEffectProperties.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_editor/KivEffectPropertiesComp.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "tests/patch_editor/CallOutPanels.h"
#include "tests/support/AlertWindows.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempHome.h"

#include <malloc.h>
#include <vector>

namespace
{

using test::findCallOut;
using test::labelTexts;

/** The main window on a virtual pedal with its editor view shown; the panel is opened as the effect menu opens
    it, and what its buttons did is read back from the pedal and the catalogue.
*/
class EffectProperties : public test::MainWindowFixture
{
protected:
    // The base set-up runs first, because the adapter used below comes from it. Both flags are set
    // before a test opens an editor.
    void SetUp() override
    {
        test::MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        // Answers each save question with "discard", so that leaving an edited patch goes ahead
        // without anyone at the screen, and keeps the message so that a test can count the
        // questions.
        dori::KivEditorManager::setSaveQuestionSeam (
            [this] (dori::KivEditorManager::SaveQuestion& question)
            {
                questions.add (question.message);
                return (int)dori::KivEditorManager::saveAnswerDiscard;
            });
    }

    // The order matters: boxes are closed and running work is waited for while view and device
    // still exist, then the view goes before the device, and the base comes last. The results of
    // the two waits are ignored, so a timeout here does not fail the test.
    void TearDown() override
    {
        closeBoxes();
        test::pumpMessagesUntil ([] { return ! cmn::CallOutDialog::isAnyOpen(); }, 5000);
        test::pumpMessagesUntil ([] { return ! test::isShowingProgress(); }, 20000);
        view.reset();
        device.reset();
        test::MainWindowFixture::TearDown();
    }

    // Returns null both when the pedal could not be added and when no editor opened on it, so one
    // assertion in the caller covers both. The pointer is kept in zxnPedal, where putIntoCells()
    // and leftOutModule() look for it.
    dori::VirtualZxNPedal* openZxN (const char* model, const char* firmware, const char* name)
    {
        zxnPedal = layer->addZxNPedal (model, firmware);
        return openEditorOn (zxnPedal != nullptr, name, device, view) ? zxnPedal : nullptr;
    }

    // The same for a classic pedal, with the same meaning of a null result.
    dori::VirtualPedal* openClassic (const char* model, const char* firmware, const char* name)
    {
        classicPedal = layer->addPedal (model, firmware);
        return openEditorOn (classicPedal != nullptr, name, device, view) ? classicPedal : nullptr;
    }

    // Dereferences the device unchecked, so an editor must have been opened before this is called.
    dori::KivEffectFactory& catalogue() const { return *device->getEffectFactory(); }

    /** The catalogue's record of the first shown effect that passes the test. */
    std::shared_ptr<dori::KivEffectProperties>
    findRecord (const std::function<bool (const dori::KivEffectProperties&)>& wanted) const
    {
        juce::Array<int> ids;
        catalogue().getVisibleEffectIds (ids);

        for (auto id : ids)
        {
            const auto& entry = catalogue().getEffectInfo (id);

            // A visible id can come with no entry or an empty one; no record is asked for those.
            if (entry == nullptr || entry->isEmpty())
                continue;

            // The record is asked for anew in each search. Callers therefore search after
            // putIntoCells(), not before it, to see the new cells among the patches that use the
            // effect.
            if (auto record = catalogue().createEffectProperties (entry); record != nullptr && wanted (*record))
                return record;
        }

        return nullptr;
    }

    /** A loaded effect, no rhythm, that no patch uses yet. */
    int unusedEffect() const
    {
        const auto record = findRecord (
            [this] (const auto& r) {
                // The kind is read from the top byte of the id: 0x01000010 >> 24 is 0x01, which is
                // below 0x1e and passes, while an id starting with 0x1e or more is passed over.
                return r.usedInPatches.empty() && (r.effectId >> 24) < 0x1e &&
                       catalogue().getEffectInfo (r.effectId)->isLoaded();
            });
        // The id 0 means that no effect met the conditions.
        return record != nullptr ? record->effectId : 0;
    }

    /** Puts the effect alone into each of the cells, in the pedal's memory (n/FOUR) and in what the program read
        of the cells, as if the pedal had held those patches when it was read.
    */
    bool putIntoCells (int id, std::initializer_list<int> cells)
    {
        for (auto cell : cells)
        {
            // Works on a clone, so that resetting the parameters and switching the effect on
            // leaves the catalogue's own entry as it was.
            auto effect = catalogue().getEffectInfo (id)->clone();
            effect->resetParamsToDefaults();
            effect->setOnState (1);
            dori::KivEffectInfoSet set;
            set.effects.push_back (effect);

            // Only an n/FOUR pedal gets its memory written. With a classic pedal this block is
            // skipped and only the device object learns of the effects.
            if (zxnPedal != nullptr)
            {
                // Starts from the bytes the cell already holds: they are parsed, the effects are
                // replaced, and the whole patch is written back. A patch that cannot be parsed or
                // does not take the effects ends the call with false.
                const auto bytes = zxnPedal->getCellPatch (cell);
                dori::ZxNPatchData patch (dynamic_cast<dori::ZxNDevice*> (device.get()));

                if (patch
                        .setRawData (std::make_shared<dori::KivRawPresetData> (
                            static_cast<const juce::uint8*> (bytes.getData()), (int)bytes.getSize()))
                        .failed() ||
                    ! patch.setEffects (set, 0, false))
                    return false;

                // Read after setEffects(), so that the bytes written to the pedal are those with
                // the new effect in them.
                const auto& raw = patch.getRawData();

                if (! zxnPedal->setCellPatch (cell, juce::MemoryBlock (raw->getRawDataPointer(), (size_t)raw->size())))
                    return false;
            }

            // Done in the same pass as the pedal's memory, so that both sides agree about the
            // cell. The first failure returns at once and leaves the cells before it changed.
            if (! device->setCellEffects (cell, set, 0))
                return false;
        }

        return true;
    }

    /** The id of the catalogue's effect whose module the pedal was made without. */
    int leftOutModule() const
    {
        // Usable only with an n/FOUR pedal open, since it reads that pedal's configuration. The
        // module is known by its file name there, so the catalogue is searched by file name, and 0
        // means that no entry has it.
        const auto fileName = dori::VirtualZxNContent::getLeftOutModule (zxnPedal->getConfig());
        juce::Array<int> ids;
        catalogue().getVisibleEffectIds (ids);

        for (auto id : ids)
            if (catalogue().getEffectInfo (id)->getFileName() == fileName)
                return id;

        return 0;
    }

    /** Opens the properties of the catalogue's effect as the effect menu does; the call-out's panel. */
    dori::KivEffectPropertiesComp* openProperties (int effectId)
    {
        // Null comes back for an unknown effect, for a call-out that did not appear and for one
        // with other content, so callers assert on the result before using it.
        const auto& effect = catalogue().getEffectInfo (effectId);

        if (effect == nullptr)
            return nullptr;

        view->showEffectProperties (effect, {});
        // The call-out is found by its title, which has the effect's name in quotes: an effect
        // named Comp is looked for as "Comp" properties, quotes included. A changed title in the
        // view would make each test here fail at this point.
        callOut = findCallOut ("\"" + effect->getName() + "\" properties");
        return callOut != nullptr ? dynamic_cast<dori::KivEffectPropertiesComp*> (callOut->getContent()) : nullptr;
    }

    // Closing takes some messages to complete, so this pumps for up to five seconds and returns
    // false if a call-out is still open then.
    static bool callOutCloses()
    {
        return test::pumpMessagesUntil ([] { return ! cmn::CallOutDialog::isAnyOpen(); }, 5000);
    }

    static int countErrorBoxes() { return test::countVisibleAlerts ("Error"); }

    test::TempHome home;
    std::shared_ptr<dori::KivDevice> device;
    // The test's own hold on the view. It keeps the view alive after its pedal is lost, until a
    // test or TearDown() resets it.
    std::shared_ptr<dori::KivEditorManager> view;
    // Not owned by the test. Being non-null is also what tells putIntoCells() to write to the
    // pedal's memory.
    dori::VirtualZxNPedal* zxnPedal = nullptr;
    dori::VirtualPedal* classicPedal = nullptr;
    // Set by each openProperties() call, to null if nothing was found; to be used only while that
    // call-out is open.
    cmn::CallOutDialog* callOut = nullptr;
    // The messages of the save questions asked since the set-up or the last clear().
    juce::StringArray questions;
};

//==============================================================================
TEST_F (EffectProperties, AnInstalledModuleOffersUninstallAndANewOneInstallBesideTheDescriptiveRows)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    // Both cases come from one pedal: an effect whose record says it is installed, and the module
    // the pedal was made without.
    const auto installed = findRecord ([] (const auto& r) { return r.installed == "Yes"; });
    ASSERT_NE (installed, nullptr);
    const auto fresh = leftOutModule();
    ASSERT_NE (fresh, 0);

    struct Case
    {
        int id;
        const char* installedText;
        const char* button;
    };

    for (const auto& c : { Case{ installed->effectId, "Yes", "Uninstall" }, Case{ fresh, "No", "Install" } })
    {
        SCOPED_TRACE (c.button);
        // The expected texts are taken from the catalogue's record, so the test checks which rows
        // appear and in what order without fixing the values of a particular effect.
        const auto record = catalogue().createEffectProperties (catalogue().getEffectInfo (c.id));
        auto* panel = openProperties (c.id);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getWidth(), 380);

        const auto favourite = catalogue().getRank (c.id) > 0;
        // Compared as a whole list, so a missing, additional or reordered row fails. "Favorite:"
        // has no text after it because its value is the switch, not a label.
        const juce::StringArray expected{
            "Category:",     record->category,
            "DSP required:", record->dspText,
            "Version:",      record->version,
            "Availability:", record->compatibleModels.joinIntoString (", "),
            "Installed:",    c.installedText,
            "Favorite:",     "Used in " + juce::String ((int)record->usedInPatches.size()) + " patches:"
        };
        EXPECT_EQ (labelTexts (*panel), expected);
        EXPECT_TRUE (record->dspText.endsWith ("%")) << record->dspText;

        // The button shares the installed row, at the right end of the value column.
        auto* button = panel->getInstallButton();
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), c.button);
        // The button spans 228 to 348 in a panel 380 wide, which leaves 32 to its right.
        EXPECT_EQ (button->getX(), 228);
        EXPECT_EQ (button->getWidth(), 120);

        // The row's label is found by its text. Should none match, this loop checks nothing, but
        // the list compared above already demands the label.
        for (auto* label : panel->getChildren())
            if (auto* l = dynamic_cast<cmn::AppLabel*> (label); l != nullptr && l->getText() == "Installed:")
                EXPECT_EQ (button->getY(), l->getY());

        ASSERT_NE (panel->getFavoriteSwitch(), nullptr);
        EXPECT_EQ (panel->getFavoriteSwitch()->getToggleState(), favourite);
        EXPECT_TRUE (panel->getFavoriteSwitch()->getTooltip().contains ("'Effects' list"));

        // This call-out has to be gone before the next round opens its own, since callOutCloses()
        // waits until none at all is open.
        closeBoxes();
        ASSERT_TRUE (callOutCloses());
    }
}

TEST_F (EffectProperties, AClassicEffectShowsOnlyCategoryAvailabilityUsedInAndFavorite)
{
    ASSERT_NE (openClassic ("R1ad", "1.30", "Vora R1ad"), nullptr);
    // Asks for an effect with at least one compatible model, so that the "Availability:" row has a
    // text to compare.
    const auto record = findRecord ([] (const auto& r) { return ! r.compatibleModels.isEmpty(); });
    ASSERT_NE (record, nullptr);

    auto* panel = openProperties (record->effectId);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 380);
    // No DSP, version or installed row is expected here, and accordingly no install button below.
    const juce::StringArray expected{
        "Category:",     record->category,
        "Availability:", record->compatibleModels.joinIntoString (", "),
        "Favorite:",     "Used in " + juce::String ((int)record->usedInPatches.size()) + " patches:"
    };
    EXPECT_EQ (labelTexts (*panel), expected);
    EXPECT_EQ (panel->getInstallButton(), nullptr);
    EXPECT_NE (panel->getFavoriteSwitch(), nullptr);
}

TEST_F (EffectProperties, TheUsedInRowCountsThePatchesAndOnlyPatchesInUseBringTheListAndGoToPatch)
{
    ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
    const auto once = unusedEffect();
    ASSERT_TRUE (putIntoCells (once, { 2 }));
    // Searched only after the first effect sits in cell 2. That effect is no longer unused, so the
    // search cannot return it again, and the two end up with one patch and three patches.
    const auto often = unusedEffect();
    ASSERT_TRUE (putIntoCells (often, { 1, 3, 4 }));

    // The first entry spells out its pair type, because the type cannot be deduced from a lambda
    // in braces; the two entries after it are converted to the same type.
    for (const auto& [wanted, what] : { std::pair<std::function<bool (const dori::KivEffectProperties&)>, const char*>{
                                            [] (const auto& r) { return r.usedInPatches.empty(); }, "unused" },
                                        { [] (const auto& r) { return r.usedInPatches.size() == 1; }, "used once" },
                                        { [] (const auto& r) { return r.usedInPatches.size() > 1; }, "used often" } })
    {
        SCOPED_TRACE (what);
        const auto record = findRecord (wanted);

        ASSERT_NE (record, nullptr);

        auto* panel = openProperties (record->effectId);
        ASSERT_NE (panel, nullptr);
        const auto count = (int)record->usedInPatches.size();
        EXPECT_TRUE (labelTexts (*panel).contains ("Used in " + juce::String (count) + " patches:"));

        // Without a patch to go to, both the list and its button must be missing altogether, not
        // merely empty or disabled.
        if (count == 0)
        {
            EXPECT_EQ (panel->getPatchList(), nullptr);
            EXPECT_EQ (panel->getGoToPatchButton(), nullptr);
        }
        else
        {
            ASSERT_NE (panel->getPatchList(), nullptr);
            ASSERT_NE (panel->getGoToPatchButton(), nullptr);
            EXPECT_EQ (panel->getPatchList()->getModel()->getNumRows(), count);
            // No row is selected when the panel opens, so there is nothing to go to yet.
            EXPECT_FALSE (panel->getGoToPatchButton()->isEnabled());
            // The list lies 12 in from the left and ends at 12 + 356 = 368, which is 12 short of a
            // width of 380. Its height stays at four rows of 27, that is 108, for one patch as
            // well as for three.
            EXPECT_EQ (panel->getPatchList()->getBounds(),
                       juce::Rectangle<int> (12, panel->getPatchList()->getY(), 356, 4 * 27));
            EXPECT_EQ (panel->getGoToPatchButton()->getBounds().getX(), 130);
            EXPECT_LT (panel->getGoToPatchButton()->getBottom(), panel->getHeight());
        }

        closeBoxes();
        ASSERT_TRUE (callOutCloses());
    }
}

TEST_F (EffectProperties, GoToPatchWaitsForARowThenMovesTheListAndThePedalThereAfterTheSavePromptAndCloses)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto current = device->getCurrentCell();
    const auto id = unusedEffect();
    // The current cell is among the three on purpose: the row picked below has to be one that
    // really makes the pedal move.
    ASSERT_TRUE (putIntoCells (id, { current, current + 3, current + 5 }));
    const auto record = findRecord (
        [current] (const auto& r)
        {
            return std::any_of (r.usedInPatches.begin(), r.usedInPatches.end(),
                                [current] (const auto& u) { return u.cell != current; });
        });
    ASSERT_NE (record, nullptr);
    // The row in the list is taken to be the index in usedInPatches. If the first entry is the
    // current cell, row becomes 1. The loop ends within the list because the search above demanded
    // an entry with another cell.
    int row = 0;

    while (record->usedInPatches[(size_t)row].cell == current)
        ++row;

    const auto target = record->usedInPatches[(size_t)row].cell;

    // An unsaved edit: leaving the patch asks first, as a click on the patch list would.
    view->getInfoEditor()->setName ("Edited", true);
    // The view must know of the edit before Go to patch is clicked, or there would be nothing to
    // ask about.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view->isModified(); }, 3000));
    // Lets the pedal finish what the edit set off, so that the cell read from it later results
    // from the click.
    ASSERT_TRUE (pedal->waitUntilIdle (2000));
    // From here on only questions caused by Go to patch are counted.
    questions.clear();

    auto* panel = openProperties (record->effectId);
    ASSERT_NE (panel, nullptr);
    auto* goTo = panel->getGoToPatchButton();
    ASSERT_NE (goTo, nullptr);
    EXPECT_FALSE (goTo->isEnabled());

    // A click on the disabled button does nothing and keeps the call-out.
    goTo->triggerClick();
    // Nothing is expected to happen, so there is no condition to wait for; a fixed time gives a
    // wrong reaction the chance to show.
    test::pumpMessages (300);
    EXPECT_TRUE (cmn::CallOutDialog::isAnyOpen());
    EXPECT_EQ (pedal->getCurrentCell(), current);

    // Selecting and deselecting checks that the button follows the selection both ways. The last
    // selection is the one the click uses.
    panel->getPatchList()->selectRow (row);
    EXPECT_TRUE (goTo->isEnabled());
    panel->getPatchList()->deselectAllRows();
    EXPECT_FALSE (goTo->isEnabled());
    panel->getPatchList()->selectRow (row);

    goTo->triggerClick();
    EXPECT_TRUE (callOutCloses());
    // Reads the cell from the pedal itself, so a view that only moved its own list would not pass.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCurrentCell() == target; }, 10000))
        << pedal->getCurrentCell() << " " << target;
    EXPECT_EQ (view->getListEditor()->getSelectedCell(), target);
    // Exactly one: none would mean the edit was dropped unasked, and two that the move asked
    // again.
    EXPECT_EQ (questions.size(), 1);
}

TEST_F (EffectProperties, InstallPutsTheModuleOnThePedalAndUninstallTakesItOffEachClosingTheCallOut)
{
    auto* pedal = openZxN ("V3i", "2.20", "Vora V3i");
    ASSERT_NE (pedal, nullptr);
    const auto id = leftOutModule();
    ASSERT_NE (id, 0);
    const auto fileName = catalogue().getEffectInfo (id)->getFileName();
    // Makes sure the first round starts without the module; otherwise the wait for the file would
    // be met before anything was installed.
    ASSERT_FALSE (pedal->hasFile (fileName));

    // The order is needed: the second round uninstalls what the first one put on the pedal.
    for (const auto install : { true, false })
    {
        SCOPED_TRACE (install ? "install" : "uninstall");
        auto* panel = openProperties (id);
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->getInstallButton(), nullptr);
        EXPECT_EQ (panel->getInstallButton()->getButtonText(), install ? "Install" : "Uninstall");

        panel->getInstallButton()->triggerClick();
        EXPECT_TRUE (callOutCloses());
        // The file on the pedal and the loaded flag in the catalogue are awaited separately. The
        // next round needs both, since its panel must already offer "Uninstall".
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return pedal->hasFile (fileName) == install; }, 30000));
        EXPECT_TRUE (
            test::pumpMessagesUntil ([&] { return catalogue().getEffectInfo (id)->isLoaded() == install; }, 30000));
        // Waits for the progress display to go before the next panel is opened. A timeout is not
        // reported here.
        test::pumpMessagesUntil ([] { return ! test::isShowingProgress(); }, 20000);
    }

    EXPECT_EQ (countErrorBoxes(), 0);
}

TEST_F (EffectProperties, TheFavoriteSwitchFlipsTheMarkOnceAndClosesTheCallOutInBothFamilies)
{
    for (const auto zxn : { true, false })
    {
        SCOPED_TRACE (zxn ? "V3i" : "R1ad");
        ASSERT_TRUE (zxn ? openZxN ("V3i", "2.20", "Vora V3i") != nullptr
                         : openClassic ("R1ad", "1.30", "Vora R1ad") != nullptr);
        // Any effect will do, as the rank is set by hand below.
        const auto record = findRecord ([] (const auto&) { return true; });
        ASSERT_NE (record, nullptr);
        const auto id = record->effectId;

        // Rank 0 must become 1 and rank 4 must become 0: every rank above 0 counts as a favourite,
        // and the switch clears it at once instead of counting it down to 3.
        for (const auto& [rank, flipped] : { std::pair{ 0, 1 }, { 4, 0 } })
        {
            catalogue().setRank (id, rank);
            auto* panel = openProperties (id);
            ASSERT_NE (panel, nullptr);
            ASSERT_NE (panel->getFavoriteSwitch(), nullptr);
            EXPECT_EQ (panel->getFavoriteSwitch()->getToggleState(), rank > 0);

            panel->getFavoriteSwitch()->triggerClick();
            EXPECT_TRUE (callOutCloses());
            // Time for a second flip to show itself. If one click were handled twice, rank 0 would
            // go to 1 and back to 0, and the check below would fail.
            test::pumpMessages (200);
            EXPECT_EQ (catalogue().getRank (id), flipped);
        }

        // The editor on this pedal is taken down completely before its ports are removed, so that
        // the second family starts without a view, device or window from the first.
        closeBoxes();
        view.reset();
        device.reset();
        window.reset();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

TEST_F (EffectProperties, APanelWhoseViewOrPedalIsGoneDoesNothingAndStillCloses)
{
    // The two flags give four rounds: the test either gives up or keeps its hold on the view, and
    // then clicks either the install button or the favourite switch.
    struct Case
    {
        bool viewGoes;
        bool install;
    };

    for (const auto& c : { Case{ false, true }, Case{ false, false }, Case{ true, true }, Case{ true, false } })
    {
        SCOPED_TRACE (juce::String (c.viewGoes ? "view gone, " : "pedal lost, ") +
                      (c.install ? "install" : "favorite"));
        ASSERT_NE (openZxN ("V3i", "2.20", "Vora V3i"), nullptr);
        const auto id = leftOutModule();
        ASSERT_NE (id, 0);
        // A known starting rank, so that the check after the click can tell that the mark was not
        // flipped.
        catalogue().setRank (id, 0);
        auto* panel = openProperties (id);
        ASSERT_NE (panel, nullptr);
        // This pointer and the weak reference below become null when their object is deleted, so
        // the test can watch panel and view without keeping either alive.
        juce::Component::SafePointer<dori::KivEffectPropertiesComp> shown (panel);
        juce::WeakReference<dori::KivEditorManager> seenView (view.get());
        // Keeps the device and its catalogue alive after the view has gone, for the checks at the
        // end of the round.
        auto keptDevice = device;

        // The pedal goes away with the panel still open; without the test's hold the view goes with it. Freed
        // memory is scribbled over meanwhile, so that a late call into the gone view fails here, not only
        // under the address sanitizer.
        if (c.viewGoes)
        {
            // With 0xa5 the allocator fills freed memory with that byte and new memory with its
            // complement, 0x5a, so stale pointers read from it lead nowhere useful.
            mallopt (M_PERTURB, 0xa5);
            view.reset();
        }

        ASSERT_TRUE (layer->removePortPair (layer->getInputNames()[0]));
        // The pedal belongs to the ports just removed, so the pointer is not used any more.
        zxnPedal = nullptr;

        // Each case waits for its own sign: the view really destroyed, or the device closed while
        // the view lives on. Clicking earlier would test a pedal that is still there.
        if (c.viewGoes)
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seenView == nullptr; }, 20000));
        else
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! keptDevice->isDeviceOpen(); }, 20000));

        test::pumpMessages (300);
        ASSERT_NE (shown, nullptr);
        // Losing the pedal may bring an error box by itself, so the click is measured against the
        // count just before it.
        const auto errorBoxes = countErrorBoxes();
        // Both sides are cast to the common base class because the conditional expression needs a
        // single type.
        auto* button = c.install ? (juce::Button*)shown->getInstallButton() : (juce::Button*)shown->getFavoriteSwitch();
        ASSERT_NE (button, nullptr);

        button->triggerClick();
        EXPECT_TRUE (callOutCloses());
        test::pumpMessages (500);
        EXPECT_EQ (countErrorBoxes(), errorBoxes);
        EXPECT_FALSE (test::isShowingProgress());
        // Rank and loaded flag must still be what they were before the click, whichever button was
        // pressed.
        EXPECT_EQ (keptDevice->getEffectFactory()->getRank (id), 0);
        EXPECT_FALSE (keptDevice->getEffectFactory()->getEffectInfo (id)->isLoaded());

        // The setting holds for the whole process, so it is switched off in every round before
        // anything else is taken down.
        mallopt (M_PERTURB, 0);
        closeBoxes();
        view.reset();
        device.reset();
        keptDevice.reset();
        window.reset();
        test::pumpMessages (100);
    }
}

//==============================================================================
TEST_F (EffectProperties, SnapshotsOfAnNFourAndAClassicEffectInBothThemes)
{
    for (const auto zxn : { true, false })
    {
        SCOPED_TRACE (zxn ? "V3i" : "R1ad");
        ASSERT_TRUE (zxn ? openZxN ("V3i", "2.20", "Vora V3i") != nullptr
                         : openClassic ("R1ad", "1.30", "Vora R1ad") != nullptr);
        // The classic families keep what they read of a cell to themselves; their panel shows no list then.
        if (zxn)
            ASSERT_TRUE (putIntoCells (unusedEffect(), { 1, 4, 7 }));

        // On the n/FOUR pedal the effect must be in several patches, so that the picture shows a
        // filled list; on the classic one any effect is taken.
        const auto record = findRecord ([zxn] (const auto& r) { return r.usedInPatches.size() > 1 || ! zxn; });
        ASSERT_NE (record, nullptr);
        catalogue().setRank (record->effectId, 1);
        auto* panel = openProperties (record->effectId);
        ASSERT_NE (panel, nullptr);
        // The selected row puts its highlight and the enabled Go to patch button into the picture.
        if (auto* list = panel->getPatchList())
            list->selectRow (0);

        for (const auto dark : { false, true })
        {
            app->applyTheme (dark);
            // The open call-out is told of the new look directly, and messages are pumped before
            // the picture is taken.
            callOut->sendLookAndFeelChange();
            test::pumpMessages (100);
            test::writeSnapshot (test::snapshotOf (*callOut), juce::String ("effect_properties_panel_") +
                                                                  (zxn ? "V3i" : "R1ad") + (dark ? "_dark" : "_light"));
        }

        // Leaves the light theme on for whatever runs next.
        app->applyTheme (false);
        closeBoxes();
        ASSERT_TRUE (callOutCloses());
        view.reset();
        device.reset();
        window.reset();
        layer->removePortPair (layer->getInputNames()[0]);
        test::pumpMessages (100);
    }
}

} // namespace
