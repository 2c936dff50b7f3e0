// The check after a foot switch on a classic pedal, held against every moment an event can arrive: the pedal saves
// every patch written into the cell it is on, so an edit sent as the guitarist presses may land in another cell.
// Whatever comes when, once the pedal and the program are quiet, each of the pedal's cells holds what the user put in
// it or what the guitarist was told it holds, and the program's copy of every cell is the pedal's.

#include "editor/devices/classic/DoriR1ad.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/devices/ClassicPedalFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace
{

/** An R1ad whose messages from the pedal wait until the test hands them over one at a time: every point where the
    program takes a message can be reached, and an event put in front of it.
*/
class HeldR1ad : public dori::DoriR1ad
{
public:
    using DoriR1ad::DoriR1ad;

    void handleDeviceResponseAsync (const juce::MidiMessage& message, bool) override
    {
        const juce::ScopedLock sl (heldLock);
        held.push_back (message);
    }

    /** The program's writes other than the test's own (an edit, a restore's record): the check's, each with the cell
        the program was on.
    */
    void sendPatchData (bool immediate, std::shared_ptr<dori::KivRawPresetData> data) override
    {
        if (! testWrites)
            checkWrites.addIfNotAlreadyThere (getCurrentCell());

        DoriR1ad::sendPatchData (immediate, std::move (data));
    }

    bool testWrites = false;
    juce::Array<int> checkWrites;

    /** Hands the oldest message over, as the message thread would; false when none waits. */
    bool takeNext()
    {
        juce::MidiMessage message;

        {
            const juce::ScopedLock sl (heldLock);

            if (held.empty())
                return false;

            message = held.front();
            held.pop_front();
        }

        dispatchDeviceResponse (message, true);
        return true;
    }

private:
    juce::CriticalSection heldLock;
    std::deque<juce::MidiMessage> held;
};

using R1ad = test::ClassicTestDevice<HeldR1ad>;

class ClassicCrossingCheck : public test::ClassicPedalFixture
{
protected:
    /** What a run injects; the scenario's own steps come first. */
    enum class Event
    {
        none,
        pressUp,   // the pedal's cell + 1
        pressBack, // the cell edited first
        close,
        restore, // cells 0 and 2 from a backup taken before anything was edited
        store,
        edit,
        editThenPress,       // an edit of the cell the program is on, then a press up before anything is taken
        queuedEditThenPress, // the same with the edit still in the send queue when the report comes
        replyCutShort,
        replyLost,
        cellNeverAnswers // every read of the cell the edit crossed into comes back cut short
    };

    struct Scenario
    {
        const char* what;
        std::vector<int> presses; // before the program takes any report
        int editAfterPress;       // the crossing edit goes out after this press (-1: before the first)
        bool firstReadCutShort;   // the first read of the cell the edit crossed into comes back cut short
        Event event;
        // What befalls a patch write: the crossing edit's, or the first one after the presses (the check's repair).
        dori::VirtualPedal::WriteFault fault = dori::VirtualPedal::WriteFault::none;
        bool faultOnTheCrossingEdit = false;
    };

    struct Run
    {
        std::shared_ptr<R1ad> device;
        std::map<int, std::vector<juce::MemoryBlock>> allowed; // what the user put in each cell, oldest first
        std::vector<juce::MemoryBlock> factory;
        int taken = 0;
        int injectAt = -1;    // the number of messages taken before the event
        int takenInCheck = 0; // taken before the third tick of the timer: the check's time, retries included
        bool injected = false;
        int receivedAtClose = -1; // what the pedal had received when the manager closed the device
        std::vector<std::pair<juce::String, juce::MemoryBlock>>
            mustSurvive;               // what the pedal held, or lost to the crossing
        bool userWrites = false;       // the event writes a patch of the user's over another
        juce::Array<int> restoreNamed; // cells a restore's error names as perhaps holding its record
    };

    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        useStandInClock();

        // As the program's manager does: a device that reports its connection lost is closed at once.
        manager->closesLostDevice = true;
    }

    static std::shared_ptr<dori::KivRawPresetData> dataOf (const juce::MemoryBlock& bytes)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                         (int)bytes.getSize());
    }

    /** A fresh pedal and a device whose copy of every cell is the pedal's, both on cell 0. */
    bool begin (Run& run)
    {
        if (pedal != nullptr)
        {
            manager->makeCurrent (nullptr);
            device.reset();
            auto fresh = std::make_unique<dori::VirtualMidiPortLayer>();
            layer = fresh.get();
            dori::MidiPortLayer::setInstance (std::move (fresh));
        }

        run.device = openIdentified<HeldR1ad> ("R1ad", "1.30");

        if (run.device == nullptr)
            return false;

        auto& d = *run.device;

        for (int cell = 0; cell < d.getCellCount(); ++cell)
        {
            run.factory.push_back (pedal->getCellPatch (cell));
            run.allowed[cell].push_back (run.factory.back());
            storeCell (d, cell, dataOf (run.factory.back()));
        }

        d.setCurrentCell (0);
        return true;
    }

    /** An edit of the cell the program believes current, written at once (or queued, for a store). */
    static void edit (Run& run, const juce::String& name, bool queued)
    {
        auto& d = *run.device;
        const auto cell = d.getCurrentCell();
        d.setCellName (cell, name);
        d.testWrites = true;
        d.sendPatchData (! queued, nullptr);
        d.testWrites = false;
        run.allowed[cell].push_back (cellBytes (d, cell));
    }

    /** Hands over what the pedal has sent until the program has taken its report of the cell, or nothing waits. */
    void deliverUntilOn (Run& run, int cell)
    {
        for (int i = 0; i < 50 && run.device->getCurrentCell() != cell; ++i)
            deliver (run, 1);
    }

    /** The pedal's word, as a restore's worker waits for it: the answer is judged as the port receives it. */
    dori::KivDevice::PedalsWord word (Run& run, int cell, bool readCell, juce::uint32 since)
    {
        const auto question = run.device->askPedalsWord (cell, readCell, since);
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        return run.device->getPedalsWord (question);
    }

    /** What a backup restore does with each of its records, step by step on this thread. */
    void restore (Run& run)
    {
        auto& d = *run.device;
        d.setRestoring (true);
        d.beginBackupRestore();
        juce::Array<int> doubt;

        for (int cell : { 0, 2 })
        {
            auto patch = dataOf (run.factory[(size_t)cell]);
            dori::BaseDoriDevice::writeText (*patch, "Restored " + juce::String (cell), { 10, 11, 12, 13, 14, 15 });

            // Written only once the pedal itself, asked after the program took its report, names the cell.
            dori::KivDevice::PedalsWord onCell;

            for (int attempt = 0; attempt < 4 && onCell.cellNow != cell; ++attempt)
            {
                // The pedal's report of the cell after the selection is its word; every report after that one counts.
                if (d.getCurrentCell() != cell)
                {
                    const auto since = d.getPedalsWordPoint();
                    d.selectCell (cell, true);
                    deliverUntilOn (run, cell);

                    if (const auto point = d.getPedalsWordPoint (cell, since); d.getCurrentCell() == cell && point != 0)
                    {
                        onCell.answered = true;
                        onCell.cellNow = cell;
                        onCell.point = point;
                        break;
                    }
                }

                if (d.getCurrentCell() != cell)
                    break;

                onCell = word (run, cell, false, 0);

                if (onCell.answered && onCell.cellNow != cell)
                    deliverUntilOn (run, onCell.cellNow);
            }

            if (! onCell.answered || onCell.cellNow != cell)
                break;

            {
                const juce::ScopedLock sl (d.getLock());
                d.setCellRawData (cell, patch);
                d.testWrites = true;
                d.sendPatchData (true, patch);
                d.testWrites = false;
                d.storeCurrentCell (true);
            }

            run.allowed[cell].push_back (bytesOf (patch));

            // Restored only when the pedal reported no other cell on the way; else the cells it went to are named.
            const auto landed = word (run, cell, true, onCell.point);

            if (! landed.stayedOn (cell))
            {
                doubt.add (cell);

                for (auto reported : landed.reported)
                    doubt.addIfNotAlreadyThere (reported);

                break;
            }
        }

        // The cells named are read again, as the restore's end does, and the guitarist is told of them.
        for (auto cell : doubt)
        {
            if (cell >= 0 && cell < d.getCellCount())
            {
                run.restoreNamed.addIfNotAlreadyThere (cell);
                d.askPedalsWord (cell, true, 0);
            }
        }

        d.setRestoring (false);
        d.endBackupRestore();
    }

    void inject (Run& run, Event event, int cellCrossedInto, int cellEdited)
    {
        auto& d = *run.device;

        switch (event)
        {
            case Event::none:
                break;
            case Event::pressUp:
                pedal->sendFootswitchProgramChange (pedal->getCurrentCell() + 1);
                break;
            case Event::pressBack:
                pedal->sendFootswitchProgramChange (cellEdited);
                break;
            case Event::close:
                manager->closeDevice();
                run.receivedAtClose = pedal->getNumReceived();
                break;
            case Event::restore:
                restore (run);
                break;
            case Event::store:
                edit (run, "Stored", true);
                d.storeCurrentCell (true);
                break;
            case Event::edit:
                edit (run, "Edited", false);
                break;
            case Event::editThenPress:
            case Event::queuedEditThenPress:
                edit (run, "Edited", event == Event::queuedEditThenPress);
                EXPECT_TRUE (pedal->waitUntilIdle (2000));
                pedal->sendFootswitchProgramChange (pedal->getCurrentCell() + 1);
                break;
            case Event::replyCutShort:
                pedal->setShortCellReplies (-1, 10, 1);
                break;
            case Event::replyLost:
                pedal->dropNextReplies (1);
                break;
            case Event::cellNeverAnswers:
                pedal->setShortCellReplies (cellCrossedInto, 10, -1);
                break;
        }
    }

    /** Hands over what the pedal has sent, up to the given number of messages (every one with -1), each once the
        pedal has answered what came before it. The event goes in front of the message it is due before.
    */
    void deliver (Run& run, int count, const std::function<void()>& event = {})
    {
        for (int i = 0; count < 0 || i < count; ++i)
        {
            EXPECT_TRUE (pedal->waitUntilIdle (2000));

            if (event && ! run.injected && run.taken == run.injectAt)
            {
                run.injected = true;
                event();
                EXPECT_TRUE (pedal->waitUntilIdle (2000));
            }

            closeIfUnplugged (run);

            if (! run.device->takeNext())
                return;

            ++run.taken;
        }
    }

    /** A pedal whose cable was pulled is closed by the manager, as the port scan or the silence check has it closed:
        here at once, whatever the check waits for. (The clock's jumps between ticks count as the program standing
        still, so the device's own silence check does not find the pedal gone here.)
    */
    void closeIfUnplugged (Run& run)
    {
        if (! pedal->getPorts()->isConnected() && run.device->isDeviceOpen())
        {
            manager->closeDevice();
            run.receivedAtClose = pedal->getNumReceived();
        }
    }

    /** The program's own time goes on in ticks of its timer, each as long as the check waits before it asks again:
        queued writes go out, reads and confirmations are asked again, the pedal is polled. Enough of them for a read
        and then a confirmation asked the most times the check asks.
    */
    void settle (Run& run, const std::function<void()>& event)
    {
        constexpr int tickMs = dori::KivCrossingCheck::retryMs;
        constexpr int ticks = 2 * dori::KivCrossingCheck::asksPerCell + 1;

        const auto tickOn = [&] (const std::function<void()>& due)
        {
            deliver (run, -1, due);
            int quiet = 0;

            for (int tick = 0; tick < ticks && quiet < 2; ++tick)
            {
                clockNow += (juce::uint32)tickMs;

                if (run.device->isDeviceOpen())
                    run.device->timerCallback();

                // A lost connection the device reports reaches the manager, which closes the device.
                test::pumpMessages (2);
                closeIfUnplugged (run);
                deliver (run, -1, due);

                // The points of the check: its first reads, their answers and the first asks again.
                if (tick == 0)
                    run.takenInCheck = run.taken;

                // Past the check's points, two ticks with the check over and the event in: the rest only polls.
                const bool over = ! run.device->isDeviceOpen() || ! run.device->isCrossingCheckRunning();
                quiet = tick > 0 && over && (! due || run.injected) ? quiet + 1 : 0;
            }
        };

        tickOn (event);

        if (event && ! run.injected)
        {
            run.injected = true;
            event();
            tickOn ({});
        }
    }

    /** The scenario's steps before the program takes anything from the pedal. */
    void play (Run& run, const Scenario& s)
    {
        auto& d = *run.device;
        edit (run, "Pick Punch", false); // cell 0 as the user stored it, on the pedal before any press
        EXPECT_TRUE (pedal->waitUntilIdle (2000));
        const auto crossedInto = s.presses[(size_t)juce::jmax (0, s.editAfterPress)];

        if (s.firstReadCutShort)
            pedal->setShortCellReplies (crossedInto, 10, 1);

        // After the edit of cell 0 that reached it before the presses.
        if (s.faultOnTheCrossingEdit)
            pedal->setPatchWriteFault (s.fault, 0);

        for (size_t i = 0; i < s.presses.size(); ++i)
        {
            EXPECT_TRUE (pedal->sendFootswitchProgramChange (s.presses[i]));

            if ((int)i == s.editAfterPress)
            {
                edit (run, "Crossing", false);
                EXPECT_TRUE (pedal->waitUntilIdle (2000));
            }
        }

        // What the pedal holds as the check begins, and what the crossing edit replaced: the program's copy alone
        // still has that. Cell 0 holds the user's own edit.
        for (int cell = 0; cell < (int)run.factory.size(); ++cell)
        {
            const auto held = pedal->getCellPatch (cell);
            run.mustSurvive.push_back ({ "the patch cell " + juce::String (cell) + " held as the check began", held });

            if (cell != 0 && held != run.factory[(size_t)cell])
                run.mustSurvive.push_back (
                    { "the patch of cell " + juce::String (cell) + " that the crossing edit replaced",
                      run.factory[(size_t)cell] });
        }

        juce::ignoreUnused (d);
    }

    /** The bytes of the patches in the files the account names, read from the file's container as it is written:
        the program's own reader would also check the effects against this test's small catalogues, which do not
        hold those of the factory patches.
    */
    static std::vector<juce::MemoryBlock> patchesInNamedFiles (R1ad& d)
    {
        std::vector<juce::MemoryBlock> patches;

        for (const auto& text : d.getCrossingCheckAccount())
        {
            for (auto rest = text.fromFirstOccurrenceOf ("in the file \"", false, false); rest.isNotEmpty();
                 rest = rest.fromFirstOccurrenceOf ("in the file \"", false, false))
            {
                const auto path = rest.upToFirstOccurrenceOf ("\"", false, false);
                const auto read = patchesInFile (juce::File (path));
                EXPECT_FALSE (read.empty()) << "the account names a file that does not read back: " << path;
                patches.insert (patches.end(), read.begin(), read.end());
            }
        }

        return patches;
    }

    /** The patches of a patch file: the device type, then a zip archive of one XML document of "patch" elements. */
    static std::vector<juce::MemoryBlock> patchesInFile (const juce::File& file)
    {
        std::vector<juce::MemoryBlock> patches;
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes) || bytes.getSize() <= 4)
            return patches;

        juce::ZipFile archive (
            new juce::MemoryInputStream (static_cast<const char*> (bytes.getData()) + 4, bytes.getSize() - 4, false),
            true);
        std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (0));

        if (entry == nullptr)
            return patches;

        const auto document = juce::XmlDocument::parse (entry->readEntireStreamAsString());

        if (document == nullptr)
            return patches;

        for (auto* element : document->getChildIterator())
        {
            dori::KivPresetInfo record;

            if (record.readFromXml (*element).wasOk() && record.getRawData() != nullptr)
                patches.push_back (bytesOf (record.getRawData()));
        }

        return patches;
    }

    /** The rule, on the pedal's own memory; the failures name the run. */
    void expectRule (Run& run, const juce::String& what)
    {
        auto& d = *run.device;
        const auto& told = d.getCellsThatTookCrossedEdits();
        const auto& inDoubt = d.getCellsNamedInDoubt();
        const bool open = d.isDeviceOpen();

        for (int cell = 0; cell < (int)run.factory.size(); ++cell)
        {
            const auto held = pedal->getCellPatch (cell);
            const auto& mine = run.allowed[cell];

            const bool usersOwn = std::find (mine.begin(), mine.end(), held) != mine.end();

            if (! told.contains (cell) && ! inDoubt.contains (cell) && ! run.restoreNamed.contains (cell))
            {
                EXPECT_TRUE (usersOwn) << what << ": the pedal's cell " << cell
                                       << " holds a patch the user never put there, untold";
            }

            // The user's last edit of the cell is on the pedal, or the guitarist was told it is not.
            const auto named = told.contains (cell) || inDoubt.contains (cell) || run.restoreNamed.contains (cell) ||
                               d.getCellsThatLostEdits().contains (cell);

            if (! named && mine.size() > 1)
            {
                EXPECT_EQ (held, mine.back())
                    << what << ": the user's last edit of cell " << cell << " is not on the pedal, untold";
            }

            if (told.contains (cell))
            {
                EXPECT_FALSE (usersOwn) << what << ": cell " << cell << " was named as holding another cell's edit "
                                        << "while it holds the user's own";
            }

            if (open && ! inDoubt.contains (cell))
            {
                EXPECT_EQ (cellBytes (d, cell), held) << what << ": the program's copy of cell " << cell;
            }
        }

        // Every patch the pedal held before the check, or the crossing edit replaced, is on the pedal, in the
        // program's copy while it is open, or in a file the account names. An edit or a restore of the user's own
        // replaces patches at the user's wish.
        if (! run.userWrites)
        {
            auto kept = patchesInNamedFiles (d);

            for (int cell = 0; cell < (int)run.factory.size(); ++cell)
            {
                kept.push_back (pedal->getCellPatch (cell));

                if (open)
                    kept.push_back (cellBytes (d, cell));
            }

            // The user's last edit of cell 0 replaces its earlier one once it reaches the cell.
            if (pedal->getCellPatch (0) == run.allowed[0].back())
                kept.insert (kept.end(), run.allowed[0].begin(), run.allowed[0].end());

            for (const auto& [patch, bytes] : run.mustSurvive)
                EXPECT_TRUE (std::find (kept.begin(), kept.end(), bytes) != kept.end())
                    << what << ": " << patch << " is nowhere";
        }

        // Nothing of the check runs on a closed device, and nothing more reaches the pedal.
        if (run.receivedAtClose >= 0)
        {
            EXPECT_FALSE (d.isCrossingCheckRunning()) << what;
            EXPECT_EQ (pedal->getNumReceived(), run.receivedAtClose)
                << what << ": the pedal was sent something after the close";
        }

        // Nothing is said to be unwritten that the check wrote, nor shown as the pedal holds it that is in doubt.
        for (const auto& text : d.getCrossingCheckAccount())
        {
            for (auto cell : d.checkWrites)
            {
                const auto number = d.getCellNumberText (cell);
                EXPECT_FALSE (text.contains ("written into patch " + number + ":") ||
                              text.contains ("wrote nothing into patch " + number + " "))
                    << what << ": the check wrote cell " << cell << ", and the guitarist was told " << text;
            }

            for (auto cell : inDoubt)
            {
                const auto number = d.getCellNumberText (cell);
                EXPECT_FALSE (text.contains ("The editor shows patch " + number + " as the pedal holds it") ||
                              (text.startsWith ("An edit of patch " + number + " reached") &&
                               text.contains ("The editor shows both")))
                    << what << ": cell " << cell << " is in doubt, and the guitarist was told " << text;
            }
        }
    }

    /** One run of the scenario with the event before the given message, or after everything (-1). */
    int runOnce (const Scenario& s, int injectAt)
    {
        Run run;

        if (! begin (run))
            return 0;

        run.injectAt = injectAt;
        run.userWrites = s.event == Event::restore || s.event == Event::store || s.event == Event::edit ||
                         s.event == Event::editThenPress || s.event == Event::queuedEditThenPress;
        play (run, s);

        if (! s.faultOnTheCrossingEdit)
            pedal->setPatchWriteFault (s.fault, 0);

        const auto crossedInto = s.presses[(size_t)juce::jmax (0, s.editAfterPress)];
        settle (run, [&] { inject (run, s.event, crossedInto, 0); });

        expectRule (run, juce::String (s.what) + ", the event before message " + juce::String (injectAt));
        return run.takenInCheck;
    }
};

