// The editor view on a virtual V5i (200 cells) in the program's main window, the median of 20 runs each:
//
//  (a) from the pedal becoming the current device (all its cells read) to its editor view in place on the
//      screen, painted with its patch list; the page's 300 ms slide is the program's own animation and is
//      shown apart, as is what remains without it;
//  (b) from a row picked in the patch list to the panels showing that cell, less the pedal's part (from the
//      selection's arrival at the pedal to its echo leaving it). The clicks are spaced on the devices' clock,
//      so that the selection damper never holds one back; the fixed 5 ms pause after each channel message
//      and after the current-patch request, which the transport prescribes, is counted and shown apart.
//
//   corvane-bench-editor-view [-r runs]
//
// It opens windows: run it under Xvfb (tests/support/with-xvfb.sh does). Measure a Release build.

#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/core/KivHrdwDevice.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/midi/MidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/devices/virtual_pedals/VirtualZxNPedal.h"
#include "editor/document/KivClock.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/KivPresetListEditor.h"
#include "editor/patch_panels/KivPresetInfoEditor.h"
#include "editor/shell/KivClientWnd.h"
#include "editor/shell/KivFrameWindow.h"
#include "editor/wiring/KivWiring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/PedalWindowProgram.h"
#include "bench/support/WindowBench.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

using bench::median;
using bench::now;
using bench::runUntil;

// The devices' clock runs ahead of the real one by what the bench lets pass between clicks.
std::atomic<juce::uint32> clockLead{ 0 };

/** Notes when a device becomes current; listening last, it hears of it before the main window does (and tells
    when it did not).
*/
class OpenedProbe : public dori::KivDeviceManager::Listener
{
public:
    explicit OpenedProbe (dori::KivClientWnd* window)
        : client (window)
    {
    }

    void deviceOpened() override
    {
        if (at == 0)
        {
            at = now();
            late = client != nullptr && client->getEditorManager() != nullptr;
        }
    }

    dori::KivClientWnd* client;
    double at = 0;
    bool late = false;
};

/** Notes when the device's change message is delivered; listening last, it hears of it before the view. */
class ChangeProbe : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (at == 0)
            at = now();
    }

    double at = 0;
};

struct Run
{
    bool ok = false;
    juce::String error;

    // (a)
    double toPainted = 0;   // current device to the view in place and painted
    double slide = 0;       // the page's slide, from its start to its end
    double beforeSlide = 0; // current device to the slide's start: the view made and its first picture taken

    // (b)
    std::vector<double> clicks;     // row picked to panels showing it, less the pedal's part
    std::vector<double> pedalParts; // selection's arrival at the pedal to its echo leaving
    std::vector<double> pauses;     // the transport's fixed pauses inside each click
    std::vector<double> outbound;   // row picked to the program change's arrival at the pedal
    std::vector<double> inbound;    // the echo leaving the pedal to the panels showing the cell
    std::vector<double> toChange;   // the echo leaving the pedal to the device's change message
    std::vector<double> reload;     // the view's handling of that message
};

