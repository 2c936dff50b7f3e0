// A swap of two cells on a classic pedal whose cable is cut, or whose pedal refuses a write, at each of the swap's
// writes in turn and at the writes that put a patch back, with a device manager that closes a device as soon as it
// reports its connection lost, as the program's does, and with the device closed under the running swap. Once it has
// settled, every patch the pedal held before is on the pedal, in the program's copy while the pedal is there, or in a
// file the account names; and every sentence of the account is true of the pedal's own memory.

#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/core/KivPatchExchange.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivPresetInfo.h"
#include "tests/devices/ClassicPedalFixture.h"
#include "tests/support/JobStopWatch.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{

using R1ad = test::ClassicTestDevice<dori::DoriR1ad>;
using Fault = dori::VirtualPedal::WriteFault;

class ClassicSwapCut : public test::ClassicPedalFixture
{
protected:
    static constexpr int cellA = 2; // current: its patch goes to cell B, B's comes here
    static constexpr int cellB = 5;

    struct Row
    {
        const char* what;
        int refusedAt; // a patch write refused before the cut (-1: none)
        int cutAt;     // the write that meets the cut: 0 Beta into A, 1 Alpha into B, 2 Alpha back into A
        Fault cut;     // none: no cut, the device is closed under the swap with the pedal there
        bool closed;   // the device is closed under the swap once its pair carries nothing, or the pedal took a write
        bool insert;   // through insertCellToCurrentCellPos, which on these pedals is the same exchange
        int pressAt = -1; // the guitarist switches to pressTo just before this write arrives (-1: no press)
        int pressTo = 7;
    };

    /** What the device was when the account came. */
    struct Account
    {
        juce::StringArray lines;
        bool deviceOpen = false;
        int connectionLostCalls = 0;
        std::map<int, juce::MemoryBlock> copies; // the program's copies of the swapped cells then
    };

    void SetUp() override
    {
        ClassicPedalFixture::SetUp();
        dori::KivPatchExchange::setMessageSeam (
            [this] (const juce::String& text)
            {
                Account told;
                told.lines = juce::StringArray::fromLines (text);
                told.deviceOpen = current != nullptr && current->isDeviceOpen();
                told.connectionLostCalls = manager->connectionLostCalls;

                if (current != nullptr)
                    for (int cell = 0; cell < current->getCellCount(); ++cell)
                        told.copies[cell] = cellBytes (*current, cell);

                accounts.push_back (told);
            });
    }

    void TearDown() override
    {
        dori::KivPatchExchange::setMessageSeam ({});
        current.reset();
        ClassicPedalFixture::TearDown();
    }

    static std::shared_ptr<dori::KivRawPresetData> dataOf (const juce::MemoryBlock& bytes)
    {
        return std::make_shared<dori::KivRawPresetData> (static_cast<const juce::uint8*> (bytes.getData()),
                                                         (int)bytes.getSize());
    }

    int cellOf (const std::string& text) const
    {
        for (int cell = 0; cell < current->getCellCount(); ++cell)
            if (current->getCellNumberText (cell) == juce::String (text))
                return cell;

        ADD_FAILURE() << "no cell " << text;
        return -1;
    }

    /** The patch a rescue file holds, read straight from its container: the program's reader checks a patch against
        the open pedal, which may be gone by now. Its device type is the model's, whether the pedal was there or not.
    */
    static juce::MemoryBlock fileHolds (const std::string& path)
    {
        juce::FileInputStream in (juce::File{ juce::String (path) });

        if (! in.openedOk())
        {
            ADD_FAILURE() << "no file " << path;
            return {};
        }

        EXPECT_EQ (in.readInt(), dori::DoriR1ad::sysExId) << path;
        juce::MemoryBlock archive;
        in.readIntoMemoryBlock (archive);
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
        const auto xml = entry != nullptr ? juce::parseXML (entry->readEntireStreamAsString()) : nullptr;
        std::vector<juce::MemoryBlock> patches;

        if (xml != nullptr)
        {
            for (auto* element : xml->getChildWithTagNameIterator ("patch"))
            {
                dori::KivPresetInfo record;
                EXPECT_TRUE (record.readFromXml (*element).wasOk()) << path;
                patches.push_back (bytesOf (record.getRawData()));
            }
        }

        if (patches.size() != 1)
        {
            ADD_FAILURE() << path << " holds " << patches.size() << " patches";
            return {};
        }

        return patches.front();
    }

