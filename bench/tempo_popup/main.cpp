// The tap-tempo popup of a virtual V3i, its "BPM" knob dragged at the window's peer under an X display
// (tests/support/with-xvfb.sh): how long the message thread stands still for each tempo change, which waits on
// the message thread for the pedal's reply, at given reply latencies (median, 99th percentile and maximum of the
// steps), and with a silent pedal: how long the one change blocks until the device gives up, and when the popup
// has closed after it.
//
//   corvane-bench-tempo-popup [-n steps] [latency-ms ...]   (default: 200 steps, latencies 0, 2 and 5 ms)
//
// Measure a Release build.

#include "common/controls/CallOutDialog.h"
#include "editor/device_popups/ZxNTapTempoPopup.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/nfour/ZxNDevice.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivDeviceManager.h"
#include "editor/param_controls/KivParamEditorNum.h"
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
using bench::sendMouse;

/** Makes the opened device current, as the program's manager does; a lost pedal is closed, as there. */
class BenchManager : public bench::OpeningDeviceManager
{
public:
    void handleConnectionLost() override
    {
        lostAt = now();

        if (currentDevice != nullptr)
            currentDevice->closeDevice();
    }

    double lostAt = 0.0;
};

struct Setup
{
    std::shared_ptr<BenchManager> manager;
    std::shared_ptr<dori::ZxNDevice> device;
    dori::VirtualZxNPedal* pedal = nullptr;
};

bool openPedal (Setup& s)
{
    const auto config = dori::VirtualZxNPedal::makeConfig (*dori::VirtualZxNPedal::findModel ("V3i"), "2.20");
    auto owned = std::make_unique<dori::VirtualMidiPortLayer>();
    s.pedal = owned->addZxNPedal (config);
    dori::MidiPortLayer::setInstance (std::move (owned));

    s.manager = std::make_shared<BenchManager>();
    s.device = std::dynamic_pointer_cast<dori::ZxNDevice> (
        dori::ZxNModelFactory::createDevice (s.manager.get(), config.subType, "Vora V3i"));

    if (s.device == nullptr || s.device->openDevice (0, 0, false).failed())
        return false;

    return bench::runUntil ([&] { return s.manager->done; }, 120000) && s.manager->openResult.wasOk() &&
           s.pedal->waitUntilIdle (5000);
}

void closePedal (Setup& s)
{
    if (s.device != nullptr)
        s.device->closeDevice();

    bench::runUntil ([] { return cmn::CallOutDialog::getOpenCount() == 0; }, 3000);
    s.device.reset();
    s.manager.reset();
    dori::MidiPortLayer::setInstance (nullptr);
}

/** The knob's centre in the coordinates of the call-out's window, and that window's peer. */
struct Grip
{
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> centre;
};

Grip gripKnob (dori::ZxNTapTempoPopup& popup)
{
    auto* row = dynamic_cast<dori::KivParamEditorNum*> (&popup.getBpmRow());
    auto* top = popup.getTopLevelComponent();

    if (row == nullptr || top == nullptr || top->getPeer() == nullptr)
        return {};

    auto& knob = row->getKnob();
    return { top->getPeer(),
             top->getLocalPoint (&knob, juce::Point<int> (knob.getHeight() / 2, knob.getHeight() / 2)).toFloat() };
}

/** Runs the loop one message at a time until the condition holds; answers the longest single message. */
double longestMessageUntil (const std::function<bool()>& done, double milliseconds, bool& reached)
{
    double longest = 0.0;
    const auto end = now() + milliseconds;

    while (! (reached = done()) && now() < end)
    {
        const auto start = now();
        juce::dispatchNextMessageOnSystemQueue (true);
        longest = juce::jmax (longest, now() - start);

        if (now() - start < 0.05)
            juce::Thread::sleep (0);
    }

    return longest;
}

