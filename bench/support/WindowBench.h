#pragma once

// What the benches that open windows under an X display share: the X error handler, the clock they time with,
// their loop and their figures, and mouse input handed to a window's peer. Include it after the program's
// headers: it brings in Xlib, whose macros would stand in their way.

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace juce
{
// The framework's own step of its message loop: one pass without waiting, so that the time of arrival is not
// rounded to the loop's millisecond sleeps.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace bench
{

// Not a framework application, so the framework installs no X error handler, and a bare Xvfb would end the
// process at the first window.
inline int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

/** Puts the program's settings, locks and data in a throw-away home and points its reachability probe at a port
    that nothing serves, as a bench's first step; answers the home, for the bench to delete at its end.
*/
inline juce::File useThrowAwayHome()
{
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("CORVANE_PROBE_URLS", "http://127.0.0.1:1/", 1);
    return home;
}

inline double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Runs the message loop until the condition holds (checked after every pass) or the time is up. */
inline bool runUntil (const std::function<bool()>& done, double milliseconds)
{
    const auto end = now() + milliseconds;

    while (! done())
    {
        if (now() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/** The value below which this fraction of the values lie (nearest rank below); 0 for none. */
inline double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto index = (size_t)juce::jlimit (0.0, (double)values.size() - 1.0, fraction * (double)(values.size() - 1));
    return values[index];
}

/** The head of a table of timings in milliseconds: median, an upper percentile (named), maximum and count per row,
    after a label column this wide.
*/
inline void printTimingHeader (const juce::String& title, int labelWidth, const char* upperName)
{
    std::printf ("\n%s\n%-*s %9s %9s %9s %6s\n", title.toRawUTF8(), labelWidth, "ms", "median", upperName, "max",
                 "count");
}

/** A row of that table; "none" when there are no values. */
inline void printTimingRow (const char* label, const std::vector<double>& values, int labelWidth, double upper)
{
    if (values.empty())
    {
        std::printf ("%-*s %9s\n", labelWidth, label, "none");
        return;
    }

    std::printf ("%-*s %9.2f %9.2f %9.2f %6d\n", labelWidth, label, percentile (values, 0.5),
                 percentile (values, upper), percentile (values, 1.0), (int)values.size());
}

/** A pointer event at a point of the peer's window, as the window system hands it over, with the left button
    down or up; the time (milliseconds since 1970) should grow from event to event.
*/
inline void sendMouse (juce::ComponentPeer& peer, juce::Point<float> at, bool buttonDown, juce::int64 time)
{
    juce::ModifierKeys::currentModifiers =
        buttonDown ? juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier)
                   : juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

} // namespace bench
