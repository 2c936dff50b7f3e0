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

    /** Presses and releases the mouse button (left, right or middle) at a point of the component, in its own
        coordinates, with time for the program between the moves; false when it is on no window.
    */
    static bool clickAt (juce::Component& target, juce::Point<int> at, juce::ModifierKeys button);

    /** Hands the key to the peer of the component's window; answers whether something used it. */
    static bool pressKey (juce::Component& onWindow, const juce::KeyPress& key);

    /** The pointer goes to a point of the component (in its own coordinates) and presses the left button there,
        with the keyboard modifiers held; false when the component is on no window.
    */
    static bool press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys = {});

    /** Two presses and releases of the left button at a point of the component, stamped as a hand makes them:
        a few tens of milliseconds apart, however long the program takes over each. The window system stamps its
        events when the hand makes them too; stamped when handed over instead, a loaded machine that takes the
        first click slowly would see two single clicks. False when the component is on no window.
    */
    static bool doubleClick (juce::Component& target, juce::Point<float> at);

    /** The pointer moves to a point of the component with the left button held and the keyboard modifiers. */
    static bool drag (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys = {});

    /** The left button comes up at a point of the component, with the keyboard modifiers held. */
    static bool release (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys = {});

    /** One wheel event over a point of the component, stamped with the given time (milliseconds since 1970),
        so that a test can send the same event twice.
    */
    static bool wheel (juce::Component& target, juce::Point<float> at, const juce::MouseWheelDetails& details,
                       juce::int64 timeMs);

    /** The keyboard modifiers become keys (the mouse buttons stay as they are) and the window is told, as a
        press or release of Ctrl, Alt or Shift tells it.
    */
    static bool changeModifiers (juce::Component& onWindow, juce::ModifierKeys keys);
};

} // namespace test
