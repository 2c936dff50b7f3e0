#include "common/app/SysErrorHandler.h"
#include "common/app/AppBase.h"

#include <unistd.h>

namespace cmn
{

SysErrorHandler::SysErrorHandler()
{
    juce::SystemStats::setApplicationCrashHandler (&SysErrorHandler::handleFatalSignal);
}

void SysErrorHandler::handleFatalSignal (void* signalInfo)
{
    if (auto* app = AppBase::getInstanceWithoutCreating())
    {
        const auto osText = juce::SystemStats::getOperatingSystemName() +
                            (juce::SystemStats::isOperatingSystem64Bit() ? " 64-bit" : " 32-bit");
        bool restart = false;
        juce::String restartArgs;
        app->handleCrash (osText, signalInfo, restart, restartArgs);

        if (restart)
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).startAsProcess (restartArgs);
    }

    // No destructors or exit handlers: the process state can no longer be trusted.
    _exit (1);
}

} // namespace cmn
