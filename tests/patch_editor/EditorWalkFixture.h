#pragma once

#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchData.h"
#include "editor/document/KivClock.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/online/KivForumManager.h"
#include "editor/patch_editor/KivPresetEffectsEditor.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "editor/toolbars/KivCellSelector.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempHome.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace test
{

/** The main window on a virtual pedal, for a seeded random walk through its editor view: the devices' clock
    runs ahead of the real one by what the walk lets pass between steps, so that a pause the user makes costs no
    real time (the dampers and the send queue find their delays over at their next tick), and the save prompt
    is answered by the walk. The roads of the patch list that write cells are taken through the program's own
    handlers: the list's drag and file drop handlers, its rename, the application's commands with their file
    choosers and questions answered by the walk, and the online browser's load command with a patch file the walk
    made.
*/
class EditorWalkFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // Wide enough for the side bars to stay docked: the list's drop handlers find rows only where it is shown.
        windowBounds = { 0, 0, 1600, 900 };
        MainWindowFixture::SetUp();
        adapter->setDontShowQuickStart (true);
        adapter->setHaveAnyBackup (true);
        clockLead = 0;
        dori::KivClock::setSource ([this] { return juce::Time::getMillisecondCounter() + clockLead.load(); });
        dori::KivEditorManager::setSaveQuestionSeam (
            [this] (dori::KivEditorManager::SaveQuestion& question)
            {
                ++questions;
                question.autoSave = false;
                return answer;
            });

        using Files = dori::KivFileManager;
        Files::setChooserSeam (
            [this] (const Files::ChooserRequest&)
            { return chosen.isEmpty() ? juce::Array<juce::URL>() : juce::Array<juce::URL> (chosen); });
        Files::setQuestionSeam ([this] (const juce::String&) { return confirm; });
        Files::setMessageSeam ([this] (bool isError, const juce::String& text)
                               { messages.add ((isError ? "error: " : "") + text); });
        dori::KivRestoreBackupThread::setMessageSeam ([this] (bool isError, const juce::String& text)
                                                      { restoreMessages.add ((isError ? "error: " : "") + text); });
    }

    void TearDown() override
    {
        view.reset();
        device.reset();
        MainWindowFixture::TearDown();
        dori::KivRestoreBackupThread::setMessageSeam ({});
        dori::KivClock::setSource ({});
    }

    bool invoke (int command)
    {
        return client->invoke (juce::ApplicationCommandTarget::InvocationInfo (command), false);
    }

    /** The centre of a row in the patch list's own coordinates, scrolled into view first: where a drop lands. */
    juce::Point<int> listPointOf (int row) const
    {
        auto* list = view->getListEditor();
        auto* box = list->getListBox();
        box->scrollToEnsureRowIsOnscreen (row);
        return list->getLocalPoint (box, box->getRowPosition (row, true).getCentre());
    }

    /** A drag of the selected row dropped onto another, handed to the list's handlers as the framework hands them
        a drag inside the list; false when the list lets none start (the pedal not yet on the row's cell).
    */
    bool dragSelectedRowOnto (int target)
    {
        auto* list = view->getListEditor();
        const auto selected = list->getListBox()->getSelectedRow();
        juce::SparseSet<int> rows;
        rows.addRange ({ selected, selected + 1 });
        const auto description = list->getDragSourceDescription (rows);

        if (description.isVoid())
            return false;

        const juce::DragAndDropTarget::SourceDetails from (description, list->getListBox(), listPointOf (selected));
        const juce::DragAndDropTarget::SourceDetails onto (description, list->getListBox(), listPointOf (target));
        list->dragOperationStarted (from);
        list->itemDropped (onto);
        list->dragOperationEnded (onto);
        return true;
    }

    /** A patch file dropped from outside onto a row, through the list's file drop handler. */
    void dropFileOn (const juce::File& file, int row)
    {
        const auto at = listPointOf (row);
        view->getListEditor()->filesDropped ({ file.getFullPathName() }, at.x, at.y);
    }

    /** A patch file the walk keeps, and the patch in it as the program reads it back. */
    struct PatchFile
    {
        juce::File file;
        std::shared_ptr<dori::KivPresetInfo> record;
        juce::MemoryBlock bytes;
    };

    /** Writes the current cell's patch, as the program holds it, into a new patch file of the walk. */
    bool makePatchFile()
    {
        auto* files = device->getFileManager();
        const auto file =
            home.getChildFile ("patch " + juce::String (patchFiles.size() + 1) + "." + device->getModelCode());

        if (files == nullptr || ! files->exportCurrentPatch (cmn::FileURL (file.getFullPathName()), true))
            return false;

        dori::KivFileManager::PresetList patches;

        if (files->readPresetsFromFile (cmn::FileURL (file.getFullPathName()), patches, true).failed() ||
            patches.empty() || patches.front() == nullptr)
            return false;

        patchFiles.push_back ({ file, patches.front(), blockOf (patches.front()->getRawData()) });
        return true;
    }

    /** The online browser's load into a cell: the browser, entered only once the shown patch was saved or left
        (the client window asks as it shows the browser), hands the chosen cell and the downloaded patch to the
        forum manager and posts the command that installs it. False when the user stayed with the unsaved edit.
    */
    bool loadFromBrowser (const PatchFile& patch, int cell)
    {
        auto* forum = manager->getForumManager();

        if (forum == nullptr || ! view->canClose (false))
            return false;

        forum->setPendingCell (cell);
        forum->setPendingPatch (patch.record);
        return invoke (10038);
    }

    /** "Save a current effects set as a preset": the command's cell selector, the cell picked in it and OK, as the
        guitarist answers it. False when no selector opened.
    */
    bool saveEffectsSetInto (int cell)
    {
        if (! invoke (10045) ||
            ! test::pumpMessagesUntil ([this] { return client->getCellSelector() != nullptr; }, 2000))
            return false;

        auto* selector = client->getCellSelector();
        selector->getListBox().selectRow (cell);
        selector->buttonClicked (&selector->getOkButton());
        return test::pumpMessagesUntil ([this] { return client->getCellSelector() == nullptr; }, 2000);
    }

    /** The patches a backup file holds, one a cell; empty when it cannot be read. */
    std::vector<juce::MemoryBlock> readBackup (const juce::File& file) const
    {
        dori::KivFileManager::PresetList patches;
        std::vector<juce::MemoryBlock> cells;

        if (device->getFileManager()
                ->readPresetsFromFile (cmn::FileURL (file.getFullPathName()), patches, false)
                .wasOk())
            for (const auto& patch : patches)
                cells.push_back (patch != nullptr ? blockOf (patch->getRawData()) : juce::MemoryBlock());

        return cells;
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }

    static juce::MemoryBlock blockOf (const std::shared_ptr<dori::KivRawPresetData>& data)
    {
        return data != nullptr ? juce::MemoryBlock (data->getRawDataPointer(), (size_t)data->size())
                               : juce::MemoryBlock();
    }

    /** A patch as the walk knows it, from what the user did and never from what the program holds: whole bytes the
        walk saw elsewhere (the pedal's memory as the walk began, a file, a backup, the model's empty patch) and the
        edits the user laid on them since.
    */
    struct Known
    {
        juce::MemoryBlock base;
        std::optional<juce::String> name, description;
        std::optional<int> volume;
        /** Bytes found to hold this patch already: a cell that still holds them is not decoded again. */
        juce::MemoryBlock seenAs;

        bool isEdited() const { return name.has_value() || description.has_value() || volume.has_value(); }
    };

    static Known knownOf (const juce::MemoryBlock& bytes) { return { bytes, {}, {}, {}, {} }; }

    /** A patch decoded by the family's own codec, afresh for these bytes alone. */
    struct Decoded
    {
        bool readable = false;
        juce::String name, description;
        dori::KivEffectInfoSet effects;
    };

    Decoded decode (const juce::MemoryBlock& bytes) const
    {
        Decoded out;
        auto raw = std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                             (int)bytes.getSize());
        int position = 0;

        if (auto* zxn = dynamic_cast<dori::ZxNDevice*> (device.get()))
        {
            dori::ZxNPatchData patch (zxn);
            out.readable = patch.setRawData (raw).wasOk();
            out.name = patch.getName().trim();
            out.description = patch.getDescription().trim();
            patch.getEffects (out.effects, position);
        }
        else
        {
            dori::DoriPatchData patch (device.get());
            patch.setRawData (raw);
            out.readable = ! bytes.isEmpty();
            out.name = patch.getName().trim();
            patch.getEffects (out.effects, position);
        }

        return out;
    }

    /** The effects a chain shows: an empty well is none. */
    static std::vector<std::shared_ptr<dori::KivEffectInfo>> chainOf (const dori::KivEffectInfoSet& set)
    {
        std::vector<std::shared_ptr<dori::KivEffectInfo>> chain;

        for (const auto& effect : set.effects)
            if (effect != nullptr && ! effect->isEmpty())
                chain.push_back (effect);

        return chain;
    }

    static juce::String chainText (const dori::KivEffectInfoSet& set)
    {
        juce::StringArray names;

        for (const auto& effect : chainOf (set))
            names.add (effect->getName().isNotEmpty() ? effect->getName()
                                                      : juce::String::toHexString (effect->getId()));

        return "[" + names.joinIntoString (", ") + "]";
    }

    /** What tells the chain shown or held from the one the account wants, in words; empty when they agree. */
    static juce::String chainDifference (const dori::KivEffectInfoSet& found, const dori::KivEffectInfoSet& wanted)
    {
        const auto a = chainOf (found), b = chainOf (wanted);
        bool sameEffects = a.size() == b.size();

        for (size_t i = 0; sameEffects && i < a.size(); ++i)
            sameEffects = a[i]->getId() == b[i]->getId();

        if (! sameEffects)
            return "the chain " + chainText (found) + " where the account has " + chainText (wanted);

        for (size_t i = 0; i < a.size(); ++i)
            if (! a[i]->isEqual (b[i]))
                return "the values of " + a[i]->getName() + " (effect " + juce::String ((int)i + 1) +
                       ") are not the account's";

        if (found.pedalTarget != wanted.pedalTarget || found.pedalParameter != wanted.pedalParameter ||
            found.pedalMinimum != wanted.pedalMinimum || found.pedalMaximum != wanted.pedalMaximum)
            return "the expression pedal's assignment is not the account's";

        return {};
    }

    /** The account's patch decoded, with the user's edits laid on it. */
    Decoded expand (const Known& known) const
    {
        auto out = decode (known.base);

        if (known.name)
            out.name = known.name->trim();

        if (known.description)
            out.description = known.description->trim();

        if (known.volume)
            out.effects.volume = *known.volume;

        return out;
    }

    /** What tells the bytes held from the patch the account wants there, in words; empty when they hold it. Where the
        account holds no edit and exact is set, the bytes must be the account's own.
    */
    juce::String differenceOf (Known& known, const juce::MemoryBlock& held, bool exact) const
    {
        if ((! known.isEdited() && held == known.base) || (! known.seenAs.isEmpty() && held == known.seenAs))
            return {};

        const auto want = expand (known);
        const auto got = decode (held);
        juce::StringArray differences;

        if (! got.readable && want.readable)
            differences.add ("an unreadable patch of " + juce::String ((int)held.getSize()) + " bytes");

        if (got.name != want.name)
            differences.add ("the name \"" + got.name + "\" where the account has \"" + want.name + "\"");

        if (got.description != want.description)
            differences.add ("a description of " + juce::String (got.description.length()) +
                             " characters where the account's has " + juce::String (want.description.length()));

        if (got.effects.volume != want.effects.volume)
            differences.add ("volume " + juce::String (got.effects.volume) + " where the account has " +
                             juce::String (want.effects.volume));

        if (const auto chain = chainDifference (got.effects, want.effects); chain.isNotEmpty())
            differences.add (chain);

        if (differences.isEmpty() && exact && ! known.isEdited())
        {
            size_t at = 0;

            while (at < held.getSize() && at < known.base.getSize() && held[at] == known.base[at])
                ++at;

            differences.add ("other bytes from byte " + juce::String ((int)at));
        }

        if (differences.isEmpty())
            known.seenAs = held;

        return differences.joinIntoString (", ");
    }

    /** The panels against the account of the patch shown: its name, description, volume and whole chain, every
        effect with its values in its place.
    */
    juce::StringArray panelDifferences (const Known& shownPatch, bool withDescription) const
    {
        juce::StringArray faults;
        const auto want = expand (shownPatch);

        if (view->getInfoEditor()->getName().trim() != want.name)
            faults.add ("the panel's name \"" + view->getInfoEditor()->getName() + "\", the account's \"" + want.name +
                        "\"");

        if (withDescription && view->getInfoEditor()->getDescription().trim() != want.description)
            faults.add ("the panel's description is not the account's");

        if (auto* volume = view->getVolumeEditor(); volume != nullptr && volume->getValue() != want.effects.volume)
            faults.add ("the slider shows " + juce::String (volume->getValue()) + ", the account's volume is " +
                        juce::String (want.effects.volume));

        if (auto* page = view->getEffectsEditor())
        {
            dori::KivEffectInfoSet shownSet;
            int selected = 0;
            page->getPreset (shownSet, selected);

            if (const auto chain = chainDifference (shownSet, want.effects); chain.isNotEmpty())
                faults.add ("the page shows " + chain);
        }

        return faults;
    }

    /** The n/FOUR families keep a description in the patch; the classic ones keep none. */
    bool hasDescriptions() const { return dynamic_cast<dori::ZxNDevice*> (device.get()) != nullptr; }

    /** The model's empty patch, which a cut leaves in the cell. */
    juce::MemoryBlock emptyPatch() const
    {
        const auto& catalogue = device->getEffectFactory();
        return catalogue != nullptr ? blockOf (catalogue->createDefaultPatch (device->getDeviceId()))
                                    : juce::MemoryBlock();
    }

    /** How late the pedal answers, drawn for each stretch of steps: none, 10 to 60 ms, and once in a walk near
        300 ms (or a slowest figure of the family's), so that its reports, its answers and the user's next step cross
        as on a pedal on a cable.
        CORVANE_WALK_LATENCY set to a figure holds it there for the whole walk.
    */
    struct Latencies
    {
        Latencies (juce::int64 seed, int steps, int slowestMs = 320)
            : random (seed * 7919 + 17)
            , slowMs (slowestMs)
        {
            const auto fixed = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_LATENCY", {});
            fixedMs = fixed.containsOnly ("0123456789") && fixed.isNotEmpty() ? fixed.getIntValue() : -1;
            slowFrom = steps >= 40 ? steps / 4 + random.nextInt (juce::jmax (1, steps / 2)) : -1;
        }

        /** The latency from this step on, or -1 where the stretch goes on. */
        int next (int step)
        {
            if (fixedMs >= 0)
                return step == 1 ? fixedMs : -1;

            if (step < stretchEnd)
                return -1;

            if (slowFrom >= 0 && step >= slowFrom)
            {
                slowFrom = -1;
                stretchEnd = step + 12;
                ++stretches[2];
                return current = slowMs - 40 + random.nextInt (41);
            }

            stretchEnd = step + 20 + random.nextInt (41);
            current = random.nextInt (3) == 0 ? 0 : 10 + random.nextInt (51);
            ++stretches[current > 0 ? 1 : 0];
            return current;
        }

        juce::Random random;
        int slowMs;
        int fixedMs = -1, slowFrom = -1, stretchEnd = 0, current = 0;
        int stretches[3] = {};
    };

    /** The pedal has answered everything, the program has taken its answers, and the view shows the cell the
        pedal is on: checked twice in a row with no message moving between. The family may name more that must
        have come to rest.
    */
    template<typename Pedal>
    bool settleOn (Pedal& pedal, const std::function<bool()>& alsoAtRest, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        int traffic = -1, calm = 0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            pump();

            const auto now = pedal.getNumReceived() + pedal.getNumSent();
            const auto still = now == traffic && pedal.waitUntilIdle (0) && (! alsoAtRest || alsoAtRest()) &&
                               view->getShownCell() == device->getCurrentCell() &&
                               device->getCurrentCell() == pedal.getCurrentCell();
            traffic = now;
            calm = still ? calm + 1 : 0;

            if (calm >= 2)
                return true;
        }

        return false;
    }

    /** A rested pause of the given length on the devices' clock; an edit still waiting must then reach the pedal
        (reached says when it has) within a second of real time.
    */
    bool restFor (int milliseconds, bool editWaiting, const std::function<bool()>& reached, int realWaitMs = 1000)
    {
        clockLead += (juce::uint32)milliseconds;

        if (! editWaiting)
            return true;

        const auto end = juce::Time::getMillisecondCounterHiRes() + realWaitMs;

        while (! reached())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;

            pump();
        }

        return true;
    }

    /** A road of the patch list that both walks take alike; the walks' own actions list them in this order. */
    enum class ListRoad
    {
        cut,
        copy,
        paste,
        import,
        dropFile,
        rename,
        load
    };

    /** One step of a walk: where the view stood before it, and what the step's road tells the walk's checks. */
    struct Step
    {
        juce::Random& random;
        int cellCount;
        int shownBefore;
        juce::MemoryBlock shownBytes;
        juce::String& what;
        int& target;
        bool& mayAsk;
        bool& editWaiting;
        /** What the road puts into the target cell, a patch file's or the clipboard's patch, as the walk knows it. */
        std::optional<Known>& brought;
        /** The shown patch as the walk knows it, its edits included. */
        const Known& working;
        /** A volume the user turned as soon as the patch brought was shown, before the pedal's next word. */
        std::optional<int> volumeAfter = {};
        /** What the panels showed wrong in the middle of the step, where the user saw it. */
        juce::StringArray early = {};

        /** The patch the road brought as the view must show it: with the volume the user turned at once. */
        Known broughtAsShown() const
        {
            auto patch = *brought;

            if (volumeAfter)
                patch.volume = volumeAfter;

            return patch;
        }

        /** A cell within reach of the shown one, on the side that exists. */
        int near (int reach) const
        {
            const auto offset = 1 + random.nextInt (reach);
            const auto cell = shownBefore + (random.nextBool() ? offset : -offset);
            return cell >= 0 && cell < cellCount ? cell : shownBefore - (cell - shownBefore);
        }
    };

    /** A patch file of the walk for the roads that bring one: now and then a new one of the shown patch. */
    const PatchFile* pickFile (Step& step)
    {
        if ((patchFiles.empty() || step.random.nextInt (3) == 0) && ! makePatchFile())
            return nullptr;

        const auto index = step.random.nextInt ((int)patchFiles.size());
        step.what << " file " << (index + 1);
        return &patchFiles[(size_t)index];
    }

    /** Takes the road through the program's own handlers, as the guitarist's command, drop or rename reaches them. */
    void takeListRoad (ListRoad road, Step& step)
    {
        switch (road)
        {
            case ListRoad::cut:
            case ListRoad::copy:
                clipboard = step.working;
                invoke (road == ListRoad::cut ? 10019 : 10020);
                step.editWaiting = step.editWaiting || road == ListRoad::cut;
                break;

            case ListRoad::paste:
                step.brought = clipboard;
                invoke (10021);
                step.editWaiting = step.editWaiting || clipboard.has_value();
                break;

            case ListRoad::import:
                if (const auto* file = pickFile (step))
                {
                    answer = 1 + step.random.nextInt (3);
                    step.what << " answered " << answer;
                    step.brought = knownOf (file->bytes);
                    step.mayAsk = true;
                    chosen = juce::URL (file->file);
                    invoke (10015);
                    step.editWaiting = true;
                }
                break;

            case ListRoad::dropFile:
                if (const auto* file = pickFile (step))
                {
                    step.target = step.random.nextInt (3) == 0 ? step.shownBefore : step.near (3);
                    answer = 1 + step.random.nextInt (3);
                    step.what << " on " << step.target << " answered " << answer;
                    step.brought = knownOf (file->bytes);
                    step.mayAsk = step.target != step.shownBefore;
                    dropFileOn (file->file, step.target);
                    step.editWaiting = true;
                }
                break;

            case ListRoad::rename:
            {
                const auto row = step.random.nextInt (4) == 0 ? step.near (3) : step.shownBefore;
                auto name = randomName (step.random);

                if (name.trim() == device->getCellName (row).trim())
                    name = name.trim() == "W" ? "V" : "W";

                step.what << " row " << row << " \"" << name << "\"";
                renamedShown.reset();

                if (row == step.shownBefore)
                    renamedShown = name;

                view->getListEditor()->renamePreset (row, name);
                step.editWaiting = step.editWaiting || row == step.shownBefore;
                break;
            }

            case ListRoad::load:
                if (const auto* file = pickFile (step))
                {
                    step.target = step.random.nextInt (3) == 0 ? step.shownBefore : step.near (6);
                    answer = 1 + step.random.nextInt (3);
                    step.what << " into " << step.target << " answered " << answer;
                    step.brought = knownOf (file->bytes);
                    step.mayAsk = true;
                    const auto loaded = loadFromBrowser (*file, step.target);
                    step.editWaiting = loaded || step.editWaiting;

                    // The panels show the loaded patch whole as soon as they show its cell; now and then the user
                    // turns the volume right then.
                    const auto shows =
                        loaded && test::pumpMessagesUntil ([&] { return view->getShownCell() == step.target; }, 3000);

                    if (shows)
                        for (const auto& fault : panelDifferences (*step.brought, hasDescriptions()))
                            step.early.add ("as the loaded patch was first shown, " + fault);

                    if (shows && step.random.nextBool())
                    {
                        auto& slider = view->getVolumeEditor()->getSlider();
                        auto volume = step.random.nextInt ((int)slider.getMaximum() + 1);

                        if (volume == view->getVolumeEditor()->getValue())
                            volume = (volume + 1) % ((int)slider.getMaximum() + 1);

                        step.what << ", volume " << volume << " at once";
                        slider.setValue (volume, juce::sendNotificationSync);
                        step.volumeAfter = volume;
                    }
                }
                break;
        }
    }

    /** A new name typed into the info panel, never the one it shows; the edit waits to reach the pedal. */
    juce::String typeName (Step& step)
    {
        auto name = randomName (step.random);

        if (name.trim() == view->getInfoEditor()->getName())
            name = name.trim() == "W" ? "V" : "W";

        step.what << " \"" << name << "\"";
        view->getInfoEditor()->setName (name, true);
        step.editWaiting = true;
        return name;
    }

    /** A restore of the last backup, confirmed or declined as the walk draws it (confirm says which). */
    void restoreBackup (Step& step)
    {
        confirm = step.random.nextInt (3) == 0 ? 0 : 1;
        step.what << (confirm == 1 ? " confirmed" : " declined");
        chosen = juce::URL (backupFile);
        invoke (10003);
        test::pumpMessagesUntil ([&] { return ! restoreMessages.isEmpty(); }, confirm == 1 ? 180000 : 300);
    }

    /** "Save a current effects set as a preset": mostly into another cell; now and then the shown one, which is an
        Apply.
    */
    void saveAsNear (Step& step)
    {
        step.target = step.random.nextInt (5) == 0 ? step.shownBefore : step.near (6);
        step.what << " into " << step.target;
        saveEffectsSetInto (step.target);
    }

    /** A row picked and, before the pedal can answer, a file dropped on it or imported into it. The pick's question
        is answered Save or Discard: the file is meant for the row picked.
    */
    void pickAndBring (Step& step)
    {
        if (const auto* file = pickFile (step))
        {
            step.target = step.near (3);
            answer = 1 + step.random.nextInt (2);
            const auto byDrop = step.random.nextBool();
            step.what << (byDrop ? " drop on " : " import into ") << step.target << " answered " << answer;
            step.mayAsk = true;
            step.brought = knownOf (file->bytes);
            view->getListEditor()->setSelectedCell (step.target, true);

            if (byDrop)
                dropFileOn (file->file, step.target);
            else
            {
                chosen = juce::URL (file->file);
                invoke (10015);
            }

            step.editWaiting = true;
        }
    }

    /** The step's line, with the latency it met: printed where the walk is traced, and kept among the last steps a
        failure shows.
    */
    static void noteStep (juce::String& what, int latency, juce::StringArray& recent, bool trace)
    {
        what << " @" << latency << "ms";
        recent.add (what);

        if (trace)
            std::printf ("[ step     ] %s\n", what.toRawUTF8());

        if (recent.size() > 14)
            recent.removeRange (0, recent.size() - 14);
    }

    static juce::String whereOf (juce::int64 seed, int step, const juce::String& what, const juce::StringArray& recent)
    {
        return "seed " + juce::String (seed) + ", step " + juce::String (step) + " (" + what + ")\nlast steps:\n" +
               recent.joinIntoString ("\n");
    }

    /** What tells a cell of the pedal (held) from the account's patch for it, in words, and whether that patch is on
        no cell of the pedal at all; empty when the cell holds it.
    */
    template<typename Pedal>
    juce::String pedalCellFault (Pedal& pedal, std::vector<Known>& account, int cell, const juce::MemoryBlock& held,
                                 bool exact) const
    {
        const auto difference = differenceOf (account[(size_t)cell], held, exact);

        if (difference.isEmpty())
            return {};

        bool elsewhere = false;

        for (int other = 0; other < (int)account.size() && ! elsewhere; ++other)
            elsewhere = differenceOf (account[(size_t)cell], pedal.getCellPatch (other), exact).isEmpty();

        return "the pedal's cell " + juce::String (cell) + " is not what the walk stored there: " + difference +
               (elsewhere ? "" : "; that patch is on no cell of the pedal: lost");
    }

    /** The backup the step wrote against the account of every cell; holding them all, it is the one a restore puts
        back from now on.
    */
    void checkBackup (juce::StringArray& faults, std::vector<Known>& account, bool exact)
    {
        const auto file = chosen.getLocalFile();
        const auto cells = readBackup (file);
        juce::String wrong;

        for (int cell = 0; cell < (int)account.size() && wrong.isEmpty(); ++cell)
            if (cell >= (int)cells.size())
                wrong = juce::String ((int)cells.size()) + " records";
            else if (const auto difference = differenceOf (account[(size_t)cell], cells[(size_t)cell], exact);
                     difference.isNotEmpty())
                wrong = "cell " + juce::String (cell) + ": " + difference;

        if (wrong.isNotEmpty())
            faults.add ("the backup does not hold what the walk stored (" + wrong +
                        "): " + messages.joinIntoString ("; "));
        else
        {
            backupFile = file;
            backedUp = account;
        }
    }

    /** The roads that may ask ask exactly when the shown patch has unsaved changes; one that carries the shown row
        elsewhere may carry them instead.
    */
    void checkPrompt (juce::StringArray& faults, bool mayAsk, bool unsaved, bool carriesRow) const
    {
        if (mayAsk && questions != (unsaved ? 1 : 0) && ! (carriesRow && unsaved && questions == 0))
            faults.add ("the prompt was asked " + juce::String (questions) + " times");

        if (! mayAsk && questions != 0)
            faults.add ("the prompt was asked");
    }

    /** What the program told through the seams that is a fault: an error, or any word of the family's own job. */
    void addToldFaults (juce::StringArray& faults, const juce::StringArray& jobMessages) const
    {
        for (const auto* told : { &messages, &restoreMessages, &jobMessages })
            for (const auto& message : *told)
                if (message.startsWith ("error: ") || told == &jobMessages)
                    faults.add ("told: " + message);
    }

    juce::String randomName (juce::Random& random) const
    {
        const auto allowed = device->getPatchNameCharacters();
        juce::String text;

        for (int i = 1 + random.nextInt (device->getPatchNameLength()); --i >= 0;)
            text << allowed[random.nextInt (allowed.length())];

        // The panel hands the view its text without white space at the ends, as the pedal keeps it.
        return text.trim().isEmpty() ? juce::String ("W") : text;
    }

    test::TempHome home;
    std::vector<PatchFile> patchFiles;
    /** What the file chooser answers, none when empty; what the file commands' question answers (1 confirms). */
    juce::URL chosen;
    /** What the walk's last copy or cut took, as the walk knows that patch. */
    std::optional<Known> clipboard;
    /** The name the last rename gave the shown row, none when it was of another row. */
    std::optional<juce::String> renamedShown;
    int confirm = 0;
    /** The last backup that held what the walk stored, and the account of the patches it holds. */
    juce::File backupFile;
    std::vector<Known> backedUp;
    juce::StringArray messages, restoreMessages;
    std::atomic<juce::uint32> clockLead{ 0 };
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    int questions = 0;
    int answer = dori::KivEditorManager::saveAnswerCancel;
};

} // namespace test