//==============================================================================
TEST_F (ClassicCrossingCheck,
        WhateverArrivesWhenEveryCellEndsAsTheUserLeftItOrAsTheGuitaristWasToldAndEveryCopyIsThePedals)
{
    // Cell 0 is edited ("Crossing") just after the first press, which the pedal saves into the cell it went to.
    constexpr auto refused = dori::VirtualPedal::WriteFault::refused;
    constexpr auto takenThenUnplugged = dori::VirtualPedal::WriteFault::takenThenUnplugged;
    constexpr auto unpluggedBefore = dori::VirtualPedal::WriteFault::unpluggedBefore;

    const Scenario scenarios[] = {
        { "an edit then one press, and a second press (at one point it crosses the repair)",
          { 1 },
          0,
          false,
          Event::pressUp },
        { "an edit then one press, and a press back", { 1 }, 0, false, Event::pressBack },
        { "an edit then two presses, and a third", { 1, 2 }, 0, false, Event::pressUp },
        { "an edit then three presses, and a fourth", { 1, 2, 3 }, 1, false, Event::pressUp },
        { "a close", { 1 }, 0, false, Event::close },
        { "a close while a read waits for its retry", { 1 }, 0, true, Event::close },
        { "a restore while a read waits for its retry", { 1 }, 0, true, Event::restore },
        { "a restore", { 1, 2 }, 0, false, Event::restore },
        { "a store", { 1 }, 0, false, Event::store },
        { "an edit", { 1 }, 0, false, Event::edit },
        { "an edit while a read waits for its retry", { 1 }, 0, true, Event::edit },
        { "an edit and a press while a read waits for its retry", { 1 }, 0, true, Event::editThenPress },
        { "an edit and a press", { 1 }, 0, false, Event::editThenPress },
        { "an edit still queued and a press", { 1 }, 0, false, Event::queuedEditThenPress },
        { "a reply cut short", { 1, 2 }, 0, false, Event::replyCutShort },
        { "a reply lost", { 1, 2 }, 0, false, Event::replyLost },
        { "a cell that never answers", { 1 }, 0, false, Event::cellNeverAnswers },
        { "the crossing edit refused", { 1 }, 0, false, Event::none, refused, true },
        { "the crossing edit taken, then the cable pulled", { 1 }, 0, false, Event::none, takenThenUnplugged, true },
        { "the cable pulled as the crossing edit arrives", { 1 }, 0, false, Event::none, unpluggedBefore, true },
        { "the repair refused", { 1 }, 0, false, Event::none, refused },
        { "the repair taken, then the cable pulled", { 1 }, 0, false, Event::none, takenThenUnplugged },
        { "the cable pulled as the repair arrives", { 1 }, 0, false, Event::none, unpluggedBefore },
        { "the repair taken, then the cable pulled, and a close", { 1 }, 0, false, Event::close, takenThenUnplugged },
    };

    for (const auto& s : scenarios)
    {
        // The points are those of a run with the event after everything: each message the program takes then.
        const auto points = runOnce (s, -1);

        if (s.event == Event::none)
            continue;

        EXPECT_GT (points, 2) << s.what;

        for (int point = 0; point <= points; ++point)
            runOnce (s, point);
    }
}

