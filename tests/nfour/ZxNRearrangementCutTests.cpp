// A swap or a move of n/FOUR cells cut at each of its writes in turn, with a device manager that closes a device
// whose connection is lost, as the program's does: the pedal refuses the write, takes it and is unplugged before its
// answer leaves, or is unplugged as it arrives; a write that puts a patch back cut too, an answer lost with the
// job's check whether the pedal still listens, and moves whose device is closed while they run, once the pedal is
// unplugged or while it still answers. Once all has settled, every patch the pedal held before is on the pedal, in
// the program's copy while the device is open, or in a file the account names and holds; every sentence of the
// account is true of the pedal's memory; and a pedal still plugged in is held no more.

#include "tests/nfour/ZxNDeviceFixture.h"
#include "tests/support/JobStopWatch.h"
#include "tests/support/NFourFarewell.h"

#include <iostream>
#include <map>
#include <regex>
#include <set>

namespace test
{
namespace
{

enum class Cut
{
    refused,
    takenThenUnplugged,
    unpluggedBefore,
    answerLost,
    none ///< nothing is cut: the pedal answers every request a little late
};

enum class Close
{
    never,
    onceUnplugged,         ///< the manager closes the device under the running job once the pedal is unplugged
    onceTheCutWriteIsDone, ///< ... once the pedal has done the cut write, and it goes on answering
};

struct CutRow
{
    const char* name;
    bool swap; ///< cell 12 (current) swapped with 20; else cell 10 moved to 12, 10 and 11 one place on
    int write; ///< the job's write that is cut, 0 for the first
    Cut cut;
    bool undoCut = false;         ///< the write after it, the first that puts a patch back, is taken, then unplugged
    bool checkAnswerLost = false; ///< the job's question whether the pedal still listens loses its answer too
    Close close = Close::never;
    bool stopped = false; ///< nothing is cut: the pedal turns as below, then the job is asked to stop
    PedalTurn turn = PedalTurn::silent;
    int atMessage = 0; ///< the pedal turns once it has received this many messages of the job
    JobStop stop = JobStop::quit;
};

void PrintTo (const CutRow& row, std::ostream* out)
{
    *out << row.name;
}

class ZxNRearrangementCut
    : public ZxNRearrangement
    , public ::testing::WithParamInterface<CutRow>
{
protected:
    std::vector<int> touched() const
    {
        return GetParam().swap ? std::vector<int>{ 12, 20 } : std::vector<int>{ 10, 11, 12 };
    }

    static int cellOf (const std::string& number) { return std::stoi (number) - 1; }

    juce::String patchOf (const std::string& number) const { return "P" + juce::String (cellOf (number)); }

    bool onPedal (const juce::String& patch) const
    {
        for (int cell = 0; cell < (int)before.size(); ++cell)
            if (pedalHolds (cell) == patch)
                return true;

        return false;
    }

    void arm (const CutRow& row)
    {
        switch (row.cut)
        {
            case Cut::refused:
                pedal->setAcknowledgementFault (0x45, 3, 1, row.write);
                break;
            case Cut::takenThenUnplugged:
                pedal->setUnpluggedAfter (0x45, row.write);
                break;
            case Cut::unpluggedBefore:
                pedal->setSilentFrom (0x45, row.write);
                break;
            case Cut::answerLost:
                pedal->loseAcknowledgements (0x45, 1, row.write);
                break;
            case Cut::none:
                pedal->setReplyLatency (50);
                break;
        }

        if (row.undoCut)
            pedal->setUnpluggedAfter (0x45, row.write + 1);

        if (row.checkAnswerLost)
            pedal->loseAcknowledgements (0x64, 1);
    }

    /** Runs the row's job until its account has come and, for a pedal unplugged, until the manager has closed the
        device; every wait is bounded.
    */
    void runUntilSettled (const CutRow& row, TimingTry& timing)
    {
        manager->closesLostDevice = true;
        device->setReplyWait (300);
        device->setKeepaliveSilence (200);

        // Files of earlier runs would give the rescue files other names; the names come from the account anyway.
        for (auto cell : touched())
            keptFileOf (cell);

        if (row.stopped)
        {
            runUntilStopped (row, timing);
            return;
        }

        arm (row);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        bool closed = false;

        const auto closeUnderTheJob = [&]
        {
            if (closed || row.close == Close::never)
                return;

            // The cell of the cut write: a move writes 10, 11, 12 in turn, a swap 12, then 20.
            const auto cell = row.swap ? (row.write == 0 ? 12 : 20) : 10 + row.write;
            const bool due = row.close == Close::onceUnplugged ? ! pedal->getPorts()->isConnected()
                                                               : pedal->getCellPatch (cell) != before[(size_t)cell];

            if (due)
            {
                manager->closeDevice();
                closed = true;
            }
        };

        if (row.swap)
            device->swapPatches (20);
        else
            device->insertCellToCurrentCellPos (10);

        test::pumpMessagesUntil (
            [&]
            {
                closeUnderTheJob();
                return false;
            },
            100);

        EXPECT_TRUE (test::pumpMessagesUntil (
            [&]
            {
                closeUnderTheJob();
                return ! isMoving();
            },
            20000));

        settle();
        timing.measured ("the job took to settle", juce::Time::getMillisecondCounterHiRes() - started, 12000.0);

        if (! pedal->getPorts()->isConnected())
        {
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! device->isDeviceOpen(); }, 5000))
                << "the device of an unplugged pedal is closed once the job is over";
        }
    }

    /** Runs the row's job until the pedal has received the row's messages, turns the pedal, asks the job to stop
        while it waits on it and waits until it has ended: the message thread is never held, no thread is killed.
    */
    void runUntilStopped (const CutRow& row, TimingTry& timing)
    {
        JobStopWatch watch;
        turnPedalAtMessage (*pedal, row.turn, row.atMessage, 200);

        if (row.swap)
            device->swapPatches (20);
        else
            device->insertCellToCurrentCellPos (10);

        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->hasTurned(); }, 10000))
            << "the job ended before its message " << row.atMessage;

        test::pumpMessages (100);
        int receivedAtTheClose = -1;
        EXPECT_TRUE (watch.stopAndWait (
            row.stop, "Moving patch...",
            [&]
            {
                receivedAtTheClose = pedal->getNumReceived();
                manager->closeDevice();
            },
            [] { return ! isMoving(); }))
            << "the job ends";
        watch.finish (tally(), timing);
        settle();

        if (! pedal->getPorts()->isConnected() || row.turn == PedalTurn::silent)
        {
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! device->isDeviceOpen(); }, 5000))
                << "the device of a pedal gone is closed once the job is over";
        }

        // A pedal that fell silent still acts on what it receives: the close lets go of its holds all the same, and
        // the job says nothing more to it.
        if (row.stop == JobStop::close && pedal->getPorts()->isConnected())
        {
            test::pumpMessages (300);
            ASSERT_TRUE (pedal->waitUntilIdle (3000));
            EXPECT_FALSE (pedal->isMemoryHeld()) << "closed, the pedal is still under the memory hold";
            EXPECT_FALSE (pedal->isHoldMode()) << "closed, the pedal is still under the editor hold";
            const auto others = sentAfterTheCloseBesidesTheFarewell (pedal->getReceivedMessages(), receivedAtTheClose);
            EXPECT_TRUE (others.empty()) << "sent after the close:\n" << describeMessages (others);
        }
    }

    /** The figures of every stopped row of the run. */
    static JobStopWatch::Tally& tally()
    {
        static JobStopWatch::Tally figures;
        return figures;
    }

    static void TearDownTestSuite()
    {
        if (tally().rows > 0)
            std::cout << tally().text() << "\n";
    }

    /** Each sentence of the account checked against the pedal's memory; the patches of the files it names. */
    std::map<juce::String, juce::String> checkAccount (const juce::String& account, std::set<int>& uncertain,
                                                       std::set<int>& keptByProgram)
    {
        std::map<juce::String, juce::String> files; // whose patch -> the file named for it
        auto lines = juce::StringArray::fromLines (account);
        EXPECT_TRUE (lines[0].startsWith ("Unable to exchange the patches: ") ||
                     lines[0].startsWith ("Moving the patch stopped at cell "))
            << lines[0];
        lines.remove (0);
        EXPECT_FALSE (lines.isEmpty());

        const std::regex nowHolds (R"(Cell (\d{3}) now holds the patch of cell (\d{3})\.)");
        const std::regex mayHold (R"(Cell (\d{3}) may hold (.+): the pedal did not answer\.)");
        const std::regex gaveBack (R"(Cell (\d{3}) holds the patch the pedal gave back for it\.)");
        const std::regex notKnown (R"(What cell (\d{3}) holds is not known: the pedal did not answer\.)");
        const std::regex offPedal (R"(The patch of cell (\d{3}) (is no longer|may no longer be) on the pedal(.*))");
        const std::regex keeps (
            R"(: the program keeps it in cell (\d{3}), not stored\. Save it to a file, or store it, )"
            R"(before another patch is selected there\.)");
        const std::regex copy (R"re(A copy of the patch of cell (\d{3}) is in the file "(.+)"\.)re");
        const std::regex noFile (R"(The patch of cell (\d{3}) could not be written to a file\.)");

        for (const auto& line : lines)
        {
            const auto text = line.toStdString();
            std::smatch m;

            if (line == "Every cell holds its own patch as before.")
            {
                for (auto cell : touched())
                    EXPECT_EQ (pedalHolds (cell), "P" + juce::String (cell)) << line;
            }
            else if (std::regex_match (text, m, nowHolds))
            {
                EXPECT_EQ (pedalHolds (cellOf (m[1])), patchOf (m[2])) << line;
            }
            else if (std::regex_match (text, m, mayHold))
            {
                const auto cell = cellOf (m[1]);
                uncertain.insert (cell);
                juce::StringArray options;
                const auto choices = juce::String (m[2].str()).replace (" or ", "|");

                for (const auto& choice : juce::StringArray::fromTokens (choices, "|", {}))
                {
                    std::smatch c;
                    const auto choiceText = choice.toStdString();

                    if (choice == "its own patch")
                        options.add ("P" + juce::String (cell));
                    else if (std::regex_match (choiceText, c, std::regex (R"(the patch of cell (\d{3}))")))
                        options.add (patchOf (c[1]));
                    else
                        ADD_FAILURE() << "a patch the check does not know: " << choice;
                }

                EXPECT_GE (options.size(), 2) << line;
                EXPECT_TRUE (options.contains (pedalHolds (cell))) << line << " (it holds " << pedalHolds (cell) << ")";
            }
            else if (std::regex_match (text, m, gaveBack))
            {
                if (device->isDeviceOpen())
                {
                    EXPECT_EQ (programShows (cellOf (m[1])), pedalHolds (cellOf (m[1]))) << line;
                }
            }
            else if (std::regex_match (text, m, notKnown))
            {
                uncertain.insert (cellOf (m[1]));
            }
            else if (std::regex_match (text, m, offPedal))
            {
                const auto patch = patchOf (m[1]);

                if (m[2] == "is no longer")
                {
                    EXPECT_FALSE (onPedal (patch)) << line;
                }

                const auto rest = m[3].str();
                std::smatch k;

                if (std::regex_match (rest, k, keeps))
                {
                    keptByProgram.insert (cellOf (k[1]));
                    EXPECT_TRUE (device->isDeviceOpen()) << line;
                    EXPECT_EQ (programShows (cellOf (k[1])), patch) << line;
                }
                else
                {
                    EXPECT_EQ (rest, ".") << line;
                }
            }
            else if (std::regex_match (text, m, copy))
            {
                const juce::File file (juce::String (m[2].str()));
                EXPECT_EQ (fileHolds (file), patchOf (m[1])) << line;
                files[patchOf (m[1])] = file.getFullPathName();
            }
            else if (std::regex_match (text, m, noFile))
            {
                ADD_FAILURE() << "a patch taken off the pedal is kept in no file: " << line;
            }
            else
            {
                ADD_FAILURE() << "a sentence the check does not know: " << line;
            }
        }

        return files;
    }
};

