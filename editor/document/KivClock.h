#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dori
{

/** The devices' millisecond source, so that queue, poll and silence timings can be tested without
    waiting for them. The default is the framework's millisecond counter.
*/
class KivClock
{
public:
    using Source = std::function<juce::uint32()>;

    static juce::uint32 getMillisecondCounter();

    /** Replaces the source (tests); an empty function restores the framework's counter. */
    static void setSource (Source source);
};

} // namespace dori