TEST_F (ClassicCrossingCheck, ARestoreThatBeginsWhileARepairWaitsForThePedalsWordWritesNothingButItsOwnRecords)
{
    Run run;
    ASSERT_TRUE (begin (run));
    play (run, { "an edit crossing a press", { 1 }, 0, false, Event::none });

    // The check has found cell 1 holding cell 0's edit and asks the pedal whether it is on cell 1, to write it back.
    const auto confirmation = "F0 52 00 65 33 F7";

    for (int i = 0; i < 20 && ! received (*pedal).contains (confirmation); ++i)
        deliver (run, 1);

    ASSERT_TRUE (received (*pedal).contains (confirmation));
    ASSERT_EQ (pedal->getCellPatch (1), run.allowed[0].back()) << "the edit of cell 0 did not cross";

    auto& d = *run.device;
    d.setRestoring (true);
    d.beginBackupRestore();
    pedal->clearLog();

    // The pedal's word comes while the restore runs: the restore writes every cell it restores itself, and a repair
    // sent now would land wherever the restore has taken the pedal.
    deliver (run, -1);
    d.setRestoring (false);
    d.endBackupRestore();
    ASSERT_TRUE (pedal->waitUntilIdle (2000));

    for (const auto& message : received (*pedal))
        EXPECT_FALSE (message.startsWith ("F0 52 00 65 28")) << "a patch was written: " << message;

    // Nobody set cell 1 right, and the guitarist learns of it.
    EXPECT_TRUE (d.getCellsThatTookCrossedEdits().contains (1) || d.getCellsNamedInDoubt().contains (1));
}