bool measureDrag (int latency, int steps)
{
    Setup s;

    if (! openPedal (s))
    {
        std::fprintf (stderr, "the pedal does not open\n");
        return false;
    }

    s.pedal->setReplyLatency (latency);
    s.device->toggleTapTempo (nullptr);
    auto* popup = dynamic_cast<dori::ZxNTapTempoPopup*> (s.device->getPopup());
    bench::runUntil ([] { return false; }, 300);
    const auto grip = popup != nullptr ? gripKnob (*popup) : Grip();

    if (grip.peer == nullptr)
    {
        std::fprintf (stderr, "no tap-tempo popup on the screen\n");
        closePedal (s);
        return false;
    }

    auto time = juce::Time::currentTimeMillis();
    sendMouse (*grip.peer, grip.centre, false, time);
    sendMouse (*grip.peer, grip.centre, true, ++time);
    bench::runUntil ([] { return false; }, 50);

    std::vector<double> blocked, whole;
    int missed = 0;

    for (int i = 0; i < steps; ++i)
    {
        // Back and forth by 5 pixels: a few tempos each way, never against an end.
        const auto x = (i % 2 == 0) ? 5.0f : 0.0f;
        const auto start = now();
        sendMouse (*grip.peer, grip.centre + juce::Point<float> (x, 0.0f), true, ++time);
        const auto wanted = popup->getShownTempo();
        bool reached = false;
        const auto longest = longestMessageUntil ([&] { return s.device->getTempo() == wanted; }, 10000, reached);

        if (! reached)
        {
            ++missed;
            continue;
        }

        blocked.push_back (longest);
        whole.push_back (now() - start);
    }

    sendMouse (*grip.peer, grip.centre, false, ++time);

    std::printf ("%4d ms | %5d | %17.3f | %14.3f | %14.3f | %14.3f | %d\n", latency, (int)blocked.size(),
                 percentile (blocked, 0.5), percentile (blocked, 0.99), percentile (blocked, 1.0),
                 percentile (whole, 0.5), missed);
    closePedal (s);
    return true;
}

bool measureSilentPedal()
{
    Setup s;

    if (! openPedal (s))
        return false;

    s.device->toggleTapTempo (nullptr);
    auto* popup = dynamic_cast<dori::ZxNTapTempoPopup*> (s.device->getPopup());
    bench::runUntil ([] { return false; }, 300);
    const auto grip = popup != nullptr ? gripKnob (*popup) : Grip();

    if (grip.peer == nullptr)
    {
        closePedal (s);
        return false;
    }

    auto time = juce::Time::currentTimeMillis();
    sendMouse (*grip.peer, grip.centre, false, time);
    sendMouse (*grip.peer, grip.centre, true, ++time);
    bench::runUntil ([] { return false; }, 50);

    juce::Component::SafePointer<juce::Component> shown (popup);
    s.pedal->setSilent (true);
    const auto start = now();
    sendMouse (*grip.peer, grip.centre + juce::Point<float> (5.0f, 0.0f), true, ++time);
    bool closed = false;
    const auto longest = longestMessageUntil (
        [&] { return s.device->getPopup() == nullptr && cmn::CallOutDialog::getOpenCount() == 0; }, 30000, closed);
    const auto end = now();

    // The call-out and its window went with the popup: the button is let go only where it still is.
    if (shown != nullptr)
        sendMouse (*grip.peer, grip.centre, false, ++time);
    else
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();

    std::printf ("silent pedal: the message thread blocked %.1f ms by the one tempo change (the device's reply wait "
                 "is %d ms); the popup %s %.1f ms after the step; connection loss reported %.1f ms after it\n",
                 longest, dori::ZxNDevice::replyWaitMs, closed ? "closed" : "was still open", end - start,
                 s.manager->lostAt > 0 ? s.manager->lostAt - start : -1.0);
    closePedal (s);
    return closed;
}

} // namespace

int main (int argc, char** argv)
{
    int steps = 200;
    std::vector<int> latencies;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-n" && i + 1 < argc)
            steps = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
            latencies.push_back (juce::jmax (0, arg.getIntValue()));
    }

    if (latencies.empty())
        latencies = { 0, 2, 5 };

    const auto home = bench::useThrowAwayHome();
    XSetErrorHandler (bench::ignoreXErrors);
    bool ok = true;

    {
        juce::ScopedJuceInitialiser_GUI gui;
        dori::KivWiring::install();

        std::printf ("BPM knob dragged, %d steps of 5 px; per tempo change: the longest single message (the "
                     "message thread blocked) and the whole step\n\n",
                     steps);
        std::printf ("latency | steps | blocked median ms | blocked p99 ms | blocked max ms | step median ms | "
                     "missed\n");

        for (const auto latency : latencies)
            ok = measureDrag (latency, steps) && ok;

        std::printf ("\n");
        ok = measureSilentPedal() && ok;
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
