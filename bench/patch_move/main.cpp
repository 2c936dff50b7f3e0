// Moving a patch on a virtual V5i (firmware "3.00", 200 cells) in the program's main window, as dragging row 10
// onto row 110 does: with cell 10 current, the device's insertCellToCurrentCellPos (110) carries cell 10's patch
// to cell 110 and moves cells 11 to 110 one place down, writing 101 cells one by one behind its progress window,
// then selects cell 110.
//
// Timed from the call to the device reporting cell 110 as current (the move's end, its closing selection
// included), at the given reply latencies (2 ms unless told). The pedal answers each request after the latency,
// so the move costs at least its replies times the latency; what it costs beyond that, per written cell, is the
// program's own (the pedal's own handling and its thread's wake-ups included, which the pedal's log measures
// apart). Beside the whole, the stretch of the patch writes alone (the first write's arrival to the last one's
// reply), per write beyond the latency: the whole also holds the move's start, its closing selection and the
// view's reload. Each run then checks the pedal's own memory: the patch of cell 10 in cell 110, cells 11 to 110 one
// place down in 10 to 109, every other cell as it was.
//
//   corvane-bench-patch-move [-r runs] [-v] [latency-ms ...]   (default: 5 runs, latency 2 ms; -v prints the
//                                                              pedal's log of each run)
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.

#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"
#include "editor/wiring/KivWiring.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The X headers that the bench support brings define names the framework uses: every framework header first.
#include "bench/support/PedalWindowProgram.h"
#include "bench/support/WindowBench.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

using bench::median;
using bench::now;
using bench::runUntil;

constexpr int fromCell = 10;
constexpr int toCell = 110;
constexpr int writtenCells = toCell - fromCell + 1;

struct Run
{
    juce::String error;
    double milliseconds = 0;
    int requests = 0;
    int replies = 0;
    double programMilliseconds = 0;   // a reply left the pedal -> the next request arrived, summed
    double pedalLateMilliseconds = 0; // a request arrived + the latency -> its reply left, summed
    int writes = 0;                   // patch writes (45 ...) the pedal received
    double writingMilliseconds = 0;   // the first write's arrival -> the last write's reply leaving
};

/** The command byte of one of the family's own messages, -1 for any other. */
int commandOf (const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    return message.getRawDataSize() > 5 && bytes[0] == 0xF0 && bytes[1] == 0x52 ? bytes[4] : -1;
}

bool printLog = false;

/** The program's share and the pedal's lateness from the pedal's log, as the file transfer bench takes them (the
    program's share counted once per reply: requests sent in a row count from the reply before the first), and
    the stretch of the patch writes.
*/
void readLog (const dori::VirtualZxNPedal& pedal, int latency, Run& run)
{
    double lastSent = -1, lastReceived = -1, firstWrite = -1, lastWriteReply = -1;
    bool lastWasWrite = false;
    const auto log = pedal.getLog();

    for (const auto& entry : log)
    {
        if (printLog)
            std::printf (
                "%9.3f %s %s\n", entry.realTime - log.front().realTime,
                entry.direction == dori::VirtualZxNPedal::Direction::sent ? "out" : "in ",
                juce::String::toHexString (entry.message.getRawData(), juce::jmin (8, entry.message.getRawDataSize()))
                    .toRawUTF8());

        if (entry.direction == dori::VirtualZxNPedal::Direction::sent)
        {
            if (lastReceived >= 0)
            {
                if (lastWasWrite)
                    lastWriteReply = entry.realTime;

                ++run.replies;
                run.pedalLateMilliseconds += entry.realTime - lastReceived - latency;
            }

            lastSent = entry.realTime;
            lastReceived = -1;
            continue;
        }

        ++run.requests;
        lastReceived = entry.realTime;
        lastWasWrite = commandOf (entry.message) == 0x45;

        if (lastWasWrite && run.writes++ == 0)
            firstWrite = entry.realTime;

        if (lastSent >= 0)
            run.programMilliseconds += entry.realTime - lastSent;

        lastSent = -1;
    }

    if (firstWrite >= 0 && lastWriteReply >= firstWrite)
        run.writingMilliseconds = lastWriteReply - firstWrite;
}

/** What the pedal must hold after the move, from what it held before. */
juce::String checkPedalMemory (const dori::VirtualZxNPedal& pedal, const std::vector<juce::MemoryBlock>& before)
{
    for (int cell = 0; cell < (int)before.size(); ++cell)
    {
        const auto expected = cell == toCell                      ? before[fromCell]
                              : cell >= fromCell && cell < toCell ? before[(size_t)cell + 1]
                                                                  : before[(size_t)cell];

        if (pedal.getCellPatch (cell) != expected)
            return "the pedal's cell " + juce::String (cell) + " is not what the move should have left there";
    }

    return {};
}

