#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct _XDisplay;

namespace test
{

/** The X server's own pointer, driven through its test extension: the window system then reports the pointer
    and its button as a user's hand would, including to the framework's queries of the real pointer state (the
    repeated drag events, for instance, which stop as soon as no real button is held).
*/
class RealPointer
{
public:
    /** Opens the display named by $DISPLAY; isOpen is false when it or its test extension is missing. */
    RealPointer();
    ~RealPointer();

    bool isOpen() const { return display != nullptr; }

    /** Moves the pointer to a point of the component (its own coordinates), on the screen. */
    bool moveTo (juce::Component& target, juce::Point<int> at);

    /** Moves the pointer to a point of the screen. */
    bool moveToScreen (juce::Point<int> at);

    /** Presses or releases the left button where the pointer is. */
    bool setButton (bool down);

private:
    _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RealPointer)
};

} // namespace test
