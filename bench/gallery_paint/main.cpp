// Time to paint the gallery of every widget the look-and-feel paints (tests/ui/WidgetGallery) into an image
// with the software renderer, in each theme: the median of 20 paints after one that warms the caches. Run
// under an X display (the gallery's alert boxes are windows), e.g. tests/support/with-xvfb.sh.

#include "common/ui/DarkGrayLookAndFeel.h"
#include "common/ui/StandardLookAndFeel.h"
#include "editor/wiring/KivWiring.h"
#include "tests/ui/WidgetGallery.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
// Without a window manager the framework asks for properties that Xvfb refuses; the gallery does not care.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main()
{
    dori::KivWiring::install();
    XSetErrorHandler (ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI framework;

    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
    standard.updateDerivedColours();
    dark.updateDerivedColours();
    juce::LookAndFeel::setDefaultLookAndFeel (&standard);

    {
        test::WidgetGallery gallery;

        // Trees lay out their items, progress bars take their value and file lists fill on the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        for (auto* lf : { (cmn::BaseLookAndFeel*)&standard, (cmn::BaseLookAndFeel*)&dark })
        {
            juce::LookAndFeel::setDefaultLookAndFeel (lf);
            gallery.sendLookAndFeelChange();
            gallery.render();

            std::vector<double> times;

            for (int i = 0; i < 20; ++i)
            {
                const auto start = std::chrono::steady_clock::now();
                gallery.render();
                times.push_back (
                    std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            }

            std::sort (times.begin(), times.end());
            std::printf ("%-8s median %6.2f ms of 20 paints (%.2f to %.2f), %d x %d pixels\n",
                         lf->isDarkTheme() ? "dark" : "standard", (times[9] + times[10]) / 2.0, times.front(),
                         times.back(), gallery.getWidth(), gallery.getHeight());
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
