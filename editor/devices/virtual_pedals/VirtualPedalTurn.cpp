/*
 * Holds one callback behind a countdown: set arms it, and runBeforeRequest counts down and runs it
 * on the calling thread when the count has reached zero.
 */
#include "editor/devices/virtual_pedals/VirtualPedalTurn.h"

namespace dori
{

void VirtualPedalTurn::set (int requestsFirst, std::function<void()> turn)
{
    const juce::ScopedLock sl (lock);
    requestsBeforeTurn = turn != nullptr ? juce::jmax (0, requestsFirst) : -1;
    pendingTurn = std::move (turn);
    turned = false;
}

bool VirtualPedalTurn::hasTurned() const
{
    const juce::ScopedLock sl (lock);
    return turned;
}

bool VirtualPedalTurn::runBeforeRequest()
{
    std::function<void()> turn;

    {
        const juce::ScopedLock sl (lock);

        if (requestsBeforeTurn == 0)
        {
            turn = std::move (pendingTurn);
            pendingTurn = nullptr;
            turned = true;
        }

        // Passing from 0 to -1 disarms it; with requestsFirst 2, the third call runs the turn.
        if (requestsBeforeTurn >= 0)
            --requestsBeforeTurn;
    }

    if (turn == nullptr)
        return false;

    turn();
    return true;
}

} // namespace dori
