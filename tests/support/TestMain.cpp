#include "common/app/SysErrorHandler.h"
#include "editor/app/KivMain.h"
#include "editor/wiring/KivWiring.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace juce
{
extern bool juce_gtkWebkitForkMayExec;
}

namespace
{
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

int ignoreXIOErrors (Display*)
{
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // A web view started in a test forks this binary as its second process; that start is the framework's.
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::JUCEApplicationBase::main (argc, (const char**)argv);

    // This main takes that start first, so the web view's child starts afresh, as the program's does: a forked
    // copy of a test binary keeps the other threads' locks as they were at the fork (WebKit's allocator lock
    // among them, once a first web view has run) and can spin on them for ever.
    juce::juce_gtkWebkitForkMayExec = true;

    // The framework opens libcurl by name when a test first downloads, and closes it as the binary exits; closing
    // it unmaps the TLS library it started too, whose live state LeakSanitizer then reports as leaks it cannot trace
    // (a binary that links the TLS library itself never met it). Opened here for good, it stays reachable.
    for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
        if (dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr)
            break;

    // As in the program: a write to a process that has gone fails instead of ending the test binary.
    cmn::SysErrorHandler::ignoreBrokenPipes();

    ::testing::InitGoogleTest (&argc, argv);

    // Tests never touch the real home: settings, locks and data files land in a throw-away folder.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Nor the machine's temporary folder: a patch dragged out of the list is offered as a file named after its
    // cell there, and binaries running side by side drag the same cells of the same virtual pedals.
    const auto temporary = home.getChildFile ("tmp");
    temporary.createDirectory();
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

    // The reachability probe's own sites are real public sites, which no test may reach: a test that probes
    // points CORVANE_PROBE_URLS at its own stand-in server, and any other probe (of this process or of a
    // program it starts) meets a port that nothing serves.
    if (std::getenv ("CORVANE_PROBE_URLS") == nullptr)
        setenv ("CORVANE_PROBE_URLS", "http://127.0.0.1:1/", 1);

    // Every seam between the libraries, as the program installs them; tests that replace one put them
    // all back with the same call.
    dori::KivWiring::install();

    // A binary that was given no display runs without one. Left alone, the framework would fall back to
    // display ":0", which during a test run is often the Xvfb of a display binary running beside this one
    // (each picks the lowest free number); when that binary ends, its Xvfb goes and Xlib ends this process
    // in the middle of a test.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", "none", 1);

    // The framework knows a minimised window by the WM_STATE property that a window manager writes, and
    // looks its name up only if it exists when it connects; the test displays run no window manager, so the
    // name is made here, and tests can mark a window minimised as a manager would (test::markIconic).
    if (auto* x = XOpenDisplay (nullptr))
    {
        XInternAtom (x, "WM_STATE", False);
        XCloseDisplay (x);
    }

    XSetErrorHandler (ignoreXErrors);
    XSetIOErrorHandler (ignoreXIOErrors);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();

        // Tests make the application object on first use, as panels do; as in the program, it goes before the
        // framework does, with its windows, look-and-feels and settings file, which the framework counts and
        // checks as it shuts down.
        dori::KivMain::deleteInstance();
    }

    home.deleteRecursively();
    return result;
}
