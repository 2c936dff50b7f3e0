#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct _XDisplay;

namespace test
{

/** Looks at and drives the top-level windows of other processes on the X display, as a desktop would.

    Opening it creates the window-manager atoms (WM_PROTOCOLS, WM_DELETE_WINDOW) on the display. The framework
    offers the close request to the desktop only when those atoms already exist as it starts, and a bare Xvfb
    without a window manager has none: so make this object before starting the program under test, and keep
    the display alive between starts (Xvfb -noreset), since Xvfb drops atoms when its last client leaves.

    Window handles are X window ids; 0 means none.
*/
class XDisplayDriver
{
public:
    using WindowId = unsigned long;

    struct Geometry
    {
        int x = 0, y = 0, width = 0, height = 0;

        /** "x y width height", as the framework writes a window's state. */
        juce::String toString() const;
    };

    /** Opens the display named by $DISPLAY. */
    XDisplayDriver();
    ~XDisplayDriver();

    bool isOpen() const { return display != nullptr; }

    /** The size of the default screen in pixels. */
    Geometry getScreenBounds() const;

    /** The client top-level windows whose title (WM_NAME or _NET_WM_NAME) is the given text, shown or not. */
    std::vector<WindowId> findWindowsTitled (const juce::String& title) const;

    /** How many of the windows with this title are shown (mapped and viewable). */
    int countShownWindowsTitled (const juce::String& title) const;

    /** Polls until a shown window with this title exists and has stayed the same window for settleMs; answers
        it, or 0 when the time runs out. The settling matters: a window may be replaced right after it first
        appears (the framework makes a new native window when its title-bar style changes). */
    WindowId waitForShownWindowTitled (const juce::String& title, int timeoutMs, int settleMs = 0) const;

    /** Polls until no window with this title exists any more; answers whether that happened in time. */
    bool waitUntilNoWindowTitled (const juce::String& title, int timeoutMs) const;

    bool isShown (WindowId window) const;

    /** The window's position on the root window and its size. */
    Geometry getGeometry (WindowId window) const;

    /** The WM_DELETE_WINDOW message that a desktop sends when the user clicks a window's close button. */
    bool sendCloseRequest (WindowId window) const;

    /** Sends the window a client message that means nothing to it, only so that data arrives on its client's
        connection. The framework reads X events when its connection becomes readable; an event that one of its
        own round trips has already pulled into the client-side queue waits there until the next one arrives. */
    bool sendWakeUp (WindowId window) const;

    /** Puts the size of a frame around the window in its _NET_FRAME_EXTENTS, as a window manager does when it
        frames a window, and waits until the display has it; the framework reads it only when it next looks. */
    bool setFrameExtents (WindowId window, int top, int left, int bottom, int right) const;

    /** Sends the window a press and release of the key (an X keysym, such as 0xff1b for Escape), as the
        keyboard would while the window has the focus. */
    bool sendKey (WindowId window, unsigned long keySym) const;

    /** Whether the first window lies above the second among the top-level windows (false when either is
        missing). */
    bool isAbove (WindowId upper, WindowId lower) const;

    /** The pixels of an area of the screen (root-window coordinates), row by row as 0xRRGGBB; empty when the area
        cannot be read. Another process's drawing is only to be seen so. */
    std::vector<juce::uint32> readScreenArea (Geometry area) const;

    /** The shown top-level window with a title that lies above all others, or 0. */
    WindowId getTopShownWindow() const;

    /** A top-level window that was mapped while recording, with what could be learnt about it at once. */
    struct MappedWindow
    {
        WindowId window = 0;
        int processId = 0; // from _NET_WM_PID; 0 when the window was gone before it could be asked
        juce::String title;
    };

    /** From now on remembers every top-level window that gets mapped, until takeMappedWindows. Call
        processEvents often while recording: a window is asked for its process as its map event is read. */
    void startRecordingMappedWindows();
    void processEvents();

    /** The windows mapped since recording started (they may be gone by now); recording stops. */
    std::vector<MappedWindow> takeMappedWindows();

    /** The windows recorded so far, as far as processEvents has read them; recording goes on. */
    const std::vector<MappedWindow>& getMappedWindows() const { return mappedWindows; }

    /** The window's children, bottom first; none for a window that is gone. */
    std::vector<WindowId> getChildWindows (WindowId parent) const;

    /** While recording: waits until a window with this title has been mapped (or is there) and is gone again, and
        has not come back within settleMs; false when the time runs out. */
    bool waitForWindowToComeAndGo (const juce::String& title, int timeoutMs);

    static constexpr int settleMs = 1000;

private:
    juce::String getTitle (WindowId window) const;
    std::vector<WindowId> getClientTopLevelWindows() const;
    int getProcessId (WindowId window) const;

    _XDisplay* display = nullptr;
    unsigned long utf8StringAtom = 0, netWmNameAtom = 0, netWmPidAtom = 0, wmProtocolsAtom = 0, wmDeleteWindowAtom = 0,
                  wakeUpAtom = 0;
    bool recording = false;
    std::vector<MappedWindow> mappedWindows;

    JUCE_DECLARE_NON_COPYABLE (XDisplayDriver)
};

} // namespace test
