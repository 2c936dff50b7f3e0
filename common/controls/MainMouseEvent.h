#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{

/** A mouse event made from the desktop's main mouse source as it is now, relative to a component: for calls
    that have no event of their own at hand (a posted click, a hover that must end).
*/
class MainMouseEvent
{
public:
    static juce::MouseEvent make (juce::Component& target);
};

} // namespace cmn