    /** Readies a pedal of its own for the row's swap; false when the pedal could not be opened. */
    bool prepare (const Row& row)
    {
        accounts.clear();
        current = openIdentified<dori::DoriR1ad> ("R1ad", "1.30");

        if (current == nullptr)
            return false;

        auto& d = *current;
        manager->closesLostDevice = true;
        manager->connectionLostCalls = 0;

        for (int cell = 0; cell < d.getCellCount(); ++cell)
            storeCell (d, cell, dataOf (pedal->getCellPatch (cell)));

        storeCell (d, cellA, makePatch (d, "Alpha", { { grit, 1, { 10, 20 } } }));
        storeCell (d, cellB, makePatch (d, "Beta", { { echo, 1, { 900, 30 } } }));
        EXPECT_TRUE (pedal->setCellPatch (cellA, cellBytes (d, cellA)));
        EXPECT_TRUE (pedal->setCellPatch (cellB, cellBytes (d, cellB)));
        EXPECT_TRUE (pedal->sendFootswitchProgramChange (cellA));
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return d.getCurrentCell() == cellA; }, 2000));
        EXPECT_TRUE (pedal->waitUntilIdle (2000));

        // As after an opening's reading: the queue, the poll and the silence check run.
        d.startDeviceTimer();

        before.clear();

        for (int cell = 0; cell < d.getCellCount(); ++cell)
            before.push_back (pedal->getCellPatch (cell));

        pedal->setPatchWriteFault (Fault::none, 0);

        if (row.refusedAt >= 0)
            pedal->addPatchWriteFault (Fault::refused, row.refusedAt);

        // A pedal that stops answering once it took a write keeps the swap waiting on it until the test has closed the
        // device, however late a loaded machine lets the message thread see the write: then it answers again.
        pedal->addPatchWriteFault (row.cut, row.cutAt, row.cut == Fault::takenThenRepliesLost ? 1000 : 0);

        if (row.pressAt >= 0)
            pedal->pressBeforePatchWrite (row.pressTo, row.pressAt);

        return true;
    }

    /** Starts the swap of a pedal made ready. */
    void launch (const Row& row)
    {
        auto& d = *current;

        if (row.insert)
            d.insertCellToCurrentCellPos (cellB);
        else
            d.swapPatches (cellB);

        EXPECT_TRUE (d.isExchanging());
    }

    /** Starts the row's swap on a pedal of its own; false when the pedal could not be opened. */
    bool start (const Row& row)
    {
        if (! prepare (row))
            return false;

        launch (row);
        return true;
    }

    /** Runs the row on a pedal of its own; true once the swap has ended. */
    bool run (const Row& row)
    {
        if (! start (row))
            return false;

        auto& d = *current;

        return test::pumpMessagesUntil (
            [&]
            {
                // As the scan closes the device when its ports go, or the guitarist opens another pedal.
                const bool cut = ! pedal->getPorts()->isConnected();
                const bool written = pedal->getCellPatch (cellA) != before[cellA];

                if (row.closed && d.isDeviceOpen() && (cut || (row.cut == Fault::takenThenRepliesLost && written)))
                {
                    manager->closeDevice();
                    pedal->dropNextReplies (0);
                }

                return ! d.isExchanging() && findAlert ("Exchanging") == nullptr;
            },
            30000);
    }

    /** Once the swap has ended: the device's own checks find a pedal that is gone (here at once, as they would five
        seconds on), and then every patch of before is somewhere the guitarist can find it, and the account is true.
    */
    void settleAndCheck (const Row& row, bool pedalSilent = false)
    {
        auto& d = *current;
        test::pumpMessages (100);
        EXPECT_FALSE (d.isRunningJob());
        EXPECT_FALSE (d.isBusy());

        const bool pedalThere = pedal->getPorts()->isConnected() && ! pedalSilent;

        if (! pedalThere)
            manager->closeDevice();
        else
            EXPECT_TRUE (pedal->waitUntilIdle (5000));

        // The account is posted to the message thread as the swap ends; on a loaded machine it may come a while after.
        test::pumpMessagesUntil ([this] { return ! accounts.empty(); }, 5000);
        test::pumpMessages (100);
        const bool open = d.isDeviceOpen();
        EXPECT_EQ (open, pedalThere && ! row.closed);

        ASSERT_EQ (accounts.size(), 1u) << "the guitarist is told once that the swap stopped";
        const auto& told = accounts.front();

        // The account is the swap's: the device was not closed for a lost connection before it.
        if (! row.closed)
        {
            EXPECT_TRUE (told.deviceOpen);
            EXPECT_EQ (told.connectionLostCalls, 0);
        }

        const auto pedalHolds = [this] (int cell) { return pedal->getCellPatch (cell); };
        const auto onPedal = [&] (const juce::MemoryBlock& patch)
        {
            for (int cell = 0; cell < (int)before.size(); ++cell)
                if (pedalHolds (cell) == patch)
                    return true;

            return false;
        };

        std::map<int, juce::MemoryBlock> files; // whose patch each named file holds
        std::vector<int> keptInProgram;

        const std::regex head ("Unable to exchange the patches of cells (\\S+) and (\\S+): [^.]+\\.");
        const std::regex nowHolds ("Cell (\\S+) now holds the patch of cell (\\S+)\\.");
        const std::regex mayHold ("Cell (\\S+) may hold (.+)\\.");
        const std::regex asked ("What cell (\\S+) holds is not known: it shows what the pedal gives back for it\\.");
        const std::regex gone ("The patch of cell (\\S+) (is no longer|may no longer be) on the pedal(: the editor "
                               "keeps it in cell (\\S+), not stored\\. Save it to a file, or write it there again, "
                               "before another patch is selected there)?\\.");
        const std::regex inFile ("A copy of the patch of cell (\\S+) is in the file \"(.+)\"\\.");
        const std::regex both ("Both cells keep their own patches\\.");

        for (int i = 0; i < told.lines.size(); ++i)
        {
            const auto line = told.lines[i].toStdString();
            std::smatch m;
            SCOPED_TRACE (line);

            if (i == 0)
            {
                EXPECT_TRUE (std::regex_match (line, m, head));
            }
            else if (std::regex_match (line, m, nowHolds))
            {
                EXPECT_EQ (pedalHolds (cellOf (m[1])), before[(size_t)cellOf (m[2])]);
            }
            else if (std::regex_match (line, m, mayHold))
            {
                const auto cell = cellOf (m[1]);
                bool oneOfThem = false;
                std::string rest = m[2];
                const std::regex choice ("(its own patch|the patch of cell (\\S+))( or |$)");

                for (std::sregex_iterator it (rest.begin(), rest.end(), choice), end; it != end; ++it)
                {
                    const auto whose = (*it)[2].matched ? cellOf ((*it)[2]) : cell;
                    oneOfThem = oneOfThem || pedalHolds (cell) == before[(size_t)whose];
                }

                EXPECT_TRUE (oneOfThem);
            }
            else if (std::regex_match (line, m, asked))
            {
                // Asked of a pedal that is there: the program's copy becomes what it gives back.
                ASSERT_TRUE (open);
                EXPECT_EQ (cellBytes (d, cellOf (m[1])), pedalHolds (cellOf (m[1])));
            }
            else if (std::regex_match (line, m, gone))
            {
                const auto cell = cellOf (m[1]);

                if (m[2] == "is no longer")
                    EXPECT_FALSE (onPedal (before[(size_t)cell]));

                // Said only of a program that still has a pedal there, and true then.
                if (m[3].matched)
                {
                    EXPECT_EQ (cellOf (m[4]), cell);
                    EXPECT_TRUE (told.deviceOpen && pedalThere);
                    EXPECT_EQ (told.copies.at (cell), before[(size_t)cell]);
                    keptInProgram.push_back (cell);
                }
            }
            else if (std::regex_match (line, m, inFile))
            {
                const auto cell = cellOf (m[1]);
                files[cell] = fileHolds (m[2]);
                EXPECT_EQ (files[cell], before[(size_t)cell]) << "the file holds the patch it names";
            }
            else if (std::regex_match (line, m, both))
            {
                EXPECT_EQ (pedalHolds (cellA), before[cellA]);
                EXPECT_EQ (pedalHolds (cellB), before[cellB]);
            }
            else
            {
                ADD_FAILURE() << "a sentence the check does not know";
            }
        }

        // Every patch the pedal held before is somewhere the guitarist can find it.
        for (int cell = 0; cell < (int)before.size(); ++cell)
        {
            const auto& patch = before[(size_t)cell];
            bool inProgram = false;

            for (int other = 0; open && other < (int)before.size(); ++other)
                inProgram = inProgram || cellBytes (d, other) == patch;

            const auto file = files.find (cell);
            EXPECT_TRUE (onPedal (patch) || inProgram || (file != files.end() && file->second == patch))
                << "the patch of cell " << cell << " is lost";
        }

        // With the pedal there, the program shows what it holds, except a patch it keeps off the pedal, as it said.
        for (int cell = 0; open && cell < (int)before.size(); ++cell)
            if (std::find (keptInProgram.begin(), keptInProgram.end(), cell) == keptInProgram.end())
                EXPECT_EQ (cellBytes (d, cell), pedalHolds (cell)) << "the program's copy of cell " << cell;
    }

    std::shared_ptr<R1ad> current;
    std::vector<juce::MemoryBlock> before;
    std::vector<Account> accounts;
};

