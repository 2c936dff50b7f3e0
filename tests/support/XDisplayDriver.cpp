/*
 * Watches and drives the windows of an X display over a connection of its own: it finds windows by
 * title, waits for them, reads their place and pixels, and sends them messages and keys. The title
 * searches and the stacking questions rest on one walk over the root's children, which keeps their
 * order from bottom to top. Requests that a vanished window can make fail run under an error trap
 * and then give an empty answer. Newly mapped windows are recorded between
 * startRecordingMappedWindows and takeMappedWindows, with processEvents moving them from the
 * connection's queue into the list.
 */
#include "tests/support/XDisplayDriver.h"

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

namespace test
{

namespace
{
/** Windows of other processes can vanish between two requests; such a failure is an answer, not a fault.
    Xlib's error handler is process-wide, so it is swapped only around the requests that may fail. */
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (Display* d)
        : display (d)
    {
        // Waits until the server has answered everything sent before, so that errors of earlier
        // requests still reach the previous handler and are not swallowed here.
        XSync (display, False);
        previous = XSetErrorHandler (&ScopedErrorTrap::ignore);
    }

    ~ScopedErrorTrap()
    {
        // Errors arrive later than the requests that caused them. Without this wait, one from
        // inside the trap could reach the previous handler after it is put back.
        XSync (display, False);
        // Traps may nest, as in findWindowsTitled and getChildWindows: the inner one puts back the
        // outer one's handler, so they must end in reverse order.
        XSetErrorHandler (previous);
    }

private:
    static int ignore (Display*, XErrorEvent*) { return 0; }

    Display* display;
    XErrorHandler previous = nullptr;
};

juce::String fromTitleBytes (const char* bytes, size_t size)
{
    // WM_NAME holds UTF-8 when the framework sets it, Latin-1 when it is typed as the classic STRING.
    if (juce::CharPointer_UTF8::isValidString (bytes, (int)size))
        return juce::String::fromUTF8 (bytes, (int)size);

    juce::String latin1;

    // Latin-1 codes are the first 256 Unicode code points, so the byte 0xE9 becomes U+00E9. The
    // unsigned cast comes first because a plain char may be negative from 0x80 up.
    for (size_t i = 0; i < size; ++i)
        latin1 += (juce::juce_wchar) (unsigned char)bytes[i];

    return latin1;
}
} // namespace

//==============================================================================
juce::String XDisplayDriver::Geometry::toString() const
{
    return juce::String (x) + " " + juce::String (y) + " " + juce::String (width) + " " + juce::String (height);
}

//==============================================================================
XDisplayDriver::XDisplayDriver()
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;

    // Created, not only looked up: this is what makes them exist before the program asks for them.
    wmProtocolsAtom = XInternAtom (display, "WM_PROTOCOLS", False);
    wmDeleteWindowAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
    netWmNameAtom = XInternAtom (display, "_NET_WM_NAME", False);
    netWmPidAtom = XInternAtom (display, "_NET_WM_PID", False);
    utf8StringAtom = XInternAtom (display, "UTF8_STRING", False);
    wakeUpAtom = XInternAtom (display, "_CORVANE_TEST_WAKE_UP", False);
    XSync (display, False);
}

XDisplayDriver::~XDisplayDriver()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

XDisplayDriver::Geometry XDisplayDriver::getScreenBounds() const
{
    if (display == nullptr)
        return {};

    const auto screen = DefaultScreen (display);
    return { 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

juce::String XDisplayDriver::getTitle (WindowId window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    // The length is counted in units of four bytes, so up to 16384 bytes of title are read.
    if (XGetWindowProperty (display, window, netWmNameAtom, 0, 4096, False, utf8StringAtom, &type, &format, &count,
                            &remaining, &data) == Success &&
        data != nullptr)
    {
        const auto title = (type == utf8StringAtom && format == 8)
                               ? juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int)count)
                               : juce::String();
        XFree (data);

        // An empty title, or one of another type, falls through to the older WM_NAME below.
        if (title.isNotEmpty())
            return title;
    }

    XTextProperty name{};

    if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
    {
        const auto title = fromTitleBytes (reinterpret_cast<const char*> (name.value), name.nitems);
        XFree (name.value);
        return title;
    }

    return {};
}