TEST_F (ClassicCrossingCheck, TheCellsARestoreNamesShowWhatThePedalHoldsThoughTheChecksReadsOfThemWentUnanswered)
{
    Run run;
    ASSERT_TRUE (begin (run));
    play (run, { "an edit crossing a press", { 1 }, 0, false, Event::none });

    // The check's reads of the cell left and the cell reached are lost on their way.
    pedal->dropNextReplies (2);
    deliverUntilOn (run, 1);
    ASSERT_TRUE (run.device->isCrossingCheckRunning());

    // A restore begins; its first record crosses a press into cell 1, and it names the cells it then reads again as
    // showing what the pedal holds.
    pedal->pressBeforePatchWrite (1, 0);
    restore (run);
    ASSERT_EQ (run.restoreNamed, juce::Array<int> ({ 0, 1 }));
    deliver (run, -1);

    for (auto cell : run.restoreNamed)
        EXPECT_EQ (cellBytes (*run.device, cell), pedal->getCellPatch (cell))
            << "the program's copy of cell " << cell << " is not what the pedal gave back for it";
}

TEST_F (ClassicCrossingCheck, ACellInDoubtAsASwapBeginsIsNotSaidToHaveMissedItsReadForAnExchangeThatNeverHappened)
{
    Run run;
    ASSERT_TRUE (begin (run));
    play (run, { "an edit crossing a press", { 1 }, 0, false, Event::none });

    // The check's reads of the cell left and the cell reached are lost on their way.
    pedal->dropNextReplies (2);
    deliverUntilOn (run, 1);
    ASSERT_TRUE (run.device->isCrossingCheckRunning());

    // A swap of two cells begins and ends without having written anything, as one whose first write the pedal
    // refused: the check's cells are told of all the same, and of the swap only what is true.
    auto& d = *run.device;
    d.beginExchange();
    d.endExchange();
    deliver (run, -1);

    ASSERT_FALSE (d.getCellsNamedInDoubt().isEmpty());
    const auto account = d.getCrossingCheckAccount().joinIntoString ("\n");
    EXPECT_FALSE (account.contains ("exchanged")) << account;
    EXPECT_TRUE (account.contains ("swap")) << account;
}

