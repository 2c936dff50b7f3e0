#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dori
{

/** The turn a virtual pedal of either family takes at a request set in advance: after so many requests are worked
    on, its own thread runs the turn before it takes the one that follows, however late a loaded machine lets anyone
    else look. The turn runs once.
*/
class VirtualPedalTurn
{
public:
    /** Counts requestsFirst from now; a null turn takes back one not yet run. */
    void set (int requestsFirst, std::function<void()> turn);
    bool hasTurned() const;

    /** Counts the request the pedal is about to work on and runs the turn first where it falls on this one; true
        when it ran. It runs outside the lock: the turn takes the pedal's own locks through its fault switches.
    */
    bool runBeforeRequest();

private:
    juce::CriticalSection lock;
    int requestsBeforeTurn = -1;
    std::function<void()> pendingTurn;
    bool turned = false;
};

} // namespace dori
