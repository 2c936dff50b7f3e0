// A seeded random walk through the editor view on a virtual V3i: edits of the name, the description and the
// volume through the panels, row picks answered Save, Discard or Cancel, Apply, Revert and foot switches on
// the pedal, and every road of the patch list that writes cells (a row dragged onto another, cut, copy and
// paste, an import and a file dropped on a row, a rename, a load from the online browser, a backup and its
// restore, the edits saved into another cell by "Save a current effects set as a preset", a file dropped on or
// imported into a row picked in the same step), with the pedal answering late by stretches (none, 10 to 60 ms, once
// near 300 ms). The walk keeps its own account of what each cell holds and what the view shows, made from what the
// user did and never read back from the program, and holds the pedal's memory, the program's copies and the whole
// shown chain against it after every step.
//
//   CORVANE_WALK_SEED     the walk's seed (default 23101)
//   CORVANE_WALK_STEPS    how many steps (default 2000); a failure names its seed and step
//   CORVANE_WALK_PEDAL    the model (default V3i; Z1u for the FOUR family)
//   CORVANE_WALK_LATENCY  a latency in ms held for the whole walk instead of the drawn stretches
//   CORVANE_WALK_SKIP     roads left out, by the names the steps show, comma-separated ("save as,load")
//   CORVANE_WALK_TRACE    set: every step is printed as it is taken

#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNPatchMover.h"
#include "editor/devices/nfour/ZxNSelectionDamper.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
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

bool isCommand (const dori::VirtualZxNPedal::LogEntry& entry, juce::uint8 command)
{
    const auto* data = entry.message.getRawData();
    return entry.direction == dori::VirtualZxNPedal::Direction::received && entry.message.getRawDataSize() > 5 &&
           data[0] == 0xF0 && data[4] == command;
}

int group2 (const juce::uint8* data)
{
    return (data[0] & 0x7F) | ((data[1] & 0x7F) << 7);
}

class EditorViewRandomWalk : public test::EditorWalkFixture
{
protected:
    enum class Action
    {
        name,
        description,
        volume,
        row,
        apply,
        revert,
        footswitch,
        move,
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

    static constexpr int actionCount = 19;

    static const char* nameOf (Action action)
    {
        static const char* const names[] = { "name",   "description", "volume",  "row",           "apply",
                                             "revert", "footswitch",  "move",    "cut",           "copy",
                                             "paste",  "import",      "drop",    "rename",        "load",
                                             "backup", "restore",     "save as", "pick and bring" };
        return names[(int)action];
    }

    bool settle (int timeoutMs = 5000)
    {
        // A job (a move, a restore) ends once its account is given and the view has been told.
        return settleOn (
            *pedal, [this] { return ! dori::ZxNSelectionDamper::isPending() && ! device->isRunningJob(); }, timeoutMs);
    }

    /** A rested pause: the user waits longer than both dampers; an edit still waiting reaches the edit buffer. */
    bool rest (bool editWaiting)
    {
        const auto reached = [this]
        { return pedal->getEditBuffer() == blockOf (device->getCellRawData (view->getShownCell())); };
        return restFor (1000, editWaiting, reached, 3000) && (! editWaiting || settle());
    }

    static juce::String randomDescription (juce::Random& random)
    {
        static const juce::String letters ("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-\n");
        juce::String text;

        for (int i = random.nextInt (121); --i >= 0;)
            text << letters[random.nextInt (letters.length())];

        return text;
    }

    /** Every fault found after a step, empty when the step left everything as it should be: the pedal's memory and
        the program's copies against the walk's account, the panels against the account of the patch shown. The step
        stores the shown patch into storeCell (-1: none) outside a memory hold, and its job under the hold into the
        cells moved.
    */
    juce::StringArray check (int storeCell, const juce::Array<int>& moved)
    {
        juce::StringArray faults;
        const auto shown = view->getShownCell();

        if (shown != device->getCurrentCell() || shown != pedal->getCurrentCell())
            faults.add ("shown cell " + juce::String (shown) + ", device's current " +
                        juce::String (device->getCurrentCell()) + ", pedal's " +
                        juce::String (pedal->getCurrentCell()));

        if (view->getListEditor()->getSelectedCell() != shown)
            faults.add ("the list selects row " + juce::String (view->getListEditor()->getSelectedCell()));

        faults.addArray (panelDifferences (working, true));

        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto held = pedal->getCellPatch (cell);

            if (const auto fault = pedalCellFault (*pedal, stored, cell, held, true); fault.isNotEmpty())
                faults.add (fault);

            // The program's copy of the shown cell is the patch the view shows, its edits included.
            auto& wanted = cell == shown ? working : stored[(size_t)cell];

            if (const auto difference = differenceOf (wanted, blockOf (device->getCellRawData (cell)), true);
                difference.isNotEmpty())
                faults.add ("the program's copy of cell " + juce::String (cell) + (cell == shown ? " (shown)" : "") +
                            " is not the walk's: " + difference);
        }

