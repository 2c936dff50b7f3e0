#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace dori
{

/** Turns taps into a tempo: the mean of the per-interval tempos over the last taps. A pause of 3000 ms
    or more starts a new series, and the fourth tap of a series gives the first tempo.
*/
class KivBpmCounter
{
public:
    /** The time source, in milliseconds; the framework's high-resolution counter unless a test gives
        its own.
    */
    using Clock = std::function<double()>;

    KivBpmCounter (int storedValue, double initialBpm, Clock clock = {});

    /** Starts a new series at the given tempo; the reset itself counts as a tap. */
    void reset (double bpm);

    /** Records a tap and returns the tempo, which changes from the fourth tap of a series on. */
    double tap();

    double getTempo() const { return tempo; }
    int getStoredValue() const { return storedValue; }

private:
    double now() const;

    int storedValue;
    Clock clock;
    std::vector<double> intervals;
    double lastTap = 0.0;
    double tempo = 0.0;

    JUCE_DECLARE_NON_COPYABLE (KivBpmCounter)
};

} // namespace dori
