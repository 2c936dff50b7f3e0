/*
 * Sends pointer moves and button events to the X server through XTest, over a connection held for
 * the object's lifetime. Without a connection each call returns false and sends nothing.
 */
#include "tests/patch_editor/RealPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace test
{

RealPointer::RealPointer()
{
    display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (display != nullptr && ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        // A display without XTest is treated like no display, so a null pointer covers both cases.
        XCloseDisplay (display);
        display = nullptr;
    }
}

RealPointer::~RealPointer()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool RealPointer::moveTo (juce::Component& target, juce::Point<int> at)
{
    if (display == nullptr || ! target.isShowing())
        return false;

    return moveToScreen (target.localPointToGlobal (at));
}

bool RealPointer::moveToScreen (juce::Point<int> at)
{
    if (display == nullptr)
        return false;

    XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
    // Waits until the server has processed the event, not merely until it is sent.
    XSync (display, False);
    return true;
}

bool RealPointer::setButton (bool down)
{
    if (display == nullptr)
        return false;

    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XSync (display, False);
    return true;
}

} // namespace test
