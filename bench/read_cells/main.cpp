// Reading all cells of a pedal, measured against a virtual pedal that answers each request after a given
// latency. What a cell costs beyond that latency is the reading's own: the 5 ms pause after each send that
// the transport prescribes, and the hops of the reply from the pedal's thread to the message thread and back
// to the waiting worker.
//
//   corvane-bench-read-cells [-r runs] [latency-ms ...]      (default: 3 runs of 0, 2, 5 and 20 ms)
//
// The progress window needs a display: run it under Xvfb (tests/support/with-xvfb.sh does).

#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/wiring/KivWiring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <cstdio>
#include <vector>

namespace
{

constexpr int cellCount = 100;

// Not a framework application, so the framework installs no X error handler, and a bare Xvfb would end the
// process at the first window.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

/** A pedal of the classic set with the cell count of the 1on family. */
class BenchDevice : public dori::KivHrdwDevice
{
public:
    explicit BenchDevice (dori::KivDeviceManager* manager)
        : KivHrdwDevice (manager, 0x65, "Vora R1ad")
    {
    }

    int getCellCount() const override { return cellCount; }
};

/** Notes when and how the reading ended. */
class BenchManager : public dori::KivDeviceManager
{
public:
    bool refreshDeviceList() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    const juce::String& getDeviceFirmwareVersion (const juce::String&) override { return none; }
    void openDevice (int) override {}
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getDiagnosticText() override { return {}; }
    void scanHook() override {}

    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result& r) override
    {
        completedAt = juce::Time::getMillisecondCounterHiRes();
        result = r;
        done = true;
    }

    bool done = false;
    double completedAt = 0;
    juce::Result result = juce::Result::ok();

private:
    const juce::String none;
};

struct Measurement
{
    bool ok = false;
    juce::String error;
    double perCellBetweenRequests = 0; // first to last cell request, per gap
    double perCellWhole = 0;           // first cell request to the manager's call, per cell
};

Measurement measure (int latency)
{
    Measurement m;

    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* layer = owned.get();
    dori::MidiPortLayer::setInstance (std::move (owned));
    auto* pedal = layer->addPedal ("R1ad", "1.30");
    const auto index = layer->getInputNames().indexOf (pedal->getPortName());

    auto manager = std::make_shared<BenchManager>();
    auto device = std::make_shared<BenchDevice> (manager.get());

    pedal->setReplyLatency (latency);
    const auto opened = device->openDevice (index, index, false);

    if (opened.failed())
    {
        m.error = opened.getErrorMessage();
    }
    else
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 60000;

        while (! manager->done && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        std::vector<double> requests;

        for (auto& e : pedal->getLog())
        {
            const auto* d = e.message.getRawData();

            if (e.direction == dori::VirtualPedal::Direction::received && e.message.getRawDataSize() == 9 &&
                d[0] == 0xF0 && d[4] == 0x09)
                requests.push_back (e.realTime);
        }

        if (! manager->done)
            m.error = "the reading did not end";
        else if (manager->result.failed())
            m.error = manager->result.getErrorMessage();
        else if ((int)requests.size() != cellCount)
            m.error = juce::String ((int)requests.size()) + " cell requests";
        else
        {
            m.ok = true;
            m.perCellBetweenRequests = (requests.back() - requests.front()) / (cellCount - 1) - latency;
            m.perCellWhole = (manager->completedAt - requests.front()) / cellCount - latency;
        }
    }

    device.reset();
    manager.reset();
    dori::MidiPortLayer::setInstance (nullptr);
    return m;
}

} // namespace

int main (int argc, char* argv[])
{
    dori::KivWiring::install();
    int runs = 3;
    std::vector<int> latencies;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-r" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg.containsOnly ("0123456789"))
            latencies.push_back (arg.getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-r runs] [latency-ms ...]\n", argv[0]);
            return 2;
        }
    }

    if (latencies.empty())
        latencies = { 0, 2, 5, 20 };

    XSetErrorHandler (ignoreXErrors);
    const juce::ScopedJuceInitialiser_GUI framework;

    std::printf ("%d cells, %d runs each; ms per cell beyond the reply latency (the transport's own 5 ms pause "
                 "after each send included)\n",
                 cellCount, runs);
    std::printf ("%10s %22s %22s\n", "latency", "between requests", "whole reading");

    for (int latency : latencies)
    {
        double between = 0, whole = 0;
        int good = 0;

        for (int run = 0; run < runs; ++run)
        {
            const auto m = measure (latency);

            if (! m.ok)
            {
                std::fprintf (stderr, "latency %d ms, run %d: %s\n", latency, run + 1, m.error.toRawUTF8());
                continue;
            }

            between += m.perCellBetweenRequests;
            whole += m.perCellWhole;
            ++good;
        }

        if (good > 0)
            std::printf ("%8d ms %19.2f ms %19.2f ms\n", latency, between / good, whole / good);
    }

    return 0;
}
