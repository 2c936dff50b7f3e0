#include "tests/support/IconicWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test
{

void markIconic (juce::Component& window)
{
    // What a window manager writes when it minimises a window; the tests' displays run none.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || window.getWindowHandle() == nullptr)
        return;

    const auto wmState = XInternAtom (display, "WM_STATE", False);
    long state[2] = { IconicState, 0 };
    XChangeProperty (display, (::Window) (juce::pointer_sized_uint)window.getWindowHandle(), wmState, wmState, 32,
                     PropModeReplace, (unsigned char*)state, 2);
    XSync (display, False);
    XCloseDisplay (display);
}

} // namespace test
