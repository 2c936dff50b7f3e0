// The tuner popup of a virtual V3i under an X display (tests/support/with-xvfb.sh), with the pedal streaming its
// tuner reports at its own rate: how long from a report pair (note and needle) leaving the pedal to the dial
// painted with it (median, 99th percentile and maximum). The time a report leaves is the pedal's own log; the
// time of painting is taken when the dial's paint has ended.
//
//   corvane-bench-tuner-popup [-n reports]   (default: 200 report pairs, one each 100 ms)
//
// Measure a Release build.

#include "common/controls/CallOutDialog.h"
#include "editor/device_popups/ZxNTunerPopup.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/wiring/KivWiring.h"

#include "bench/support/OpeningDeviceManager.h"
#include "bench/support/WindowBench.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using bench::now;
using bench::percentile;

using BenchManager = bench::OpeningDeviceManager;

/** The program's tuner, noting when each of its paints has ended. */
class TimedTuner : public dori::ZxNTunerPopup
{
public:
    using dori::ZxNTunerPopup::ZxNTunerPopup;

    void paint (juce::Graphics& g) override
    {
        dori::ZxNTunerPopup::paint (g);
        paints.push_back (now());
    }

    std::vector<double> paints;
};

bool measure (int pairs)
{
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* pedal = owned->addZxNPedal (config);
    dori::MidiPortLayer::setInstance (std::move (owned));

    auto manager = std::make_shared<BenchManager>();
    auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (manager.get(), config.subType, "Vora V3i"));

    if (device == nullptr || device->openDevice (0, 0, false).failed() ||
        ! bench::runUntil ([&] { return manager->done; }, 120000) || manager->openResult.failed())
    {
        std::fprintf (stderr, "the pedal does not open\n");
        return false;
    }

    // The program's maker, with the timed tuner in place of the plain one.
    TimedTuner* tuner = nullptr;
    dori::ZxNPopup::setMaker (
        [&tuner] (dori::ZxNPopup::Kind kind, dori::ZxNDevice& d, const std::shared_ptr<dori::KivEffectInfo>&, int, bool,
                  const juce::Rectangle<int>& area) -> dori::ZxNPopup*
        {
            if (kind != dori::ZxNPopup::Kind::tuner)
                return nullptr;

            tuner = new TimedTuner (d);
            cmn::CallOutDialog::launch ("Tuner", *tuner, area);
            return tuner;
        });

    bench::runUntil ([] { return false; }, 1000);
    pedal->clearLog();
    device->toggleTuner (nullptr);

    if (tuner == nullptr)
    {
        std::fprintf (stderr, "no tuner popup\n");
        return false;
    }

    const auto start = now();
    bench::runUntil ([&] { return false; }, pairs * 100.0 + 500.0);
    const auto paints = tuner->paints;
    device->toggleTuner (nullptr);
    bench::runUntil ([] { return cmn::CallOutDialog::getOpenCount() == 0; }, 3000);

    // Each pair's needle report (B0 63) leaves after its note report: the dial shows the pair once it has both.
    std::vector<double> latencies;
    int unpainted = 0;

    for (const auto& entry : pedal->getLog())
    {
        const auto* d = entry.message.getRawData();

        if (entry.direction != dori::VirtualZxNPedal::Direction::sent || entry.message.getRawDataSize() != 3 ||
            (d[0] & 0xF0) != 0xB0 || d[1] != 0x63 || entry.realTime < start)
            continue;

        const auto painted = std::lower_bound (paints.begin(), paints.end(), entry.realTime);

        if (painted == paints.end())
            ++unpainted;
        else
            latencies.push_back (*painted - entry.realTime);
    }

    std::printf ("%5d | %14.3f | %11.3f | %11.3f | %d\n", (int)latencies.size(), percentile (latencies, 0.5),
                 percentile (latencies, 0.99), percentile (latencies, 1.0), unpainted);

    device->closeDevice();
    bench::runUntil ([] { return false; }, 100);
    device.reset();
    manager.reset();
    dori::MidiPortLayer::setInstance (nullptr);
    return ! latencies.empty();
}

} // namespace

int main (int argc, char** argv)
{
    int pairs = 200;

    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "-n" && i + 1 < argc)
            pairs = juce::jmax (1, juce::String (argv[++i]).getIntValue());

    const auto home = bench::useThrowAwayHome();
    XSetErrorHandler (bench::ignoreXErrors);
    bool ok = false;

    {
        juce::ScopedJuceInitialiser_GUI gui;
        dori::KivWiring::install();

        std::printf ("tuner reports from the pedal (one pair each 100 ms) to the dial painted with them\n\n");
        std::printf ("pairs | median ms      | p99 ms      | max ms      | never painted\n");
        ok = measure (pairs);
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
