// A seeded random walk through the editor view on a virtual R1ad, a pedal that saves every patch written into its
// current cell: edits of the name and the volume, row picks answered Save, Discard or Cancel, Apply, Revert and
// foot switches on the pedal, often one right on top of the last, and bursts of two or three presses that come before
// the program has taken the first report, with the queued edits going on the wire and reaching the pedal at random
// moments between them; and every road of the patch list that writes cells (a row dragged onto another, which
// exchanges the two, cut, copy and paste, an import and a file dropped on a row, a rename, a load from the online
// browser, a backup and its restore, the edits saved into another cell by "Save a current effects set as a preset",
// a file dropped on or imported into a row picked in the same step), with the pedal answering late by stretches
// (none, 10 to 60 ms, once 150 to 190 ms: the device polls every 200 ms). The walk keeps its own account of what each
// cell holds and what the view shows, made from what the user did and never read back from the program: after each step
// every cell of the pedal and every copy of the program holds the account's patch (a cell the program told the
// guitarist took a crossed edit is taken as the pedal holds it), and the panels show the whole chain of the account's
// shown patch.
//
//   CORVANE_WALK_SEED          the walk's seed (default 23101)
//   CORVANE_CLASSIC_WALK_STEPS how many steps (default 600, with the latencies as long as 1000 took without); a
//                              failure names its seed and step
//   CORVANE_WALK_CLASSIC_PEDAL the model (default R1ad; D1Uva, DU-50V)
//   CORVANE_WALK_LATENCY       a latency in ms held for the whole walk instead of the drawn stretches
//   CORVANE_WALK_SKIP          roads left out, by the names the steps show, comma-separated ("save as,load")
//   CORVANE_WALK_TRACE         set: every step is printed as it is taken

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
        restore,
        saveAs,
        pickAndBring
    };

    static const char* nameOf (Action action)
    {
        static const char* const names[] = { "name",       "volume",  "row",     "apply",         "revert",
                                             "footswitch", "burst",   "swap",    "cut",           "copy",
                                             "paste",      "import",  "drop",    "rename",        "load",
                                             "backup",     "restore", "save as", "pick and bring" };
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
        return restFor (300, editWaiting, reached, 3000) && (! editWaiting || settle());
    }

    dori::VirtualPedal* pedal = nullptr;
    dori::KivHrdwDevice* hrdw = nullptr;
    /** The walk's account: what each cell of the pedal must hold (the shown one once its edits have reached it),
        the patch the view must show, and the one Revert and Discard must put back.
    */
    std::vector<Known> stored;
    Known working, saved;
};

