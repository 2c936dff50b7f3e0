// A seeded random walk through the editor view on a virtual V3i: edits of the name, the description and the
// volume through the panels, row picks answered Save, Discard or Cancel, Apply, Revert and foot switches on
// the pedal, each step checked against what the pedal itself holds.
//
//   CORVANE_WALK_SEED   the walk's seed (default 23101)
//   CORVANE_WALK_STEPS  how many steps (default 10000); a failure names its seed and step

#include "editor/devices/nfour/ZxNDevice.h"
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
        footswitch
    };

    static const char* nameOf (Action action)
    {
        switch (action)
        {
            case Action::name:
                return "name";
            case Action::description:
                return "description";
            case Action::volume:
                return "volume";
            case Action::row:
                return "row";
            case Action::apply:
                return "apply";
            case Action::revert:
                return "revert";
            case Action::footswitch:
                return "footswitch";
        }

        return "?";
    }

    bool settle (int timeoutMs = 5000)
    {
        return settleOn (
            *pedal, [] { return ! dori::ZxNSelectionDamper::isPending(); }, timeoutMs);
    }

    /** A rested pause: the user waits longer than both dampers; an edit still waiting reaches the edit buffer. */
    bool rest (bool editWaiting)
    {
        const auto reached = [this]
        { return pedal->getEditBuffer() == blockOf (device->getCellRawData (view->getShownCell())); };
        return restFor (1000, editWaiting, reached) && (! editWaiting || settle());
    }

    static juce::String randomDescription (juce::Random& random)
    {
        static const juce::String letters ("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-\n");
        juce::String text;

        for (int i = random.nextInt (121); --i >= 0;)
            text << letters[random.nextInt (letters.length())];

        return text;
    }

    /** Every fault found after a step, empty when the step left everything as it should be. */
    juce::StringArray check (int storeCell)
    {
        juce::StringArray faults;
        const auto shown = view->getShownCell();

        if (shown != device->getCurrentCell() || shown != pedal->getCurrentCell())
            faults.add ("shown cell " + juce::String (shown) + ", device's current " +
                        juce::String (device->getCurrentCell()) + ", pedal's " +
                        juce::String (pedal->getCurrentCell()));

        if (view->getListEditor()->getSelectedCell() != shown)
            faults.add ("the list selects row " + juce::String (view->getListEditor()->getSelectedCell()));

        if (view->getInfoEditor()->getName() != device->getCellName (shown).trim())
            faults.add ("the panel's name \"" + view->getInfoEditor()->getName() + "\", the cell's \"" +
                        device->getCellName (shown).trim() + "\"");

        if (view->getInfoEditor()->getDescription() != device->getCellDescription (shown).trim())
            faults.add ("the panel's description is not the cell's");

        dori::KivEffectInfoSet effects;
        int selected = 0;
        device->getCellEffects (shown, effects, &selected);

        if (view->getVolumeEditor()->getValue() != effects.volume)
            faults.add ("the slider shows " + juce::String (view->getVolumeEditor()->getValue()) +
                        ", the cell's volume is " + juce::String (effects.volume));

        for (int cell = 0; cell < cellCount; ++cell)
        {
            const auto held = pedal->getCellPatch (cell);

            if (held != expected[(size_t)cell])
                faults.add ("the pedal's cell " + juce::String (cell) + " is not what was stored there");

            if ((cell != shown || ! view->isModified()) && blockOf (device->getCellRawData (cell)) != held)
                faults.add ("the program's copy of cell " + juce::String (cell) + " differs from the pedal's" +
                            (cell == shown ? " (shown, unmodified)" : ""));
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
            else if (cell != storeCell)
                faults.add ("a store to cell " + juce::String (cell) +
                            (storeCell < 0 ? juce::String (" in a step that stores nothing")
                                           : ", where cell " + juce::String (storeCell) + " was meant"));
        }

        return faults;
    }

    /** The pedal holds the patch the view stands for in its edit buffer: the stored one while nothing is
        changed, else the program's edited copy. Only meaningful once the edit damper has had its time.
    */
    juce::StringArray checkEditBuffer()
    {
        const auto shown = view->getShownCell();
        const auto buffer = pedal->getEditBuffer();

        // Whose patch the buffer holds instead, to tell a stray load from a lost one.
        const auto holder = [&]
        {
            for (int cell = 0; cell < cellCount; ++cell)
                if (buffer == blockOf (device->getCellRawData (cell)))
                    return " (it holds the program's copy of cell " + juce::String (cell) + ")";

            return juce::String();
        };

        if (! view->isModified() && buffer != pedal->getCellPatch (shown))
            return { "the pedal's edit buffer is not cell " + juce::String (shown) + "'s patch, with nothing changed" +
                     holder() };

        if (view->isModified() && buffer != blockOf (device->getCellRawData (shown)))
            return { "the pedal's edit buffer is not the edited patch of cell " + juce::String (shown) + holder() };

        return {};
    }

    dori::VirtualZxNPedal* pedal = nullptr;
    std::vector<juce::MemoryBlock> expected;
    int cellCount = 0, cellsPerBank = 0, cellsPerMidiBank = 0;
    int violationsSeen = 0;
};

