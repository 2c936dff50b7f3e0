// A seeded random walk through the editor view on a virtual R1ad, a pedal that saves every patch written into its
// current cell: edits of the name and the volume, row picks answered Save, Discard or Cancel, Apply, Revert and
// foot switches on the pedal, often one right on top of the last, and bursts of two or three presses that come before
// the program has taken the first report, with the queued edits going on the wire and reaching the pedal at random
// moments between them; and every road of the patch list that writes cells (a row dragged onto another, which
// exchanges the two, cut, copy and paste, an import and a file dropped on a row, a rename, a load from the online
// browser, a backup and its restore). After each step every cell the step did not write holds what it held before
// (or the program told the guitarist that the pedal saved an edit into it), an exchange and a restore leave every
// cell with the patch they put there, and the program's copy of every cell is what the pedal holds.
//
//   CORVANE_WALK_SEED          the walk's seed (default 23101)
//   CORVANE_CLASSIC_WALK_STEPS how many steps (default 1000, about five minutes); a failure names its seed and step

#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/core/KivPatchExchange.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/patch_panels/KivPresetVolumeEditor.h"
#include "tests/patch_editor/EditorWalkFixture.h"

#include <atomic>
#include <vector>

namespace
{

class ClassicEditorWalk : public test::EditorWalkFixture
{
protected:
    enum class Action
    {
        name,
        volume,
        row,
        apply,
        revert,
        footswitch,
        burst,
        swap,
        cut,
        copy,
        paste,
        import,
        dropFile,
        rename,
        load,
        backup,
        restore
    };

    static const char* nameOf (Action action)
    {
        static const char* const names[] = { "name",  "volume", "row",  "apply",  "revert", "footswitch",
                                             "burst", "swap",   "cut",  "copy",   "paste",  "import",
                                             "drop",  "rename", "load", "backup", "restore" };
        return names[(int)action];
    }

    /** At rest, and no job (an exchange, a restore) under way. */
    bool settle (int timeoutMs = 5000)
    {
        return settleOn (
            *pedal, [this] { return ! device->isRunningJob(); }, timeoutMs);
    }

    /** A rested pause: an edit still queued has its time and reaches the pedal's current cell. Longer leaps, a few
        steps in a row between two ticks, would add up to a pedal silent for longer than the device allows.
    */
    bool rest (bool editWaiting)
    {
        const auto reached = [this]
        {
            const auto shown = view->getShownCell();
            return pedal->getCellPatch (shown) == blockOf (device->getCellRawData (shown));
        };
        return restFor (300, editWaiting, reached) && (! editWaiting || settle());
    }

