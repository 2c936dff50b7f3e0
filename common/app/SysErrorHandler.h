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
};

} // namespace cmn