TEST_F (EditorViewRandomWalk, TenThousandRandomStepsKeepTheViewThePedalAndItsMemoryInStep)
{
    const auto seedText = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_SEED", "23101");
    const auto seed = seedText.getLargeIntValue();
    const auto steps = juce::SystemStats::getEnvironmentVariable ("CORVANE_WALK_STEPS", "10000").getIntValue();

    pedal = layer->addZxNPedal ("V3i", "2.20");
    ASSERT_NE (pedal, nullptr);
    openWindow();
    ASSERT_TRUE (waitForEditorOf ("Vora V3i", 60000));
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
    pedal->clearLog();

    for (int cell = 0; cell < cellCount; ++cell)
        expected.push_back (pedal->getCellPatch (cell));

    juce::Random random (seed);
    juce::StringArray recent;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool editWaiting = false;

    // The pedal drops its edits when its foot switch picks the cell it is on, and the program, which hears of no
    // new cell, keeps showing them; the edit buffer is not compared again until the edits are loaded anew,
    // reverted or left.
    bool pedalDroppedEdits = false;

    double spent[7] = {}, restSpent = 0;
    int taken[7] = {};

    for (int step = 1; step <= steps; ++step)
    {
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
            // At rest both dampers are done: the edit buffer must be what the view stands for.
            ASSERT_TRUE (settle());
            const auto faults = checkEditBuffer();
            ASSERT_TRUE (faults.isEmpty())
                << "seed " << seed << ", step " << step << " (at rest): " << faults.joinIntoString ("; ") << "\n"
                << recent.joinIntoString ("\n");
        }

        const auto actionStart = juce::Time::getMillisecondCounterHiRes();
        restSpent += actionStart - stepStart;
        const auto roll = random.nextInt (100);
        const auto action = roll < 20   ? Action::name
                            : roll < 30 ? Action::description
                            : roll < 44 ? Action::volume
                            : roll < 70 ? Action::row
                            : roll < 77 ? Action::apply
                            : roll < 84 ? Action::revert
                                        : Action::footswitch;

        const auto shownBefore = view->getShownCell();
        const auto shownBytes = blockOf (device->getCellRawData (shownBefore));
        const auto unsaved = view->hasUnsavedChanges();
        int storeCell = -1, target = shownBefore;
        juce::String what = juce::String (step) + (quick ? " quick " : " ") + nameOf (action);
        questions = 0;
        pedal->clearLog();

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

            case Action::description:
            {
                auto description = randomDescription (random);

                if (description.trim() == view->getInfoEditor()->getDescription())
                    description << "x";

                what << " of " << description.length() << " characters";
                view->getInfoEditor()->setDescription (description, true);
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

                if (unsaved && target != shownBefore && answer != dori::KivEditorManager::saveAnswerCancel)
                    storeCell = shownBefore;

                view->getListEditor()->setSelectedCell (target, true);
                break;
            }

            case Action::apply:
                storeCell = shownBefore;
                client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10028), false);
                break;

            case Action::revert:
                storeCell = shownBefore;
                client->invoke (juce::ApplicationCommandTarget::InvocationInfo (10027), false);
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

        // What the pedal keeps: Apply and a Save keep the edited patch; Revert and Discard put the stored one back.
        const bool saved =
            action == Action::apply ||
            (storeCell >= 0 && answer == dori::KivEditorManager::saveAnswerSave && action == Action::row);

        if (saved)
            expected[(size_t)shownBefore] = shownBytes;

        juce::StringArray faults = check (storeCell);

        if (action == Action::row && target != shownBefore)
        {
            const auto asked = unsaved ? 1 : 0;
            const auto moves = ! unsaved || answer != dori::KivEditorManager::saveAnswerCancel;

            if (questions != asked)
                faults.add ("the prompt was asked " + juce::String (questions) + " times");

            if (view->getShownCell() != (moves ? target : shownBefore))
                faults.add ("the view shows cell " + juce::String (view->getShownCell()));
        }

        // A cell selected drops an edit that has not reached the edit buffer yet: the edits are settled.
        if (view->getShownCell() != shownBefore)
            editWaiting = pedalDroppedEdits = false;

        if (action == Action::name || action == Action::description || action == Action::volume ||
            action == Action::revert)
            pedalDroppedEdits = false;

        if (action != Action::row && questions != 0)
            faults.add ("the prompt was asked");

        if (action == Action::footswitch && view->getShownCell() != target)
            faults.add ("the view shows cell " + juce::String (view->getShownCell()) + " after the foot switch");

        if ((action == Action::apply || action == Action::revert) && view->isModified())
            faults.add ("still modified");

        ASSERT_TRUE (faults.isEmpty()) << where() << "\n" << faults.joinIntoString ("\n");
        spent[(int)action] += juce::Time::getMillisecondCounterHiRes() - actionStart;
        ++taken[(int)action];
    }

    for (int i = 0; i < 7; ++i)
        std::printf ("[ walk     ] %-11s %5d steps, %6.1f ms each\n", nameOf ((Action)i), taken[i],
                     taken[i] > 0 ? spent[i] / taken[i] : 0.0);

    std::printf ("[ walk     ] pauses between steps %.1f s\n", restSpent / 1000.0);

    std::printf ("[ walk     ] seed %lld, %d steps in %.1f s\n", (long long)seed, steps,
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
}

} // namespace
