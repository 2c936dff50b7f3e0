/*
 * Converts the main mouse source's screen position to the target's coordinates and builds an event
 * whose press and current position and time are the same, so it reads as one click without a drag.
 */
#include "common/controls/MainMouseEvent.h"

namespace cmn
{

juce::MouseEvent MainMouseEvent::make (juce::Component& target)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto screen = source.getScreenPosition();
    const auto local = target.getLocalPoint (nullptr, screen);
    const auto now = juce::Time::getCurrentTime();

    return juce::MouseEvent (source, local, juce::ModifierKeys::getCurrentModifiers(), source.getCurrentPressure(),
                             source.getCurrentOrientation(), source.getCurrentRotation(), source.getCurrentTilt (true),
                             source.getCurrentTilt (false), &target, &target, now, local, now, 1, false);
}

} // namespace cmn
