// A seeded random walk through the editor view on a virtual R1ad, a pedal that saves every patch written into its
// current cell: edits of the name and the volume, row picks answered Save, Discard or Cancel, Apply, Revert and
// foot switches on the pedal, often one right on top of the last, and bursts of two or three presses that come before
// the program has taken the first report, with the queued edits going on the wire and reaching the pedal at random
// moments between them. After each step every cell the step did not write holds what it held before (or the program
// told the guitarist that the pedal saved an edit into it), and the program's copy of every cell is what the pedal
// holds.
//
//   CORVANE_WALK_SEED          the walk's seed (default 23101)
//   CORVANE_CLASSIC_WALK_STEPS how many steps (default 3000); a failure names its seed and step

#include "editor/devices/core/KivHrdwDevice.h"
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
        burst
    };

    static const char* nameOf (Action action)
    {
        static const char* const names[] = { "name", "volume", "row", "apply", "revert", "footswitch", "burst" };
        return names[(int)action];
    }

    bool settle (int timeoutMs = 5000) { return settleOn (*pedal, {}, timeoutMs); }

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
    const auto steps = juce::SystemStats::getEnvironmentVariable ("CORVANE_CLASSIC_WALK_STEPS", "3000").getIntValue();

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

    juce::Random random (seed);
    juce::StringArray recent;
    bool editWaiting = false;
    const auto started = juce::Time::getMillisecondCounterHiRes();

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

        const auto roll = random.nextInt (100);
        const auto action = roll < 22   ? Action::name
                            : roll < 36 ? Action::volume
                            : roll < 58 ? Action::row
                            : roll < 65 ? Action::apply
                            : roll < 72 ? Action::revert
                            : roll < 86 ? Action::footswitch
                                        : Action::burst;

        const auto shownBefore = view->getShownCell();
        const auto unsaved = view->hasUnsavedChanges();
        const auto editWaitingBefore = editWaiting;
        std::vector<juce::MemoryBlock> before;

        for (int cell = 0; cell < cellCount; ++cell)
            before.push_back (pedal->getCellPatch (cell));

        int target = shownBefore;
        const auto toldBefore = hrdw->getCellsThatTookCrossedEdits().size();
        juce::String what = juce::String (step) + (quick ? " quick " : " ") + nameOf (action);
        questions = 0;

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
                view->getListEditor()->setSelectedCell (target, true);

                // The selection waits in the device's send queue for its tick: the pedal has to have it before
                // the walk can tell a settled view from one that has not started to move.
                if (target != shownBefore && (! unsaved || answer != dori::KivEditorManager::saveAnswerCancel))
                {
                    const auto end = juce::Time::getMillisecondCounterHiRes() + 2000;

                    while (pedal->getCurrentCell() != target && juce::Time::getMillisecondCounterHiRes() < end)
                        pump();
                }

                break;

            case Action::apply:
                client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10028), false);
                break;

            case Action::revert:
                client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10027), false);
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
        }

        recent.add (what);

        if (recent.size() > 12)
            recent.remove (0);

        const auto where = [&]
        {
            return "seed " + juce::String (seed) + ", step " + juce::String (step) + " (" + what + ")\nlast steps:\n" +
                   recent.joinIntoString ("\n");
        };

        ASSERT_TRUE (settle()) << where() << "\nthe view and the pedal never settled: shown " << view->getShownCell()
                               << ", device " << device->getCurrentCell() << ", pedal " << pedal->getCurrentCell();

        juce::StringArray faults;
        const auto shown = view->getShownCell();

        // Foot switches with no edit on its way write no cell at all, not even the one they start from.
        const auto mayWriteShown =
            editWaitingBefore || editWaiting || (action != Action::footswitch && action != Action::burst);

        // The first report of a burst took every queued edit off the queue, even where the burst came back.
        if (action == Action::burst)
            editWaiting = false;

        // An edit of the cell now shown may still wait in the queue; every other copy is the pedal's.
        const bool shownMayWait = editWaiting && shown == shownBefore;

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

            if ((cell != shownBefore || ! mayWriteShown) && ! told.contains (cell) && held != before[(size_t)cell])
                faults.add ("the pedal's cell " + juce::String (cell) + " was written by a step on cell " +
                            juce::String (shownBefore));

            if (! (cell == shown && shownMayWait) && blockOf (device->getCellRawData (cell)) != held)
                faults.add ("the program's copy of cell " + juce::String (cell) + " differs from the pedal's");
        }

        if (view->getInfoEditor()->getName() != device->getCellName (shown).trim())
            faults.add ("the panel's name \"" + view->getInfoEditor()->getName() + "\", the cell's \"" +
                        device->getCellName (shown).trim() + "\"");

        if (action == Action::row && target != shownBefore)
        {
            const auto moves = ! unsaved || answer != dori::KivEditorManager::saveAnswerCancel;

            if (questions != (unsaved ? 1 : 0))
                faults.add ("the prompt was asked " + juce::String (questions) + " times");

            if (shown != (moves ? target : shownBefore))
                faults.add ("the view shows cell " + juce::String (shown));
        }
        else if (questions != 0)
        {
            faults.add ("the prompt was asked");
        }

        if ((action == Action::footswitch || action == Action::burst) && shown != target)
            faults.add ("the view shows cell " + juce::String (shown) + " after the foot switch");

        if ((action == Action::apply || action == Action::revert) && view->isModified())
            faults.add ("still modified");

        if (shown != shownBefore)
            editWaiting = false;

        ASSERT_TRUE (faults.isEmpty()) << where() << "\n" << faults.joinIntoString ("\n");
    }

    std::printf ("[ walk     ] seed %lld, %d steps in %.1f s\n", (long long)seed, steps,
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
}

} // namespace