/** One run: a fresh program with its main window on a fresh V5i; then row picks. */
Run measureOnce (int clicks, juce::Random& random)
{
    Run run;

    auto* layer = bench::startProgramOnVirtualPorts();
    auto* adapter = dori::KivMain::getAppAdapter();

    auto* pedal = layer->addZxNPedal ("V5i", "3.00");
    std::unique_ptr<juce::ResizableWindow> window (adapter->createMainWindow());
    auto* frame = dynamic_cast<dori::KivFrameWindow*> (window.get());
    auto* client = frame != nullptr ? dynamic_cast<dori::KivClientWnd*> (frame->getClientWindow().get()) : nullptr;
    auto* manager = adapter->getDeviceManager().get();

    if (pedal == nullptr || client == nullptr || manager == nullptr)
    {
        window.reset();
        run.error = "no main window or pedal";
    }

    OpenedProbe probe (client);

    const auto finish = [&]
    {
        if (manager != nullptr)
            manager->removeListener (&probe);

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        window.reset();
        bench::endProgram();
    };

    if (run.error.isNotEmpty())
    {
        finish();
        return run;
    }

    manager->addListener (&probe);
    frame->setBounds (0, 0, 1280, 760);
    frame->setVisible (true);
    frame->toFront (true);

    // (a) The slide is seen from the loop: its start is the first pass after the device became current.
    double slideStart = 0, slideEnd = 0;
    const auto inPlace = runUntil (
        [&]
        {
            if (probe.at == 0)
                return false;

            const auto sliding = client->isPageAnimationRunning();

            if (sliding && slideStart == 0)
                slideStart = now();

            if (! sliding && slideStart != 0 && slideEnd == 0)
                slideEnd = now();

            const auto view = client->getEditorManager();
            return view != nullptr && client->isEditingDevice() && ! sliding && view->isShowing() &&
                   view->getListEditor()->getNumRows() == 200;
        },
        120000);

    if (! inPlace)
    {
        run.error = "the editor view never came";
        finish();
        return run;
    }

    // What is on the screen is painted now, not at the display's next refresh.
    if (auto* peer = frame->getPeer())
        peer->performAnyPendingRepaintsNow();

    const auto painted = now();

    if (probe.late)
    {
        run.error = "the view was made before the probe heard of the device";
        finish();
        return run;
    }
    run.toPainted = painted - probe.at;
    run.beforeSlide = slideStart != 0 ? slideStart - probe.at : 0;
    run.slide = slideStart != 0 ? (slideEnd != 0 ? slideEnd : painted) - slideStart : 0;

    auto view = client->getEditorManager();
    auto device = client->getShownDevice();

    // (b) The selection made on opening has come back first.
    if (! runUntil ([&] { return view->getShownCell() == device->getCurrentCell() && pedal->waitUntilIdle (0); }, 5000))
    {
        run.error = "the view never showed the pedal's cell";
        view.reset();
        device.reset();
        finish();
        return run;
    }

    for (int i = 0; i < clicks; ++i)
    {
        clockLead += 1000;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        pedal->waitUntilIdle (1000);
        pedal->clearLog();

        auto cell = random.nextInt (200);

        if (cell == view->getShownCell())
            cell = (cell + 1) % 200;

        // Around the view's own listener: listeners hear the message from the last added to the first.
        ChangeProbe change, reloaded;
        device->removeChangeListener (view.get());
        device->addChangeListener (&reloaded);
        device->addChangeListener (view.get());
        device->addChangeListener (&change);
        const auto clicked = now();
        view->getListEditor()->setSelectedCell (cell, true);

        const auto shown = runUntil (
            [&] {
                return view->getShownCell() == cell &&
                       view->getInfoEditor()->getName() == device->getCellName (cell).trim();
            },
            5000);
        const auto done = now();
        device->removeChangeListener (&change);
        device->removeChangeListener (&reloaded);

        if (! shown)
        {
            run.error = "the panels never showed cell " + juce::String (cell);
            break;
        }

        pedal->waitUntilIdle (1000);

        // The pedal's part: from the program change's arrival to the echo of it leaving.
        double arrived = 0, echoed = 0;
        int channelMessages = 0, currentPatchRequests = 0;

        for (const auto& entry : pedal->getLog())
        {
            const auto* data = entry.message.getRawData();
            const auto size = entry.message.getRawDataSize();
            const auto received = entry.direction == dori::VirtualZxNPedal::Direction::received;

            if (received && size <= 3 && (data[0] & 0xF0) != 0xF0 && entry.realTime <= done)
                ++channelMessages;

            if (received && size == 7 && data[0] == 0xF0 && data[4] == 0x64 && data[5] == 0x13 &&
                entry.realTime <= done)
                ++currentPatchRequests;

            if (received && size == 2 && (data[0] & 0xF0) == 0xC0 && arrived == 0)
                arrived = entry.realTime;

            if (! received && size == 2 && (data[0] & 0xF0) == 0xC0 && arrived != 0 && echoed == 0)
                echoed = entry.realTime;
        }

        if (arrived == 0 || echoed == 0)
        {
            run.error = "no selection and echo at the pedal";
            break;
        }

        run.outbound.push_back (arrived - clicked);
        run.inbound.push_back (done - echoed);
        run.toChange.push_back (change.at - echoed);
        run.reload.push_back (reloaded.at - change.at);
        run.pedalParts.push_back (echoed - arrived);
        run.clicks.push_back (done - clicked - (echoed - arrived));
        run.pauses.push_back ((channelMessages + currentPatchRequests) * (double)dori::KivHrdwDevice::pauseAfterSendMs);
    }

    run.ok = run.error.isEmpty();
    view.reset();
    device.reset();
    finish();
    return run;
}

} // namespace