int XDisplayDriver::getProcessId (WindowId window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    int pid = 0;

    if (XGetWindowProperty (display, window, netWmPidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                            &data) == Success &&
        data != nullptr)
    {
        // Xlib hands over items of format 32 as longs, which take eight bytes each on 64-bit
        // Linux, so the value is read as an unsigned long and then narrowed. A window without a
        // usable property gives 0.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = (int)*reinterpret_cast<const unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

std::vector<XDisplayDriver::WindowId> XDisplayDriver::getChildWindows (WindowId parent) const
{
    std::vector<WindowId> found;

    if (display == nullptr || parent == 0)
        return found;

    ScopedErrorTrap trap (display);
    ::Window rootReturn = 0, parentReturn = 0;
    ::Window* list = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &rootReturn, &parentReturn, &list, &count) != 0 && list != nullptr)
    {
        // Copied in the server's order, bottom of the stack first, which isAbove and
        // getTopShownWindow rely on. The list itself belongs to Xlib and is freed with XFree.
        found.assign (list, list + count);
        XFree (list);
    }

    return found;
}

std::vector<XDisplayDriver::WindowId> XDisplayDriver::getClientTopLevelWindows() const
{
    std::vector<WindowId> result;

    if (display == nullptr)
        return result;

    // Without a window manager the clients' windows are children of the root; a reparenting window manager
    // puts each into an untitled frame of its own.
    for (auto child : getChildWindows (DefaultRootWindow (display)))
    {
        // A titled child is taken as a client's window and its own children are not looked at.
        // Below an untitled one the search goes one level deeper, and windows without a title
        // there are left out.
        if (getTitle (child).isNotEmpty())
        {
            result.push_back (child);
            continue;
        }

        for (auto grandChild : getChildWindows (child))
            if (getTitle (grandChild).isNotEmpty())
                result.push_back (grandChild);
    }

    return result;
}

std::vector<XDisplayDriver::WindowId> XDisplayDriver::findWindowsTitled (const juce::String& title) const
{
    std::vector<WindowId> result;

    if (display == nullptr)
        return result;

    // Held over the whole walk, since getTitle sets no trap of its own and a window just listed
    // may be gone when its title is read.
    ScopedErrorTrap trap (display);

    for (auto window : getClientTopLevelWindows())
        if (getTitle (window) == title)
            result.push_back (window);

    return result;
}

std::vector<juce::uint32> XDisplayDriver::readScreenArea (Geometry area) const
{
    std::vector<juce::uint32> pixels;

    if (display == nullptr || area.width <= 0 || area.height <= 0)
        return pixels;

    // An area reaching off the screen is refused with an error, which is an answer here.
    ScopedErrorTrap trap (display);

    if (auto* image = XGetImage (display, DefaultRootWindow (display), area.x, area.y, (unsigned int)area.width,
                                 (unsigned int)area.height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t)area.width * (size_t)area.height);

        // Row by row from the top, so the pixel at x, y of the area lies at y * width + x: with a
        // width of 10, the pixel at 3, 2 has index 23. The mask keeps the low 24 bits, so that
        // bits above them cannot make equal colours differ.
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                pixels.push_back ((juce::uint32) (XGetPixel (image, x, y) & 0xFFFFFF));

        XDestroyImage (image);
    }

    return pixels;
}

