// The parameter rows' knob, measured in its window under an X display (tests/support/with-xvfb.sh):
//
//  (a) from a drag step handed to the window's peer, as the window system hands it over, to the row's change
//      message (the parameter already holds the new value then): median and 99th percentile of 1 000 steps;
//  (b) painting a page of 30 number rows into an image with the software renderer, with the picture knob and
//      with the flat one: the median of 20 paints after one that warms the caches, and the allocations that
//      one paint makes (counted by this program's operator new; the framework's own included);
//  (c) the yardstick for (b): what the framework's software renderer allocates for one primitive, which no
//      caller can avoid (the knob's own drawing makes no allocation beyond these).
//
//   corvane-bench-param-controls
//
// Measure a Release build.

#include "common/ui/StandardLookAndFeel.h"
#include "editor/model/KivParamInfo.h"
#include "editor/param_controls/KivParamEditorNum.h"
#include "editor/wiring/KivWiring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/support/WindowBench.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<long> allocations{ 0 };

using bench::now;
using bench::percentile;
using bench::sendMouse;

std::shared_ptr<dori::KivParamInfo> makeParam (const juce::String& name, int value)
{
    auto param = std::make_shared<dori::KivParamInfo>();
    param->setType (1);
    param->setMax (100);
    param->setValue (value);
    param->setName (name);
    return param;
}

class ChangeClock : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        arrived = now();
        ++changes;
    }

    double arrived = 0.0;
    int changes = 0;
};

void measureDragSteps()
{
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (40, 40, 320, 100);
    dori::KivParamEditorNum row (makeParam ("Level", 50));
    window.addAndMakeVisible (row);
    row.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    auto& peer = *window.getPeer();
    auto& knob = row.getKnob();
    const auto centre =
        window.getLocalPoint (&knob, juce::Point<int> (knob.getHeight() / 2, knob.getHeight() / 2)).toFloat();

    ChangeClock clock;
    row.addChangeListener (&clock);
    auto time = juce::Time::currentTimeMillis();
    sendMouse (peer, centre, false, time);
    sendMouse (peer, centre, true, ++time);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    std::vector<double> latencies;
    int lost = 0;

    for (int i = 0; i < 1000; ++i)
    {
        // Back and forth by 5 pixels: two values of the 250-pixel range each way, never against an end.
        const auto x = (i % 2 == 0) ? 5.0f : 0.0f;
        const auto before = clock.changes;
        const auto start = now();
        sendMouse (peer, centre + juce::Point<float> (x, 0.0f), true, ++time);

        while (clock.changes == before && now() - start < 1000.0)
            juce::dispatchNextMessageOnSystemQueue (true);

        if (clock.changes == before)
            ++lost;
        else
            latencies.push_back (clock.arrived - start);
    }

    sendMouse (peer, centre, false, ++time);
    row.removeChangeListener (&clock);

    std::printf ("drag step -> change message: median %.3f ms, 99th percentile %.3f ms, max %.3f ms (%d steps, "
                 "%d without a message)\n",
                 percentile (latencies, 0.5), percentile (latencies, 0.99), percentile (latencies, 1.0),
                 (int)latencies.size(), lost);
}

void measurePagePaint()
{
    juce::Component page;
    std::vector<std::unique_ptr<dori::KivParamEditorNum>> rows;

    for (int i = 0; i < 30; ++i)
    {
        rows.push_back (std::make_unique<dori::KivParamEditorNum> (makeParam ("Knob " + juce::String (i + 1), i * 3)));
        page.addAndMakeVisible (*rows.back());
        rows.back()->setBounds ((i % 6) * 200, (i / 6) * 100, 200, 100);
    }

    page.setSize (6 * 200, 5 * 100);
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());

    for (const bool flat : { false, true })
    {
        for (auto& row : rows)
            row->getKnob().flatStyle = flat;

        const auto paint = [&]
        {
            juce::Graphics g (image);
            page.paintEntireComponent (g, false);
        };

        paint();
        std::vector<double> times;
        long allocationsInOnePaint = 0;

        for (int i = 0; i < 20; ++i)
        {
            const auto allocationsBefore = allocations.load();
            const auto start = now();
            paint();
            times.push_back (now() - start);
            allocationsInOnePaint = allocations.load() - allocationsBefore;
        }

        // The knobs' own drawing, without their rows, names and value boxes, whose text the framework lays out
        // anew at every paint.
        long knobAllocations = 0;
        {
            juce::Graphics g (image);

            for (auto& row : rows)
                row->getKnob().paint (g);

            const auto allocationsBefore = allocations.load();

            for (auto& row : rows)
                row->getKnob().paint (g);

            knobAllocations = allocations.load() - allocationsBefore;
        }

        std::printf ("page of 30 knobs, %-8s median %.2f ms of 20 paints (%.2f to %.2f), %ld allocations per paint "
                     "of the page, %ld of the 30 knobs' own drawing\n",
                     flat ? "flat:" : "picture:", percentile (times, 0.5), percentile (times, 0.0),
                     percentile (times, 1.0), allocationsInOnePaint, knobAllocations);
    }
}
void measurePrimitives()
{
    juce::Image target (juce::Image::ARGB, 200, 200, true, juce::SoftwareImageType());
    juce::Image frame (juce::Image::ARGB, 53, 53, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    juce::Path ring;
    ring.addEllipse (10.0f, 10.0f, 40.0f, 40.0f);

    const auto count = [] (auto&& draw)
    {
        draw();
        const auto before = allocations.load();
        draw();
        return allocations.load() - before;
    };

    std::printf ("the renderer's own allocations per call: drawImageAt %ld, scaled drawImage %ld, fillPath %ld, "
                 "strokePath %ld\n",
                 count ([&] { g.drawImageAt (frame, 10, 10); }),
                 count (
                     [&] {
                         g.drawImage (frame, { 10.0f, 10.0f, 44.0f, 44.0f });
                     }),
                 count ([&] { g.fillPath (ring); }), count ([&] { g.strokePath (ring, juce::PathStrokeType (1.2f)); }));
}
} // namespace

void* operator new (std::size_t size)
{
    ++allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

int main()
{
    dori::KivWiring::install();
    XSetErrorHandler (bench::ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI framework;

    {
        cmn::StandardLookAndFeel standard;
        standard.updateDerivedColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&standard);

        measureDragSteps();
        measurePagePaint();
        measurePrimitives();

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    return 0;
}
