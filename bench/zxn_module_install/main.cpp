// Installing a 20 KB effect module (HALL.VD2, 20480 bytes, from resource 52) on a virtual V3i and removing it
// again, at given reply latencies. The pedal answers each request after the latency, so an operation costs at
// least its exchanges times the latency: that is the wire's floor for it (the 41 chunks of the module and the 17
// of the effect list, each with its status, and the searches, opens, closes, holds and memory readings around
// them). What it costs beyond that floor is the program's own, with the pedal thread's lateness in waking up.
//
// Both shares are also measured from the pedal's log: the program's, from the moment a reply left the pedal to
// the moment the next request arrived; the pedal's lateness, from a request's arrival plus the latency to the
// moment its reply left. Each is summed over the operation.
//
//   corvane-bench-zxn-module-install [-r runs] [-m module file] [latency-ms ...]   (default: 5 runs, HALL.VD2,
//                                                                                  latencies 0 and 2 ms)

#include "bench/support/ZxNExchangeMeasurement.h"
#include "common/app/BinResManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNModuleInstaller.h"
#include "editor/devices/nfour/ZxNVdl.h"
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/wiring/KivWiring.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using bench::measure;
using bench::Measurement;
using bench::median;

int main (int argc, char** argv)
{
    int runs = 5;
    juce::String moduleName ("HALL.VD2");
    std::vector<int> latencies;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-r" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-m" && i + 1 < argc)
            moduleName = argv[++i];
        else
            latencies.push_back (juce::jmax (0, arg.getIntValue()));
    }

    if (latencies.empty())
        latencies = { 0, 2 };

    dori::KivWiring::install();

    dori::Vector<std::shared_ptr<dori::KivGroupInfo>> groups;
    dori::KivGroupInfo::readCatalogue (cmn::BinResManager::getString (53), 0xF000, 0x2000, groups);
    std::shared_ptr<dori::KivEffectInfo> effect;

    for (const auto& group : groups)
        for (const auto& e : group->effects.effects)
            if (e->getFileName().equalsIgnoreCase (moduleName))
                effect = e;

    if (effect == nullptr)
    {
        std::fprintf (stderr, "the V3i catalogue has no module %s\n", moduleName.toRawUTF8());
        return 1;
    }

    juce::MemoryBlock module;
    juce::String fileName;
    dori::ZxNModuleInstaller::readEffectModuleFile (*effect, module, fileName);
    const auto bytes = (double)module.getSize();

    std::printf ("%s: %d bytes, median of %d runs\n\n", fileName.toRawUTF8(), (int)module.getSize(), runs);
    std::printf ("latency | operation | total ms | bytes/s  | exchanges | floor ms | floor bytes/s | beyond floor ms | "
                 "program ms | pedal late ms\n");

    for (const auto latency : latencies)
    {
        auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
        auto* pedal = owned->addZxNPedal ("V3i", "2.20");
        dori::MidiPortLayer::setInstance (std::move (owned));

        auto device = std::make_shared<dori::DoriV3i> (nullptr, "Vora V3i");
        const auto opened = device->openDevice (0, 0, true);

        if (opened.failed())
        {
            std::fprintf (stderr, "%s\n", opened.getErrorMessage().toRawUTF8());
            return 1;
        }

        pedal->setReplyLatency (latency);
        auto list = std::make_shared<dori::ZxNVdl> (device.get());

        if (list->readFromDevice().failed())
        {
            std::fprintf (stderr, "the pedal's effect list cannot be read\n");
            return 1;
        }

        device->refreshMemoryUsage();
        effect->setLoaded (pedal->hasFile (fileName));

        std::vector<double> totals[2], programs[2], lateness[2];
        int exchanges[2] = { 0, 0 };

        for (int run = 0; run < runs; ++run)
        {
            for (int step = 0; step < 2; ++step)
            {
                const auto install = ! effect->isLoaded();
                const auto index = install ? 0 : 1;
                dori::ZxNModuleInstaller::Outcome outcome;
                const auto m = measure (*pedal, latency,
                                        [&]
                                        {
                                            outcome =
                                                install ? dori::ZxNModuleInstaller::install (*device, *list, effect)
                                                        : dori::ZxNModuleInstaller::uninstall (*device, *list, effect);
                                            return outcome.result;
                                        });

                if (! m.ok)
                {
                    std::fprintf (stderr, "%s failed: %s\n", install ? "install" : "remove", m.error.toRawUTF8());
                    return 1;
                }

                list = outcome.newList;
                effect->setLoaded (install);
                totals[index].push_back (m.milliseconds);
                programs[index].push_back (m.programMilliseconds);
                lateness[index].push_back (m.pedalLateMilliseconds);
                exchanges[index] = m.exchanges;
            }
        }

        for (int index : { 0, 1 })
        {
            const auto total = median (totals[index]);
            const auto floor = exchanges[index] * (double)latency;
            std::printf ("%4d ms | %-9s | %8.1f | %8.0f | %9d | %8.1f | %13s | %15.1f | %10.1f | %13.1f\n", latency,
                         index == 0 ? "install" : "remove", total, bytes / (total / 1000.0), exchanges[index], floor,
                         floor > 0 ? juce::String (bytes / (floor / 1000.0), 0).toRawUTF8() : "-", total - floor,
                         median (programs[index]), median (lateness[index]));
        }

        device.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }

    return 0;
}