TEST_F (ClassicCrossingCheck, ACellWhoseOwnEditTheRepairCouldNotWriteBackIsNamedAsHavingLostItNotAsHoldingAnother)
{
    Run run;
    ASSERT_TRUE (begin (run));

    // Cell 0's edit crosses a press into cell 1, and the guitarist presses back to cell 0 before the program hears.
    play (run, { "an edit crossing a press, and a press back", { 1, 0 }, 0, false, Event::none });
    ASSERT_EQ (pedal->getCellPatch (1), run.allowed[0].back()) << "the edit of cell 0 did not cross";

    // The check writes the edit back into cell 0 once the pedal is there; a further press takes that write to cell 2,
    // which the check then sets right.
    pedal->pressBeforePatchWrite (2, 0);
    settle (run, {});
    ASSERT_TRUE (run.device->checkWrites.contains (2)) << "the repair did not cross";

    auto& d = *run.device;
    expectRule (run, "a repair of an edit crossing a press");
    EXPECT_TRUE (d.getCellsThatLostEdits().contains (0));
    EXPECT_FALSE (d.getCellsThatTookCrossedEdits().contains (0));

    for (const auto& text : d.getCrossingCheckAccount())
        EXPECT_FALSE (text.contains ("patch " + d.getCellNumberText (-1))) << "a cell of no number is named: " << text;
}

} // namespace
