// Writing a 20 KB file to a virtual n/FOUR pedal and reading it back, at given reply latencies. A write sends
// each 512-byte chunk and fetches its status (two exchanges a chunk); a read asks for the chunk, fetches it and
// fetches its status (three). The pedal answers each request after the latency, so a chunk costs at least its
// exchanges times the latency; what it costs beyond that is the program's own (the pedal's own handling
// included, which is small).
//
// Both shares are also measured directly from the pedal's log: the program's, from the moment a reply left the
// pedal to the moment the next request arrived; the pedal's lateness, from a request's arrival plus the latency
// to the moment its reply left (the time its thread takes to wake up). Each is summed over the transfer.
//
//   corvane-bench-zxn-file-transfer [-r runs] [-s bytes] [latency-ms ...]   (default: 5 runs, 20480 bytes,
//                                                                           latencies 0, 2 and 5 ms)

#include "bench/support/ZxNExchangeMeasurement.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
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
    int bytes = 20480;
    std::vector<int> latencies;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-r" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "-s" && i + 1 < argc)
            bytes = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
            latencies.push_back (juce::jmax (0, arg.getIntValue()));
    }

    if (latencies.empty())
        latencies = { 0, 2, 5 };

    dori::KivWiring::install();

    juce::MemoryBlock data ((size_t)bytes);

    for (int i = 0; i < bytes; ++i)
        static_cast<juce::uint8*> (data.getData())[i] = (juce::uint8) (i * 131 + 7);

    const auto chunks = (bytes + 511) / 512;

    std::printf ("%d bytes, %d chunks of at most 512 bytes, median of %d runs\n\n", bytes, chunks, runs);
    std::printf ("latency | direction | total ms | bytes/s  | exchanges | ms/chunk | beyond latency ms/chunk | "
                 "program ms/chunk | pedal late ms/chunk\n");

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

        for (const auto* direction : { "write", "read" })
        {
            std::vector<double> totals, programs, lateness;
            int exchanges = 0;

            for (int run = 0; run < runs; ++run)
            {
                juce::MemoryBlock back;
                const auto m =
                    juce::String (direction) == "write"
                        ? measure (*pedal, latency, [&] { return device->writeFile ("BENCH.BIN", data); })
                        : measure (*pedal, latency, [&] { return device->readWholeFile ("BENCH.BIN", back); });

                if (! m.ok || (juce::String (direction) == "read" && back != data))
                {
                    std::fprintf (stderr, "%s failed: %s\n", direction, m.error.toRawUTF8());
                    return 1;
                }

                totals.push_back (m.milliseconds);
                programs.push_back (m.programMilliseconds);
                lateness.push_back (m.pedalLateMilliseconds);
                exchanges = m.exchanges;
            }

            const auto total = median (totals);
            const auto perChunk = total / chunks;
            const auto beyond = (total - exchanges * (double)latency) / chunks;

            std::printf ("%4d ms | %-9s | %8.1f | %8.0f | %9d | %8.3f | %23.3f | %16.3f | %19.3f\n", latency, direction,
                         total, bytes / (total / 1000.0), exchanges, perChunk, beyond, median (programs) / chunks,
                         median (lateness) / chunks);
        }

        device.reset();
        dori::MidiPortLayer::setInstance (nullptr);
    }

    return 0;
}