        const auto violations = pedal->getMemoryHoldViolations();

        // A store of the one shown patch goes out without the memory hold: only the jobs that write much of the
        // memory (a restore, a move, modules) take it. Any other write outside a hold is a fault.
        const auto ownStore = "Patch write to cell " + juce::String (storeCell) + " outside a memory hold";

        for (int i = violationsSeen; i < violations.size(); ++i)
            if (storeCell < 0 || violations[i] != ownStore)
                faults.add (violations[i]);

        violationsSeen = violations.size();

        for (const auto& entry : pedal->getLog())
        {
            if (! isCommand (entry, 0x45) || entry.message.getRawDataSize() < 20)
                continue;

            const auto* data = entry.message.getRawData();
            const auto cell =
                group2 (data + 5) * cellsPerMidiBank + group2 (data + 7) * cellsPerBank + group2 (data + 9);

            if (! juce::isPositiveAndBelow (cell, cellCount))
                faults.add ("a store to cell " + juce::String (cell));
            else if (cell != storeCell && ! moved.contains (cell))
                faults.add ("a store to cell " + juce::String (cell) +
                            (storeCell < 0 ? juce::String (" in a step that stores nothing")
                                           : ", where cell " + juce::String (storeCell) + " was meant"));
        }

        return faults;
    }

    /** The pedal holds the patch the view stands for in its edit buffer: the walk's account of the shown patch, its
        edits included. Only meaningful once the edit damper has had its time.
    */
    juce::StringArray checkEditBuffer()
    {
        const auto shown = view->getShownCell();
        const auto buffer = pedal->getEditBuffer();

        if (const auto difference = differenceOf (working, buffer, true); difference.isNotEmpty())
        {
            juce::String holder;

            for (int cell = 0; cell < cellCount && holder.isEmpty(); ++cell)
                if (buffer == pedal->getCellPatch (cell))
                    holder = " (it holds the pedal's cell " + juce::String (cell) + ")";

            return { "the pedal's edit buffer is not the shown patch of cell " + juce::String (shown) +
                     (view->isModified() ? " with its edits" : "") + ": " + difference + holder };
        }

        return {};
    }

    dori::VirtualZxNPedal* pedal = nullptr;
    /** The walk's account: what each cell of the pedal must hold, and the patch the view must show. */
    std::vector<Known> stored;
    Known working;
    int cellCount = 0, cellsPerBank = 0, cellsPerMidiBank = 0;
    int violationsSeen = 0;
};

