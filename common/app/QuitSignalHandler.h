#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{

/** SIGTERM, SIGINT and SIGHUP are how a session that ends, a terminal that closes or the user's Ctrl+C ask a
    program to stop. Left to their default they end it on the spot, with the patch descriptions, the ranks and
    the settings unsaved; caught here, each becomes a call on the message thread, where the application quits
    in order, as closing its window does.

    The signal handler only writes the signal's number into a pipe (nothing else is safe there); the message
    loop watches the pipe's other end.
*/
class QuitSignalHandler
{
public:
    using Callback = std::function<void (int signalNumber)>;

    /** Catches the three signals from now on; the callback runs on the message thread once per signal that
        arrived. Message thread only.
    */
    static void install (Callback onSignal);

    /** Gives the three signals their default action back and forgets the callback. Message thread only. */
    static void uninstall();

    static bool isInstalled();
};

} // namespace cmn
