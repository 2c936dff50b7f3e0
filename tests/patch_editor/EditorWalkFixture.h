#pragma once

#include "editor/document/KivClock.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/model/KivRestoreBackupThread.h"
#include "editor/online/KivForumManager.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempHome.h"

#include <atomic>
#include <functional>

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
    bool restFor (int milliseconds, bool editWaiting, const std::function<bool()>& reached)
    {
        clockLead += (juce::uint32)milliseconds;

        if (! editWaiting)
            return true;

        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000;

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
        /** What the road puts into the target cell, a patch file's or the clipboard's patch. */
        juce::MemoryBlock& brought;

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
                clipboard = step.shownBytes;
                invoke (road == ListRoad::cut ? 10019 : 10020);
                step.editWaiting = step.editWaiting || road == ListRoad::cut;
                break;

            case ListRoad::paste:
                step.brought = clipboard;
                invoke (10021);
                step.editWaiting = step.editWaiting || ! clipboard.isEmpty();
                break;

            case ListRoad::import:
                if (const auto* file = pickFile (step))
                {
                    answer = 1 + step.random.nextInt (3);
                    step.what << " answered " << answer;
                    step.brought = file->bytes;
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
                    step.brought = file->bytes;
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
                    step.brought = file->bytes;
                    step.mayAsk = true;
                    step.editWaiting = loadFromBrowser (*file, step.target) || step.editWaiting;
                }
                break;
        }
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
    /** What the walk's last copy or cut took, as the pedal held it. */
    juce::MemoryBlock clipboard;
    int confirm = 0;
    juce::StringArray messages, restoreMessages;
    std::atomic<juce::uint32> clockLead{ 0 };
    std::shared_ptr<dori::KivDevice> device;
    std::shared_ptr<dori::KivEditorManager> view;
    int questions = 0;
    int answer = dori::KivEditorManager::saveAnswerCancel;
};

} // namespace test