int main (int argc, char* argv[])
{
    int runs = 20;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "-r" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
        {
            std::fprintf (stderr, "usage: %s [-r runs]\n", argv[0]);
            return 2;
        }
    }

    const auto home = bench::useThrowAwayHome();

    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        dori::KivClock::setSource ([] { return juce::Time::getMillisecondCounter() + clockLead.load(); });

        constexpr int clicksPerRun = 5;
        juce::Random random (2311);
        std::vector<double> painted, slides, beforeSlides, clicks, pedalParts, pauses, outbound, inbound, toChange,
            reload;

        std::printf ("Editor view on a virtual V5i (200 cells), %d runs, %d row picks each; ms\n", runs, clicksPerRun);
        std::fflush (stdout);

        for (int i = 0; i < runs; ++i)
        {
            const auto run = measureOnce (clicksPerRun, random);

            if (! run.ok)
            {
                std::fprintf (stderr, "run %d: %s\n", i + 1, run.error.toRawUTF8());
                continue;
            }

            painted.push_back (run.toPainted);
            slides.push_back (run.slide);
            beforeSlides.push_back (run.beforeSlide);
            clicks.insert (clicks.end(), run.clicks.begin(), run.clicks.end());
            pedalParts.insert (pedalParts.end(), run.pedalParts.begin(), run.pedalParts.end());
            pauses.insert (pauses.end(), run.pauses.begin(), run.pauses.end());
            outbound.insert (outbound.end(), run.outbound.begin(), run.outbound.end());
            inbound.insert (inbound.end(), run.inbound.begin(), run.inbound.end());
            toChange.insert (toChange.end(), run.toChange.begin(), run.toChange.end());
            reload.insert (reload.end(), run.reload.begin(), run.reload.end());
        }

        if (painted.empty())
            return 1;

        std::vector<double> ownPaint;

        for (size_t i = 0; i < painted.size(); ++i)
            ownPaint.push_back (painted[i] - slides[i]);

        std::vector<double> ownClick;

        for (size_t i = 0; i < clicks.size(); ++i)
            ownClick.push_back (clicks[i] - pauses[i]);

        std::printf ("\n%-58s %10s %10s %10s\n", "", "median", "min", "max");
        const auto row = [] (const char* label, const std::vector<double>& v)
        {
            std::printf ("%-58s %10.1f %10.1f %10.1f\n", label, median (v), *std::min_element (v.begin(), v.end()),
                         *std::max_element (v.begin(), v.end()));
        };

        row ("(a) current device to the view painted with its rows", painted);
        row ("    the page's slide (300 ms animation)", slides);
        row ("    current device to the slide's start", beforeSlides);
        row ("    all but the slide", ownPaint);
        row ("(b) row picked to the panels showing it, less the pedal", clicks);
        row ("    row picked to the selection's arrival at the pedal", outbound);
        row ("    the pedal's part (selection in to echo out)", pedalParts);
        row ("    the echo leaving the pedal to the panels showing it", inbound);
        row ("      of which the echo to the device's change message", toChange);
        row ("      and the view's handling of that message", reload);
        row ("    the transport's fixed 5 ms pauses in it", pauses);
        row ("    the rest", ownClick);
        std::printf ("\n(a) over %d runs, (b) over %d picks\n", (int)painted.size(), (int)clicks.size());
        std::fflush (stdout);

        dori::KivClock::setSource ({});
    }

    home.deleteRecursively();
    return 0;
}