bool XDisplayDriver::isShown (WindowId window) const
{
    if (display == nullptr || window == 0)
        return false;

    ScopedErrorTrap trap (display);
    XWindowAttributes attributes{};
    // IsViewable also asks that every ancestor is mapped: a mapped window inside an unmapped frame
    // does not count as shown.
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

int XDisplayDriver::countShownWindowsTitled (const juce::String& title) const
{
    int count = 0;

    for (auto window : findWindowsTitled (title))
        if (isShown (window))
            ++count;

    return count;
}

XDisplayDriver::WindowId XDisplayDriver::waitForShownWindowTitled (const juce::String& title, int timeoutMs,
                                                                   int settleMs) const
{
    // The same window must stay shown for settleMs before it is answered. The settling counts
    // against timeoutMs, so the timeout has to leave room for both the coming and the settling.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    WindowId candidate = 0;
    double shownSince = start;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        WindowId shown = 0;

        // With several shown windows of this title the last one wins, which is the topmost.
        for (auto window : findWindowsTitled (title))
            if (isShown (window))
                shown = window;

        // Another window, or none, starts the settling again. With a settleMs of 200, a window
        // replaced after 150 ms by a second of the same title leads to an answer 200 ms after the
        // second was seen.
        if (shown != candidate)
        {
            candidate = shown;
            shownSince = now;
        }

        // Asked before the timeout, so a window that has settled by the last look is still
        // answered.
        if (candidate != 0 && now - shownSince >= settleMs)
            return candidate;

        if (now - start >= timeoutMs)
            return 0;

        juce::Thread::sleep (20);
    }
}

bool XDisplayDriver::waitForWindowToComeAndGo (const juce::String& title, int timeoutMs)
{
    // One deadline for the coming and the going together.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    bool seen = false;

    while (! seen)
    {
        processEvents();

        // With recording on, windows noted before this call count too, so one that has already
        // come and gone is still seen if its title could be read at the time. The search below
        // finds those that exist now, shown or not.
        for (const auto& mapped : getMappedWindows())
            seen = seen || mapped.title == title;

        seen = seen || ! findWindowsTitled (title).empty();

        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::Thread::sleep (10);
    }

    // A title may come twice in a row (an opening shows the reading's title while it waits on the pedal, then the
    // reading shows its own window): gone means gone for a settling while.
    for (;;)
    {
        // The time left may be zero or negative by now; the wait still looks once before it gives
        // up.
        if (! waitUntilNoWindowTitled (title, (int)(end - juce::Time::getMillisecondCounterHiRes())))
            return false;

        // The settling may run past the deadline: a title that goes just before the end still gets
        // its full settling time. If it comes back, the loop waits again with whatever time is
        // left.
        const auto settled = juce::Time::getMillisecondCounterHiRes() + settleMs;
        bool back = false;

        while (! back && juce::Time::getMillisecondCounterHiRes() < settled)
        {
            juce::Thread::sleep (20);
            back = ! findWindowsTitled (title).empty();
        }

        if (! back)
            return true;
    }
}

