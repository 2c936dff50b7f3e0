#include "tests/param_controls/ScreenPointer.h"

// Apart from the tests: Xlib's macros (KeyPress, None ...) would clash with the framework's names.
#include <X11/Xlib.h>

namespace knobtest
{

juce::Point<int> screenPointer()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    XCloseDisplay (display);
    return { rootX, rootY };
}

} // namespace knobtest