TEST_P (ZxNRearrangementCut, EveryPatchStaysOnThePedalInTheProgramOrInAFileTheTrueAccountNames)
{
    const auto& row = GetParam();

    measureUpToThreeTimes (
        [this] { startAfresh(); },
        [&] (TimingTry& timing)
        {
            ASSERT_NO_FATAL_FAILURE (runUntilSettled (row, timing));

            // A job nothing cut may have gone through before the device was closed under it: it then gives no account.
            ASSERT_EQ (messages.size(), row.cut == Cut::none && messages.isEmpty() ? 0 : 1)
                << messages.joinIntoString ("\n---\n");
            SCOPED_TRACE (messages.joinIntoString ("\n"));

            std::set<int> uncertain, keptByProgram;
            const auto files = messages.isEmpty() ? std::map<juce::String, juce::String>()
                                                  : checkAccount (messages[0], uncertain, keptByProgram);

            for (auto cell : touched())
            {
                const auto patch = "P" + juce::String (cell);
                bool inProgram = false;

                if (device->isDeviceOpen())
                    for (auto other : touched())
                        inProgram = inProgram || programShows (other) == patch;

                EXPECT_TRUE (onPedal (patch) || inProgram || files.count (patch) != 0) << patch << " is nowhere";

                // The program shows what the pedal holds, but where the account says it keeps another patch or does not
                // know what the pedal holds.
                if (device->isDeviceOpen() && keptByProgram.count (cell) == 0 && uncertain.count (cell) == 0)
                {
                    EXPECT_EQ (programShows (cell), pedalHolds (cell)) << "cell " << cell;
                }
            }

            // A pedal still plugged in is let go of its holds, also by a device closed under the job.
            if (pedal->getPorts()->isConnected() && ! (row.stopped && row.turn == PedalTurn::silent))
            {
                EXPECT_FALSE (pedal->isMemoryHeld());
                EXPECT_FALSE (pedal->isHoldMode());
            }

            for (const auto& [patch, file] : files)
                juce::File (file).deleteFile();
        });
}