TEST_F (ClassicEditorWalk, RandomStepsNeverWriteACellOtherThanTheOneEditedAndKeepEveryCopyAsThePedalHoldsIt)
{
    const auto seed = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_SEED", "23101").getLargeIntValue();
    const auto steps = juce::SystemStats::getEnvironmentVariable ("CORVANE_CLASSIC_WALK_STEPS", "600").getIntValue();
    const auto model = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_CLASSIC_PEDAL", "R1ad");

    pedal = layer->addPedal (model, "1.30");
    ASSERT_NE (pedal, nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora " + model, 60000));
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

    // The account starts from the pedal's own memory; from here on only what the user does changes it.
    for (int cell = 0; cell < cellCount; ++cell)
        stored.push_back (knownOf (pedal->getCellPatch (cell)));

    working = saved = stored[(size_t)view->getShownCell()];

    juce::StringArray exchangeMessages;
    dori::KivPatchExchange::setMessageSeam ([&] (const juce::String& text) { exchangeMessages.add (text); });

    juce::Random random (seed);
    // The device asks a classic pedal where it is every 200 ms while it has nothing to send: answering later than
    // that, the pedal never falls silent, and the walk could never tell a settled view. Its slow stretch stays
    // under the poll.
    Latencies latencies (seed, steps, dori::KivHrdwDevice::pollAfterMs - 10);
    auto skipped =
        juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_SKIP", {}), ",", "");
    skipped.trim();
    const auto trace = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_TRACE", {}).isNotEmpty();
    juce::StringArray recent;
    bool editWaiting = false;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int step = 1; step <= steps; ++step)
    {
        if (const auto latency = latencies.next (step); latency >= 0)
        {
            pedal->setReplyLatency (latency);
            recent.add ("(the pedal answers " + juce::String (latency) + " ms late from here)");
        }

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
        auto action = roll < 140   ? Action::name
                      : roll < 230 ? Action::volume
                      : roll < 370 ? Action::row
                      : roll < 420 ? Action::apply
                      : roll < 465 ? Action::revert
                      : roll < 555 ? Action::footswitch
                      : roll < 630 ? Action::burst
                      : roll < 690 ? Action::swap
                      : roll < 720 ? Action::cut
                      : roll < 750 ? Action::copy
                      : roll < 790 ? Action::paste
                      : roll < 820 ? Action::import
                      : roll < 860 ? Action::dropFile
                      : roll < 885 ? Action::rename
                      : roll < 920 ? Action::load
                      : roll < 925 ? Action::backup
                      : roll < 935 ? Action::restore
                      : roll < 970 ? Action::saveAs
                                   : Action::pickAndBring;

        // A road left out by hand is a row pick instead.
        if (skipped.contains (nameOf (action)))
            action = Action::row;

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
        const auto workingBefore = working;
        int target = shownBefore;
        const auto toldBefore = hrdw->getCellsThatTookCrossedEdits().size();
        juce::String what = juce::String (step) + (quick ? " quick " : " ") + nameOf (action);
        // What the road puts into the target cell, a patch file's or the clipboard's patch.
        std::optional<Known> brought;
        bool dragged = false, mayAsk = false, burstEdited = false;
        questions = 0;
        messages.clear();
        restoreMessages.clear();
        exchangeMessages.clear();

        Step road{ random, cellCount, shownBefore, shownBytes, what, target, mayAsk, editWaiting, brought, working };

        switch (action)
        {
            case Action::name:
                working.name = typeName (road);
                break;

            case Action::volume:
            {
                auto& slider = view->getVolumeEditor()->getSlider();
                const auto top = (int)slider.getMaximum();
                auto volume = random.nextInt (top + 1);

                if (volume == view->getVolumeEditor()->getValue())
                    volume = (volume + 1) % (top + 1);

                what << " " << volume;
                slider.setValue (volume, juce::sendNotificationSync);
                working.volume = volume;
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
                    working.name = name;
                    editWaiting = burstEdited = true;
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
                        pedal->waitUntilIdle (1000);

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
                restoreBackup (road);
                break;

            case Action::saveAs:
                saveAsNear (road);
                break;

            case Action::pickAndBring:
                pickAndBring (road);
                break;
        }

        // A selection the road made waits in the device's send queue for its tick: the pedal has to have it before
        // the walk can tell a settled view from one that has not started to move.
        const auto selects = action == Action::row || action == Action::swap || action == Action::pickAndBring ||
                             action == Action::saveAs ||
                             ((action == Action::dropFile || action == Action::load) && brought.has_value());

        if (selects && target != shownBefore && (questions == 0 || answer != dori::KivEditorManager::saveAnswerCancel))
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + 3000;

            while (pedal->getCurrentCell() != target && juce::Time::getMillisecondCounterHiRes() < end)
                pump();
        }

        // A restore that ran ends by selecting the cell it started from again, through the same queue; until the pedal
        // has that selection, the view, the device and the pedal may all rest on the last cell the restore wrote.
        if (action == Action::restore && confirm == 1)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + 3000;

            while (pedal->getCurrentCell() != shownBefore && juce::Time::getMillisecondCounterHiRes() < end)
                pump();
        }

        noteStep (what, latencies.current, recent, trace);
        const auto where = [&] { return whereOf (seed, step, what, recent); };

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
                             action == Action::load || action == Action::pickAndBring) &&
                            brought.has_value() && goesOn;

        if (brings && editWaiting)
        {
            ASSERT_TRUE (rest (true)) << where() << "\nthe patch brought never reached the pedal";
            editWaiting = false;
        }

        // The first report of a burst took every queued edit off the queue, even where the burst came back.
        if (action == Action::burst)
            editWaiting = false;

        // An edit of the cell now shown may still wait in the queue; every other copy is the pedal's.
        const bool shownMayWait = editWaiting && shown == shownBefore;

        // A cell the pedal saved an edit of another cell into, where that could not be undone, is one the guitarist
        // was told of: the account takes it as the pedal holds it.
        const auto& toldOf = hrdw->getCellsThatTookCrossedEdits();
        juce::Array<int> told;

        for (int i = toldBefore; i < toldOf.size(); ++i)
            told.addIfNotAlreadyThere (toldOf[i]);

        if (! told.isEmpty())
        {
            closeBoxes();
            what << " (told of " << told.size() << " crossed)";
        }

        // The account, from what the user did. The pedal keeps every write: the shown cell holds the edits once they
        // reached it. Save and Apply keep them; Discard and Revert put the saved patch back.
        if (asked && answer == dori::KivEditorManager::saveAnswerSave)
            stored[(size_t)shownBefore] = saved = workingBefore;

        if (asked && answer == dori::KivEditorManager::saveAnswerDiscard)
            stored[(size_t)shownBefore] = working = saved;

        switch (action)
        {
            case Action::apply:
                stored[(size_t)shownBefore] = saved = working;
                break;

            case Action::revert:
                stored[(size_t)shownBefore] = working = saved;
                break;

            case Action::footswitch:
            case Action::burst:
                // The pedal left the cell with the edits it had taken. One still queued as it left may have
                // reached it or not, or gone into the cell it went to (which the guitarist is told of): the cell is
                // then taken as the pedal holds it, and the view, back on it after a burst, with it.
                if (shown != shownBefore || action == Action::burst)
                {
                    const auto crossed = editWaitingBefore || burstEdited;
                    stored[(size_t)shownBefore] = crossed ? knownOf (pedal->getCellPatch (shownBefore)) : workingBefore;

                    if (crossed && shown == shownBefore)
                        working = stored[(size_t)shownBefore];
                }
                break;

            case Action::swap:
                // An exchange leaves each of the two cells with the other's patch, as the row showed it.
                if (dragged && goesOn && target != shownBefore)
                {
                    const auto a = asked && answer == dori::KivEditorManager::saveAnswerDiscard ? saved : workingBefore;
                    stored[(size_t)shownBefore] = stored[(size_t)target];
                    stored[(size_t)target] = a;
                }
                break;

            case Action::cut:
                working = knownOf (emptyPatch());
                break;

            case Action::rename:
                if (renamedShown)
                    working.name = *renamedShown;
                break;

            case Action::restore:
                if (confirm == 1)
                    stored = backedUp;
                break;

            case Action::saveAs:
                // The edits go into the cell chosen; the cell they were made in keeps its saved patch.
                stored[(size_t)shownBefore] = saved;
                stored[(size_t)target] = workingBefore;
                break;

            case Action::name:
            case Action::volume:
            case Action::row:
            case Action::copy:
            case Action::paste:
            case Action::import:
            case Action::dropFile:
            case Action::load:
            case Action::backup:
            case Action::pickAndBring:
                break;
        }

        for (const auto cell : told)
            stored[(size_t)cell] = knownOf (pedal->getCellPatch (cell));

        if (brings)
            working = road.broughtAsShown();
        else if (shown != shownBefore || (action == Action::restore && confirm == 1))
            working = saved = stored[(size_t)shown];

        if (shown != shownBefore && brings)
            saved = stored[(size_t)shown];

        // Every cell of the pedal and every copy of the program against the account; the shown cell once its edits
        // have reached it.
        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto held = pedal->getCellPatch (cell);
            const auto copy = blockOf (device->getCellRawData (cell));

            if (cell == shown)
            {
                if (shownMayWait)
                    continue;

                stored[(size_t)cell] = working;
            }

            if (const auto fault = pedalCellFault (*pedal, stored, cell, held, false); fault.isNotEmpty())
                faults.add (fault);

            if (const auto difference = differenceOf (stored[(size_t)cell], copy, false); difference.isNotEmpty())
                faults.add ("the program's copy of cell " + juce::String (cell) + " is not the walk's: " + difference);
        }

        faults.addArray (panelDifferences (working, false));

        faults.addArray (road.early);

        // An exchange may carry the unsaved changes instead of asking.
        checkPrompt (faults, mayAsk, unsaved, action == Action::swap);

        const auto leaves = action == Action::row || action == Action::swap || action == Action::pickAndBring ||
                            (action == Action::saveAs && target != shownBefore) ||
                            ((action == Action::dropFile || action == Action::load) && brought.has_value());

        if (leaves && target != shownBefore && shown != (goesOn ? target : shownBefore))
            faults.add ("the view shows cell " + juce::String (shown) + " where cell " +
                        juce::String (goesOn ? target : shownBefore) + " was meant");

        if (action == Action::swap && ! dragged)
            faults.add ("the list let no drag of its selected row start");

        if (action == Action::backup)
            checkBackup (faults, stored, false);

        if (action == Action::restore && confirm == 1 && shown != shownBefore)
            faults.add ("the view shows cell " + juce::String (shown) + " after the restore");

        addToldFaults (faults, exchangeMessages);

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
    std::printf ("[ walk     ] stretches answered at once %d, 10 to 60 ms late %d, near 300 ms late %d\n",
                 latencies.stretches[0], latencies.stretches[1], latencies.stretches[2]);
    std::printf ("[ walk     ] %s, seed %lld, %d steps in %.1f s\n", model.toRawUTF8(), (long long)seed, steps,
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
}

} // namespace
