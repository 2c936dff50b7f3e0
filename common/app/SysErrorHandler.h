#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** Ends the process on a fatal signal after giving the application object one chance to react.
    Installed for good when made: the destructor leaves the handler in place.
*/
class SysErrorHandler
{
public:
    SysErrorHandler();
    ~SysErrorHandler() = default;

    /** What runs inside the signal handler; exposed so that it can be exercised without a signal. */
    static void handleFatalSignal (void* signalInfo);

    /** Starts the program as a process of its own, detached from this one, with the arguments as a list:
        no shell ever sees them. The text is split into words at blanks; double quotes keep blanks inside a
        word and are removed. Answers whether the process was started (not whether the program ran).
    */
    static bool startProcess (const juce::File& program, const juce::String& arguments);

    /** A write to a pipe or socket whose reader has gone (the web view's process that died, a client that hung
        up) fails with EPIPE from now on instead of ending the whole process with SIGPIPE. Called first thing
        by the program's main and the test main; processes this one starts get the default back before they
        run their program.
    */
    static void ignoreBrokenPipes();
};

} // namespace cmn
