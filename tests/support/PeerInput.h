#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{

/** Mouse input as the window system hands it over: to the peer of the component's window, at the component's
    centre, so that the framework finds the component under the pointer and tells it as it would a user's.
*/
class PeerInput
{
public:
    /** Moves the pointer onto the component; false when it is on no window. */
    static bool moveOnto (juce::Component& target);

    /** Presses and releases the left button on the component; false when it is on no window. */
    static bool click (juce::Component& target);

    /** Hands the key to the peer of the component's window; answers whether something used it. */
    static bool pressKey (juce::Component& onWindow, const juce::KeyPress& key);
};

} // namespace test