Run moveOnce (bench::PedalWindowProgram& program, int latency)
{
    Run run;
    auto& pedal = *program.pedal;
    auto& device = *program.device;

    pedal.setReplyLatency (0);

    if (device.getCurrentCell() != fromCell)
    {
        pedal.sendFootswitchSelection (fromCell);

        if (! runUntil ([&] { return device.getCurrentCell() == fromCell; }, 10000))
        {
            run.error = "cell 10 never became current";
            return run;
        }
    }

    // Past the selection damper and the view's reload of the cell, so that nothing of the selection is timed.
    runUntil ([] { return false; }, dori::ZxNDevice::selectionDamperMs + 200);
    pedal.waitUntilIdle (2000);

    std::vector<juce::MemoryBlock> before;

    for (int cell = 0; cell < device.getCellCount(); ++cell)
        before.push_back (pedal.getCellPatch (cell));

    if (before[fromCell] == before[toCell])
    {
        run.error = "cells 10 and 110 hold the same patch: the move could not be checked";
        return run;
    }

    pedal.setReplyLatency (latency);
    pedal.clearLog();

    const auto start = now();
    device.insertCellToCurrentCellPos (toCell);

    if (! runUntil ([&] { return device.getCurrentCell() == toCell; }, 120000))
    {
        run.error = "cell 110 never became current";
        return run;
    }

    run.milliseconds = now() - start;
    pedal.waitUntilIdle (2000);
    readLog (pedal, latency, run);
    run.error = checkPedalMemory (pedal, before);
    return run;
}

/** Every cell up to 110 a patch of its own (the stand-in names them after their cells), so that the check sees
    where each went.
*/
juce::String checkEveryCellHasItsOwnPatch (dori::VirtualZxNPedal& pedal)
{
    for (int cell = 0; cell <= toCell; ++cell)
    {
        const auto patch = pedal.getCellPatch (cell);

        if (patch.isEmpty())
            return "the pedal has no cell " + juce::String (cell);

        if (cell > 0 && patch == pedal.getCellPatch (cell - 1))
            return "the pedal's cells " + juce::String (cell - 1) + " and " + juce::String (cell) + " are the same";
    }

    return {};
}

} // namespace

int main (int argc, char* argv[])
{
    int runs = 5;
    std::vector<int> latencies;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-r" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-v")
            printLog = true;
        else if (arg.containsOnly ("0123456789"))
            latencies.push_back (arg.getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-r runs] [-v] [latency-ms ...]\n", argv[0]);
            return 2;
        }
    }

    if (latencies.empty())
        latencies = { 2 };

    const auto home = bench::useThrowAwayHome();

    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);
    int status = 0;

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        bench::PedalWindowProgram program ("V5i", "3.00", checkEveryCellHasItsOwnPatch);

        if (program.error.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", program.error.toRawUTF8());
            return 1;
        }

        std::printf ("Moving cell %d to cell %d on a virtual V5i (%d cells written), median of %d runs\n\n", fromCell,
                     toCell, writtenCells, runs);
        std::printf ("latency | total ms | requests | replies | ms/cell | beyond latency ms/cell | "
                     "program ms/cell | pedal late ms/cell | writes | writes: beyond latency ms/write | "
                     "pedal's memory\n");

        for (const auto latency : latencies)
        {
            std::vector<double> totals, beyond, programs, lateness, writing;
            int requests = 0, replies = 0, writes = 0;
            juce::String memory = "as expected";

            for (int i = 0; i < runs; ++i)
            {
                const auto run = moveOnce (program, latency);

                if (run.milliseconds <= 0)
                {
                    std::fprintf (stderr, "run %d: %s\n", i + 1, run.error.toRawUTF8());
                    status = 1;
                    break;
                }

                if (run.error.isNotEmpty())
                {
                    memory = run.error;
                    status = 1;
                }

                totals.push_back (run.milliseconds);
                beyond.push_back ((run.milliseconds - run.replies * (double)latency) / writtenCells);
                programs.push_back (run.programMilliseconds / writtenCells);
                lateness.push_back (run.pedalLateMilliseconds / writtenCells);
                writing.push_back (run.writes > 0 ? run.writingMilliseconds / run.writes - latency : 0);
                requests = run.requests;
                replies = run.replies;
                writes = run.writes;
            }

            if (totals.empty())
                break;

            std::printf ("%4d ms | %8.1f | %8d | %7d | %7.3f | %22.3f | %15.3f | %18.3f | %6d | %32.3f | %s\n", latency,
                         median (totals), requests, replies, median (totals) / writtenCells, median (beyond),
                         median (programs), median (lateness), writes, median (writing), memory.toRawUTF8());
            std::fflush (stdout);
        }
    }

    home.deleteRecursively();
    return status;
}