TEST_F (ClassicSwapCut, ASwapCutAtAnyWriteLosesNoPatchAndItsAccountIsTrueOfThePedal)
{
    const Row rows[] = {
        { "the first write refused", -1, 0, Fault::refused, false, false },
        { "the first write taken, then the cable pulled", -1, 0, Fault::takenThenUnplugged, false, false },
        { "the cable pulled as the first write arrives", -1, 0, Fault::unpluggedBefore, false, true },
        { "the second write refused", -1, 1, Fault::refused, false, true },
        { "the second write taken, then the cable pulled", -1, 1, Fault::takenThenUnplugged, false, true },
        { "the cable pulled as the second write arrives", -1, 1, Fault::unpluggedBefore, false, false },
        { "the second write refused, and the first put back refused too", 1, 2, Fault::refused, false, false },
        { "the second write refused, the first put back, then the cable pulled", 1, 2, Fault::takenThenUnplugged, false,
          true },
        { "the second write refused, the cable pulled as the first is put back", 1, 2, Fault::unpluggedBefore, false,
          false },
        { "the first write taken, the cable pulled, the device closed under the swap", -1, 0, Fault::takenThenUnplugged,
          true, false },
        { "the cable pulled as the second write arrives, the device closed under the swap", -1, 1,
          Fault::unpluggedBefore, true, true },
        { "the first put back taken, the cable pulled, the device closed under the swap", 1, 2,
          Fault::takenThenUnplugged, true, false },
        { "the device closed under the swap, the pedal still there, once it took the first write", -1, 0,
          Fault::takenThenRepliesLost, true, true },
        { "a switch to another cell as the first write arrives, taken there, then the cable pulled", -1, 0,
          Fault::takenThenUnplugged, false, false, 0 },
        { "a switch back to the first cell as the second write arrives, taken there, then the cable pulled", -1, 1,
          Fault::takenThenUnplugged, false, true, 1, cellA },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto started = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (run (row)) << "the swap ends";
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 20000u);
        settleAndCheck (row);

        current.reset();
        takeFreshPedal();
    }
}