TEST_F (ZxNRearrangement, AMoveWhoseDeviceIsClosedAndLetGoUnderItStillAccountsForEveryPatchAndLetsTheDeviceGoLast)
{
    // The second write's answer is lost, and the port scan closes the device as the pedal does that write; nobody
    // but the move holds the device any more.
    device->setReplyWait (300);
    const auto keptTen = keptFileOf (10), keptEleven = keptFileOf (11);
    pedal->loseAcknowledgements (0x45, 1, 1);
    std::weak_ptr<dori::ZxNDevice> watched = device;
    device->insertCellToCurrentCellPos (10);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->getCellPatch (11) != before[11]; }, 5000));
    manager->closeDevice();
    device.reset();

    // The user still has the account, and the device goes once the job has given it, on the message thread.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! messages.isEmpty() && ! isMoving(); }, 10000));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return watched.expired(); }, 2000)) << "the job keeps its device";
    EXPECT_TRUE (messages[0].startsWith ("Moving the patch stopped at cell 012: ")) << messages[0];

    // Put back before the close, or kept in the files it names.
    if (! messages[0].endsWith ("Every cell holds its own patch as before."))
    {
        EXPECT_TRUE (messages[0].contains (keptTen.getFullPathName()) && keptTen.existsAsFile()) << messages[0];
        EXPECT_TRUE (messages[0].contains (keptEleven.getFullPathName()) && keptEleven.existsAsFile()) << messages[0];
    }
}

