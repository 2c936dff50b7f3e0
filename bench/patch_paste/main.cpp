// Paste in the program's main window on a virtual V3i whose replies take 2 ms: from the call of the editor view's
// Paste to the load of the edit buffer (28 ...) arriving at the pedal, less the edit damper's 200 ms, on the real
// clock. Each paste comes at a random point of the damper's 50 ms tick, so the figure holds the wait for the tick
// (the damper's grain, up to 50 ms) as well as the program's work; the Paste call alone is shown apart. Every load
// is checked against the copied patch, and a Revert (sent at once) puts the cell back before the next paste.
// Median, 90th percentile, min and max over the pastes.
//
//   corvane-bench-patch-paste [-n pastes]
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.

#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour/ZxNMemoryLoadDamper.h"
#include "editor/devices/nfour/ZxNMessage.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivRawPresetData.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"
#include "editor/wiring/KivWiring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/PedalWindowProgram.h"
#include "bench/support/WindowBench.h"

#include <cstdio>

namespace
{

constexpr int replyLatencyMs = 2;

/** The time (high-resolution counter) of the first edit-buffer load in the pedal's log, or 0. */
double findLoad (dori::VirtualZxNPedal& pedal)
{
    for (const auto& entry : pedal.getLog())
    {
        const auto* data = entry.message.getRawData();

        if (entry.direction == dori::VirtualZxNPedal::Direction::received && entry.message.getRawDataSize() > 5 &&
            data[0] == 0xF0 && data[4] == dori::ZxNMessage::loadEditMemoryCommand)
            return entry.realTime;
    }

    return 0;
}

void printRow (const char* what, const std::vector<double>& values)
{
    if (values.empty())
        return;

    std::printf ("  %-52s median %7.2f ms   p90 %7.2f ms   min %7.2f ms   max %7.2f ms\n", what, bench::median (values),
                 bench::percentile (values, 0.9), *std::min_element (values.begin(), values.end()),
                 *std::max_element (values.begin(), values.end()));
}

int measurePastes (int pastes)
{
    bench::PedalWindowProgram program ("V3i", "2.20",
                                       [] (dori::VirtualZxNPedal& pedal)
                                       {
                                           pedal.setReplyLatency (replyLatencyMs);
                                           return juce::String();
                                       });

    if (program.error.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", program.error.toRawUTF8());
        return 1;
    }

    auto& view = *program.view;
    auto& device = *program.device;
    auto& pedal = *program.pedal;
    const auto from = device.getCurrentCell();
    const auto to = from + 1;

    if (! view.copyPatch())
    {
        std::fprintf (stderr, "nothing copied\n");
        return 1;
    }

    const auto copied = pedal.getCellPatch (from);
    pedal.sendFootswitchSelection (to);

    if (! bench::runUntil ([&] { return view.getShownCell() == to; }, 10000) || pedal.getCellPatch (to) == copied)
    {
        std::fprintf (stderr, "the second cell never came, or holds the copied patch\n");
        return 1;
    }

    juce::Random random (7);
    std::vector<double> toLoad, call;
    int wrong = 0, missing = 0;

    for (int i = 0; i < pastes; ++i)
    {
        pedal.waitUntilIdle (2000);
        bench::runUntil ([] { return false; }, 20 + random.nextInt (dori::ZxNMemoryLoadDamper::tickMs));
        pedal.clearLog();

        const auto start = bench::now();
        view.pastePatch();
        call.push_back (bench::now() - start);

        double loaded = 0;

        if (! bench::runUntil ([&] { return (loaded = findLoad (pedal)) > 0; }, 5000))
        {
            ++missing;
            continue;
        }

        pedal.waitUntilIdle (2000);
        toLoad.push_back (loaded - start - dori::ZxNDevice::editDamperMs);

        if (pedal.getEditBuffer() != copied)
            ++wrong;

        view.discardChanges();
    }

    std::printf ("Paste on a virtual V3i at %d ms reply latency, %d pastes\n", replyLatencyMs, pastes);
    printRow ("Paste to the edit-buffer load at the pedal, less 200 ms", toLoad);
    printRow ("  the Paste call itself (write, model, reload)", call);
    std::printf ("  %d pastes without a load, %d loads unlike the copied patch\n", missing, wrong);
    std::fflush (stdout);
    return missing == 0 && wrong == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char* argv[])
{
    int pastes = 40;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-n" && i + 1 < argc)
            pastes = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-n pastes]\n", argv[0]);
            return 2;
        }
    }

    const auto home = bench::useThrowAwayHome();

    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        result = measurePastes (pastes);
    }

    home.deleteRecursively();
    return result;
}