TEST_F (ClassicSwapCut, ASwapAskedToStopAtAnyOfItsWaitsEndsAtOnceWithoutHoldingTheWindowAndItsAccountIsTrue)
{
    // The swap has no cancel button: a quit or the closing of the device stops it.
    const auto rows = test::everyStopRow ({ 0, 2, 3, 5, 8 }, { test::JobStop::quit, test::JobStop::close });

    test::JobStopWatch::Tally tally;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("a " + test::describe (row.turn) + " pedal from message " + std::to_string (row.atMessage) +
                      ", stopped by a " + test::describe (row.stop));

        test::measureUpToThreeTimes (
            [&] (test::TimingTry& timing)
            {
                const Row swap{ "asked to stop", -1, -1, Fault::none, row.stop == test::JobStop::close, false };
                ASSERT_TRUE (prepare (swap));

                // The pedal turns as the swap's message reaches it, on its own thread: a message thread that a loaded
                // machine keeps waiting would look too late, once the swap had ended, and stop nothing.
                auto* turning = pedal;
                pedal->turnBeforeRequest (row.atMessage,
                                          [turning, turn = row.turn]
                                          {
                                              test::turnPedal (*turning, turn, 700);

                                              // As the pedal of the report: late, and losing the selections it is sent.
                                              if (turn == test::PedalTurn::slow)
                                                  turning->setLosesProgramChanges (true);
                                          });

                // From the swap's start: the pedal's and the device's making is the test's own work on the message
                // thread.
                test::JobStopWatch watch;
                launch (swap);
                auto& d = *current;

                // The stop comes while the swap waits on the pedal that turned.
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return pedal->hasTurned(); }, 10000))
                    << "the swap ended before its message " << row.atMessage;
                test::pumpMessages (150);
                const auto ended = watch.stopAndWait (
                    row.stop, "Exchanging", [this] { manager->closeDevice(); },
                    [&] { return ! d.isExchanging() && findAlert ("Exchanging") == nullptr; });

                watch.finish (tally, timing);
                timing.measured ("the swap took to stop", watch.getStopTime(), 1000);
                ASSERT_TRUE (ended) << "the swap ends";

                settleAndCheck (swap, row.turn == test::PedalTurn::silent);
                current.reset();
                takeFreshPedal();
            });
    }

    std::cout << tally.text() << "\n";
}

} // namespace