bool XDisplayDriver::waitUntilNoWindowTitled (const juce::String& title, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    // Hidden windows hold the wait as well, because the search goes by title alone and not by
    // whether a window is shown.
    while (! findWindowsTitled (title).empty())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

XDisplayDriver::Geometry XDisplayDriver::getGeometry (WindowId window) const
{
    if (display == nullptr || window == 0)
        return {};

    ScopedErrorTrap trap (display);
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    ::Window child = 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame. Translating the window's own origin gives root coordinates: at 4, 24 inside a
    // borderless frame at 100, 50 it lies at 104, 74.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

namespace
{
bool sendClientMessage (Display* display, Window window, Atom type, long firstValue)
{
    if (display == nullptr || window == 0)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = firstValue;
    event.xclient.data.l[1] = CurrentTime;

    ScopedErrorTrap trap (display);
    // With an empty event mask the server sends the event to the client that created the window.
    // The result only tells that the request could be made: an error for a window that has gone
    // comes later and ends in the trap.
    const auto sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    XFlush (display);
    return sent;
}
} // namespace

bool XDisplayDriver::sendCloseRequest (WindowId window) const
{
    // The message a window manager sends for its close button. It is a request: the program itself
    // decides whether the window goes, so a caller has to wait for that separately.
    return sendClientMessage (display, window, wmProtocolsAtom, (long)wmDeleteWindowAtom);
}

bool XDisplayDriver::sendWakeUp (WindowId window) const
{
    // The message has a type of this driver's own, so it arrives as an event without asking for
    // anything by a standard protocol.
    return sendClientMessage (display, window, wakeUpAtom, 0);
}

bool XDisplayDriver::setFrameExtents (WindowId window, int top, int left, int bottom, int right) const
{
    if (display == nullptr || window == 0)
        return false;

    ScopedErrorTrap trap (display);
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return false;

    const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);
    // The property's order is left, right, top, bottom, unlike the parameters: top 30, left 4,
    // bottom 5, right 6 becomes 4, 6, 30, 5. They are longs because Xlib expects longs for format
    // 32, whatever their size.
    const long sizes[] = { left, right, top, bottom };
    XChangeProperty (display, window, extents, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (sizes), 4);
    // On return the server has handled the change, so whoever asks for the property next meets the
    // new sizes.
    XSync (display, False);
    return true;
}

bool XDisplayDriver::sendKey (WindowId window, unsigned long keySym) const
{
    if (display == nullptr || window == 0)
        return false;

    ScopedErrorTrap trap (display);
    XEvent event{};
    auto& key = event.xkey;
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow (display);
    key.time = CurrentTime;
    key.x = key.y = key.x_root = key.y_root = 1;
    key.same_screen = True;
    // The code names a key, not a character, and the event carries no modifiers: the symbols for
    // "a" and "A" usually share a key and both arrive unshifted. It is 0 when no key of the
    // display's keyboard map gives the symbol.
    key.keycode = XKeysymToKeycode (display, (KeySym)keySym);

    if (key.keycode == 0)
        return false;

    key.type = KeyPress;
    // Propagation is on, so a window that does not select key events passes them up to its
    // ancestors.
    const auto pressed = XSendEvent (display, window, True, KeyPressMask, &event) != 0;
    // The release reuses the event with only its type changed, so both name the same key.
    key.type = KeyRelease;
    const auto released = XSendEvent (display, window, True, KeyReleaseMask, &event) != 0;
    XFlush (display);
    return pressed && released;
}

bool XDisplayDriver::isAbove (WindowId upper, WindowId lower) const
{
    // XQueryTree lists the root's children from the bottom of the stack to the top.
    const auto windows = getClientTopLevelWindows();
    const auto upperAt = std::find (windows.begin(), windows.end(), upper);
    const auto lowerAt = std::find (windows.begin(), windows.end(), lower);
    // A window that is not in the list makes the answer false whichever way round it is asked, so
    // false alone does not prove the opposite order.
    return upperAt != windows.end() && lowerAt != windows.end() && upperAt > lowerAt;
}

XDisplayDriver::WindowId XDisplayDriver::getTopShownWindow() const
{
    const auto windows = getClientTopLevelWindows();

    // Walks from the top of the stack down and skips windows that exist but are not shown.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (isShown (*it))
            return *it;

    return 0;
}

//==============================================================================
void XDisplayDriver::startRecordingMappedWindows()
{
    if (display == nullptr)
        return;

    mappedWindows.clear();
    recording = true;
    // Asks for news of the root's direct children. This replaces whatever this connection had
    // selected on the root before; other clients' selections are not touched.
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    // Once this returns the selection is in force, so a window mapped afterwards, such as by a
    // program started next, is reported.
    XSync (display, False);
}

void XDisplayDriver::processEvents()
{
    if (display == nullptr)
        return;

    ScopedErrorTrap trap (display);

    // Takes every waiting event off the queue, also when not recording, and drops those that are
    // not a mapping of a root child.
    while (XPending (display) > 0)
    {
        XEvent event{};
        XNextEvent (display, &event);

        // Process and title are read when the event is handled, not when the window was mapped.
        // For a window gone by then they are 0 and empty, but it is still listed.
        if (recording && event.type == MapNotify && event.xmap.event == DefaultRootWindow (display))
            mappedWindows.push_back (
                { event.xmap.window, getProcessId (event.xmap.window), getTitle (event.xmap.window) });
    }
}

std::vector<XDisplayDriver::MappedWindow> XDisplayDriver::takeMappedWindows()
{
    if (display != nullptr && recording)
    {
        // Fetches the events of windows mapped up to now, so that they are noted before the
        // selection is withdrawn.
        XSync (display, False);
        processEvents();
        XSelectInput (display, DefaultRootWindow (display), NoEventMask);
        XSync (display, False);
    }

    recording = false;
    // Hands the list over and leaves an empty one, so a second call without a new recording
    // answers nothing.
    return std::exchange (mappedWindows, {});
}

} // namespace test