// clang-format off
const CutRow rows[] = {
    { "SwapFirstWriteRefused",                     true,  0, Cut::refused },
    { "SwapFirstWriteTakenThenUnplugged",          true,  0, Cut::takenThenUnplugged },
    { "SwapUnpluggedAsTheFirstWriteArrives",       true,  0, Cut::unpluggedBefore },
    { "SwapSecondWriteRefused",                    true,  1, Cut::refused },
    { "SwapSecondWriteTakenThenUnplugged",         true,  1, Cut::takenThenUnplugged },
    { "SwapUnpluggedAsTheSecondWriteArrives",      true,  1, Cut::unpluggedBefore },
    { "SwapSecondRefusedItsUndoTakenThenUnplugged", true, 1, Cut::refused, true },
    { "SwapFirstAnswerLostAndTheCheckAnswerLost",  true,  0, Cut::answerLost, false, true },
    { "MoveFirstWriteRefused",                     false, 0, Cut::refused },
    { "MoveFirstWriteTakenThenUnplugged",          false, 0, Cut::takenThenUnplugged },
    { "MoveUnpluggedAsTheFirstWriteArrives",       false, 0, Cut::unpluggedBefore },
    { "MoveSecondWriteRefused",                    false, 1, Cut::refused },
    { "MoveSecondWriteTakenThenUnplugged",         false, 1, Cut::takenThenUnplugged },
    { "MoveUnpluggedAsTheSecondWriteArrives",      false, 1, Cut::unpluggedBefore },
    { "MoveThirdWriteRefused",                     false, 2, Cut::refused },
    { "MoveThirdWriteTakenThenUnplugged",          false, 2, Cut::takenThenUnplugged },
    { "MoveUnpluggedAsTheThirdWriteArrives",       false, 2, Cut::unpluggedBefore },
    { "MoveThirdRefusedItsUndoTakenThenUnplugged", false, 2, Cut::refused, true },
    { "MoveSecondTakenThenUnpluggedClosedUnderIt", false, 1, Cut::takenThenUnplugged, false, false, Close::onceUnplugged },
    { "MoveUnpluggedAtTheSecondClosedUnderIt",     false, 1, Cut::unpluggedBefore, false, false, Close::onceUnplugged },
    { "MoveClosedUnderItBetweenTwoWrites",         false, 0, Cut::none, false, false, Close::onceTheCutWriteIsDone },
    { "MoveSecondAnswerLostClosedUnderIt",         false, 1, Cut::answerLost, false, false, Close::onceTheCutWriteIsDone },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (EachWrite, ZxNRearrangementCut, ::testing::ValuesIn (rows),
                          [] (const auto& param) { return std::string (param.param.name); });

/** The move asked to stop by a quit, and by the port scan's close of its device, while it waits on a pedal that fell
    silent, answers late or was unplugged, at each of its first waits. Its window has no cancel button.
*/
std::vector<CutRow> stopRows()
{
    static std::vector<std::string> names;
    std::vector<CutRow> made;

    for (const auto& row : everyStopRow ({ 0, 2, 4, 7 }, { JobStop::quit, JobStop::close }))
    {
        static const char* const turnNames[] = { "Silent", "Slow", "Unplugged" };
        names.push_back (std::string ("Move") + turnNames[(int)row.turn] + "FromMessage" +
                         std::to_string (row.atMessage) +
                         (row.stop == JobStop::quit ? "StoppedByAQuit" : "StoppedByAClose"));
        made.push_back (
            { nullptr, false, 0, Cut::none, false, false, Close::never, true, row.turn, row.atMessage, row.stop });
    }

    for (size_t i = 0; i < made.size(); ++i)
        made[i].name = names[i].c_str();

    return made;
}

INSTANTIATE_TEST_SUITE_P (EachWaitStopped, ZxNRearrangementCut, ::testing::ValuesIn (stopRows()),
                          [] (const auto& param) { return std::string (param.param.name); });

} // namespace
} // namespace test