TEST_F (EditorViewRandomWalk, RandomStepsKeepTheViewThePedalAndItsMemoryInStep)
{
    const auto seedText = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_SEED", "23101");
    const auto seed = seedText.getLargeIntValue();
    const auto steps = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_STEPS", "2000").getIntValue();
    const auto model = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_PEDAL", "V3i");

    pedal = layer->addZxNPedal (model, model == "V3i" ? "2.20" : "1.00");
    ASSERT_NE (pedal, nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora " + model, 60000));
    closeBoxes();
    device = client->getShownDevice();
    view = editor();
    auto* zxn = dynamic_cast<dori::ZxNDevice*> (device.get());
    ASSERT_NE (zxn, nullptr);
    ASSERT_NE (view->getVolumeEditor(), nullptr);

    // The walk's clock leaps: the keepalive would take each leap for a silent pedal.
    zxn->setKeepaliveSilence (1 << 30);
    pedal->setStrictMemoryHold (true);

    cellCount = pedal->getConfig().cellCount;
    cellsPerBank = pedal->getConfig().cellsPerBank;
    cellsPerMidiBank = pedal->getConfig().cellsPerMidiBank;
    ASSERT_EQ (device->getCellCount(), cellCount);
    ASSERT_TRUE (settle (5000));
    ASSERT_NE (manager->getForumManager(), nullptr);
    pedal->clearLog();

    // The account starts from the pedal's own memory; from here on only what the user does changes it.
    for (int cell = 0; cell < cellCount; ++cell)
        stored.push_back (knownOf (pedal->getCellPatch (cell)));

    working = stored[(size_t)view->getShownCell()];

    juce::StringArray moverMessages;
    dori::ZxNPatchMover::setMessageSeam ([&] (const juce::String& text) { moverMessages.add (text); });

    juce::Random random (seed);
    Latencies latencies (seed, steps);
    auto skipped =
        juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_SKIP", {}), ",", "");
    skipped.trim();
    const auto trace = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_TRACE", {}).isNotEmpty();
    juce::StringArray recent;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool editWaiting = false;

    // The pedal drops its edits when its foot switch picks the cell it is on, and the program, which hears of no
    // new cell, keeps showing them; the edit buffer is not compared again until the edits are loaded anew,
    // reverted or left.
    bool pedalDroppedEdits = false;

    double spent[actionCount] = {}, restSpent = 0;
    int taken[actionCount] = {};

    for (int step = 1; step <= steps; ++step)
    {
        if (const auto latency = latencies.next (step); latency >= 0)
        {
            pedal->setReplyLatency (latency);
            recent.add ("(the pedal answers " + juce::String (latency) + " ms late from here)");
        }

        const auto stepStart = juce::Time::getMillisecondCounterHiRes();
        // Mostly the user pauses between steps; now and then the next comes at once, on top of the dampers.
        const bool quick = random.nextInt (100) < 10;

        if (! quick)
        {
            ASSERT_TRUE (rest (editWaiting))
                << "seed " << seed << ", step " << step << ": an edit never reached the pedal's edit buffer\n"
                << recent.joinIntoString ("\n");
            editWaiting = false;
        }

        if (step % 25 == 0 && ! quick && ! pedalDroppedEdits)
        {
            // At rest both dampers are done: the edit buffer must be what the view stands for. A load armed as the
            // last step settled (a patch brought into the cell the pedal arrived on) goes out on the damper's next
            // tick, which the devices' clock alone does not bring: it is waited for, and one never sent fails here.
            ASSERT_TRUE (rest (view->isModified()))
                << "seed " << seed << ", step " << step << " (at rest): an edit never reached the pedal's edit buffer\n"
                << recent.joinIntoString ("\n");
            ASSERT_TRUE (settle());
            const auto faults = checkEditBuffer();
            ASSERT_TRUE (faults.isEmpty())
                << "seed " << seed << ", step " << step << " (at rest): " << faults.joinIntoString ("; ") << "\n"
                << recent.joinIntoString ("\n");
        }

        const auto actionStart = juce::Time::getMillisecondCounterHiRes();
        restSpent += actionStart - stepStart;
        const auto roll = random.nextInt (1000);
        auto action = roll < 130   ? Action::name
                      : roll < 190 ? Action::description
                      : roll < 280 ? Action::volume
                      : roll < 440 ? Action::row
                      : roll < 500 ? Action::apply
                      : roll < 550 ? Action::revert
                      : roll < 630 ? Action::footswitch
                      : roll < 690 ? Action::move
                      : roll < 720 ? Action::cut
                      : roll < 750 ? Action::copy
                      : roll < 790 ? Action::paste
                      : roll < 820 ? Action::import
                      : roll < 860 ? Action::dropFile
                      : roll < 890 ? Action::rename
                      : roll < 925 ? Action::load
                      : roll < 930 ? Action::backup
                      : roll < 940 ? Action::restore
                      : roll < 970 ? Action::saveAs
                                   : Action::pickAndBring;

        // A road left out by hand is a row pick instead.
        if (skipped.contains (nameOf (action)))
            action = Action::row;

        // A restore needs a backup made earlier in the walk.
        if (action == Action::restore && backedUp.empty())
            action = Action::backup;

        const auto shownBefore = view->getShownCell();
        const auto shownBytes = blockOf (device->getCellRawData (shownBefore));
        const auto unsaved = view->hasUnsavedChanges();
        const auto editWaitingBefore = editWaiting;
        const auto workingBefore = working;
        int storeCell = -1, target = shownBefore;
        // What the road puts into the target cell as an edit, a patch file's or the clipboard's patch; its job's
        // stores under the memory hold.
        std::optional<Known> brought;
        juce::Array<int> jobCells;
        bool dragged = false, mayAsk = false;
        juce::String what = juce::String (step) + (quick ? " quick " : " ") + nameOf (action);
        questions = 0;
        messages.clear();
        restoreMessages.clear();
        moverMessages.clear();
        pedal->clearLog();

        Step road{ random, cellCount, shownBefore, shownBytes, what, target, mayAsk, editWaiting, brought, working };

        switch (action)
        {
            case Action::name:
                working.name = typeName (road);
                break;

            case Action::description:
            {
                auto description = randomDescription (random);

                if (description.trim() == view->getInfoEditor()->getDescription())
                    description << "x";

                what << " of " << description.length() << " characters";
                view->getInfoEditor()->setDescription (description, true);
                working.description = description;
                editWaiting = true;
                break;
            }

            case Action::volume:
            {
                const auto current = view->getVolumeEditor()->getValue();
                auto volume = random.nextInt (121);

                if (volume == current)
                    volume = (volume + 1) % 121;

                what << " " << volume;
                view->getVolumeEditor()->getSlider().setValue (volume, juce::sendNotificationSync);
                working.volume = volume;
                editWaiting = true;
                break;
            }

            case Action::row:
            {
                // Mostly a near row, as a user moves through a bank; sometimes anywhere.
                target = random.nextInt (4) == 0
                             ? random.nextInt (cellCount)
                             : juce::jlimit (0, cellCount - 1, shownBefore + random.nextInt (7) - 3);
                answer = 1 + random.nextInt (3);
                what << " " << target << " answered " << answer;
                mayAsk = target != shownBefore;
                view->getListEditor()->setSelectedCell (target, true);
                break;
            }

            case Action::apply:
                storeCell = shownBefore;
                invoke (10028);
                break;

            case Action::revert:
                storeCell = shownBefore;
                invoke (10027);
                break;

            case Action::footswitch:
                target = random.nextInt (4) == 0
                             ? random.nextInt (cellCount)
                             : juce::jlimit (0, cellCount - 1, shownBefore + random.nextInt (5) - 2);
                what << " " << target;

                if (target == shownBefore)
                {
                    pedalDroppedEdits = pedalDroppedEdits || view->isModified();
                    editWaiting = false;
                }

                pedal->sendFootswitchSelection (target);
                break;

            case Action::move:
                target = road.near (4);
                answer = 1 + random.nextInt (3);
                what << " onto " << target << " answered " << answer;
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
                answer = 1 + random.nextInt (3);
                what << " answered " << answer;
                mayAsk = true;
                chosen = juce::URL (home.getChildFile ("backup " + juce::String (step) + "." +
                                                       device->getFileManager()->getBackupFileExtension()));
                invoke (10002);
                test::pumpMessagesUntil ([&] { return ! messages.isEmpty(); },
                                         unsaved && answer == dori::KivEditorManager::saveAnswerCancel ? 300 : 60000);
                break;

            case Action::restore:
                restoreBackup (road);

                if (confirm == 1)
                    for (int cell = 0; cell < cellCount; ++cell)
                        jobCells.add (cell);
                break;

            case Action::saveAs:
                saveAsNear (road);
                storeCell = target;
                break;

            case Action::pickAndBring:
                pickAndBring (road);
                break;
        }

        noteStep (what, latencies.current, recent, trace);
        const auto where = [&] { return whereOf (seed, step, what, recent); };

        // A move runs on a worker behind its progress window; its job ends once the view has been told.
        const auto timeout = action == Action::move || action == Action::restore ? 60000 : 5000;
        ASSERT_TRUE (settle (timeout)) << where() << "\nthe view and the pedal never settled: shown "
                                       << view->getShownCell() << ", device " << device->getCurrentCell() << ", pedal "
                                       << pedal->getCurrentCell();

        // A road that leaves the shown patch asks first; Save keeps the edited patch, Discard puts the stored one
        // back (and stores it again), Cancel stays. Apply keeps it too, Revert stores the stored one.
        const bool asked = questions > 0;
        const bool goesOn = ! asked || answer != dori::KivEditorManager::saveAnswerCancel;

        if (asked && goesOn)
            storeCell = storeCell < 0 ? shownBefore : storeCell;

        // A road the user stopped at the question brought nothing.
        if (! goesOn)
            editWaiting = editWaitingBefore;

        // The account, from what the user did: Save and Apply store the shown patch with the walk's edits on it,
        // Discard and Revert leave the stored one; then the road's own doing.
        if (asked && answer == dori::KivEditorManager::saveAnswerSave)
            stored[(size_t)shownBefore] = workingBefore;

        if (asked && answer == dori::KivEditorManager::saveAnswerDiscard)
            working = stored[(size_t)shownBefore];

        const auto shown = view->getShownCell();

        switch (action)
        {
            case Action::apply:
                stored[(size_t)shownBefore] = working;
                break;

            case Action::revert:
                working = stored[(size_t)shownBefore];
                break;

            case Action::move:
                // A move takes the patch the row shows, an edit not yet stored included, unless the edit was
                // discarded first; the cells between shift one place towards where it was.
                if (dragged && goesOn && target != shownBefore)
                {
                    const auto movedPatch = asked && answer == dori::KivEditorManager::saveAnswerDiscard
                                                ? stored[(size_t)shownBefore]
                                                : workingBefore;
                    const auto step1 = target > shownBefore ? 1 : -1;

                    for (int cell = shownBefore; cell != target; cell += step1)
                    {
                        stored[(size_t)cell] = stored[(size_t)(cell + step1)];
                        jobCells.add (cell);
                    }

                    stored[(size_t)target] = movedPatch;
                    jobCells.add (target);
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
                // A restore the user confirmed puts back every patch of the backup: the loss of what came since,
                // an unsaved edit of the shown patch included, is chosen.
                if (confirm == 1)
                    stored = backedUp;
                break;

            case Action::saveAs:
                stored[(size_t)target] = workingBefore;
                break;

            case Action::name:
            case Action::description:
            case Action::volume:
            case Action::row:
            case Action::footswitch:
            case Action::copy:
            case Action::paste:
            case Action::import:
            case Action::dropFile:
            case Action::load:
            case Action::backup:
            case Action::pickAndBring:
                break;
        }

        // A patch brought into a cell is there as an edit of the cell it went to; a cell left shows its stored
        // patch.
        const auto brings = (action == Action::paste || action == Action::import || action == Action::dropFile ||
                             action == Action::load || action == Action::pickAndBring) &&
                            brought.has_value() && goesOn;

        if (brings)
            working = road.broughtAsShown();
        else if (shown != shownBefore || (action == Action::restore && confirm == 1))
            working = stored[(size_t)shown];

        juce::StringArray faults = check (storeCell, jobCells);

        faults.addArray (road.early);

        // A move may carry the unsaved changes instead of asking.
        checkPrompt (faults, mayAsk, unsaved, action == Action::move);

        const auto leaves = action == Action::row || action == Action::move || action == Action::pickAndBring ||
                            (action == Action::saveAs && target != shownBefore) ||
                            (action == Action::dropFile && brought.has_value()) ||
                            (action == Action::load && brought.has_value());

        if (leaves && target != shownBefore && shown != (goesOn ? target : shownBefore))
            faults.add ("the view shows cell " + juce::String (shown) + " where cell " +
                        juce::String (goesOn ? target : shownBefore) + " was meant");

        if (action == Action::move && ! dragged)
            faults.add ("the list let no drag of its selected row start");

        if (action == Action::backup && goesOn)
            checkBackup (faults, stored, true);

        if (action == Action::restore && confirm == 1 && shown != shownBefore)
            faults.add ("the view shows cell " + juce::String (shown) + " after the restore");

        addToldFaults (faults, moverMessages);

        // A cell selected drops an edit that has not reached the edit buffer yet: the edits are settled.
        if (shown != shownBefore || (action == Action::restore && confirm == 1))
            editWaiting = pedalDroppedEdits = false;

        if (action == Action::name || action == Action::description || action == Action::volume ||
            action == Action::revert || brings || action == Action::cut || action == Action::rename)
            pedalDroppedEdits = false;

        if (action == Action::footswitch && shown != target)
            faults.add ("the view shows cell " + juce::String (shown) + " after the foot switch");

        if ((action == Action::apply || action == Action::revert) && view->isModified())
            faults.add ("still modified");

        if (action == Action::restore && confirm == 1 && view->hasUnsavedChanges())
            faults.add ("the restored patch has unsaved changes");

        // Whatever the program had to tell went to the seams: a box left open told the guitarist of a fault.
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        {
            faults.add ("a box is open: " + describeModal());
            closeBoxes();
        }

        ASSERT_TRUE (faults.isEmpty()) << where() << "\n" << faults.joinIntoString ("\n");
        spent[(int)action] += juce::Time::getMillisecondCounterHiRes() - actionStart;
        ++taken[(int)action];
    }

    dori::ZxNPatchMover::setMessageSeam ({});

    for (int i = 0; i < actionCount; ++i)
        std::printf ("[ walk     ] %-15s %5d steps, %6.1f ms each\n", nameOf ((Action)i), taken[i],
                     taken[i] > 0 ? spent[i] / taken[i] : 0.0);

    std::printf ("[ walk     ] pauses between steps %.1f s; stretches answered at once %d, 10 to 60 ms late %d, "
                 "near 300 ms late %d\n",
                 restSpent / 1000.0, latencies.stretches[0], latencies.stretches[1], latencies.stretches[2]);

    std::printf ("[ walk     ] %s, seed %lld, %d steps in %.1f s\n", model.toRawUTF8(), (long long)seed, steps,
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
}

} // namespace
