#pragma once

#include <juce_graphics/juce_graphics.h>

namespace knobtest
{

/** Where the display's pointer is, as the X server says: the framework's own answer is the last position its
    events brought, which a pointer the program moved itself has not brought yet.
*/
juce::Point<int> screenPointer();

} // namespace knobtest