    dori::VirtualPedal* pedal = nullptr;
    dori::KivHrdwDevice* hrdw = nullptr;
};

TEST_F (ClassicEditorWalk, RandomStepsNeverWriteACellOtherThanTheOneEditedAndKeepEveryCopyAsThePedalHoldsIt)
{
    const auto seed = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_SEED", "23101").getLargeIntValue();
    const auto steps = juce::SystemStats::getEnvironmentVariable ("CORVANE_CLASSIC_WALK_STEPS", "1000").getIntValue();

    pedal = layer->addPedal ("R1ad", "1.30");
    ASSERT_NE (pedal, nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora R1ad", 60000));
    closeBoxes();
    device = client->getShownDevice();
    view = editor();
    hrdw = dynamic_cast<dori::KivHrdwDevice*> (device.get());
    ASSERT_NE (hrdw, nullptr);
    ASSERT_NE (view->getVolumeEditor(), nullptr);

    const auto cellCount = pedal->getModel().cellCount;
    ASSERT_EQ (device->getCellCount(), cellCount);
    ASSERT_TRUE (settle (5000));
    ASSERT_NE (manager->getForumManager(), nullptr);

    juce::StringArray exchangeMessages;
    dori::KivPatchExchange::setMessageSeam ([&] (const juce::String& text) { exchangeMessages.add (text); });

    juce::Random random (seed);
    juce::StringArray recent;
    bool editWaiting = false;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // What Copy and Cut took, and the last backup with the patches it holds.
    juce::File backupFile;
    std::vector<juce::MemoryBlock> backedUp;

    for (int step = 1; step <= steps; ++step)
    {
        // Mostly the user pauses between steps; now and then the next comes at once, on top of the send queue.
        const bool quick = random.nextInt (100) < 20;

        if (! quick)
        {
            ASSERT_TRUE (rest (editWaiting))
                << "seed " << seed << ", step " << step << ": an edit never reached the pedal\n"
                << recent.joinIntoString ("\n");
            editWaiting = false;
        }

        const auto roll = random.nextInt (1000);
        auto action = roll < 150   ? Action::name
                      : roll < 250 ? Action::volume
                      : roll < 400 ? Action::row
                      : roll < 450 ? Action::apply
                      : roll < 500 ? Action::revert
                      : roll < 600 ? Action::footswitch
                      : roll < 690 ? Action::burst
                      : roll < 760 ? Action::swap
                      : roll < 790 ? Action::cut
                      : roll < 820 ? Action::copy
                      : roll < 860 ? Action::paste
                      : roll < 890 ? Action::import
                      : roll < 930 ? Action::dropFile
                      : roll < 960 ? Action::rename
                      : roll < 985 ? Action::load
                      : roll < 990 ? Action::backup
                                   : Action::restore;

        // A restore needs a backup made earlier in the walk.
        if (action == Action::restore && backedUp.empty())
            action = Action::backup;

        // A backup and a restore are of what the cells keep: the user lets a queued edit reach the pedal first.
        if ((action == Action::backup || action == Action::restore) && editWaiting)
        {
            ASSERT_TRUE (rest (editWaiting))
                << "seed " << seed << ", step " << step << ": an edit never reached the pedal\n"
                << recent.joinIntoString ("\n");
            editWaiting = false;
        }

        const auto shownBefore = view->getShownCell();
        const auto shownBytes = blockOf (device->getCellRawData (shownBefore));
        const auto unsaved = view->hasUnsavedChanges();
        const auto editWaitingBefore = editWaiting;
        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < cellCount; ++cell)
            before.push_back (pedal->getCellPatch (cell));

        int target = shownBefore;
        const auto toldBefore = hrdw->getCellsThatTookCrossedEdits().size();
        juce::String what = juce::String (step) + (quick ? " quick " : " ") + nameOf (action);
        // What the road puts into the target cell, a patch file's or the clipboard's patch.
        juce::MemoryBlock brought;
        bool dragged = false, mayAsk = false;
        questions = 0;
        messages.clear();
        restoreMessages.clear();
        exchangeMessages.clear();

        Step road{ random, cellCount, shownBefore, shownBytes, what, target, mayAsk, editWaiting, brought };

        switch (action)
        {
            case Action::name:
            {
                auto name = randomName (random);

                if (name.trim() == view->getInfoEditor()->getName())
                    name = name.trim() == "W" ? "V" : "W";

                what << " \"" << name << "\"";
                view->getInfoEditor()->setName (name, true);
                editWaiting = true;
                break;
            }

            case Action::volume:
            {
                auto& slider = view->getVolumeEditor()->getSlider();
                const auto top = (int)slider.getMaximum();
                auto volume = random.nextInt (top + 1);

                if (volume == view->getVolumeEditor()->getValue())
                    volume = (volume + 1) % (top + 1);

                what << " " << volume;
                slider.setValue (volume, juce::sendNotificationSync);
                editWaiting = true;
                break;
            }

            case Action::row:
                target = juce::jlimit (0, cellCount - 1, shownBefore + random.nextInt (7) - 3);
                answer = 1 + random.nextInt (3);
                what << " " << target << " answered " << answer;
                mayAsk = target != shownBefore;
                view->getListEditor()->setSelectedCell (target, true);
                break;

            case Action::apply:
                invoke (10028);
                break;

            case Action::revert:
                invoke (10027);
                break;

            case Action::footswitch:
                target = random.nextInt (4) == 0
                             ? random.nextInt (cellCount)
                             : juce::jlimit (0, cellCount - 1, shownBefore + random.nextInt (5) - 2);
                what << " " << target;
                pedal->sendFootswitchProgramChange (target);
                break;

            case Action::burst:
            {
                // Often right after an edit that still waits in the send queue.
                if (random.nextBool())
                {
                    const auto name = randomName (random);
                    what << " after \"" << name << "\"";
                    view->getInfoEditor()->setName (name, true);
                    editWaiting = true;
                }

                const auto presses = 2 + random.nextInt (2);
                auto cell = shownBefore;
                what << " ";

                // Nothing is pumped between the presses, so the program takes no report before the last. Before
                // each, at random: nothing, the queued edit put on the wire (reaching the pedal before or after
                // the press, as its thread goes), or put there and given time to arrive.
                for (int press = 0; press < presses; ++press)
                {
                    const auto moment = random.nextInt (4);

                    if (moment == 1 || moment == 3)
                    {
                        clockLead += (juce::uint32)dori::KivHrdwDevice::repeatDelayMs;
                        hrdw->timerCallback();
                        what << (moment == 1 ? "sent " : "sent, arrived ");
                    }

                    if (moment >= 2)
                        pedal->waitUntilIdle (500);

                    const auto move = (1 + random.nextInt (2)) * (random.nextBool() ? 1 : -1);
                    cell = cell + move >= 0 && cell + move < cellCount ? cell + move : cell - move;
                    pedal->sendFootswitchProgramChange (cell);
                    what << cell << (press + 1 < presses ? ", " : "");
                }

                target = cell;
                break;
            }

            case Action::swap:
                target = road.near (3);
                answer = 1 + random.nextInt (3);
                what << " with " << target << " answered " << answer;
                mayAsk = true;
                dragged = dragSelectedRowOnto (target);
                break;

            case Action::cut:
            case Action::copy:
            case Action::paste:
            case Action::import:
            case Action::dropFile:
            case Action::rename:
            case Action::load:
                static_assert ((int)Action::load - (int)Action::cut == (int)ListRoad::load);
                takeListRoad ((ListRoad)((int)action - (int)Action::cut), road);
                break;

            case Action::backup:
                chosen = juce::URL (home.getChildFile ("backup " + juce::String (step) + "." +
                                                       device->getFileManager()->getBackupFileExtension()));
                invoke (10002);
                test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); }, 60000);
                break;

