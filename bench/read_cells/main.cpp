// Reading all cells of a pedal, measured against a virtual pedal that answers each request after a given
// latency. What a cell costs beyond that latency is the reading's own: for a classic pedal the 5 ms pause
// after each send that the transport prescribes, and the hops of the reply from the pedal's thread to the
// message thread and back to the waiting worker; for an n/FOUR pedal (V3i, 150 cells; V5i, 200 cells) the
// posted read on the message thread and its exchange.
//
// For the n/FOUR pedals it also measures an edit: the time from the edit to the edit-buffer load reaching
// the pedal, less the 200 ms that the edit damper waits on purpose.
//
//   corvane-bench-read-cells [-r runs] [latency-ms ...]      (default: 3 runs of 0, 2, 5 and 20 ms)
//
// The progress window needs a display: run it under Xvfb (tests/support/with-xvfb.sh does).

#include "bench/support/QuietDeviceManager.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualPedal.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/model/KivEffectInfoSet.h"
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
class BenchManager : public bench::QuietDeviceManager
{
public:
    void handleDeviceOpened (const std::shared_ptr<dori::KivDevice>&, const juce::Result& r) override
    {
        completedAt = juce::Time::getMillisecondCounterHiRes();
        result = r;
        done = true;
    }

    bool done = false;
    double completedAt = 0;
    juce::Result result = juce::Result::ok();
};

struct Measurement
{
    bool ok = false;
    juce::String error;
    double perCellBetweenRequests = 0; // first to last cell request, per gap
    double perCellWhole = 0;           // first cell request to the manager's call, per cell
    double editToLoad = 0;             // n/FOUR: an edit to its edit-buffer load at the pedal, less the damper
};

void runFor (const std::function<bool()>& done, double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** An n/FOUR model on its virtual pedal, opened as the program opens it; then one edit. */
Measurement measureNFour (const char* model, int latency)
{
    Measurement m;

    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    auto* layer = owned.get();
    dori::MidiPortLayer::setInstance (std::move (owned));
    const auto* found = dori::VirtualZxNPedal::findModel (model);
    auto* pedal = layer->addZxNPedal (
        dori::VirtualZxNPedal::makeConfig (*found, juce::String (model) == "V5i" ? "3.00" : "2.20"));
    const auto index = layer->getInputNames().indexOf (pedal->getPortName());
    const auto cells = pedal->getConfig().cellCount;

    auto manager = std::make_shared<BenchManager>();
    auto device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (manager.get(), found->subType, "Vora " + juce::String (model)));

    pedal->setReplyLatency (latency);
    const auto opened = device->openDevice (index, index, false);

    if (opened.failed())
        m.error = opened.getErrorMessage();
    else
    {
        runFor ([&] { return manager->done; }, 120000);

        std::vector<double> requests;

        for (auto& e : pedal->getLog())
        {
            const auto* d = e.message.getRawData();

            if (e.direction == dori::VirtualZxNPedal::Direction::received && d[0] == 0xF0 &&
                e.message.getRawDataSize() > 5 && d[4] == 0x46)
                requests.push_back (e.realTime);
        }

        if (! manager->done)
            m.error = "the reading did not end";
        else if (manager->result.failed())
            m.error = manager->result.getErrorMessage();
        else if ((int)requests.size() != cells)
            m.error = juce::String ((int)requests.size()) + " cell requests";
        else
        {
            m.perCellBetweenRequests = (requests.back() - requests.front()) / (cells - 1) - latency;
            m.perCellWhole = (manager->completedAt - requests.front()) / cells - latency;

            // Current, as the manager makes it; then one edit of the current cell's volume.
            device->handleDeviceDataLoaded();
            runFor ([] { return false; }, 600);
            pedal->waitUntilIdle (2000);
            pedal->clearLog();

            dori::KivEffectInfoSet set;
            int position = 0;
            device->getCellEffects (device->getCurrentCell(), set, &position);
            set.volume = set.volume == 90 ? 80 : 90;
            device->setCellEffects (device->getCurrentCell(), set, position);
            const auto editedAt = juce::Time::getMillisecondCounterHiRes();
            device->sendPatchData (false, nullptr);

            double loadedAt = 0;
            runFor (
                [&]
                {
                    for (auto& e : pedal->getLog())
                        if (e.direction == dori::VirtualZxNPedal::Direction::received &&
                            e.message.getRawData()[0] == 0xF0 && e.message.getRawDataSize() > 5 &&
                            e.message.getRawData()[4] == 0x28)
                        {
                            loadedAt = e.realTime;
                            return true;
                        }

                    return false;
                },
                3000);

            if (loadedAt == 0)
                m.error = "no edit-buffer load";
            else
            {
                m.editToLoad = loadedAt - editedAt - dori::ZxNDevice::editDamperMs;
                m.ok = true;
            }
        }
    }

    device->closeDevice();
    runFor ([] { return false; }, 50);
    device.reset();
    manager.reset();
    dori::MidiPortLayer::setInstance (nullptr);
    return m;
}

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
    std::fflush (stdout);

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

        // Written out now: a child process that the framework starts would otherwise write the buffer again.
        std::fflush (stdout);
    }

    for (const auto* model : { "V3i", "V5i" })
    {
        std::printf ("\nn/FOUR %s (%d cells), %d runs each; ms per cell beyond the reply latency, and from an edit to "
                     "its edit-buffer load at the pedal less the 200 ms damper\n",
                     model,
                     dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel (model), "2.20").cellCount,
                     runs);
        std::printf ("%10s %22s %22s %22s\n", "latency", "between requests", "whole reading", "edit to load");
        std::fflush (stdout);

        for (int latency : latencies)
        {
            double between = 0, whole = 0, edit = 0;
            int good = 0;

            for (int run = 0; run < runs; ++run)
            {
                const auto m = measureNFour (model, latency);

                if (! m.ok)
                {
                    std::fprintf (stderr, "%s latency %d ms, run %d: %s\n", model, latency, run + 1,
                                  m.error.toRawUTF8());
                    continue;
                }

                between += m.perCellBetweenRequests;
                whole += m.perCellWhole;
                edit += m.editToLoad;
                ++good;
            }

            if (good > 0)
                std::printf ("%8d ms %19.2f ms %19.2f ms %19.2f ms\n", latency, between / good, whole / good,
                             edit / good);

            std::fflush (stdout);
        }
    }

    return 0;
}