            case Action::restore:
                confirm = random.nextInt (3) == 0 ? 0 : 1;
                what << (confirm == 1 ? " confirmed" : " declined");
                chosen = juce::URL (backupFile);
                invoke (10003);
                test::pumpMessagesUntil ([&] { return ! restoreMessages.isEmpty(); }, confirm == 1 ? 180000 : 300);
                break;
        }

        // A selection the road made waits in the device's send queue for its tick: the pedal has to have it before
        // the walk can tell a settled view from one that has not started to move.
        const auto selects = action == Action::row || action == Action::swap ||
                             ((action == Action::dropFile || action == Action::load) && ! brought.isEmpty());

        if (selects && target != shownBefore && (questions == 0 || answer != dori::KivEditorManager::saveAnswerCancel))
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + 2000;

            while (pedal->getCurrentCell() != target && juce::Time::getMillisecondCounterHiRes() < end)
                pump();
        }

        // A restore that ran ends by selecting the cell it started from again, through the same queue; until the pedal
        // has that selection, the view, the device and the pedal may all rest on the last cell the restore wrote.
        if (action == Action::restore && confirm == 1)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + 2000;

            while (pedal->getCurrentCell() != shownBefore && juce::Time::getMillisecondCounterHiRes() < end)
                pump();
        }

        recent.add (what);

        if (recent.size() > 12)
            recent.remove (0);

        const auto where = [&]
        {
            return "seed " + juce::String (seed) + ", step " + juce::String (step) + " (" + what + ")\nlast steps:\n" +
                   recent.joinIntoString ("\n");
        };

        const auto timeout = action == Action::swap || action == Action::restore ? 60000 : 5000;
        ASSERT_TRUE (settle (timeout)) << where() << "\nthe view and the pedal never settled: shown "
                                       << view->getShownCell() << ", device " << device->getCurrentCell() << ", pedal "
                                       << pedal->getCurrentCell();

        juce::StringArray faults;
        const auto shown = view->getShownCell();
        const bool asked = questions > 0;
        const bool goesOn = ! asked || answer != dori::KivEditorManager::saveAnswerCancel;

        // A road the user stopped at the question brought nothing.
        if (! goesOn)
            editWaiting = editWaitingBefore;

        // A patch brought into a cell waits in the send queue: the user lets it reach the pedal before the cells are
        // judged (the pedal keeps it in its own form, which the program's copy then takes).
        const auto brings = (action == Action::paste || action == Action::import || action == Action::dropFile ||
                             action == Action::load) &&
                            ! brought.isEmpty() && goesOn;

        if (brings && editWaiting)
        {
            ASSERT_TRUE (rest (true)) << where() << "\nthe patch brought never reached the pedal";
            editWaiting = false;
        }

        // Foot switches and a copy with no edit on its way write no cell at all, not even the one they start from.
        const auto mayWriteShown = editWaitingBefore || editWaiting ||
                                   (action != Action::footswitch && action != Action::burst && action != Action::copy &&
                                    action != Action::backup && action != Action::restore);

        // A file dropped on another row and a patch loaded into another cell are written into that cell.
        const auto writesTarget = (action == Action::dropFile || action == Action::load) && ! brought.isEmpty() &&
                                  goesOn && target != shownBefore;

        // The first report of a burst took every queued edit off the queue, even where the burst came back.
        if (action == Action::burst)
            editWaiting = false;

        // An edit of the cell now shown may still wait in the queue; every other copy is the pedal's.
        const bool shownMayWait = editWaiting && shown == shownBefore;

        // An exchange leaves each of the two cells with the other's patch, as the row showed it; a confirmed restore
        // every cell with the backup's. Each keeps every patch but the ones the user chose to replace.
        std::vector<juce::MemoryBlock> exact;

        if (action == Action::swap && dragged && goesOn && ! asked)
        {
            exact = before;
            exact[(size_t)target] = shownBytes;
            exact[(size_t)shownBefore] = before[(size_t)target];
        }

        if (action == Action::restore && confirm == 1)
            exact = backedUp;

        // A cell the pedal saved an edit of another cell into, where that could not be undone, is one the guitarist
        // was told of; no other may change.
        const auto& toldOf = hrdw->getCellsThatTookCrossedEdits();
        juce::Array<int> told;

        for (int i = toldBefore; i < toldOf.size(); ++i)
            told.addIfNotAlreadyThere (toldOf[i]);

        if (! told.isEmpty())
        {
            closeBoxes();
            what << " (told of " << told.size() << " crossed)";
        }

        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto held = pedal->getCellPatch (cell);

            if (told.contains (cell) && held == before[(size_t)cell])
                faults.add ("the guitarist was told that cell " + juce::String (cell) + " took an edit it lacks");

            if (! exact.empty() && held != exact[(size_t)cell])
                faults.add ("the pedal's cell " + juce::String (cell) + " does not hold the patch the " +
                            nameOf (action) + " put there");
            else if (exact.empty() && (cell != shownBefore || ! mayWriteShown) && ! (writesTarget && cell == target) &&
                     ! told.contains (cell) && held != before[(size_t)cell])
                faults.add ("the pedal's cell " + juce::String (cell) + " was written by a step on cell " +
                            juce::String (shownBefore));

            if (const auto copy = blockOf (device->getCellRawData (cell));
                ! (cell == shown && shownMayWait) && copy != held)
            {
                size_t at = 0;

                while (at < copy.getSize() && at < held.getSize() && copy[at] == held[at])
                    ++at;

                faults.add ("the program's copy of cell " + juce::String (cell) + " differs from the pedal's (" +
                            juce::String ((int)copy.getSize()) + " and " + juce::String ((int)held.getSize()) +
                            " bytes, from byte " + juce::String ((int)at) + ")");
            }
        }

        // A patch that was on the pedal and is on none of its cells now is lost: only a write the user chose over it
        // (an edit, a paste, a cut, an import or a load into its cell, a restore) may take it.
        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto chosenOver = (cell == shownBefore && mayWriteShown) || (writesTarget && cell == target) ||
                                    told.contains (cell) || (action == Action::restore && confirm == 1);

            if (! chosenOver)
            {
                bool found = false;

                for (int other = 0; other < cellCount && ! found; ++other)
                    found = pedal->getCellPatch (other) == before[(size_t)cell];

                if (! found)
                    faults.add ("the patch cell " + juce::String (cell) + " held is on no cell of the pedal");
            }
        }

        if (view->getInfoEditor()->getName() != device->getCellName (shown).trim())
            faults.add ("the panel's name \"" + view->getInfoEditor()->getName() + "\", the cell's \"" +
                        device->getCellName (shown).trim() + "\"");

        // The roads that may ask ask exactly when the shown patch has unsaved changes (an exchange may carry them).
        if (mayAsk && questions != (unsaved ? 1 : 0) && ! (action == Action::swap && unsaved && questions == 0))
            faults.add ("the prompt was asked " + juce::String (questions) + " times");

        if (! mayAsk && questions != 0)
            faults.add ("the prompt was asked");

        const auto leaves = action == Action::row || action == Action::swap ||
                            ((action == Action::dropFile || action == Action::load) && ! brought.isEmpty());

        if (leaves && target != shownBefore && shown != (goesOn ? target : shownBefore))
            faults.add ("the view shows cell " + juce::String (shown));

        if (action == Action::swap && ! dragged)
            faults.add ("the list let no drag of its selected row start");

        if (action == Action::backup)
        {
            const auto file = chosen.getLocalFile();
            const auto cells = readBackup (file);

            if (cells != before)
                faults.add ("the backup does not hold what the pedal's cells hold (" +
                            juce::String ((int)cells.size()) + " records): " + messages.joinIntoString ("; "));
            else
            {
                backupFile = file;
                backedUp = cells;
            }
        }

        if (action == Action::restore && confirm == 1 && shown != shownBefore)
            faults.add ("the view shows cell " + juce::String (shown) + " after the restore");

        for (const auto* toldText : { &messages, &restoreMessages, &exchangeMessages })
            for (const auto& message : *toldText)
                if (message.startsWith ("error: ") || toldText == &exchangeMessages)
                    faults.add ("told: " + message);

        if ((action == Action::footswitch || action == Action::burst) && shown != target)
            faults.add ("the view shows cell " + juce::String (shown) + " after the foot switch");

        if ((action == Action::apply || action == Action::revert) && view->isModified())
            faults.add ("still modified");

        if (shown != shownBefore || (action == Action::restore && confirm == 1))
            editWaiting = false;

        // What the check after a foot switch told the guitarist is read; the walk goes on.
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            closeBoxes();

        ASSERT_TRUE (faults.isEmpty()) << where() << "\n" << faults.joinIntoString ("\n");
    }

    dori::KivPatchExchange::setMessageSeam ({});
    std::printf ("[ walk     ] seed %lld, %d steps in %.1f s\n", (long long)seed, steps,
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
}

} // namespace
